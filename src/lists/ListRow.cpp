/*
 * Turns a row number on the page into what that row displays. The paged list maps the number to a
 * record index, a Record reads values by field name plus that index, and a RowKind supplies the
 * readers for texts, button conditions and marks. The same Record later feeds applyHandover(),
 * which passes its values on when a button opens another screen. The two row kinds at the end are
 * plain tables, so a new column or button is an entry there and needs no new evaluation code.
 */
#include "ListRow.h"

#include "PagedList.h"
#include "util/Numbers.h"

namespace kaden {

// The reply is flat: the index is appended to the field name, so "tname" of record 3 is read under
// the key "tname3". A Record without a reader gives empty strings.
QString Record::operator[](const QString& field) const {
    return m_read ? m_read(field + QString::number(m_index)) : QString();
}

RowField RowField::ordinal(const QString& name) {
    return {name, [](const Record& r) { return QString::number(r.ordinal()); }};
}

// With an empty `field` the shown name is also the record's field name. The name is settled here,
// once, and captured by value, as the reader runs long after the arguments are gone.
RowField RowField::key(const QString& name, const QString& field) {
    const QString f = field.isEmpty() ? name : field;
    return {name, [f](const Record& r) { return r[f]; }};
}

// The parts are joined as they come, without a check: 2024, 5 and 1 give 2024年5月1日, and empty
// parts leave the bare units standing.
RowField RowField::date(const QString& name, const QString& y, const QString& m, const QString& d) {
    return {name, [y, m, d](const Record& r) {
                return r[y] + QStringLiteral("年") + r[m] + QStringLiteral("月") + r[d] +
                       QStringLiteral("日");
            }};
}

// An empty part keeps its place, so a missing middle value shows as two separators in a row.
RowField RowField::joined(const QString& name, const QStringList& fields, const QString& separator) {
    return {name, [fields, separator](const Record& r) {
                QStringList parts;
                for (const QString& f : fields)
                    parts << r[f];
                return parts.join(separator);
            }};
}

// Subtracts as numbers, not text: with a at 1000 and b at 300 the value is 700, which numText()
// then writes out.
RowField RowField::difference(const QString& name, const QString& a, const QString& b) {
    return {name, [a, b](const Record& r) { return numText(num(r[a]) - num(r[b])); }};
}

// The pointer leads into `buttons`, so it holds only while that list is left unchanged. An unknown
// name gives null, which callers use as the test for whether the row kind has the button.
const RowButton* RowKind::button(const QString& name) const {
    for (const RowButton& b : buttons)
        if (b.name == name) return &b;
    return nullptr;
}

// "var12" gives 12. Other prefixes, and "var" without a valid number after it, give 0, which
// evaluateRow() takes as no row because rows count from 1.
int rowNumber(const QString& rowName) {
    if (!rowName.startsWith(QLatin1String("var"))) return 0;
    bool ok = false;
    const int n = rowName.mid(3).toInt(&ok);
    return ok ? n : 0;
}

QString rowName(int n) {
    return QStringLiteral("var") + QString::number(n);
}

// Does not check n; evaluateRow() rules out numbers below 1 and empty rows before it calls this.
Record recordOfRow(int n, const PagedList& list, const KeyReader& mapyomu) {
    const int i = list.recordOfRow(n);
    return Record(mapyomu, i, list.ordinal(i));
}

// For an empty row only n is set, and no field, button or mark is entered. The check has to come
// before the record is looked up, since such a row has none.
RowState evaluateRow(const RowKind& kind, int n, const PagedList& list, const KeyReader& mapyomu,
                     const KeyReader& setuyomu) {
    RowState s;
    s.n = n;
    if (n < 1 || list.rowEmpty(n)) return s;
    const Record r = recordOfRow(n, list, mapyomu);
    s.record = r.index();
    s.ordinal = r.ordinal();
    for (const RowField& f : kind.fields)
        s.fields.insert(f.name, f.value(r));
    // A button without a condition is enabled on any filled row; the test for a missing condition
    // must come first, as calling an empty std::function throws.
    for (const RowButton& b : kind.buttons)
        s.enabled.insert(b.name, !b.enabled || b.enabled(r, setuyomu));
    // Only the exact text "1" sets a mark; an empty value leaves it off.
    for (const RowMark& m : kind.marks)
        s.marks.insert(m.name, r[m.field] == QLatin1String("1"));
    return s;
}

// Empty rows are kept in the result, so row n is found at index n - 1 and the size equals `count`
// even on a short last page.
QList<RowState> evaluatePage(const RowKind& kind, int count, const PagedList& list, const KeyReader& mapyomu,
                             const KeyReader& setuyomu) {
    QList<RowState> rows;
    rows.reserve(count);
    for (int n = 1; n <= count; ++n)
        rows << evaluateRow(kind, n, list, mapyomu, setuyomu);
    return rows;
}

// `set` receives the name the next screen uses and the value read from the record. A button with
// no handover leads to no calls.
void applyHandover(const RowButton& button, const Record& record,
                   const std::function<void(const QString&, const QString&)>& set) {
    for (const Handover& h : button.handover)
        set(h.target, record[h.field]);
}

namespace {

bool on(const KeyReader& setuyomu, const char* key) {
    return setuyomu(QLatin1String(key)) == QLatin1String("1");
}

// The values every child of the contract list reads to find the contract.
QList<Handover> contractKeys() {
    // The left name is the one the child reads, the right one the record's field: `namedawa`
    // receives the record's `kanri`.
    return {{QStringLiteral("namedawa"), QStringLiteral("kanri")},
            {QStringLiteral("idnowa"), QStringLiteral("idnow")},
            {QStringLiteral("nenwa"), QStringLiteral("snenw")},
            {QStringLiteral("tukiwa"), QStringLiteral("stuki")}};
}

// The customer a direct registration starts with, under the form's names.
QList<Handover> customer() {
    QList<Handover> h;
    for (const char* f : {"tname", "sumai", "denwa", "yubin", "fkana"})
        h.append({QLatin1String(f), QLatin1String(f)});
    return h;
}

RowKind makeContractRow() {
    RowKind k;
    k.fields = {
        RowField::ordinal(),
        RowField::key(QStringLiteral("tname")),
        RowField::key(QStringLiteral("yobia")),
        RowField::key(QStringLiteral("hinme")),
        RowField::key(QStringLiteral("sumai")),
        RowField::key(QStringLiteral("yobif")),
        RowField::difference(QStringLiteral("yobihx"), QStringLiteral("kinga"), QStringLiteral("yobih")),
        RowField::date(QStringLiteral("hsyoukikan"), QStringLiteral("hoyuu"), QStringLiteral("hoyut"),
                       QStringLiteral("hoyun"))};
    // An empty condition, as on `kakuninbutton`, leaves the button enabled. `modoshibutton` needs
    // both its own setting and open registration, while `harakakubutton` looks at the record
    // alone: "0" in `yobif` disables it, and an empty value does not.
    k.buttons = {
        {QStringLiteral("kakuninbutton"), 0x0066FF, {}, contractKeys(), QStringLiteral("kakuninmc")},
        {QStringLiteral("modoshibutton"), 0xCC0000,
         [](const Record&, const KeyReader& s) { return on(s, "setuyobiy") && registrationOpen(s); },
         contractKeys(), QStringLiteral("modoshimc")},
        {QStringLiteral("harakakubutton"),
         0x009900,
         [](const Record& r, const KeyReader&) { return r[QStringLiteral("yobif")] != QLatin1String("0"); },
         {{QStringLiteral("idnowa"), QStringLiteral("idnow")},
          {QStringLiteral("namedawa"), QStringLiteral("kanri")},
          {QStringLiteral("nendo1"), QStringLiteral("yobi3")},
          {QStringLiteral("nendo2"), QStringLiteral("yobi4")},
          {QStringLiteral("makermei"), QStringLiteral("maker")},
          {QStringLiteral("syouhinmei"), QStringLiteral("hinme")},
          {QStringLiteral("hatnamewa"), QStringLiteral("tname")},
          {QStringLiteral("ruikeimodoshi"), QStringLiteral("yobih")}},
         QStringLiteral("haraikakuninmc")},
        {QStringLiteral("directbutton"),
         0x009900,
         [](const Record&, const KeyReader& s) { return registrationOpen(s); },
         customer(),
         {}},
    };
    k.marks = {{QStringLiteral("hanbaimark"), QStringLiteral("yobi1")},
               {QStringLiteral("mikakuninmark"), QStringLiteral("yobi5")}};
    return k;
}

// Here `yobia` is built from three fields, for example 2023/5/1, whereas the contract row reads
// the record's own `yobia`. The only button hands over the same customer fields as in the contract
// list.
RowKind makeCustomerRow() {
    RowKind k;
    k.fields = {RowField::ordinal(),
                RowField::key(QStringLiteral("tname")),
                RowField::joined(QStringLiteral("yobia"),
                                 {QStringLiteral("snenw"), QStringLiteral("stuki"), QStringLiteral("sniti")},
                                 QStringLiteral("/")),
                RowField::key(QStringLiteral("hinme")),
                RowField::key(QStringLiteral("sumai")),
                RowField::date(QStringLiteral("hsyoukikan"), QStringLiteral("hoyuu"), QStringLiteral("hoyut"),
                               QStringLiteral("hoyun"))};
    k.buttons = {{QStringLiteral("directbutton"),
                  0x009900,
                  {},
                  customer(),
                  {}}};
    return k;
}

} // namespace

// Built on the first call and kept until the program ends. Screens hold the row kind by reference,
// so this must not return a temporary.
const RowKind& contractRow() {
    static const RowKind k = makeContractRow();
    return k;
}

const RowKind& customerRow() {
    static const RowKind k = makeCustomerRow();
    return k;
}

} // namespace kaden
