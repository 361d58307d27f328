#pragma once

#include "Store.h"

#include <QDate>
#include <QList>

// A member's account with the scheme, month by month. Each contract of a month
// is billed: the store remits the warranty fee less its sub commission, with
// the fee's tax less the commission's tax. Each approved refund of a month is
// credited: the repair subtotal, its tax and the handling fee. What the head office
// received (or paid out, for a month in credit) settles the month.
namespace billing {

enum class Kind { Contract, Refund };

struct Item {
    Kind kind = Kind::Contract;
    QDate date;
    QString reference; // warranty certificate number, or the refund's contract number
    QString customer;
    QString product;
    // Signed from the store's side: what it owes is positive.
    qint64 base = 0;       // the warranty fee, or the repair subtotal refunded
    qint64 commission = 0; // the sub commission, or the refund's handling fee (both negative)
    qint64 tax = 0;
    qint64 amount() const { return base + commission + tax; }
};

struct Payment {
    QDate date;
    qint64 amount = 0;
};

struct Month {
    QList<Item> items;
    QList<Payment> payments;
    int bills() const { return int(items.size()); }
    qint64 billed() const;
    qint64 paid() const;
    qint64 open() const { return billed() - paid(); }
    bool empty() const { return items.isEmpty() && payments.isEmpty(); }
};

// One month of the member's account.
Month month(const Store& store, qint64 memberId, int year, int month);
// The twelve months of a year, January first.
QList<Month> year(const Store& store, qint64 memberId, int year);

// A payment settling (part of) a month's bill.
void recordPayment(const Store& store, const QString& site, qint64 memberId, int year, int month,
                   const QDate& on, qint64 amount);

} // namespace billing
