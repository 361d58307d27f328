/*
 * Builds the item lists for choosing a date and copies a chosen item into form fields. The
 * captioned lists keep their caption at index 0, so real choices start at 1, and copyChoice()
 * relies on that.
 */
#include "DatePickers.h"

#include "Fields.h"
#include "util/Dates.h"
#include "util/Numbers.h"

namespace kaden::pickers {

namespace {
// With the caption at 0, an item's index equals its number: index 6 is "6".
QStringList numbered(const QString& caption, int last) {
    QStringList items{caption};
    for (int n = 1; n <= last; ++n)
        items << QString::number(n);
    return items;
}
} // namespace

// Both ends are included: 2026 and 2023 give 2026, 2025, 2024, 2023. A start year after `year`
// gives an empty list.
QStringList yearsDown(const QString& year, const QString& startnen) {
    QStringList years;
    const int from = static_cast<int>(num(year));
    const int to = static_cast<int>(num(startnen));
    for (int y = from; y >= to; --y)
        years.append(QString::number(y));
    return years;
}

QStringList decadesDown(const QString& year, const QString& startnen) {
    QStringList out;
    const int top = static_cast<int>(num(decade(year)));
    const int bottom = static_cast<int>(num(decade(startnen)));
    // Decades of 2020 and 1990 give 2020, 2010, 2000, 1990.
    for (int d = top; d >= bottom; d -= 10)
        out << QString::number(d);
    return out;
}

QStringList withCaption(const QString& caption, const QStringList& items) { return QStringList{caption} + items; }

QStringList yearItems(const QString& year, const QString& startnen) {
    return withCaption(QStringLiteral("年"), yearsDown(year, startnen));
}

QStringList decadeItems(const QString& year, const QString& startnen) {
    return withCaption(QStringLiteral("年"), decadesDown(year, startnen));
}

QStringList monthItems() { return numbered(QStringLiteral("月"), 12); }

QStringList dayItems() { return numbered(QStringLiteral("日"), 31); }

bool copyChoice(Fields& fields, const ChoiceCopies& copies, const QString& list, int index) {
    // Index 0 is the caption and a negative index means no selection; neither changes a field.
    if (index < 1)
        return false;
    for (const auto& [name, targets] : copies) {
        if (name != list)
            continue;
        const QString item = fields.items(list).value(index);
        for (const QString& t : targets)
            fields.set(t, item);
        // True means the list has an entry in `copies`. The search stops at the first entry of
        // that name, so later ones are not applied.
        return true;
    }
    return false;
}

} // namespace kaden::pickers
