#pragma once

#include "Store.h"

#include <QDate>
#include <QMap>

// Storing contracts and refunds, shared by the commands and the demo seed.
namespace contracts {

// Stores a contract record for the member. The server assigns `idnow` and the
// processing date; `values` holds the other record fields by name. Returns idnow.
qint64 insert(const Store& store, const QString& site, qint64 memberId, QMap<QString, QString> values,
              const QDate& processed);
// Stores a refund record against a contract; `hayobil` gets the refund's id.
qint64 insertRefund(const Store& store, const QString& site, qint64 memberId, qint64 contractId,
                    QMap<QString, QString> values);

} // namespace contracts
