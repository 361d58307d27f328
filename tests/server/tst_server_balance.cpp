// The member's balance (kobetuzan) and the statement page of a month: what the
// contracts and approved refunds of each month bill, what the payments settle.
#include "Billing.h"
#include "RefundClaims.h"
#include "ServerClient.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

namespace {
const QString kNyukin = QStringLiteral("nyukinkanri8.cgi");

// Looks the login ID up and gives the row id that the refund and payment functions take. An
// unknown login gives 0.
qint64 memberId(HeadOffice& office, const QString& login) {
    QSqlQuery q(office.database());
    q.prepare(QStringLiteral("SELECT id FROM members WHERE userid = ?"));
    q.addBindValue(login);
    q.exec();
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Builds a 2024 contract with only the fields these tests need. The certificate number is month
// and day put together, so 3 and 20 give S2024-320. Callers must pick dates that stay distinct
// when joined: 1 and 11 would give the same number as 11 and 1. The taxes are one string, fee tax
// and commission tax with a comma between.
QMap<QString, QString> contract(const char* month, const char* day, const char* fee,
                                const char* subCommission, const char* taxes) {
    return {{"snenw", "2024"},   {"stuki", month},
            {"sniti", day},      {"tname", "山田　太郎"},
            {"hinme", "冷蔵庫"}, {"yobia", QStringLiteral("S2024-%1%2").arg(month, day)},
            {"kinga", "100000"}, {"honen", "5"},
            {"hokin", fee},      {"yobie", subCommission},
            {"yobi9", taxes}};
}

// The figures of the statement page's summary, as shown (separators and units removed).
QMap<QString, QString> pageFigures(const QString& html) {
    QMap<QString, QString> figures;
    // Matches only the four summary cells by their id and takes the text up to the next tag.
    static const QRegularExpression cell(QStringLiteral("id=\"(kaisu|seikyu|nyukin|zankin)\">([^<]*)<"));
    for (auto it = cell.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // "6,050円" becomes "6050" and "2件" becomes "2", the plain form the kobetuzan answer uses,
        // so both can be compared as strings. A cell missing from the page leaves its key out of
        // the map.
        figures.insert(m.captured(1),
                       m.captured(2).remove(',').remove(QStringLiteral("件")).remove(QStringLiteral("円")));
    }
    return figures;
}
} // namespace

// Every test function starts its own TestOffice, so nothing one of them stores is seen by another
// and their order does not matter. The slots ending in _data supply the rows for the test of the
// same name.
class TestServerBalance : public QObject {
    Q_OBJECT
private slots:
    void balanceFollowsTheSession_data();
    void balanceFollowsTheSession();
    void billedFromContractsAndRefunds();
    void yearsWithAndWithoutData();
    void statementAgreesWithTheRow();
    void statementRefusals_data();
    void statementRefusals();
};

// An empty loginAs means that no login is made, and an empty error means that the balance must be
// given. The two bad years, one in kanji numerals and one empty, must end in the same message.
void TestServerBalance::balanceFollowsTheSession_data() {
    QTest::addColumn<QString>("loginAs");
    QTest::addColumn<QString>("kaiinidwa");
    QTest::addColumn<QString>("nendowa");
    QTest::addColumn<QString>("error");
    QTest::newRow("own balance") << "lumo"
                                 << "lumo"
                                 << "2020"
                                 << "";
    QTest::newRow("nobody logged in") << ""
                                      << "lumo"
                                      << "2020"
                                      << "ログインしてください";
    QTest::newRow("another member's balance") << "sora"
                                              << "lumo"
                                              << "2020"
                                              << "他の会員のデータは扱えません";
    QTest::newRow("year not a number") << "lumo"
                                       << "lumo"
                                       << "二〇二〇"
                                       << "数値が正しくありません（nendowa）";
    QTest::newRow("no year") << "lumo"
                             << "lumo"
                             << ""
                             << "数値が正しくありません（nendowa）";
}

void TestServerBalance::balanceFollowsTheSession() {
    QFETCH(QString, loginAs);
    QFETCH(QString, kaiinidwa);
    QFETCH(QString, nendowa);
    QFETCH(QString, error);
    TestOffice office;
    ServerClient client(*office.office);
    // The tests rely on the seeded members having their login ID as password as well.
    if (!loginAs.isEmpty()) QVERIFY(client.login(loginAs, loginAs));
    const auto a = client.command(kNyukin, "kobetuzan", {{"nendowa", nendowa}, {"kaiinidwa", kaiinidwa}});
    // A year with data answers total=1 among other keys. A refusal is the whole body, so the text
    // is compared and not just one key.
    if (error.isEmpty())
        QCOMPARE(a["total"], QString("1"));
    else
        QCOMPARE(a.text(), "error=" + error);
}

// A member with two contracts in March, a refund approved in May and a part
// payment of March.
void TestServerBalance::billedFromContractsAndRefunds() {
    TestOffice office;
    ServerClient sora(*office.office);
    QVERIFY(sora.login("sora", "sora"));
    // Asks the server anew on each call, so every check below sees the state left by the step
    // before it.
    auto balance = [&] {
        return sora.command(kNyukin, "kobetuzan", {{"nendowa", "2024"}, {"kaiinidwa", "sora"}});
    };
    // The exact totals further down hold only because this member starts without any bills in
    // 2024.
    QCOMPARE(balance().text(), QString("total=0"));

    // Fee 5000 less sub commission 2500, fee tax 500 less commission tax 250: 2750.
    const qint64 first =
        office->addContract("velmaron", "sora", contract("3", "4", "5000", "2500", "500,250"));
    // The claim below names this contract by its number, so it has to exist first.
    QVERIFY(first > 0);
    // 7000 - 4000 + 700 - 400 = 3300.
    QVERIFY(office->addContract("velmaron", "sora", contract("3", "20", "7000", "4000", "700,400")) > 0);
    // A claim for a repair in May: subtotal 18000, tax 1800, handling 1000.
    const QMap<QString, QString> claim{{"haidnow", QString::number(first)},
                                       {"hayobi8", "2024"},
                                       {"hayobi9", "5"},
                                       {"hayobik", "1"},
                                       {"hayobim", "2024"},
                                       {"hayobin", "5"},
                                       {"hayobio", "10"},
                                       {"hatname", "山田　太郎"},
                                       {"hahinme", "冷蔵庫"},
                                       {"hayobii", "10000"},
                                       {"hayobij", "5000"},
                                       {"hayobi1", "3000"},
                                       {"hayobi2", "18000"},
                                       {"hayobip", "1800"},
                                       {"hayobi3", "19800"},
                                       {"hayobi5", "1000"},
                                       {"hayobiq", "20800"}};
    const qint64 soraId = memberId(*office.office, "sora");
    // Files the claim directly in the store and hands back the application's id from the
    // transaction. Its amounts add up as 10000 + 5000 + 3000 = 18000, plus tax 1800 = 19800, plus
    // handling 1000 = 20800, which is the credit expected for May.
    const qint64 application = office->store().transaction(
        [&] { return refundclaims::file(office->store(), "velmaron", soraId, "sora", claim, "試験"); });
    QVERIFY(application > 0);
    // Still pending: nothing credited.
    QCOMPARE(balance()["zseiku5"], QString("0"));
    QCOMPARE(balance()["zanyobi5"], QString("0"));
    // Only the approval turns the claim into a credit, which is why the balance was read once
    // before it.
    office->store().transaction([&] { refundclaims::approve(office->store(), "velmaron", application); });
    // Year and month name the bill being paid, March 2024, while the date is the day the money
    // came in, 25 April. The payment therefore has to lower March and leave April at zero.
    billing::recordPayment(office->store(), "velmaron", soraId, 2024, 3, QDate(2024, 4, 25), 5000);

    const auto a = balance();
    QCOMPARE(a["total"], QString("1"));
    // All twelve months are checked, so a bill, credit or payment booked in the wrong month fails
    // here as well.
    for (int n = 1; n <= 12; ++n) {
        const QString i = QString::number(n);
        const QString bills = n == 3 ? "2" : n == 5 ? "1" : "0";
        // March is 2750 + 3300 = 6050. The refund counts as one bill with a negative amount.
        const QString billed = n == 3 ? "6050" : n == 5 ? "-20800" : "0";
        // March keeps 6050 - 5000 = 1050 open, and the credit of May stays open in full.
        const QString open = n == 3 ? "1050" : n == 5 ? "-20800" : "0";
        QCOMPARE(a["zseiku" + i], bills);
        QCOMPARE(a["zanyobi" + i], billed);
        QCOMPARE(a["zanda" + i], open);
    }
    // Another year of the same member stays empty.
    QCOMPARE(sora.command(kNyukin, "kobetuzan", {{"nendowa", "2023"}, {"kaiinidwa", "sora"}}).text(),
             QString("total=0"));

    // The statement of March lists both contracts and the payment.
    const auto page = sora.signedGet(sora.sitePath("kakidashi8.cgi"), {{"command", "meisaihyouzi"},
                                                                 {"nendowa", "2024"},
                                                                 {"tukiwa", "3"},
                                                                 {"ango", "5678"},
                                                                 {"idwa", "sora"},
                                                                 {"namewa", "そら電気"}});
    QCOMPARE(page.status, 200);
    QVERIFY(page.contentType.startsWith("text/html"));
    const QString html = page.text();
    // These are the numbers contract() made from 3/4 and 3/20.
    QVERIFY(html.contains("S2024-34") && html.contains("S2024-320"));
    QVERIFY(html.contains("2024/4/25"));
    QVERIFY(html.contains("<td class=\"n\">2,750</td>"));
    QVERIFY(html.contains("<td class=\"n\">3,300</td>"));
    const QMap<QString, QString> expected{
        {"kaisu", "2"}, {"seikyu", "6050"}, {"nyukin", "5000"}, {"zankin", "1050"}};
    // Whole maps are compared, so a figure missing from the page fails just as a wrong one does.
    QCOMPARE(pageFigures(html), expected);

    // May's statement credits the approved refund.
    const QString may = sora.signedGet(sora.sitePath("kakidashi8.cgi"), {{"command", "meisaihyouzi"},
                                                                   {"nendowa", "2024"},
                                                                   {"tukiwa", "5"},
                                                                   {"ango", "5678"},
                                                                   {"idwa", "sora"},
                                                                   {"namewa", "そら電気"}})
                            .text();
    QVERIFY(may.contains("払戻し"));
    // The credit line shows subtotal, handling and tax in this order, then their sum: -18000 -
    // 1000 - 1800 = -20800.
    QVERIFY(may.contains("<td class=\"n\">-18,000</td><td class=\"n\">-1,000</td><td class=\"n\">-1,800</td>"
                         "<td class=\"n\">-20,800</td>"));
    const QMap<QString, QString> mayFigures{
        {"kaisu", "1"}, {"seikyu", "-20800"}, {"nyukin", "0"}, {"zankin", "-20800"}};
    // No payment belongs to May, so billed and open are the same negative figure.
    QCOMPARE(pageFigures(may), mayFigures);
}

void TestServerBalance::yearsWithAndWithoutData() {
    TestOffice office;
    ServerClient lumo(*office.office);
    QVERIFY(lumo.login());
    const int thisYear = QDate::currentDate().year();
    int years = 0;
    // Starts one year before the seeded data and ends one year after today, so both edges of the
    // range are tested.
    for (int y = 2004; y <= thisYear + 1; ++y) {
        const auto a =
            lumo.command(kNyukin, "kobetuzan", {{"nendowa", QString::number(y)}, {"kaiinidwa", "lumo"}});
        const bool expected = y >= 2005 && y <= thisYear;
        QCOMPARE(a["total"], expected ? QString("1") : QString("0"));
        // Adds 1 for a year with data and 0 for one without.
        years += expected;
    }
    // Guards against a loop that proves too little: with a clock standing at 2006 only 2005 and
    // 2006 would count, and the test fails.
    QVERIFY(years >= 3);
    // Bills of the last two months are still open, older ones are settled but for one.
    const auto a =
        lumo.command(kNyukin, "kobetuzan", {{"nendowa", QString::number(thisYear)}, {"kaiinidwa", "lumo"}});
    // The seeded bills move with today's date, so the month is worked out and not written down.
    const QString m = QString::number(QDate::currentDate().month());
    QVERIFY(a["zanyobi" + m].toLongLong() > 0);
    // Nothing has been paid yet on the current month's bill, so the open amount equals the billed
    // one.
    QCOMPARE(a["zanda" + m], a["zanyobi" + m]);

    ServerClient sora(*office.office);
    QVERIFY(sora.login("sora", "sora"));
    // The first and the last seeded year of lumo must both be empty for sora, which shows that the
    // rows are kept apart by member.
    for (int y : {2005, thisYear})
        QCOMPARE(sora.command(kNyukin, "kobetuzan", {{"nendowa", QString::number(y)}, {"kaiinidwa", "sora"}})
                     .text(),
                 QString("total=0"));
}

// Every month of the last three years: the page's figures are the row's.
void TestServerBalance::statementAgreesWithTheRow() {
    TestOffice office;
    ServerClient lumo(*office.office);
    QVERIFY(lumo.login());
    const int thisYear = QDate::currentDate().year();
    int partlyOpen = 0;
    // Three years of twelve months make 36 pages, each held against the one row fetched for its
    // year.
    for (int y = thisYear - 2; y <= thisYear; ++y) {
        const auto row =
            lumo.command(kNyukin, "kobetuzan", {{"nendowa", QString::number(y)}, {"kaiinidwa", "lumo"}});
        for (int n = 1; n <= 12; ++n) {
            const QString i = QString::number(n);
            const auto page = lumo.signedGet(lumo.sitePath("kakidashi8.cgi"), {{"command", "meisaihyouzi"},
                                                                         {"nendowa", QString::number(y)},
                                                                         {"tukiwa", i},
                                                                         {"ango", "5678"},
                                                                         {"idwa", "lumo"},
                                                                         {"namewa", "ルモ電器 本店"}});
            QCOMPARE(page.status, 200);
            const auto figures = pageFigures(page.text());
            QCOMPARE(figures.value("kaisu"), row["zseiku" + i]);
            QCOMPARE(figures.value("seikyu"), row["zanyobi" + i]);
            QCOMPARE(figures.value("zankin"), row["zanda" + i]);
            // Ties the payments in as well: billed less paid on the page has to be what the row
            // reports as open.
            QCOMPARE(
                QString::number(figures.value("seikyu").toLongLong() - figures.value("nyukin").toLongLong()),
                row["zanda" + i]);
            // One numbered line per bill.
            QCOMPARE(QString::number(page.text().count(QRegularExpression("<tr><td class=\"n\">\\d+</td>"))),
                     row["zseiku" + i]);
            // A bill counts as partly open when something is left but less than the full amount.
            if (row["zanda" + i] != "0" && row["zanda" + i] != row["zanyobi" + i]) ++partlyOpen;
        }
    }
    // The seeded data holds exactly one such month. Without this check the loop could pass on
    // months that are all fully paid or fully open, and the mixed case would go untested.
    QCOMPARE(partlyOpen, 1);
}

// A request without the right to the page must get 403. The rows with a bad month or year carry a
// valid signature and access code, so they get past that and must end in 400.
void TestServerBalance::statementRefusals_data() {
    QTest::addColumn<QString>("ango");
    QTest::addColumn<QString>("idwa");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<int>("status");
    QTest::newRow("wrong access code") << "1234"
                                       << "lumo"
                                       << "2024"
                                       << "3" << 403;
    // A page of a member nobody signed for is not there for the asking.
    QTest::newRow("unknown member") << "5678"
                                    << "nobody"
                                    << "2024"
                                    << "3" << 403;
    // These are the values of a proper request. Only the missing signature, chosen by the row's
    // name in the test, makes it fail.
    QTest::newRow("unsigned") << "5678"
                              << "lumo"
                              << "2024"
                              << "3" << 403;
    QTest::newRow("month 13") << "5678"
                              << "lumo"
                              << "2024"
                              << "13" << 400;
    QTest::newRow("no month") << "5678"
                              << "lumo"
                              << "2024"
                              << "" << 400;
    QTest::newRow("no year") << "5678"
                             << "lumo"
                             << ""
                             << "3" << 400;
}

void TestServerBalance::statementRefusals() {
    QFETCH(QString, ango);
    QFETCH(QString, idwa);
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(int, status);
    TestOffice office;
    ServerClient client(*office.office);
    // The login is lumo in every row, so the "unknown member" row signs with lumo's key for an ID
    // that is not lumo's.
    QVERIFY(client.login());
    const Fields query{{"command", "meisaihyouzi"}, {"nendowa", year}, {"tukiwa", month},
                       {"ango", ango},              {"idwa", idwa},    {"namewa", "x"}};
    // The row is picked by its name. If it is renamed here or in the data alone, the query gets
    // signed and the 403 no longer comes.
    const auto page = QByteArray(QTest::currentDataTag()) == "unsigned"
                          ? client.get(client.sitePath("kakidashi8.cgi"), query)
                          : client.signedGet(client.sitePath("kakidashi8.cgi"), query);
    QCOMPARE(page.status, status);
    // This cell is part of a real statement's summary, so its absence shows that no figures were
    // sent along with the refusal.
    QVERIFY(!page.text().contains("id=\"seikyu\""));
}

QTEST_MAIN(TestServerBalance)
#include "tst_server_balance.moc"
