#pragma once

#include "Store.h"

#include <QDate>
#include <QMap>

// Storing contracts and refunds, shared by the commands and the demo seed.
namespace contracts {

// The key `skey` of a stored contract orders a member's contracts by application
// date, then by the order they were stored in: the member's number, the day
// (year, month, day) and a running number within the day, from the high bits
// down. A member's years are one range of keys, in which the search indexes and
// the block reads find the newest first without sorting. Member numbers stay
// below 2^20; a member stores fewer than 2^23 contracts a day.
inline constexpr int kMemberShift = 43;
inline constexpr int kDayShift = 23;
qint64 dayKey(int y, int m, int d);
// The first and last key of the member's contracts of years fromYear to toYear.
qint64 keyFrom(qint64 memberId, int fromYear);
qint64 keyTo(qint64 memberId, int toYear);

// Stores a contract record for the member and enters it into the search indexes
// and the counts of its search tokens per member and decade (the search forms and
// the application date are not changed afterwards: this and indexPending are
// the only writers of both). The head office never deletes a contract; a row
// removed by hand keeps its index entries and token counts, which block reads
// pass over (they join on the key) but search counts still count. The server
// assigns `idnow` and the processing date; `values` holds the other record
// fields by name. Returns idnow.
qint64 insert(const Store& store, const QString& site, qint64 memberId, QMap<QString, QString> values,
              const QDate& processed);
// Gives the contracts stored before the keys existed their key and index entries;
// returns how many there were.
qint64 indexPending(const Store& store);
// Stores a refund record against a contract; `hayobil` gets the refund's id.
qint64 insertRefund(const Store& store, const QString& site, qint64 memberId, qint64 contractId,
                    QMap<QString, QString> values);

} // namespace contracts
