#pragma once

#include <QStringList>

// The records that travel, as ordered lists of field names. Tables, requests
// and replies are built by walking these lists.
namespace records {

// The contract record, in the order the registration sends it.
const QStringList& contractFields();
// The member record as the member read returns it and the member update takes it back.
const QStringList& memberFields();
// The member record fields a member may change with the member update; the
// others (first-contract flag, start time, fax-notice flag, bank class and the
// head office's own values) are kept as the head office has them. The password
// travels apart, as `uspass`.
const QStringList& memberChangeableFields();
// The refund record.
const QStringList& refundFields();
// Settings the client reads, in the order setuyomu answers them.
const QStringList& clientSettingKeys();
// Settings the server keeps for itself and never hands out.
const QStringList& serverSettingKeys();
// Contract fields a list search may look in.
const QStringList& searchableContractFields();

} // namespace records
