#pragma once

#include "Store.h"

#include <QList>
#include <QMap>
#include <QString>

// Refund claims: filed by a member as a pending application, decided by the
// head office. Approval copies the claim into the contract's refund history
// and moves the contract's refund count (yobif) and refunded sum (yobih) on,
// in the caller's transaction. Refusals are thrown as Refusal.
namespace refundclaims {

// The site's tax rule as the head office applies it to a repair subtotal:
// syouhizei "1" adds tax at syouhizeiritu percent, maetime "1" rounds halves
// up, anything else drops the fraction. Exact decimal arithmetic.
qint64 taxOn(qint64 subtotal, const QString& syouhizei, const QString& rate, const QString& maetime);

// What a contract may still be refunded: kinga - yobih.
qint64 remainingGuarantee(const Store& store, qint64 contractId);

// Checks and stores a claim of the member against one of its contracts.
// `values` holds the refund record fields as sent. Returns the application's id.
qint64 file(const Store& store, const QString& site, qint64 memberId, const QString& userid,
            QMap<QString, QString> values, const QString& logdata);

struct Decision {
    qint64 application = 0;
    qint64 refund = 0; // the history row, approved only
    qint64 contract = 0;
    QString yobif, yobih; // the contract after the decision
};
// Who decided at the head office, and why; kept with the application.
struct Decider {
    QString by;
    QString reason;
};
Decision approve(const Store& store, const QString& site, qint64 applicationId, const Decider& decider = {});
Decision reject(const Store& store, const QString& site, qint64 applicationId, const Decider& decider = {});

struct Pending {
    qint64 id = 0;
    qint64 contract = 0;
    QString member, customer, applied, amount, remaining;
};
QList<Pending> pending(const Store& store, const QString& site);

struct Decided {
    qint64 id = 0;
    qint64 contract = 0;
    QString member, state, amount, by, reason;
    qint64 decided = 0; // seconds since the epoch
};
// The site's decided applications, the latest first.
QList<Decided> decided(const Store& store, const QString& site, int limit);

// The demo seed's lists.
void addPartName(const Store& store, const QString& site, const QString& name);
void addRepairContent(const Store& store, const QString& site, const QString& text);

} // namespace refundclaims
