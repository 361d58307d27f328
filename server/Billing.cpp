/*
 * Builds a member's monthly accounts from the contracts, refunds and payments tables. month() and
 * year() both go through collect(), which runs three queries with the same filter and sorts the
 * rows into one or twelve buckets. Totals are not stored: billed() and paid() add them up when
 * called. recordPayment() writes the rows that the third query reads back.
 */
#include "Billing.h"

namespace billing {

namespace {

// Accepts grouped digits: "12,300" gives 12300. Empty or unreadable text counts as 0.
qint64 number(const QVariant& v) {
    return v.toString().remove(QLatin1Char(',')).trimmed().toLongLong();
}

// The contract record carries the fee's tax and the sub commission's tax
// together in yobi9 as "fee tax,commission tax".
QPair<qint64, qint64> taxes(const QString& yobi9) {
    // Here the comma separates two numbers, so neither may have grouping commas. "1500" alone
    // gives 1500 and 0.
    const QStringList parts = yobi9.split(QLatin1Char(','));
    return {parts.value(0).trimmed().toLongLong(), parts.value(1).trimmed().toLongLong()};
}

// month == 0: the whole year, bucketed by month.
void collect(const Store& store, qint64 memberId, int year, int month, QList<Month>& months) {
    const QString monthFilter = month > 0 ? QStringLiteral(" AND m = ?") : QString();
    QVariantList binds{memberId, year};
    if (month > 0) binds << month;
    // The list must be sized by the caller: one entry for a single month, twelve for a year, where
    // March (3) lands at index 2.
    auto bucket = [&](int m) -> Month& { return months[month > 0 ? 0 : m - 1]; };

    QSqlQuery c =
        store.exec(QStringLiteral("SELECT m, d, yobia, tname, hinme, hokin, yobie, yobi9 FROM contracts"
                                  " WHERE member_id = ? AND y = ?%1 ORDER BY m, d, id")
                       .arg(monthFilter),
                   binds);
    while (c.next()) {
        Item i;
        i.kind = Kind::Contract;
        i.date = QDate(year, c.value(0).toInt(), c.value(1).toInt());
        i.reference = c.value(2).toString();
        i.customer = c.value(3).toString();
        i.product = c.value(4).toString();
        const auto [feeTax, commissionTax] = taxes(c.value(7).toString());
        i.base = number(c.value(5));
        i.commission = -number(c.value(6));
        // With a fee of 20000, a commission of 3000 and taxes "2000,300", the item is 20000 - 3000
        // + 1700 = 18700 owed.
        i.tax = feeTax - commissionTax;
        bucket(c.value(0).toInt()).items.append(i);
    }

    // The refunds table is the refund history: the claims the head office
    // approved (refund_applications keeps those still pending, which are not
    // billed). A refund is credited in the month it was applied for: the
    // repair subtotal, its tax and the handling fee, that is hayobiq.
    Store::Rows r = store.exec(
        QStringLiteral("SELECT m, CAST(hayobio AS INTEGER), haidnow, hatname, hahinme, hayobi2, hayobi5,"
                       " hayobip FROM refunds WHERE member_id = ? AND y = ?%1 ORDER BY m, 2, id")
            .arg(monthFilter),
        binds);
    while (r.next()) {
        Item i;
        i.kind = Kind::Refund;
        // A day that casts to 0 would make an invalid date, so it is raised to the first.
        i.date = QDate(year, r.value(0).toInt(), qMax(1, r.value(1).toInt()));
        i.reference = r.value(2).toString();
        i.customer = r.value(3).toString();
        i.product = r.value(4).toString();
        i.base = -number(r.value(5));
        i.commission = -number(r.value(6));
        i.tax = -number(r.value(7));
        bucket(r.value(0).toInt()).items.append(i);
    }
    // Contracts were added before refunds, and the stable sort keeps them first on the same day.
    for (Month& m : months)
        std::stable_sort(m.items.begin(), m.items.end(),
                         [](const Item& a, const Item& b) { return a.date < b.date; });

    // Payments are found by the month they settle, not by the day paid: one made in April for
    // March counts in March.
    Store::Rows p = store.exec(QStringLiteral("SELECT m, paid_on, amount FROM payments"
                                            " WHERE member_id = ? AND y = ?%1 ORDER BY m, paid_on, id")
                                 .arg(monthFilter),
                             binds);
    while (p.next())
        bucket(p.value(0).toInt())
            .payments.append(
                {QDate::fromString(p.value(1).toString(), Qt::ISODate), p.value(2).toLongLong()});
}

} // namespace

// Negative when the refunds of the month outweigh its contracts.
qint64 Month::billed() const {
    qint64 sum = 0;
    for (const Item& i : items)
        sum += i.amount();
    return sum;
}

qint64 Month::paid() const {
    qint64 sum = 0;
    for (const Payment& p : payments)
        sum += p.amount;
    return sum;
}

// The month must be 1 to 12: collect() takes 0 as the whole year, which needs twelve buckets.
Month month(const Store& store, qint64 memberId, int year, int month) {
    QList<Month> one(1);
    collect(store, memberId, year, month, one);
    return one.first();
}

QList<Month> year(const Store& store, qint64 memberId, int year) {
    QList<Month> months(12);
    collect(store, memberId, year, 0, months);
    return months;
}

// Adds a row each time, so part payments of one month add up. The ISO date is the form collect()
// parses.
void recordPayment(const Store& store, const QString& site, qint64 memberId, int year, int month,
                   const QDate& on, qint64 amount) {
    store.exec(QStringLiteral("INSERT INTO payments (site, member_id, y, m, paid_on, amount)"
                              " VALUES (?, ?, ?, ?, ?, ?)"),
               {site, memberId, year, month, on.toString(Qt::ISODate), amount});
}

} // namespace billing
