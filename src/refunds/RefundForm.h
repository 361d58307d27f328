#pragma once
#include "RefundComputation.h"
#include "app/DatePickers.h"
#include "app/FormTable.h"
#include "util/Export.h"

// The one form of every refund screen: the contract a claim is filed
// against, beside the claim with its costs, computed amounts and dates. The
// registration, the refund detail and the application detail show the same
// table; what differs (the repair-content picker, the rows the lists open
// with, the two action buttons, the application date text) comes from the
// screen's RefundReach.
namespace kaden::refundform {

// Digits a repair cost takes (parts, technical fee, travel): up to
// 99,999,999 yen each, so that their sum with its tax stays within the nine
// digits the head office keeps of an amount.
inline constexpr int kCostDigits = 8;

// The labels of the action buttons of one screen.
struct Buttons {
    QString first;  // jikkoubutton: "申請する" / "変更" / "登録"
    QString second; // delbutton, "" where there is none: "削除" / "取下げ"
};

KADEN_EXPORT FormTable table(const RefundReach& reach, const Buttons& buttons);

// The contract fields shown beside the claim, by their names on the form.
KADEN_EXPORT const QStringList& contractFields();
// The claim fields a stored record fills under their own names.
KADEN_EXPORT const QStringList& claimFields();
// The stored record's copy of a contract field (tname -> hatname, hnitn -> hahnitn).
KADEN_EXPORT QString recordNameOf(const QString& contractField);

// Which fields a chosen date item goes into (the three lists of each date).
KADEN_EXPORT const pickers::ChoiceCopies& dateCopies();
// The six date lists with their items: years from kotoshi down to startnen.
KADEN_EXPORT void fillDateLists(Fields& form, const QString& kotoshi, const QString& startnen);

} // namespace kaden::refundform
