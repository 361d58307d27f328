/*
 * Works out the length of a month, asking the leap year rule only for February.
 */
#include "Dates.h"

namespace kaden {

bool isLeapYear(int year) {
    // 2024 passes the first half, 2000 only the second, 1900 neither.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int monthLength(int year, int month) {
    switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return isLeapYear(year) ? 29 : 28;
    default:
        return 0;
    }
}

} // namespace kaden
