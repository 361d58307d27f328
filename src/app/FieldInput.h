#pragma once
#include "util/Export.h"
#include "FormTable.h"

#include <QString>

// What a one-line field of a form takes of a text. Typed keys meet the
// field's rules one by one; a pasted text, or one that an assistive tool
// sets, arrives whole and past them. Both end as the same text here, so
// that the model holds, computes with and sends what the field shows.
namespace kaden::fieldinput {

// The text as the field takes it:
// - one line: each run of line breaks, tabs and other control characters
//   inside the text becomes one space, and those at its ends go (a name
//   pasted over two lines reads 「山田 太郎」);
// - a field with allowed characters: a full-width form of an allowed
//   character becomes that character (「１２３」 in a digits field is 123),
//   and any other character that is not allowed goes;
// - at most maxDigits digits (later ones go) and maxLength characters.
// Multi-line areas, lists, checks and buttons keep their text.
KADEN_EXPORT QString taken(const FieldSpec& field, const QString& text);

// The pattern a field's typed text must match in whole (for its
// validator): its allowed characters and its digit limit; "" for none.
KADEN_EXPORT QString pattern(const FieldSpec& field);

} // namespace kaden::fieldinput
