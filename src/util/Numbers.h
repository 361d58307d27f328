#pragma once
#include "util/Export.h"
#include <QString>

// Numbers travel as decimal text; these turn them into arithmetic and back
// into what a form shows.
namespace kaden {

// Decimal text to a number. Empty text and anything that is not a finite
// number count as 0.
KADEN_EXPORT double num(const QString& text);

// Whole number to decimal text without separators ("1500", "-1000"). A value
// with a fraction keeps it ("2.5").
KADEN_EXPORT QString numText(double value);

// "1234567" -> "1,234,567". Separators already in the text are dropped
// first, so a field that was grouped and then edited groups afresh. A leading
// "-" stays in front.
KADEN_EXPORT QString withThousands(const QString& digits);

// Every "," removed.
KADEN_EXPORT QString withoutThousands(const QString& text);

// Decade of a year: the last character replaced by "0" ("2025" -> "2020").
// Empty text stays empty.
KADEN_EXPORT QString decade(const QString& year);

} // namespace kaden
