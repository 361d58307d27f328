#pragma once

#include <QString>
#include <QStringList>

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

// The number of characters of a text: one outside the basic plane counts once.
qsizetype characters(const QString& text);

// Words of one or two characters are found through a token per distinct
// character and per distinct pair of neighbours of a field's normal form; the
// token names the field (its place among the searchable fields) and spells the
// characters in hex, so that any character can stand in one.
QString gramToken(int fieldIndex, const QString& gram);
// Numbers (certificate, phone, postal) are searched with words of four
// characters and more, in an alphabet of a few symbols where every trigram is
// frequent: each of their parts of kPartMin to kPartMax characters is a token
// of its own, so that such a word is found as one token.
bool isNumberField(const QString& field);
inline constexpr int kPartMin = 4;
inline constexpr int kPartMax = 16;
// The tokens of one field's normal form (the field at fieldIndex), appended to *tokens (each once); those
// that are counted (isCountedToken) are appended to *counted as well, and so
// are, once each, the words of three to kPartMax characters of a name, reading
// or product (found through the trigram index, counted through these).
void addGramTokens(int fieldIndex, const QString& field, const QString& normal, QStringList* tokens,
                   QStringList* counted = nullptr);
// Whether a token of `characters` characters of the field is also counted per
// member and decade (the table contract_token_counts), so that a search over
// whole decades counts its matches from a row per decade instead of walking them all:
// the characters and pairs of every field, which common names, readings,
// products and digits make long, every part of a postal code, which
// neighbours share, and every word of up to kPartMax characters of a name,
// reading or product, whose matches a common surname or product makes many.
// The longer parts of phone and certificate numbers are nearly one per
// contract: counting them would copy the index for no gain.
bool isCountedToken(const QString& field, qsizetype characters);

} // namespace searchtext
