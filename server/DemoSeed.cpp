/*
 * Fills a database with a demo site: settings, product and maker lists, two members, years of
 * contracts, refund claims, payments and messages. seed does it all in one transaction and leaves
 * a site that already exists untouched. Contracts go through contracts::insert and claims through
 * refundclaims, so they get their keys and index entries from the code the server itself uses. The
 * steps build on each other: claims read the settings and the stored contracts, and settleBills
 * comes after both because it pays what they add up to. One random generator is passed through
 * every step, so an added or moved draw changes all the data after it.
 */
#include "DemoSeed.h"

#include "Billing.h"
#include "CommandContext.h"
#include "Contracts.h"
#include "Members.h"
#include "RefundClaims.h"
#include "Store.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace demo {

namespace {

// Stored as text. fileClaim reads the tax settings and the two handling amounts, zenzituseigen and
// csvmainsaki, back from the store, so a change here changes the seeded claims. makeContract has
// its percentages written in the code and does not follow these values.
const QList<QPair<QString, QString>> kSettings{
    {"ango", "5678"},
    {"clientango", "1234"},
    // Where the client's access notification goes (the client's own default).
    {"noticemailto", "access-notice@kaden-hosyou.example.jp"},
    {"maintitle", "家電長期保証 会員システム"},
    {"syamei", "家電長期保証本部"},
    {"mapd", ""},
    {"mape", ""},
    {"tokumes", ""},
    {"tokuurl", ""},
    {"airversion", "12"},
    {"airfilename", "kadenkaiin13.lzh"},
    {"systemlock", "0"},
    {"useridwa", "lumo"},
    {"host", "localhost"},
    {"startnen", "2005"},
    {"setuyobie", "1"},
    {"syokiwa", "0"},
    {"setuyobiy", "1"},
    {"setuyobia", "5"},
    {"setuyobib", "8"},
    {"ginmeihyouzi", "1"},
    {"youbicheck1", "2"},
    {"sinasu", "1"},
    {"youbicheck2", "1.5"},
    {"setuyobic", "0.5"},
    {"setuyobid", "0.5"},
    {"maetime", "1"},
    {"syouhizei", "1"},
    {"syouhizeiritu", "10"},
    {"setuyobiz", "30"},
    {"denpyouc", "3000"},
    {"seikyuon", "10000"},
    {"zenzituseigen", "1000"},
    {"csvmainsaki", "500"},
    {"ginmei", "ひかり銀行本店営業部"},
};

struct Product {
    const char* name;
    // 1 means the product is guaranteed for five years only. It is stored as five_year_limit,
    // which checkContract compares with 1 before it accepts eight years.
    int fiveYearLimit;
};
const QList<Product> kProducts{{"冷蔵庫", 0},
                               {"洗濯機", 0},
                               {"エアコン", 0},
                               {"テレビ", 0},
                               {"電子レンジ", 1},
                               {"掃除機", 1},
                               {"炊飯器", 1},
                               {"パソコン", 1},
                               {"食器洗い乾燥機", 0},
                               {"衣類乾燥機", 0},
                               {"ブルーレイレコーダー", 1},
                               {"温水洗浄便座", 1}};
const QStringList kMakers{"パナミック", "東栄電機", "日光製作所", "三星電器",
                          "晴海電工",   "ソニカ",   "富士見電機", "ダイワ工業"};
const QStringList kBranches{"本店", "北支店", "南支店", "駅前店", "郊外店"};

// The writing and its reading stay together in one entry, so that tname and fkana of a random
// customer always match.
struct Name {
    const char* kanji;
    const char* kana;
};
const QList<Name> kFamily{{"山田", "やまだ"},   {"佐藤", "さとう"},   {"鈴木", "すずき"},
                          {"高橋", "たかはし"}, {"田中", "たなか"},   {"伊藤", "いとう"},
                          {"渡辺", "わたなべ"}, {"中村", "なかむら"}, {"小林", "こばやし"},
                          {"加藤", "かとう"},   {"吉田", "よしだ"},   {"山本", "やまもと"}};
const QList<Name> kGiven{{"太郎", "たろう"}, {"花子", "はなこ"}, {"一郎", "いちろう"}, {"美咲", "みさき"},
                         {"健太", "けんた"}, {"由美", "ゆみ"},   {"大輔", "だいすけ"}, {"さくら", "さくら"},
                         {"翔", "しょう"},   {"陽子", "ようこ"}};
// Postcode, address and area code belong to the same place. The address is UTF-8 text, while the
// other two are plain ASCII and are read as Latin-1.
struct Town {
    const char* zip;
    const char* address;
    const char* phonePrefix;
};
const QList<Town> kTowns{
    {"100-0001", "東京都千代田区千代田", "03"},    {"150-0002", "東京都渋谷区渋谷", "03"},
    {"220-0011", "神奈川県横浜市西区高島", "045"}, {"330-0063", "埼玉県さいたま市浦和区高砂", "048"},
    {"260-0013", "千葉県千葉市中央区中央", "043"}, {"460-0008", "愛知県名古屋市中区栄", "052"},
    {"530-0001", "大阪府大阪市北区梅田", "06"},    {"812-0011", "福岡県福岡市博多区博多駅前", "092"}};

// Adding 0.5 before the cut rounds to the nearest yen, with halves going up: 10 percent of 555 is
// 55.5 and gives 56. This holds for amounts of zero or more; a negative one would be cut towards
// zero.
qint64 percentOf(qint64 amount, double percent) {
    return qint64(amount * percent / 100.0 + 0.5);
}

// One contract with the fee split done the way the head office books it.
QMap<QString, QString> makeContract(QRandomGenerator& g, const Customer& c, int y, int m, int d, int serial,
                                    bool recent, const QString& memberName, const QString& login) {
    const Product p = kProducts.at(g.bounded(kProducts.size()));
    // The limit is tested first, so a limited product gets 5 years without a draw from the
    // generator. The others get 5 or 8 with equal chance.
    const int years = p.fiveYearLimit || g.bounded(2) == 0 ? 5 : 8;
    // The upper bound of bounded is exclusive: prices run from 20,000 to 399,000 yen in whole
    // thousands.
    const qint64 price = qint64(g.bounded(20, 400)) * 1000;
    const qint64 fee = percentOf(price, years == 5 ? 5 : 8);
    const qint64 mainCommission = percentOf(price, years == 5 ? 1 : 2);
    const qint64 ownFee = percentOf(price, 0.5);
    // For a price of 37,000 over 5 years the fee is 1850, the main commission 370 and this one 1.5
    // percent, 555. What is left, 1850 - 370 - 555 = 925, goes into yobic, so yobic, yobid and
    // yobie always add up to hokin. Over 8 years the figures are 2960, 740 and 740, leaving 1480.
    const qint64 subCommission = percentOf(price, (years == 5 ? 1 : 1.5) + 0.5);
    const QDate start(y, m, d);
    // The last day of cover is the day before the anniversary: a start on 1 April 2020 with 5
    // years ends on 31 March 2025.
    const QDate end = start.addYears(years).addDays(-1);
    QMap<QString, QString> v{
        {"sibid", login},
        {"tname", c.tname},
        {"sumai", c.sumai},
        {"yubin", c.yubin},
        {"denwa", c.denwa},
        {"kanri", memberName},
        {"snenw", QString::number(y)},
        {"stuki", QString::number(m)},
        {"sniti", QString::number(d)},
        {"fkana", c.fkana},
        {"bikou", g.bounded(6) == 0 ? QStringLiteral("配送後に設置") : QString()},
        {"maker", kMakers.at(g.bounded(kMakers.size()))},
        {"hinme", QString::fromUtf8(p.name)},
        {"keisi", QStringLiteral("%1-%2").arg(QChar('A' + g.bounded(26))).arg(g.bounded(100, 999))},
        {"seiba", QString::number(g.bounded(10000000, 99999999))},
        {"kinga", QString::number(price)},
        {"honen", QString::number(years)},
        {"hokin", QString::number(fee)},
        {"hnitn", QString::number(y)},
        {"hnitt", QString::number(m)},
        {"hniti", QString::number(d)},
        {"hoyuu", QString::number(end.year())},
        {"hoyut", QString::number(end.month())},
        {"hoyun", QString::number(end.day())},
        {"yobia", QStringLiteral("V%1-%2").arg(y).arg(serial, 4, 10, QLatin1Char('0'))},
        {"yobic", QString::number(fee - mainCommission - subCommission)},
        {"yobid", QString::number(mainCommission)},
        {"yobie", QString::number(subCommission)},
        {"yobif", "0"},
        {"yobih", "0"},
        {"yobij", "0"},
        {"yobi1", g.bounded(5) == 0 ? "0" : "1"},
        {"yobi5", recent ? "1" : "0"},
        {"yobi6", QString::number(ownFee)},
        {"yobi7", "0"},
        {"yobi9", QStringLiteral("%1,%2").arg(percentOf(fee, 10)).arg(percentOf(subCommission, 10))},
    };
    return v;
}

// The first four entries here and in kRepairContents belong together by position, since fileClaim
// uses one index for both: a control board goes with a board exchange, a motor with a motor
// exchange. Reordering one list alone would mix them up.
const QStringList kPartNames{"制御基板",       "駆動モーター",   "温度センサー", "電源ユニット",
                             "コンプレッサー", "ファンモーター", "液晶パネル",   "リモコン受光部",
                             "排水ポンプ",     "ドアスイッチ"};
const QStringList kRepairContents{"基板交換",     "モーター交換", "センサー交換",  "電源部修理",
                                  "冷媒ガス補充", "部品交換",     "動作点検・調整"};

// A claim filed the way the client files one, with the amounts computed from
// the site's tax settings; approved at once unless it is to stay pending.
void fileClaim(const Store& store, qint64 memberId, qint64 contractId, QRandomGenerator& g, const QDate& on,
               bool approve) {
    const QString s = QString::fromLatin1(site);
    Store::Rows q = store.exec(QStringLiteral("SELECT * FROM contracts WHERE id = ?"), {contractId});
    if (!q.next()) return;
    // Reads a column of the row that q stands on, so q must stay open and must not be moved on
    // while the claim is being put together.
    auto c = [&](const char* f) { return q.value(QString::fromLatin1(f)).toString(); };
    const qint64 parts = qint64(g.bounded(2, 30)) * 1000;
    const qint64 labour = qint64(g.bounded(5, 20)) * 1000;
    const qint64 travel = 3000;
    // Parts of 2,000 to 29,000 yen, labour of 5,000 to 19,000 and the fixed travel cost give a
    // subtotal between 10,000 and 51,000.
    const qint64 subtotal = parts + labour + travel;
    const qint64 tax = refundclaims::taxOn(subtotal, store.setting(s, "syouhizei"),
                                           store.setting(s, "syouhizeiritu"), store.setting(s, "maetime"));
    // A claim that would exceed what is left of the contract's guarantee, tax included, is dropped
    // silently. The number of seeded claims can therefore be lower than the number of calls in
    // seed.
    if (subtotal + tax > refundclaims::remainingGuarantee(store, contractId)) return;
    const bool makerRepair = g.bounded(2) == 0;
    // The handling amount depends on who repairs: 1000 for a maker repair and 500 otherwise, with
    // the settings above. It is not part of hayobi3, the subtotal with tax, and is added only in
    // hayobiq.
    const QString handling = store.setting(s, makerRepair ? "zenzituseigen" : "csvmainsaki");
    // One to nine days before the claim's own date, as 10 is excluded.
    const QDate requested = on.addDays(-g.bounded(1, 10));
    const int repair = g.bounded(4);
    QMap<QString, QString> v{
        {"haidnow", QString::number(contractId)},
        {"hatnenw", QString::number(on.year())},
        {"hattuki", QString::number(on.month())},
        {"hatniti", QString::number(on.day())},
        {"hatname", c("tname")},
        {"hasumai", c("sumai")},
        {"hayubin", c("yubin")},
        {"hadenwa", c("denwa")},
        {"hakanri", c("kanri")},
        {"hasnenw", c("snenw")},
        {"hastuki", c("stuki")},
        {"hasniti", c("sniti")},
        {"hafkana", c("fkana")},
        {"habikou", c("bikou")},
        {"hamaker", c("maker")},
        {"hahinme", c("hinme")},
        {"hakeisi", c("keisi")},
        {"haseiba", c("seiba")},
        {"hakinga", c("kinga")},
        {"hahonen", c("honen")},
        {"hahokin", c("hokin")},
        {"hahnitn", c("hnitn")},
        {"hahnitt", c("hnitt")},
        {"hahniti", c("hniti")},
        {"hahoyuu", c("hoyuu")},
        {"hahoyut", c("hoyut")},
        {"hahoyun", c("hoyun")},
        {"hayobia", c("yobia")},
        {"hayobib", c("yobib")},
        {"hayobic", c("yobic")},
        {"hayobid", c("yobid")},
        {"hayobie", c("yobie")},
        {"hayobif", QString::number(c("yobif").toInt() + 1)},
        {"hayobig", kRepairContents.at(repair) + QStringLiteral("■")},
        {"hayobih", kPartNames.at(repair) + QStringLiteral("■")},
        {"hayobii", QString::number(parts)},
        {"hayobij", QString::number(labour)},
        {"hayobi1", QString::number(travel)},
        {"hayobi2", QString::number(subtotal)},
        {"hayobi3", QString::number(subtotal + tax)},
        {"hayobi4", makerRepair ? "1" : "0"},
        {"hayobi5", handling},
        {"hayobi8", QString::number(requested.year())},
        {"hayobi9", QString::number(requested.month())},
        {"hayobik", QString::number(requested.day())},
        {"hayobim", QString::number(on.year())},
        {"hayobin", QString::number(on.month())},
        {"hayobio", QString::number(on.day())},
        {"hayobip", QString::number(tax)},
        {"hayobiq", QString::number(subtotal + tax + handling.toLongLong())},
        {"hayobis", QStringLiteral("本店")},
        {"hayobiu", QStringLiteral("%1年%2月%3日").arg(on.year()).arg(on.month()).arg(on.day())},
    };
    try {
        const qint64 id = refundclaims::file(store, s, memberId, c("sibid"), v,
                                             c("kanri") + QStringLiteral("の顧客(") + c("tname") +
                                                 QStringLiteral(")さんの払戻し申請登録"));
        if (approve) refundclaims::approve(store, s, id, {QStringLiteral("demo"), QStringLiteral("demo claim")});
    } catch (const Refusal&) {
        // A day on which the random claim repeats an earlier one: the demo goes without it.
    }
}

// A day for a claim on the contract: a month after it began at the earliest,
// inside its warranty and not after today.
QDate claimDay(const Store& store, qint64 contractId, QRandomGenerator& g, const QDate& today) {
    Store::Rows q = store.exec(
        QStringLiteral("SELECT hnitn, hnitt, hniti, hoyuu, hoyut, hoyun FROM contracts WHERE id = ?"),
        {contractId});
    if (!q.next()) return today;
    const QDate start(q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt());
    const QDate end(q.value(3).toInt(), q.value(4).toInt(), q.value(5).toInt());
    const QDate last = qMin(end, today);
    // The lower limit of 1 keeps the range for bounded from being empty or negative when the 40th
    // day falls on or after `last`. With 100 days between them, the claim falls 40 to 139 days
    // after the start, one day short of `last` at the latest.
    const qint64 span = qMax<qint64>(1, start.addDays(40).daysTo(last));
    return start.addDays(40 + g.bounded(span));
}

// lumo pays each month's bill on the 25th of the next month; the last two months
// are still open, and of the latest bill over 10,000 yen from five months back
// only part was paid. (A month's bill can be small or below zero, when its
// refunds outweigh its contracts, so the partly paid month is looked for.)
void settleBills(const Store& store, const QString& site, qint64 memberId, const QDate& today) {
    const QDate first(2005, 1, 1);
    // Despite its name this is the last month that gets paid, as the loop below includes it. On 15
    // June 2024 it is April, which leaves May and June unpaid.
    const QDate open = QDate(today.year(), today.month(), 1).addMonths(-2);
    QDate partly = QDate(today.year(), today.month(), 1).addMonths(-5);
    // Searching for a bill above 10,000 makes sure that the partial payment below is more than
    // zero. If there is none, `partly` ends up before January 2005 and every bill is paid in full.
    while (partly >= first && billing::month(store, memberId, partly.year(), partly.month()).billed() <= 10000)
        partly = partly.addMonths(-1);
    for (QDate m = first; m <= open; m = m.addMonths(1)) {
        const qint64 billed = billing::month(store, memberId, m.year(), m.month()).billed();
        // Only a month that comes to exactly zero is passed over. A month below zero is recorded
        // with its negative amount, which settles it too.
        if (billed == 0) continue;
        const qint64 paid = m == partly ? billed - 10000 : billed;
        // The first of the next month plus 24 days is the 25th, whatever the length of the month.
        billing::recordPayment(store, site, memberId, m.year(), m.month(), m.addMonths(1).addDays(24), paid);
    }
}

} // namespace

// The draws are made in a fixed order: family name, given name, town, house number, telephone.
// tname joins its two parts with a full-width space and fkana with an ordinary one.
Customer randomCustomer(QRandomGenerator& g) {
    const Name f = kFamily.at(g.bounded(kFamily.size()));
    const Name n = kGiven.at(g.bounded(kGiven.size()));
    const Town t = kTowns.at(g.bounded(kTowns.size()));
    Customer c;
    c.tname = QString::fromUtf8(f.kanji) + QStringLiteral("　") + QString::fromUtf8(n.kanji);
    c.fkana = QString::fromUtf8(f.kana) + QStringLiteral(" ") + QString::fromUtf8(n.kana);
    c.yubin = QString::fromLatin1(t.zip);
    c.sumai = QString::fromUtf8(t.address) +
              QStringLiteral("%1-%2-%3").arg(g.bounded(1, 6)).arg(g.bounded(1, 20)).arg(g.bounded(1, 30));
    c.denwa = QStringLiteral("%1-%2-%3")
                  .arg(QString::fromLatin1(t.phonePrefix))
                  .arg(g.bounded(1000, 9999))
                  .arg(g.bounded(1000, 9999), 4, 10, QLatin1Char('0'));
    return c;
}

void seed(const Store& store) {
    const QString s = QString::fromLatin1(site);
    store.transaction([&] {
        // The test comes before any write, so a second run adds nothing and does not reset
        // settings that were changed since.
        if (store.siteExists(s)) return;
        store.ensureSite(s);
        for (const auto& kv : kSettings)
            store.setSetting(s, kv.first, kv.second);
        for (const Product& p : kProducts)
            store.exec(QStringLiteral("INSERT INTO products (site, name, five_year_limit) VALUES (?, ?, ?)"),
                       {s, QString::fromUtf8(p.name), p.fiveYearLimit});
        for (const QString& m : kMakers)
            store.exec(QStringLiteral("INSERT INTO makers (site, name) VALUES (?, ?)"), {s, m});
        for (const QString& b : kBranches)
            store.exec(QStringLiteral("INSERT INTO branches (site, name) VALUES (?, ?)"), {s, b});

        const QDate today = QDate::currentDate();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        members::NewMember lumo{"1001", "lumo", "lumo", "ルモ電器 本店", "いつもの四文字", {}};
        // uyobil is set here because contracts::insert does not touch the member; in the
        // registration command markFirstContract does that. uyobi6 is a time in epoch seconds,
        // kept as text.
        lumo.fields = {
            {"uyubin", "100-0001"},
            {"usumai", "東京都千代田区千代田1-1"},
            {"udenwa", "0312345678"},
            {"ufaxno", "03-1234-5679"},
            {"uemail", "info@lumo.example"},
            {"utanto", "山本"},
            {"uyobi3", "るもでんき"},
            {"uyobi4", "本店"},
            {"uyobib", "ひかり銀行本店営業部"},
            {"uyobic", "ルモ電器"},
            {"uyobid", "ﾙﾓﾃﾞﾝｷ"},
            {"uyobie", "1234567"},
            {"uyobif", "普通"},
            {"uyobi5", "2"},
            {"uyobil", "1"},
            {"uyobim", "0"},
            {"uyobig", "090-1234-5678"},
            {"uyobi6", QString::number(QDateTime(QDate(2005, 4, 1), QTime(9, 0)).toSecsSinceEpoch())}};
        const qint64 lumoId = members::create(store, s, lumo);
        // A member without contracts: its first registration earns the reward.
        members::NewMember sora{"1002", "sora", "sora", "そら電気", "空の色", {}};
        // uyobil is left out, unlike for lumo, since this member has registered nothing yet. The
        // id that create returns is not needed, as all contracts and claims below are lumo's.
        sora.fields = {{"uyubin", "530-0001"},
                       {"usumai", "大阪府大阪市北区梅田2-2"},
                       {"udenwa", "0612345678"},
                       {"ufaxno", "06-1234-5679"},
                       {"uemail", "shop@sora.example"},
                       {"uyobi4", "南支店"},
                       {"uyobib", "みなと銀行梅田支店"},
                       {"uyobi5", "0"},
                       {"uyobim", "1"},
                       {"uyobi6", QString::number(now - 10 * 86400)}};
        members::create(store, s, sora);

        // The fixed start value repeats the same sequence of draws on every run. The data still
        // depends on the current date, which sets the number of years, the contracts per year and
        // the range of some draws.
        QRandomGenerator g(20050401);
        QList<Customer> regulars;
        QList<qint64> oldIds; // old enough to have had a repair, still under warranty
        for (int y = 2005; y <= today.year(); ++y) {
            // The last two years are busy enough that their lists span several blocks.
            const int count = y == today.year() ? 70 : y == today.year() - 1 ? 90 : g.bounded(12, 26);
            // Month and day are limited so that no contract lies in the future. In other months
            // the day stops at 28, which exists in every month, February included.
            const int lastMonth = y == today.year() ? today.month() : 12;
            for (int i = 0; i < count; ++i) {
                const int m = g.bounded(1, lastMonth + 1);
                const int d = y == today.year() && m == today.month() ? g.bounded(1, today.day() + 1)
                                                                      : g.bounded(1, 29);
                Customer c;
                // About one contract in five goes to an earlier customer. The test for an empty
                // list must come first, as there is nobody to choose from at the start.
                if (!regulars.isEmpty() && g.bounded(5) == 0) {
                    c = regulars.at(g.bounded(regulars.size()));
                } else {
                    c = randomCustomer(g);
                    regulars.append(c);
                }
                // Contracts of the last 59 days get yobi5 = 1, the value that keiyakutouroku gives
                // a new contract.
                const bool recent = QDate(y, m, d).daysTo(today) < 60;
                // The serial starts again at 1 each year, but the certificate number also holds
                // the year, so V2020-0007 occurs once.
                const QMap<QString, QString> contract =
                    makeContract(g, c, y, m, d, i + 1, recent, lumo.usname, lumo.userid);
                // The application date also serves as the processing date. Days are drawn at
                // random within a year, so the ids do not follow the dates; only the key puts the
                // contracts in date order.
                const qint64 id = contracts::insert(store, s, lumoId, contract, QDate(y, m, d));
                const QDate end(contract.value("hoyuu").toInt(), contract.value("hoyut").toInt(),
                                contract.value("hoyun").toInt());
                // More than 400 days of age leaves room for the 40 days that claimDay skips and
                // for the dates up to 60 days back that are passed to it below.
                if (QDate(y, m, d).daysTo(today) > 400 && end > today) oldIds << id;
            }
        }
        for (const QString& name : kPartNames)
            refundclaims::addPartName(store, s, name);
        for (const QString& text : kRepairContents)
            refundclaims::addRepairContent(store, s, text);
        // Approved claims on some older contracts (two on a few), and a few
        // applications still waiting for the head office.
        QList<qint64> refunded;
        for (int i = 0; i < 10; ++i) {
            // takeAt removes the id, so a contract is chosen only once. This loop and the pending
            // claims below take 13 ids together, and oldIds must hold at least that many.
            const qint64 id = oldIds.takeAt(g.bounded(oldIds.size()));
            fileClaim(store, lumoId, id, g, claimDay(store, id, g, today.addDays(-60)), true);
            // The id is noted even if fileClaim stored nothing, so the list always has the ten
            // entries that the indexes 0 to 3 below rely on.
            refunded << id;
        }
        // The later limit, 20 days back instead of 60, lets these second claims fall nearer to
        // today than the first ones can.
        for (int i = 0; i < 3; ++i)
            fileClaim(store, lumoId, refunded.at(i), g,
                      claimDay(store, refunded.at(i), g, today.addDays(-20)), true);
        // Dated today, yesterday and the day before, and left unapproved.
        for (int i = 0; i < 3; ++i)
            fileClaim(store, lumoId, oldIds.takeAt(g.bounded(oldIds.size())), g, today.addDays(-i), false);
        // The fourth contract of the list gets a waiting claim on top of its approved one, a case
        // the loops above do not produce.
        fileClaim(store, lumoId, refunded.at(3), g, today, false);
        // Must stay after the last contract and claim: the payments are taken from the bills as
        // they stand now, and anything booked later into a paid month would leave its payment out
        // of step.
        settleBills(store, s, lumoId, today);

        // `until` is in epoch seconds, counted from the time of the run: 30 days for the message
        // in slot 1 and 60 for the one in slot 2.
        store.exec(
            QStringLiteral("INSERT INTO messages (site, slot, html, until) VALUES (?, 1, ?, ?)"),
            {s, QStringLiteral("<b>年末年始の営業について</b><br>12月29日から1月3日までは本部がお休みです。"),
             now + 30 * 86400});
        store.exec(
            QStringLiteral("INSERT INTO messages (site, slot, html, until) VALUES (?, 2, ?, ?)"),
            {s, QStringLiteral("新しい保証書の様式をご利用ください。<br><u>旧様式は3月末まで</u>使えます。"),
             now + 60 * 86400});
    });
}

} // namespace demo
