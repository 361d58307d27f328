#pragma once
#include "util/Export.h"
#include <QString>
#include <QStringList>

// Rules of a contract registration that do not depend on a screen: the
// record layout, the form's date defaults, the date window and the reward
// decision of a member's first contract.
namespace kaden::contract {

// The purchase price: whole yen of at most ten digits, shown with its
// thousands separators in at most 13 characters (9,999,999,999).
inline constexpr int kPriceDigits = 10;
inline constexpr int kPriceCharacters = 13;

// The 47 fields of a contract record, in the order the registration sends
// them (idnow ... yobi9).
KADEN_EXPORT const QStringList& recordFields();

// Date defaults of the form from the server calendar. Empty year on the 1st
// to 14th of January, empty month on the 1st to 9th of any month.
struct KADEN_EXPORT DateDefaults {
    QString year;  // snenw, hnitn
    QString month; // stuki, hnitt, hoyut
};
KADEN_EXPORT DateDefaults dateDefaults(const QString& year, const QString& mon, const QString& mday);

// Refusal text of the date window, or "" when the dates are accepted. Years
// and months are compared as numbers; no rule looks at the day or at a year
// after the current one.
KADEN_EXPORT QString dateWindowRefusal(const QString& snenw, const QString& stuki, const QString& hnitn,
                          const QString& year, const QString& mon, const QString& startnen);

// henkinsuru: "1" pays the first-contract reward. setuyobiz is the window in
// days, zikoku the server time and uyobi6 the member's start time, in seconds.
KADEN_EXPORT QString henkinsuru(const QString& setuyobiz, const QString& zikoku, const QString& uyobi6);

} // namespace kaden::contract
