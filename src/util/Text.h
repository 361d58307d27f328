#pragma once
#include "util/Export.h"
#include <QString>

// Conversions that keep typed text fit for the request channel. "&" and "="
// delimit fields in requests and replies, so free text travels with the
// full-width forms in their place.
namespace kaden {

// Toward half-width digits: "&"->"＆", "ー"/"－"->"-", "０".."９"->"0".."9".
KADEN_EXPORT QString syori(const QString& text);
// Toward full-width digits: "="->"＝", "&"->"＆", "ー"/"－"->"-", "0".."9"->"０".."９".
KADEN_EXPORT QString syorib(const QString& text);
// Back to the delimiters: "＆"->"&", "＝"->"=".
KADEN_EXPORT QString mojiokikae(const QString& text);
// Free text before it is put into a request: "&"->"＆", "="->"＝".
KADEN_EXPORT QString freeText(const QString& text);
// Every ASCII space removed; other white space (full-width space) stays.
KADEN_EXPORT QString removeAsciiSpaces(const QString& text);

} // namespace kaden
