/*
 * Checks the entries and dates of a refund claim without touching any screen; the first rule that
 * fails decides the text, and an empty text means a pass.
 */
#include "RefundRules.h"

#include "util/Numbers.h"

namespace kaden::refund {

QString entryRefusal(const ClaimEntries& e, const QString& kotoshi, const QString& mon) {
    for (const DateFields* d : {&e.repairRequest, &e.application})
        if (d->year.isEmpty() || d->month.isEmpty() || d->day.isEmpty())
            return QStringLiteral("修理依頼日、または払戻し申請月日を確認してください。");
    if (e.ddottisyuri.isEmpty()) return QStringLiteral("メーカー修理か販売店修理を選んでください");
    if (e.hayobig.isEmpty()) return QStringLiteral("修理内容を記入してください");
    return monthRefusal(e.application.year, e.application.month, kotoshi, mon);
}

QString monthRefusal(const QString& hayobim, const QString& hayobin, const QString& kotoshi,
                     const QString& mon) {
    const double m = num(hayobin);
    const double c = num(mon);
    // With server month 5, months 3 to 5 pass, 2 is too old and 6 is ahead. With server month 1
    // the lower limit is -1, so nothing is too old, and 11 or 12 passes only with last year's
    // date.
    if (m < c - 2) return QStringLiteral("二か月より前の月には登録できません");
    if (m > c && !(num(hayobim) == num(kotoshi) - 1 && m > 10))
        return QStringLiteral("先の月には登録できません");
    return QString();
}

int compareDates(const DateFields& a, const DateFields& b) {
    // Numbers, because as text "10" would sort before "9".
    const double av[] = {num(a.year), num(a.month), num(a.day)};
    const double bv[] = {num(b.year), num(b.month), num(b.day)};
    for (int i = 0; i < 3; ++i) {
        if (av[i] < bv[i]) return -1;
        if (av[i] > bv[i]) return 1;
    }
    return 0;
}

QString repairDateRefusal(const DateFields& request, const DateFields& purchase,
                          const DateFields& warrantyEnd) {
    if (compareDates(purchase, request) > 0)
        return QStringLiteral("修理依頼日が購入日の前になってしまいます");
    // A warranty ending 2024/3/31 refuses a request of 2024/4/1: the years tie and month 3 is
    // below 4.
    if (compareDates(warrantyEnd, request) < 0) return QStringLiteral("保証期限が過ぎています");
    return QString();
}

} // namespace kaden::refund
