#include "Numbers.h"

#include <cmath>
#include <limits>

namespace kaden {

double num(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

QString numText(double value) {
    // Whole values within the exact range of a double print as integers.
    // Beyond it, and for a fraction, the digits are written out: an amount
    // never shows, or travels, in exponent notation ("5e+18").
    constexpr double exact = 9007199254740992.0; // 2^53
    if (value == std::trunc(value) && std::fabs(value) < exact)
        return QString::number(static_cast<qint64>(value));
    if (!std::isfinite(value)) return QStringLiteral("0");
    QString s = QString::number(value, 'f', value == std::trunc(value) ? 0 : 6);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    return s;
}

QString withThousands(const QString& digits) {
    QString body = withoutThousands(digits);
    QString sign;
    if (body.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        body.remove(0, 1);
    }
    for (qsizetype at = body.size() - 3; at > 0; at -= 3)
        body.insert(at, QLatin1Char(','));
    return sign + body;
}

QString withoutThousands(const QString& text) {
    QString s = text;
    s.remove(QLatin1Char(','));
    return s;
}

QString decade(const QString& year) {
    if (year.isEmpty()) return year;
    QString s = year;
    s[s.size() - 1] = QLatin1Char('0');
    return s;
}

} // namespace kaden
