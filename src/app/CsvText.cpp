/*
 * Turns raw values into the pieces of a CSV export: records, dates, amounts and a file name. A
 * record is built by passing each field through the cell function and joining the results, so
 * callers hand over unescaped text. Nothing carries over from one call to the next, so the
 * functions can be used in any order.
 */
#include "CsvText.h"

#include <QRegularExpression>

namespace kaden::csv {

QString cell(const QString& text) {
    QString t = text;
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    if (!t.isEmpty()) {
        const QChar c = t.front();
        const bool formulaLike = c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') ||
                                 c == QLatin1Char('@') || c == QLatin1Char('\t') || c == QLatin1Char('\r');
        // The mark goes on before quoting, so it ends up inside the quotes. -5 stays as it is,
        // while -5+2 becomes '-5+2.
        if (formulaLike && !number.match(t).hasMatch()) t.prepend(QLatin1Char('\''));
    }
    if (t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n')) ||
        t.contains(QLatin1Char('\r'))) {
        // Inner quotes are doubled before the outer pair is added, or that pair would be doubled
        // too.
        t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        t = QLatin1Char('"') + t + QLatin1Char('"');
    }
    return t;
}

QByteArray line(const QStringList& fields) {
    QStringList cells;
    cells.reserve(fields.size());
    for (const QString& f : fields)
        cells.append(cell(f));
    return cells.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

QString isoDate(const QString& y, const QString& m, const QString& d) {
    bool oy = false, om = false, od = false;
    const int year = y.trimmed().toInt(&oy), month = m.trimmed().toInt(&om), day = d.trimmed().toInt(&od);
    if (!oy || !om || !od) return QString();
    return QStringLiteral("%1-%2-%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

QString plainAmount(const QString& text) {
    QString t = text;
    t.remove(QLatin1Char(','));
    return t;
}

QString fileName(const QString& holds, const QString& yyyymmdd) {
    QString name;
    for (const QChar c : holds.trimmed()) {
        static const QString unfit = QStringLiteral("\\/:*?\"<>|");
        const bool bad = unfit.contains(c) || c.isSpace() || c.category() == QChar::Other_Control;
        if (bad) {
            // A run of unfit characters gives one underscore: "a / b" becomes "a_b".
            if (!name.endsWith(QLatin1Char('_'))) name += QLatin1Char('_');
        } else {
            name += c;
        }
    }
    if (name.isEmpty()) name = QStringLiteral("一覧");
    return name + QLatin1Char('-') + yyyymmdd + QStringLiteral(".csv");
}

} // namespace kaden::csv
