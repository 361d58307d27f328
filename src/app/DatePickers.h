#pragma once
#include "util/Export.h"

#include <QList>
#include <QPair>
#include <QStringList>

namespace kaden {
class Fields;
}

// The date and year lists of every form, described once: a caption item
// first ("年", "月", "日"), then the values; and the one copy of a chosen
// item into the fields that follow that list.
namespace kaden::pickers {

// Years from `year` down to `startnen` (no caption).
KADEN_EXPORT QStringList yearsDown(const QString& year, const QString& startnen);
// Decades from the one of `year` down to the one of `startnen` (no caption).
KADEN_EXPORT QStringList decadesDown(const QString& year, const QString& startnen);
KADEN_EXPORT QStringList withCaption(const QString& caption, const QStringList& items);
// "年" + yearsDown
KADEN_EXPORT QStringList yearItems(const QString& year, const QString& startnen);
// "年" + decadesDown
KADEN_EXPORT QStringList decadeItems(const QString& year, const QString& startnen);
// "月", "1" .. "12"
KADEN_EXPORT QStringList monthItems();
// "日", "1" .. "31"
KADEN_EXPORT QStringList dayItems();

// Which fields take the item chosen in a list: {list, {field, ...}}.
using ChoiceCopies = QList<QPair<QString, QStringList>>;
// Copies the item chosen in `list` (index 1 and up; 0 is the caption) into
// its fields. False when the list is not one of `copies` or the caption was
// chosen; nothing is written then.
KADEN_EXPORT bool copyChoice(Fields& fields, const ChoiceCopies& copies, const QString& list, int index);

} // namespace kaden::pickers
