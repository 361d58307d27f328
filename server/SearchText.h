#pragma once

#include <QString>

// How a store expects to find a customer again: widths, spaces and, in numbers,
// hyphens do not matter. Stored search columns and search words both pass through here.
namespace searchtext {

// For names, readings and products.
QString normalText(const QString& text);
// For certificate numbers: as normalText, and hyphens do not matter.
QString normalCode(const QString& text);
// The hyphens and dashes a clerk may type between the parts of a number.
bool isHyphen(QChar c);
// For phone numbers and postal codes: digits and letters only.
QString normalNumber(const QString& text);
// The normal form for a searchable contract field.
QString forField(const QString& field, const QString& text);

} // namespace searchtext
