#pragma once
#include "util/Export.h"
#include <QString>

// Rules of a refund claim that do not depend on a screen: the checks of the
// register button on the entries, the application month and the repair
// request date. Each answers the refusal text, "" when the entry passes.
namespace kaden::refund {

// A date as three fields, compared as numbers year first.
struct DateFields {
    QString year, month, day;
};

// The register button's first checks, in order: the six date fields filled
// in, a repair type chosen, the repair contents written, the month rule.
struct ClaimEntries {
    DateFields repairRequest; // hayobi8, hayobi9, hayobik
    DateFields application;   // hayobim, hayobin, hayobio
    QString ddottisyuri;
    QString hayobig;
};
KADEN_EXPORT QString entryRefusal(const ClaimEntries& e, const QString& kotoshi, const QString& mon);

// The application month against the server's month: not more than two months
// back, not ahead, except November and December of last year (a store still
// files those in January). Only the months are compared, the year only for a
// month after the current one.
KADEN_EXPORT QString monthRefusal(const QString& hayobim, const QString& hayobin, const QString& kotoshi,
                     const QString& mon);

// The repair request date within the warranty: not before the purchase day,
// not after the last day of the warranty (both days pass).
KADEN_EXPORT QString repairDateRefusal(const DateFields& request, const DateFields& purchase,
                          const DateFields& warrantyEnd);

// -1, 0 or 1 as a is before, on or after b.
KADEN_EXPORT int compareDates(const DateFields& a, const DateFields& b);

} // namespace kaden::refund
