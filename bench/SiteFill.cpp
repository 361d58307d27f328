/*
 * Fills a site of the store with made-up members and contracts dated from 2005 up to today. fill()
 * first copies the demo site's settings, products and makers and creates the members in one
 * transaction, then plans every contract as a pair of day and member. The plan is sorted by date
 * and written in batches, with makeContract supplying the fields of each row. The serial numbers
 * kept in Member rely on that date order.
 */
#include "SiteFill.h"

#include "Contracts.h"
#include "DemoSeed.h"
#include "Members.h"
#include "Store.h"

#include <QDate>
#include <QRandomGenerator>

#include <algorithm>

namespace sitefill {

namespace {

const char* const kProducts[] = {"冷蔵庫", "洗濯機",         "エアコン",   "テレビ",
                                 "電子レンジ", "掃除機",     "炊飯器",     "パソコン",
                                 "食器洗い乾燥機", "衣類乾燥機", "ブルーレイレコーダー", "温水洗浄便座"};
const char* const kMakers[] = {"パナミック", "東栄電機", "日光製作所", "三星電器",
                               "晴海電工",   "ソニカ",   "富士見電機", "ダイワ工業"};
constexpr int kFirstYear = 2005;

// Taking the array by reference lets the compiler deduce N, so the tables can grow without a count
// to maintain. bounded() excludes its upper limit, so the index stays between 0 and N - 1.
template <class T, std::size_t N> const T& pick(QRandomGenerator& g, const T (&items)[N]) {
    return items[g.bounded(int(N))];
}

// Entries of a braced list are evaluated from left to right, so the random draws happen in a fixed
// order. Adding, removing or moving a draw changes the values that follow it, in this contract and
// in later ones.
QMap<QString, QString> makeContract(QRandomGenerator& g, const demo::Customer& c, const QDate& on, int serial,
                                    const QString& login, const QString& memberName) {
    const int years = g.bounded(2) == 0 ? 5 : 8;
    const qint64 price = qint64(g.bounded(20, 400)) * 1000;
    // The fee is 5 percent of the price for five years and 8 percent for eight. Prices are whole
    // thousands, so the integer divisions leave no remainder. yobic, yobid and yobie add up to the
    // fee: a price of 100000 over five years gives 5000 = 3000 + 1000 + 1000.
    const qint64 fee = price * (years == 5 ? 5 : 8) / 100;
    // The last day is the one before the anniversary: 1 April 2020 with five years ends on 31
    // March 2025.
    const QDate end = on.addYears(years).addDays(-1);
    const QString y = QString::number(on.year()), m = QString::number(on.month()),
                  d = QString::number(on.day());
    return {
        {"sibid", login},
        {"tname", c.tname},
        {"sumai", c.sumai},
        {"yubin", c.yubin},
        {"denwa", c.denwa},
        {"kanri", memberName},
        {"snenw", y},
        {"stuki", m},
        {"sniti", d},
        {"fkana", c.fkana},
        {"bikou", g.bounded(6) == 0 ? QStringLiteral("配送後に設置") : QString()},
        {"maker", QString::fromUtf8(pick(g, kMakers))},
        {"hinme", QString::fromUtf8(pick(g, kProducts))},
        {"keisi", QStringLiteral("%1-%2").arg(QChar('A' + g.bounded(26))).arg(g.bounded(100, 999))},
        {"seiba", QString::number(g.bounded(10000000, 99999999))},
        {"kinga", QString::number(price)},
        {"honen", QString::number(years)},
        {"hokin", QString::number(fee)},
        {"hnitn", y},
        {"hnitt", m},
        {"hniti", d},
        {"hoyuu", QString::number(end.year())},
        {"hoyut", QString::number(end.month())},
        {"hoyun", QString::number(end.day())},
        {"yobia", QStringLiteral("V%1-%2").arg(on.year()).arg(serial, 4, 10, QLatin1Char('0'))},
        {"yobic", QString::number(fee - price / 50)},
        {"yobid", QString::number(price / 100)},
        {"yobie", QString::number(price / 100)},
        {"yobif", "0"},
        {"yobih", "0"},
        {"yobij", "0"},
        {"yobi1", g.bounded(5) == 0 ? "0" : "1"},
        // The head office has not yet confirmed the last sixty days' contracts.
        {"yobi5", on.daysTo(QDate::currentDate()) < 60 ? "1" : "0"},
        {"yobi6", QString::number(price / 200)},
        {"yobi7", "0"},
    };
}

// Working state of one member during the fill: its share of the contracts and the last serial
// given out in serialYear. The year starts at 0, so the first contract always opens a new count.
struct Member {
    qint64 id = 0;
    QString login;
    QString name;
    qint64 count = 0;
    int serialYear = 0;
    int serial = 0;
};

} // namespace

// The site's entry alone is not enough; it must hold at least one contract. The count is asked
// only when the site exists.
bool exists(const Store& store, const QString& site) {
    return store.siteExists(site) &&
           store.scalar(QStringLiteral("SELECT COUNT(*) FROM contracts WHERE site = ?"), {site}).toLongLong() > 0;
}

void fill(const Store& store, const QString& site, const Shape& shape, const std::function<void(qint64)>& progress) {
    // Must come first, because the settings, products and makers below are copied from the demo
    // site's rows.
    demo::seed(store);
    const QString demoSite = QString::fromLatin1(demo::site);
    QList<Member> members;
    store.transaction([&] {
        store.ensureSite(site);
        store.exec(QStringLiteral("INSERT OR REPLACE INTO settings (site, key, value)"
                                  " SELECT ?, key, value FROM settings WHERE site = ?"),
                   {site, demoSite});
        // Names the site already has are kept. Only products has the extra column, and %2 adds it
        // to both column lists.
        for (const char* table : {"products", "makers"})
            store.exec(QStringLiteral("INSERT OR IGNORE INTO %1 (site, name%2) SELECT ?, name%2 FROM %1 WHERE site = ?")
                           .arg(QLatin1String(table),
                                QLatin1String(table) == QLatin1String("products") ? QStringLiteral(", five_year_limit")
                                                                                   : QString()),
                       {site, demoSite});
        // The large member is made the ordinary way; the others share its password
        // record (the key derivation is slow on purpose, 2,000 times would take minutes).
        Member large;
        large.login = largeLogin;
        large.name = QStringLiteral("大型電器 本店");
        large.id = members::create(store, site, {QStringLiteral("2001"), largeLogin, password, large.name, {}, {}});
        large.count = qMin(shape.large, shape.contracts);
        members << large;
        const int others = qMax(0, shape.members - 1);
        const qint64 rest = shape.contracts - large.count;
        for (int i = 0; i < others; ++i) {
            Member m;
            m.login = QStringLiteral("m%1").arg(i + 2, 4, 10, QLatin1Char('0'));
            m.name = QStringLiteral("会員電器 %1").arg(i + 2);
            // Shares out the remainder one by one to the first members: 10 contracts among 3
            // members become 4, 3 and 3.
            m.count = rest / others + (i < rest % others ? 1 : 0);
            QSqlQuery q = store.exec(
                QStringLiteral("INSERT INTO members (site, userno, userid, usname, pass_salt, pass_key, pass_rounds)"
                               " SELECT ?, ?, ?, ?, pass_salt, pass_key, pass_rounds FROM members WHERE id = ?"),
                {site, QString::number(3000 + i), m.login, m.name, large.id});
            m.id = q.lastInsertId().toLongLong();
            members << m;
        }
    });

    // Every contract as (day, member), in date order across the members.
    const QDate first(kFirstYear, 1, 1);
    // The 1 counts today as well, so the latest possible offset, span - 1, is today.
    const qint64 span = first.daysTo(QDate::currentDate()) + 1;
    // Each member's contracts are spread evenly over the span: 4 contracts over 10 days fall on
    // days 0, 2, 5 and 7. A member with a count of 0 skips the inner loop, so there is no division
    // by zero.
    QList<QPair<qint64, int>> order;
    order.reserve(shape.contracts);
    for (int k = 0; k < members.size(); ++k)
        for (qint64 i = 0; i < members.at(k).count; ++i)
            order.append({i * span / members.at(k).count, k});
    // Stable, so contracts of the same day stay in member order and the random draws meet the same
    // contracts in each run with the same plan.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    // The fixed seed repeats the same sequence of draws on every run; the dates still move with
    // today's date.
    QRandomGenerator g(20050401);
    QList<demo::Customer> regulars;
    constexpr qint64 kBatch = 20000;
    // One transaction per batch saves a commit for each row while keeping single transactions
    // limited in size.
    for (qint64 start = 0; start < order.size(); start += kBatch) {
        store.transaction([&] {
            for (qint64 i = start; i < qMin<qint64>(start + kBatch, order.size()); ++i) {
                Member& m = members[order.at(i).second];
                const QDate on = first.addDays(order.at(i).first);
                // The serial begins again at 1 with each member's new year. This works because the
                // dates of a member only go forward in the sorted plan.
                if (on.year() != m.serialYear) {
                    m.serialYear = on.year();
                    m.serial = 0;
                }
                // One customer in five comes back.
                demo::Customer c;
                if (!regulars.isEmpty() && g.bounded(5) == 0) {
                    c = regulars.at(g.bounded(int(regulars.size())));
                } else {
                    c = demo::randomCustomer(g);
                    // The pool of returning customers stops growing at 5000; customers drawn after
                    // that are used once.
                    if (regulars.size() < 5000) regulars.append(c);
                }
                contracts::insert(store, site, m.id, makeContract(g, c, on, ++m.serial, m.login, m.name), on);
            }
        });
        // Called after the batch's transaction with the number of contracts handled so far, which
        // ends at the full count. An empty callback is allowed.
        if (progress) progress(qMin<qint64>(start + kBatch, order.size()));
    }
    // Fold the write-ahead log into the file, as a long-running server's checkpoints would.
    store.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

} // namespace sitefill
