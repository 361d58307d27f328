#pragma once
#include <QString>

// Conversions that keep typed text fit for the request channel. "&" and "="
// delimit fields in requests and replies, so free text travels with the
// full-width forms in their place.
namespace kaden {

// Toward half-width digits: "&"->"＆", "ー"/"－"->"-", "０".."９"->"0".."9".
QString syori(const QString& text);
// Toward full-width digits: "="->"＝", "&"->"＆", "ー"/"－"->"-", "0".."9"->"０".."９".
QString syorib(const QString& text);
// Back to the delimiters: "＆"->"&", "＝"->"=".
QString mojiokikae(const QString& text);
// Free text before it is put into a request: "&"->"＆", "="->"＝".
QString freeText(const QString& text);
// Every ASCII space removed; other white space (full-width space) stays.
QString removeAsciiSpaces(const QString& text);

} // namespace kaden
