#pragma once
#include "util/Export.h"
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace kaden {

class PagedList;

// Reads a key of a map ("" when absent): a screen's reply map or the settings.
using KeyReader = std::function<QString(const QString& key)>;

// One record of a block as the reply carries it: field f of record i is the
// key f followed by i.
class KADEN_EXPORT Record {
public:
    Record(KeyReader mapyomu, int index, int ordinal)
        : m_read(std::move(mapyomu)), m_index(index), m_ordinal(ordinal) {}
    QString operator[](const QString& field) const;
    int index() const { return m_index; }
    int ordinal() const { return m_ordinal; }

private:
    KeyReader m_read;
    int m_index;
    int m_ordinal;
};

// A shown field of a row and how it is made from the record.
struct KADEN_EXPORT RowField {
    QString name;
    std::function<QString(const Record&)> value;
    // The value written out as CSV, when it differs from the shown one:
    // dates as YYYY-MM-DD, amounts without separators.
    std::function<QString(const Record&)> csv = {};

    QString csvValue(const Record& r) const { return csv ? csv(r) : value(r); }

    // `no`: the record's position among all matches.
    static RowField ordinal(const QString& name = QStringLiteral("no"));
    // The record's field of that name, or of another one.
    static RowField key(const QString& name, const QString& field = {});
    // year + "年" + month + "月" + day + "日"
    static RowField date(const QString& name, const QString& y, const QString& m, const QString& d);
    // The fields joined with a separator.
    static RowField joined(const QString& name, const QStringList& fields, const QString& separator);
    // a − b as whole numbers, empty text counting as 0.
    static RowField difference(const QString& name, const QString& a, const QString& b);
    // year + "/" + month + "/" + day
    static RowField slashDate(const QString& name, const QString& y, const QString& m, const QString& d);
    // An amount in yen, the record's field of that name or of another one.
    static RowField amount(const QString& name, const QString& field = {});
};

// A value a row button sets on its list from the record before it acts.
struct KADEN_EXPORT Handover {
    QString target; // the list's value
    QString field;  // the record's field
};

struct KADEN_EXPORT RowButton {
    QString name;
    quint32 textColour = 0;
    // Enabled state from the record and the settings; empty means always.
    std::function<bool(const Record&, const KeyReader& setuyomu)> enabled;
    QList<Handover> handover;
    // The child screen the button starts, empty when the list acts itself.
    QString opens;
};

// A fixed picture of the row, shown while the record's flag field is "1".
struct KADEN_EXPORT RowMark {
    QString name;
    QString field;
};

// What a kind of row shows: the table a list screen configures its rows with.
struct KADEN_EXPORT RowKind {
    QList<RowField> fields;
    QList<RowButton> buttons;
    QList<RowMark> marks;

    const RowButton* button(const QString& name) const;
};

// A row after evaluation. An empty row shows no record and offers no button.
struct KADEN_EXPORT RowState {
    int n = 0;
    int record = 0; // record index within the block, 0 when empty
    int ordinal = 0;
    QHash<QString, QString> fields;
    QHash<QString, bool> enabled;
    QHash<QString, bool> marks;

    bool empty() const { return record == 0; }
    QString field(const QString& name) const { return fields.value(name); }
    bool isEnabled(const QString& button) const { return enabled.value(button, false); }
    bool markShown(const QString& mark) const { return marks.value(mark, false); }
};

// Row panels are named var1, var2, ...; a row takes its number from its name.
KADEN_EXPORT int rowNumber(const QString& rowName);
KADEN_EXPORT QString rowName(int n);

// Row evaluation: row n shows record kihon + n of the block held in the reply map.
KADEN_EXPORT RowState evaluateRow(const RowKind& kind, int n, const PagedList& list, const KeyReader& mapyomu,
                     const KeyReader& setuyomu);
// Every row of a page, var1 .. var`count`.
KADEN_EXPORT QList<RowState> evaluatePage(const RowKind& kind, int count, const PagedList& list, const KeyReader& mapyomu,
                             const KeyReader& setuyomu);

// The record behind a row, for the handover of its buttons.
KADEN_EXPORT Record recordOfRow(int n, const PagedList& list, const KeyReader& mapyomu);
// Applies a button's handover: the list's value `target` gets the record's field.
KADEN_EXPORT void applyHandover(const RowButton& button, const Record& record,
                   const std::function<void(const QString& target, const QString& value)>& set);

} // namespace kaden
