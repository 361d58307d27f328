#pragma once
#include "util/Export.h"

// Calendar rules of the contract dates.
namespace kaden {

// Divisible by 4 and not by 100, or divisible by 400.
KADEN_EXPORT bool isLeapYear(int year);

// Days in the month (1 to 12) of the year; 0 for a month outside 1 to 12.
KADEN_EXPORT int monthLength(int year, int month);

} // namespace kaden
