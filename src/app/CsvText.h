#pragma once
#include "util/Export.h"
#include <QByteArray>
#include <QString>
#include <QStringList>

// The text of a CSV file as spreadsheets open it: UTF-8 with a byte order
// mark, CR LF between records, fields quoted as RFC 4180 has them, and no
// cell a spreadsheet would take for a formula.
namespace kaden::csv {

// The byte order mark that tells a spreadsheet the file is UTF-8.
inline constexpr char kBom[] = "\xEF\xBB\xBF";

// One field: a text that starts like a formula (=, +, -, @, tab, CR) gets a
// "'" before it, unless it is a plain whole number; a field with a comma, a
// quote or a line break is quoted, its quotes doubled.
KADEN_EXPORT QString cell(const QString& text);
// One record: the fields, comma-separated, ended by CR LF, in UTF-8.
KADEN_EXPORT QByteArray line(const QStringList& fields);
// A date as YYYY-MM-DD from year, month and day as they travel ("2026", "6",
// "3"); "" when any part is missing or not a number.
KADEN_EXPORT QString isoDate(const QString& y, const QString& m, const QString& d);
// An amount without its thousands separators.
KADEN_EXPORT QString plainAmount(const QString& text);
// The name a CSV file is offered under: what it holds and the day
// ("契約一覧_2020～2020年代-20270104.csv"), with the characters that a file
// name cannot hold, and spaces, made "_".
KADEN_EXPORT QString fileName(const QString& holds, const QString& yyyymmdd);

} // namespace kaden::csv
