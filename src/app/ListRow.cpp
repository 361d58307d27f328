/*
 * Turns the numbered keys of a reply map into the state of a list's rows. RowField's factories
 * build functions that read a Record, and evaluateRow() runs those functions, the buttons'
 * conditions and the marks' flags against the record the PagedList assigns to a row.
 * evaluatePage() repeats this for a whole page, while applyHandover() copies record fields to the
 * list through the caller's setter.
 */
#include "ListRow.h"

#include "PagedList.h"
#include "CsvText.h"
#include "util/Numbers.h"

namespace kaden {

// Field "tname" of record 3 is read under the key "tname3"; a Record made with an empty reader
// yields empty text.
QString Record::operator[](const QString& field) const {
    return m_read ? m_read(field + QString::number(m_index)) : QString();
}

RowField RowField::ordinal(const QString& name) {
    return {name, [](const Record& r) { return QString::number(r.ordinal()); }};
}

RowField RowField::key(const QString& name, const QString& field) {
    // The name is resolved here and captured by value, since the function outlives this call's
    // arguments.
    const QString f = field.isEmpty() ? name : field;
    return {name, [f](const Record& r) { return r[f]; }};
}

RowField RowField::date(const QString& name, const QString& y, const QString& m, const QString& d) {
    return {name,
            [y, m, d](const Record& r) {
                return r[y] + QStringLiteral("年") + r[m] + QStringLiteral("月") + r[d] + QStringLiteral("日");
            },
            [y, m, d](const Record& r) { return csv::isoDate(r[y], r[m], r[d]); }};
}

RowField RowField::slashDate(const QString& name, const QString& y, const QString& m, const QString& d) {
    RowField f = joined(name, {y, m, d}, QStringLiteral("/"));
    // The screen shows the joined text, while CSV output takes the ISO form from the same three
    // fields.
    f.csv = [y, m, d](const Record& r) { return csv::isoDate(r[y], r[m], r[d]); };
    return f;
}

RowField RowField::amount(const QString& name, const QString& field) {
    RowField f = key(name, field);
    const QString k = field.isEmpty() ? name : field;
    f.csv = [k](const Record& r) { return csv::plainAmount(r[k]); };
    return f;
}

RowField RowField::joined(const QString& name, const QStringList& fields, const QString& separator) {
    return {name, [fields, separator](const Record& r) {
                QStringList parts;
                for (const QString& f : fields)
                    parts << r[f];
                return parts.join(separator);
            }};
}

RowField RowField::difference(const QString& name, const QString& a, const QString& b) {
    return {name, [a, b](const Record& r) { return numText(num(r[a]) - num(r[b])); },
            [a, b](const Record& r) { return csv::plainAmount(numText(num(r[a]) - num(r[b]))); }};
}

const RowButton* RowKind::button(const QString& name) const {
    for (const RowButton& b : buttons)
        if (b.name == name) return &b;
    return nullptr;
}

int rowNumber(const QString& rowName) {
    if (!rowName.startsWith(QLatin1String("var"))) return 0;
    bool ok = false;
    // "var12" gives 12, while "var" and "varx" give 0, which evaluateRow() treats as an empty row.
    const int n = rowName.mid(3).toInt(&ok);
    return ok ? n : 0;
}

QString rowName(int n) {
    return QStringLiteral("var") + QString::number(n);
}

Record recordOfRow(int n, const PagedList& list, const KeyReader& mapyomu) {
    const int i = list.recordOfRow(n);
    return Record(mapyomu, i, list.ordinal(i));
}

RowState evaluateRow(const RowKind& kind, int n, const PagedList& list, const KeyReader& mapyomu,
                     const KeyReader& setuyomu) {
    RowState s;
    s.n = n;
    // Returning the defaults leaves record at 0, so empty() is true and isEnabled() answers false
    // for every button. The check on n comes first, so the list isn't asked about a row below 1.
    if (n < 1 || list.rowEmpty(n)) return s;
    const Record r = recordOfRow(n, list, mapyomu);
    s.record = r.index();
    s.ordinal = r.ordinal();
    for (const RowField& f : kind.fields)
        s.fields.insert(f.name, f.value(r));
    for (const RowButton& b : kind.buttons)
        s.enabled.insert(b.name, !b.enabled || b.enabled(r, setuyomu));
    for (const RowMark& m : kind.marks)
        s.marks.insert(m.name, r[m.field] == QLatin1String("1"));
    return s;
}

QList<RowState> evaluatePage(const RowKind& kind, int count, const PagedList& list, const KeyReader& mapyomu,
                             const KeyReader& setuyomu) {
    QList<RowState> rows;
    rows.reserve(count);
    // Row n lands at index n - 1, and empty rows keep their place in the result.
    for (int n = 1; n <= count; ++n)
        rows << evaluateRow(kind, n, list, mapyomu, setuyomu);
    return rows;
}

void applyHandover(const RowButton& button, const Record& record,
                   const std::function<void(const QString&, const QString&)>& set) {
    for (const Handover& h : button.handover)
        set(h.target, record[h.field]);
}

} // namespace kaden
