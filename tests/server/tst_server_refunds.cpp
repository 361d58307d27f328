// Refund claims: the part lists, filing a claim as a pending application, the
// head office's approval and rejection from the command line, the refund
// history of a contract and the reads of pending applications.
#include "Admin.h"
#include "StoredContracts.h"
#include "ServerClient.h"

#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <pwd.h>
#include <unistd.h>

namespace {
// The first argument of ServerClient::command picks one of these. The part lists are asked of
// kKanri, claims are filed through kFiling, and kReads answers for single contracts, the refund
// history and the pending applications.
const QString kKanri = QStringLiteral("kadenkanri8.cgi");
const QString kFiling = QStringLiteral("keisansyori28.cgi");
const QString kReads = QStringLiteral("kakidashix8.cgi");

// The refund record in the order the client sends it.
const QStringList kRecord{
    "haidnow", "hasibid", "hatnenw", "hattuki", "hatniti", "hatname", "hasumai", "hayubin", "hadenwa",
    "hakanri", "hasnenw", "hastuki", "hasniti", "hafkana", "habikou", "hamaker", "hahinme", "hakeisi",
    "haseiba", "hakinga", "hahonen", "hahokin", "hahnitn", "hahnitt", "hahniti", "hahoyuu", "hahoyut",
    "hahoyun", "hayobia", "hayobib", "hayobic", "hayobid", "hayobie", "hayobif", "hayobig", "hayobih",
    "hayobii", "hayobij", "hayobi1", "hayobi2", "hayobi3", "hayobi4", "hayobi5", "hayobi6", "hayobi7",
    "hayobi8", "hayobi9", "hayobik", "hayobil", "hayobim", "hayobin", "hayobio", "hayobip", "hayobiq",
    "hayobir", "hayobis", "hayobit", "hayobiu", "hayobiv"};

using Record = QMap<QString, QString>;

QString scalar(HeadOffice& office, const QString& sql) {
    QSqlQuery q(office.database());
    if (!q.exec(sql) || !q.next()) return QStringLiteral("<none>");
    return q.value(0).toString();
}

// QVERIFY2 returns from this helper only. A statement that fails marks the running test as failed,
// but the test function itself carries on with its next line.
void exec(HeadOffice& office, const QString& sql) {
    QSqlQuery q(office.database());
    QVERIFY2(q.exec(sql), qPrintable(sql));
}

// Reads the first row into a map keyed by column name. A failed query or no row gives an empty
// map, and a NULL column becomes an empty string, so compare with values that are not empty where
// a missing row has to be noticed.
Record row(HeadOffice& office, const QString& sql) {
    QSqlQuery q(office.database());
    Record r;
    if (!q.exec(sql) || !q.next()) return r;
    for (int i = 0; i < q.record().count(); ++i)
        r.insert(q.record().fieldName(i), q.value(i).toString());
    return r;
}

// A claim as the registration screen files it for a contract read from the
// database: parts 10000, technical fee 5000, travel 3000, a maker repair at
// the demo's 10 % tax, repaired on 2 March 2026 and applied for on 15 March.
Record claimFor(HeadOffice& office, qint64 contract) {
    // The record is const, so c["..."] on a column that does not exist gives an empty string and
    // adds nothing to the map.
    const Record c = row(office, QStringLiteral("SELECT * FROM contracts WHERE id = %1").arg(contract));
    // The amounts build on one another: 10000 + 5000 + 3000 = 18000 (hayobi2), 1800 tax (hayobip),
    // 19800 to refund (hayobi3), and with the 1000 in hayobi5 a total of 20800 (hayobiq). A test
    // that changes one of them must change those after it too, or the filing is refused for its
    // sums. hayobif is one more than the contract's yobif. The 99 in hayobit is wrong on purpose:
    // the stored application must show the head office's own figure instead.
    Record v{{"haidnow", c["idnow"]},
             {"hasibid", "lumo"},
             {"hatnenw", "2026"},
             {"hattuki", "3"},
             {"hatniti", "15"},
             {"hatname", c["tname"]},
             {"hasumai", c["sumai"]},
             {"hayubin", c["yubin"]},
             {"hadenwa", c["denwa"]},
             {"hakanri", c["kanri"]},
             {"hasnenw", c["snenw"]},
             {"hastuki", c["stuki"]},
             {"hasniti", c["sniti"]},
             {"hafkana", c["fkana"]},
             {"habikou", c["bikou"]},
             {"hamaker", c["maker"]},
             {"hahinme", c["hinme"]},
             {"hakeisi", c["keisi"]},
             {"haseiba", c["seiba"]},
             {"hakinga", c["kinga"]},
             {"hahonen", c["honen"]},
             {"hahokin", c["hokin"]},
             {"hahnitn", c["hnitn"]},
             {"hahnitt", c["hnitt"]},
             {"hahniti", c["hniti"]},
             {"hahoyuu", c["hoyuu"]},
             {"hahoyut", c["hoyut"]},
             {"hahoyun", c["hoyun"]},
             {"hayobia", c["yobia"]},
             {"hayobib", c["yobib"]},
             {"hayobic", c["yobic"]},
             {"hayobid", c["yobid"]},
             {"hayobie", c["yobie"]},
             {"hayobif", QString::number(c["yobif"].toInt() + 1)},
             {"hayobig", "基板交換■＝＆"},
             {"hayobih", "制御基板■"},
             {"hayobii", "10000"},
             {"hayobij", "5000"},
             {"hayobi1", "3000"},
             {"hayobi2", "18000"},
             {"hayobi3", "19800"},
             {"hayobi4", "1"},
             {"hayobi5", "1000"},
             {"hayobi6", "自由記入"},
             {"hayobi7", ""},
             {"hayobi8", "2026"},
             {"hayobi9", "3"},
             {"hayobik", "2"},
             {"hayobil", ""},
             {"hayobim", "2026"},
             {"hayobin", "3"},
             {"hayobio", "15"},
             {"hayobip", "1800"},
             {"hayobiq", "20800"},
             {"hayobir", ""},
             {"hayobis", "本店"},
             {"hayobit", "99"},
             {"hayobiu", "2026年3月15日"},
             {"hayobiv", ""}};
    return v;
}

// Turns a record into the full filing command: the access code, the record fields in kRecord's
// order, then the accompanying fields. Names in v that kRecord does not list are dropped, and
// fields missing from v go out empty.
Fields request(const Record& v) {
    Fields f{{"ango", "5678"}};
    for (const QString& name : kRecord)
        f.append({name, v.value(name)});
    // Several of these repeat a record field, such as idnowa for haidnow and nenwa for hasnenw.
    // They are taken from v, so a change made to the record beforehand reaches both copies. maenen
    // is the first year of the contract's decade: 2024 gives "202" + "0" = 2020.
    const Fields tail{{"maesnenw", v["hasnenw"]},
                      {"maestuki", v["hastuki"]},
                      {"maejyunhkin", v["hayobic"]},
                      {"maehokin", v["hahokin"]},
                      {"maenen", v["hasnenw"].left(3) + "0"},
                      {"imanen", "2020"},
                      {"maemaintesu", v["hayobid"]},
                      {"maesubtesu", v["hayobie"]},
                      {"kaiyubin", "100-0001"},
                      {"kaidenwa", "0312345678"},
                      {"email", "info@lumo.example"},
                      {"faxno", "03-1234-5679"},
                      {"pcfax", "0"},
                      {"logdata", "ルモ電器 本店の顧客(" + v["hatname"] + ")さんの払戻し申請登録【山本】"},
                      {"idnowa", v["haidnow"]},
                      {"nenwa", v["hasnenw"]},
                      {"tukiwa", v["hastuki"]},
                      {"nitiwa", v["hasniti"]},
                      {"newnenwa", "2026"},
                      {"newtukiwa", "3"},
                      {"newnitiwa", "15"}};
    return f + tail;
}

// Counts applications in every state. The demo data already holds some, so tests compare the count
// before and after a filing and not with a fixed number.
int applications(HeadOffice& office) {
    return scalar(office, "SELECT COUNT(*) FROM refund_applications").toInt();
}

} // namespace

// Qt Test runs init() and cleanup() around every test function and around every row of a
// data-driven one, so each case starts with a new office, a new login and a new contract. The
// _data functions run before init() and must not touch the members.
class TestServerRefunds : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void partLists();
    void claimStoredAsPendingApplication();
    void refusals_data();
    void refusals();
    void siteTaxSettings_data();
    void siteTaxSettings();
    void sameRepairFiledTwice();
    void approvalMovesTheContractOn();
    void approvalChecksTheGuaranteeAgain();
    void approvalKeepsTheGuaranteeOfTheFiling();
    void refundsStayWithinThePurchasePrice_data();
    void refundsStayWithinThePurchasePrice();
    void rejection();
    void decisionsKeepWhoAndWhy_data();
    void decisionsKeepWhoAndWhy();
    void pendingApplicationReads();
    void readsAreTheMembersOwn();
    void demoSeedHasClaims();

private:
    // Builds the filing request for m_contract, reading the contract anew at each call. The
    // optional change edits the record before the request is put together.
    Fields claimRequest(const std::function<void(Record&)>& change = {});
    int admin(const QStringList& args);

    // The client is created from the office that m_office holds, so the office is declared first:
    // it is built before the client and destroyed after it.
    std::unique_ptr<TestOffice> m_office;
    std::unique_ptr<ServerClient> m_client;
    // The contract claimRequest() files against. init() sets it, and
    // refundsStayWithinThePurchasePrice() points it at a contract of its own.
    qint64 m_contract = 0;
};

// A QVERIFY that fails in here makes Qt Test skip the test function, so the tests can rely on a
// logged-in client and a valid m_contract.
void TestServerRefunds::init() {
    m_office = std::make_unique<TestOffice>();
    m_client = std::make_unique<ServerClient>(*m_office->office);
    QVERIFY(m_client->login());
    // A contract of lumo's priced 100,000 with 85,000 refunded: 15,000 remain.
    m_contract = m_office->office->addContract(
        "velmaron", "lumo",
        kaden::test::storeContract({{"tname", "払戻　試験"}, {"yobia", "V2024-9999"}, {"yobif", "2"}, {"yobih", "65200"}}));
    QVERIFY(m_contract > 0);
}

void TestServerRefunds::cleanup() {
    // The client goes before the office it was created from.
    m_client.reset();
    m_office.reset();
}

Fields TestServerRefunds::claimRequest(const std::function<void(Record&)>& change) {
    Record v = claimFor(*m_office->office, m_contract);
    // Calling an empty std::function throws, so the default argument has to be caught here.
    if (change) change(v);
    return request(v);
}

// The contract fields the head office keeps of refunds and confirmation are
// set by it at registration, whatever the member sends; and a refund never
// takes more than the purchase price, whatever a stored row says.
void TestServerRefunds::refundsStayWithinThePurchasePrice_data() {
    QTest::addColumn<bool>("registered"); // through the member's registration, else stored as it stands
    QTest::newRow("registered with made-up refunds") << true;
    QTest::newRow("stored with a negative refunded sum") << false;
}

// Takes one contract with made-up refund fields down two roads, the member's registration and a
// direct insert, and expects the same limit on both: a claim of 880000 is refused and one of 19800
// is approved.
void TestServerRefunds::refundsStayWithinThePurchasePrice() {
    QFETCH(bool, registered);
    HeadOffice& office = *m_office->office;
    // If yobih were simply subtracted, -900000 would leave 100000 + 900000 = 1000000 to refund,
    // and the claim of 880000 further down would fit.
    const QMap<QString, QString> sent = kaden::test::storeContract(
        {{"tname", "水増　試験"}, {"yobia", "V2024-7777"}, {"sibid", "lumo"}, {"yobif", "99"}, {"yobih", "-900000"},
         {"yobi3", "2020"}, {"yobi4", "2021"}, {"yobi5", "0"}, {"yobi1", "1"}});
    qint64 contract = 0;
    if (registered) {
        Fields f{{"ango", "5678"}};
        // snenw, stuki and sniti stand in the list twice. Fields is a list of pairs and keeps
        // both, so the request carries these names twice with the same value.
        for (const char* name : {"idnow", "sibid", "snenw", "stuki", "sniti", "tname", "sumai", "yubin", "denwa",
                                 "kanri", "snenw", "stuki", "sniti", "fkana", "bikou", "maker", "hinme", "keisi",
                                 "seiba", "kinga", "honen", "hokin", "hnitn", "hnitt", "hniti", "hoyuu", "hoyut",
                                 "hoyun", "yobia", "yobib", "yobic", "yobid", "yobie", "yobif", "yobig", "yobih",
                                 "yobii", "yobij", "yobi1", "yobi2", "yobi3", "yobi4", "yobi5", "yobi6", "yobi7",
                                 "yobi8", "yobi9"})
            f.append({QString::fromLatin1(name), sent.value(QString::fromLatin1(name))});
        f += Fields{{"imanen", "2020"}, {"hatucheck", ""}, {"logdata", "登録"}};
        const auto a = m_client->command("keisansyori8.cgi", "keiyakutouroku", f);
        QVERIFY2(a["kekka"] == "1", qPrintable(a.text()));
        contract = a["idnow"].toLongLong();
        // The values sent were 99, -900000, 2020, 2021 and 0. None of them may survive the
        // registration: the counters start at 0, the two years are blank and yobi5 is 1.
        const Record c =
            row(office, QStringLiteral("SELECT yobif, yobih, yobi3, yobi4, yobi5 FROM contracts WHERE id = %1")
                            .arg(contract));
        QCOMPARE(c, (Record{{"yobif", "0"}, {"yobih", "0"}, {"yobi3", ""}, {"yobi4", ""}, {"yobi5", "1"}}));
    } else {
        // This road goes round the registration, so the made-up values really are in the table
        // when the claim arrives.
        contract = office.addContract("velmaron", "lumo", sent);
    }
    QVERIFY(contract > 0);
    // From here on claimRequest() builds its claims from this contract, and the one made by init()
    // is left alone.
    m_contract = contract;
    // 800,000 of parts and its tax on a 100,000 purchase.
    const auto oversized = m_client->command(kFiling, "kaiinharaitouroku", claimRequest([](Record& v) {
        v["hayobii"] = "800000";
        v["hayobij"] = "0";
        v["hayobi1"] = "0";
        v["hayobi2"] = "800000";
        v["hayobip"] = "80000";
        v["hayobi3"] = "880000";
        v["hayobiq"] = "881000";
    }));
    QCOMPARE(oversized["error"], QString("保証可能限度金額を越えています"));
    // One within the price goes through, and the contract counts from nothing.
    const QString id = m_client->command(kFiling, "kaiinharaitouroku", claimRequest())["hayobil"];
    QVERIFY(!id.isEmpty());
    QCOMPARE(admin({"--approve", id}), 0);
    const Record c =
        row(office, QStringLiteral("SELECT yobih, yobi3 FROM contracts WHERE id = %1").arg(contract));
    // A negative stored sum counts as 0. Adding to it as it stands would give -900000 + 19800 =
    // -880200 on the directly stored contract.
    QCOMPARE(c["yobih"], QString("19800"));
    // Checked for the registered contract alone, whose yobi3 was blank before the approval. The
    // stored one already came with 2020 in it.
    if (registered) QCOMPARE(c["yobi3"], QString("2026"));
}

// Runs the command line in this process, against the same database file the client's office uses.
// The result is the exit code: 0 when the action was carried out, 1 when it was refused. What it
// prints is not returned, which is why decisionsKeepWhoAndWhy() starts a real process to read the
// list.
int TestServerRefunds::admin(const QStringList& args) {
    return admin::run(QStringList{"kaden-server", "--db", m_office->dbPath(), "--site", "velmaron"} + args);
}

// The entries come back under numbered keys, zyumoku1 up to the number in total, and the kinds of
// repair likewise as syuuri1 onwards with their count in syuuritotal.
void TestServerRefunds::partLists() {
    const auto a = m_client->command(kKanri, "buhinyomu", {{"ango", "5678"}});
    QCOMPARE(a["total"], QString("10"));
    QCOMPARE(a["zyumoku1"], QString("制御基板"));
    QCOMPARE(a["zyumoku10"], QString("ドアスイッチ"));
    QCOMPARE(a["syuuritotal"], QString("7"));
    QCOMPARE(a["syuuri1"], QString("基板交換"));
    // Asks the map whether the key exists, since an entry past the end must be absent and not
    // merely empty.
    QVERIFY(!a.map.contains("zyumoku11"));
    QCOMPARE(m_client->command(kKanri, "buhinyomu", {{"ango", "0000"}})["error"],
             QString("アクセスコードが違います"));
    // The module asks for the filing member's list.
    QCOMPARE(m_client->command(kKanri, "kaiinbuhinyomu", {{"ango", "5678"}, {"idwa", "lumo"}})["total"],
             QString("10"));
    // The right access code is not enough: idwa has to be the member who is logged in, here lumo.
    QCOMPARE(m_client->command(kKanri, "kaiinbuhinyomu", {{"ango", "5678"}, {"idwa", "sora"}})["error"],
             QString("他の会員のデータは扱えません"));
}

// Follows one accepted claim into the tables. The application row must hold the fields as sent,
// while the contract, the refunds table and so the history stay untouched until the head office
// decides.
void TestServerRefunds::claimStoredAsPendingApplication() {
    HeadOffice& office = *m_office->office;
    const int before = applications(office);
    const QString refunds = scalar(office, "SELECT COUNT(*) FROM refunds");
    const auto a = m_client->command(kFiling, "kaiinharaitouroku", claimRequest());
    QCOMPARE(a["error"], QString());
    QCOMPARE(a["kekka"], QString("1"));
    const QString id = a["hayobil"];
    QVERIFY(!id.isEmpty());
    QCOMPARE(applications(office), before + 1);

    // Every record field as sent, except what the head office gives: the
    // record's key and the remaining guarantee before the claim.
    const Record sent = claimFor(office, m_contract);
    const Record stored = row(office, "SELECT * FROM refund_applications WHERE id = " + id);
    QCOMPARE(stored["state"], QString("pending"));
    QCOMPARE(stored["contract_id"], QString::number(m_contract));
    for (const QString& f : kRecord) {
        // Two fields differ from what was sent. hayobil went out empty and comes back as the
        // application's id, and hayobit went out as 99 and is stored as 100000 - 65200 = 34800.
        const QString want = f == "hayobil" ? id : f == "hayobit" ? QString("34800") : sent.value(f);
        QVERIFY2(stored.value(f) == want, qPrintable(f + ": " + stored.value(f) + " != " + want));
    }
    QCOMPARE(stored["hayobig"], QString("基板交換■＝＆"));
    QVERIFY(stored["logdata"].contains("払戻し申請登録"));
    // Pending: the contract and its history are as they were.
    QCOMPARE(
        scalar(office,
               QStringLiteral("SELECT yobif || '/' || yobih FROM contracts WHERE id = %1").arg(m_contract)),
        QString("2/65200"));
    QCOMPARE(scalar(office, "SELECT COUNT(*) FROM refunds"), refunds);
    // The newest activity entry of this command must carry the same text as the application's
    // logdata.
    QCOMPARE(scalar(office,
                    "SELECT text FROM activity WHERE command = 'kaiinharaitouroku' ORDER BY id DESC LIMIT 1"),
             stored["logdata"]);
}

// Each row gives the edits to the standard claim, the contract's yobih at the time of filing and
// the expected error, empty when the claim is accepted. Rows about something other than the
// guarantee set yobih to 0, which leaves the full 100000, so the limit cannot be the reason for
// their refusal.
void TestServerRefunds::refusals_data() {
    QTest::addColumn<QString>("change"); // field=value, ...
    QTest::addColumn<QString>("yobih");  // the contract's refunded sum before
    QTest::addColumn<QString>("error");
    const QString sums = QStringLiteral("払戻し金額の計算が合いません（%1）");
    const QString over = QStringLiteral("保証可能限度金額を越えています");
    const QString notFound = QStringLiteral("契約データが見つかりません");

    // 100000 - 65200 leaves 34800 for a refund of 19800.
    QTest::newRow("fits the remaining guarantee") << ""
                                                  << "65200"
                                                  << "";
    // 100000 - 80200 = 19800: a refund equal to what remains is still allowed.
    QTest::newRow("exactly the remaining guarantee") << ""
                                                     << "80200"
                                                     << "";
    // 19799 remain, one less than the 19800 asked for.
    QTest::newRow("one yen over the remaining guarantee") << ""
                                                          << "80201" << over;
    QTest::newRow("85,000 refunded: 19,800 is over") << ""
                                                     << "85000" << over;
    // 7000 + 3000 + 3636 = 13636, whose tax of 1363.6 is rounded to 1364. Together they make
    // exactly the 15000 that remain, and 16000 with the fee.
    QTest::newRow("85,000 refunded: 15,000 fits")
        << "hayobii=7000,hayobij=3000,hayobi1=3636,hayobi2=13636,hayobip=1364,hayobi3=15000,hayobiq=16000"
        << "85000"
        << "";
    // The claim says 999999 remain, but the head office works out 15000 from the contract itself.
    QTest::newRow("the client's remaining guarantee is not believed") << "hayobit=999999"
                                                                      << "85000" << over;
    QTest::newRow("memo over two lines") << "hayobi6=部品\n取り寄せ"
                                         << "0" << QStringLiteral("改行やタブは入力できません（hayobi6）");
    // One wrong amount also upsets the ones built on it: with 18001 here the refund of 19800 no
    // longer fits either. The error names the first field in the chain hayobi2, hayobip, hayobi3,
    // hayobiq that does not agree, so the order of these checks matters to this row and the next
    // three.
    QTest::newRow("subtotal does not add up") << "hayobi2=18001"
                                              << "0" << sums.arg("hayobi2");
    QTest::newRow("tax does not add up") << "hayobip=1801"
                                         << "0" << sums.arg("hayobip");
    QTest::newRow("refund does not add up") << "hayobi3=18000"
                                            << "0" << sums.arg("hayobi3");
    QTest::newRow("total does not add up") << "hayobiq=19800"
                                           << "0" << sums.arg("hayobiq");
    // hayobi5 is taken as sent and not held to 1000: 19800 + 500 = 20300.
    QTest::newRow("total follows the fee sent") << "hayobi5=500,hayobiq=20300"
                                                << "0"
                                                << "";
    // 20000 + 5000 + 3000 is 28000, not the 18000 left in hayobi2.
    QTest::newRow("costs raised, amounts kept") << "hayobii=20000"
                                                << "0" << sums.arg("hayobi2");
    // These sums agree, with 0 to refund and a total of just the 1000 fee, so it takes a check of
    // its own to refuse the claim.
    QTest::newRow("nothing to refund")
        << "hayobii=0,hayobij=0,hayobi1=0,hayobi2=0,hayobip=0,hayobi3=0,hayobiq=1000"
        << "0"
        << "保証適用額を確認してください";
    QTest::newRow("a cost that is not a number") << "hayobii=1万"
                                                 << "0"
                                                 << "数値が正しくありません（hayobii）";
    QTest::newRow("a negative cost") << "hayobii=-10000"
                                     << "0"
                                     << "数値が正しくありません（hayobii）";
    // Both copies of the number are changed. If they differed, the mismatch error of the next row
    // would come back instead.
    QTest::newRow("no contract") << "haidnow=999999,idnowa=999999"
                                 << "0" << notFound;
    QTest::newRow("contract given twice, not the same") << "idnowa=1"
                                                        << "0"
                                                        << "契約番号が一致しません";
    // The client is logged in as lumo while the record names sora.
    QTest::newRow("another member's login") << "hasibid=sora"
                                            << "0"
                                            << "他の会員のデータは扱えません";
    QTest::newRow("repair month 13") << "hayobi9=13"
                                     << "0"
                                     << "修理依頼日が正しくありません";
    // Nothing after the equals sign sends the field empty, which is refused just like a number out
    // of range.
    QTest::newRow("repair day missing") << "hayobik="
                                        << "0"
                                        << "修理依頼日が正しくありません";
    QTest::newRow("application year missing") << "hayobim="
                                              << "0"
                                              << "払戻し申請日が正しくありません";
}

void TestServerRefunds::refusals() {
    QFETCH(QString, change);
    QFETCH(QString, yobih);
    QFETCH(QString, error);
    HeadOffice& office = *m_office->office;
    // Has to happen before the filing, because the head office reads the refunded sum when the
    // claim arrives.
    exec(office,
         QStringLiteral("UPDATE contracts SET yobih = '%1' WHERE id = %2").arg(yobih).arg(m_contract));
    Fields f = claimRequest([&](Record& v) {
        // Skipping empty parts matters for the rows without changes: splitting "" would otherwise
        // give one empty pair and put an empty name into the record.
        for (const QString& pair : change.split(',', Qt::SkipEmptyParts)) {
            const QString key = pair.section('=', 0, 0);
            // idnowa is no record field. request() fills it from haidnow and would drop an entry
            // of that name, so it is left for the loop below.
            if (key != "idnowa") v.insert(key, pair.section('=', 1));
        }
    });
    // Replaces idnowa in the finished request, after request() has copied haidnow into it. This is
    // the way to make the two contract numbers disagree.
    for (auto& p : f)
        for (const QString& pair : change.split(',', Qt::SkipEmptyParts))
            if (p.first == "idnowa" && pair.startsWith("idnowa=")) p.second = pair.section('=', 1);
    const int before = applications(office);
    const auto a = m_client->command(kFiling, "kaiinharaitouroku", f);
    QCOMPARE(a["error"], error);
    // A refused claim must leave no row behind, and its answer must have no kekka key at all.
    QCOMPARE(applications(office), before + (error.isEmpty() ? 1 : 0));
    QCOMPARE(a.map.contains("kekka"), error.isEmpty());
}

// syouhizei switches the tax on or off, maetime chooses between rounding halves up (1) and
// rounding down (0), and syouhizeiritu is the rate in percent. Rows that do not set the rate use
// the site's 10 %. The subtotal of 1005 is chosen because the two ways of rounding part there.
void TestServerRefunds::siteTaxSettings_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<bool>("accepted");
    // Subtotal 1005: the exact tax at 10 % is 100.5.
    QTest::newRow("half up gives 101") << "syouhizei=1 maetime=1"
                                       << "101" << true;
    QTest::newRow("half up refuses 100") << "syouhizei=1 maetime=1"
                                         << "100" << false;
    QTest::newRow("down gives 100") << "syouhizei=1 maetime=0"
                                    << "100" << true;
    QTest::newRow("down refuses 101") << "syouhizei=1 maetime=0"
                                      << "101" << false;
    QTest::newRow("tax off gives 0") << "syouhizei=0 maetime=1"
                                     << "0" << true;
    QTest::newRow("tax off refuses 101") << "syouhizei=0 maetime=1"
                                         << "101" << false;
    // 1005 x 8.5 / 100 = 85.425, so the rate may have decimals.
    QTest::newRow("rate 8.5: 85.425 down") << "syouhizei=1 maetime=0 syouhizeiritu=8.5"
                                           << "85" << true;
}

void TestServerRefunds::siteTaxSettings() {
    QFETCH(QString, settings);
    QFETCH(QString, tax);
    QFETCH(bool, accepted);
    for (const QString& pair : settings.split(' '))
        QVERIFY(m_office->office->setSetting("velmaron", pair.section('=', 0, 0), pair.section('=', 1)));
    // The refund and the total are built from the tax under test, for example 1005 + 101 = 1106
    // and 2106 with the fee. They agree with it even when it is wrong, so hayobip is the only
    // field the head office can object to.
    const qint64 refund = 1005 + tax.toLongLong();
    const auto a = m_client->command(kFiling, "kaiinharaitouroku", claimRequest([&](Record& v) {
                                         v["hayobii"] = "1005";
                                         v["hayobij"] = "0";
                                         v["hayobi1"] = "0";
                                         v["hayobi2"] = "1005";
                                         v["hayobip"] = tax;
                                         v["hayobi3"] = QString::number(refund);
                                         v["hayobiq"] = QString::number(refund + 1000);
                                     }));
    QCOMPARE(a["error"], accepted ? QString() : QString("払戻し金額の計算が合いません（hayobip）"));
}

// The same repair may be filed again only after a rejection. While the first claim is pending or
// once it is approved, the second is refused, with a different message for each state.
void TestServerRefunds::sameRepairFiledTwice() {
    HeadOffice& office = *m_office->office;
    const auto first = m_client->command(kFiling, "kaiinharaitouroku", claimRequest());
    QCOMPARE(first["kekka"], QString("1"));
    // Pending: the same repair again is refused, also typed with a leading zero.
    QCOMPARE(m_client->command(kFiling, "kaiinharaitouroku", claimRequest())["error"],
             QString("同じ修理依頼日・金額の払戻し申請がすでに申請中です"));
    // The day is compared as a number, so "02" and "2" are the same date.
    QCOMPARE(m_client->command(kFiling, "kaiinharaitouroku",
                               claimRequest([](Record& v) { v["hayobik"] = "02"; }))["error"],
             QString("同じ修理依頼日・金額の払戻し申請がすでに申請中です"));
    // Another repair day, or other amounts, is another repair.
    QCOMPARE(m_client->command(kFiling, "kaiinharaitouroku",
                               claimRequest([](Record& v) { v["hayobik"] = "3"; }))["kekka"],
             QString("1"));
    QCOMPARE(admin({"--approve", first["hayobil"]}), 0);
    // After the approval 15000 remain, too little for 19800, yet the answer names the duplicate.
    // The check for the same repair therefore comes before the guarantee limit.
    QCOMPARE(m_client->command(kFiling, "kaiinharaitouroku", claimRequest())["error"],
             QString("同じ修理依頼日・金額の払戻しがすでに登録されています"));
    // A rejected claim may be filed again.
    exec(office, "UPDATE contracts SET yobih = '0' WHERE id = " + QString::number(m_contract));
    const auto other =
        m_client->command(kFiling, "kaiinharaitouroku", claimRequest([](Record& v) { v["hayobik"] = "4"; }));
    QCOMPARE(admin({"--reject", other["hayobil"], "--reason", "重複"}), 0);
    QCOMPARE(m_client->command(kFiling, "kaiinharaitouroku",
                               claimRequest([](Record& v) { v["hayobik"] = "4"; }))["kekka"],
             QString("1"));
}

// Follows an approval through everything it changes: the contract's counters, the application's
// state, the history list, the single refund read and the list of pending claims. After that it
// checks that a decided application cannot be decided again.
void TestServerRefunds::approvalMovesTheContractOn() {
    HeadOffice& office = *m_office->office;
    const QString id = m_client->command(kFiling, "kaiinharaitouroku", claimRequest())["hayobil"];
    const QString contract = QString::number(m_contract);
    const Fields history{
        {"ango", "5678"}, {"kaiinidwa", "lumo"}, {"idnowa", contract}, {"nendo1", ""}, {"nendo2", ""}};
    // A pending claim is not part of the history.
    QCOMPARE(m_client->command(kReads, "haraiyomu", history)["total"], QString("0"));

    QCOMPARE(admin({"--approve", id}), 0);
    // The contract: one more refund, the amount added, the year of its refunds.
    const Record c = row(office, "SELECT yobif, yobih, yobi3, yobi4 FROM contracts WHERE id = " + contract);
    // From 2 and 65200 in init(): 2 + 1 = 3 refunds, and 65200 + 19800 = 85000.
    QCOMPARE(c["yobif"], QString("3"));
    QCOMPARE(c["yobih"], QString("85000"));
    QCOMPARE(c["yobi4"], QString("2026"));
    QCOMPARE(scalar(office, "SELECT state FROM refund_applications WHERE id = " + id), QString("approved"));
    // The contract row shows it to the client.
    const auto k =
        m_client->command(kReads, "keiyakukobetuyomu",
                          {{"ango", "5678"}, {"idnowa", contract}, {"nenwa", "2024"}, {"tukiwa", "6"}});
    QCOMPARE(k["yobif"], QString("3"));
    QCOMPARE(k["yobih"], QString("85000"));

    // The history lists it with the keys the history rows read.
    const auto h = m_client->command(kReads, "haraiyomu", history);
    // The row number is added to the end of each field name: hayobi31 is hayobi3 of row 1, and
    // hayobi41 is hayobi4 of row 1, not fields numbered 31 and 41.
    QCOMPARE(h["total"], QString("1"));
    QCOMPARE(h["hayobi31"], QString("19800"));
    QCOMPARE(h["hayobi41"], QString("1"));
    QCOMPARE(h["hayobig1"], QString("基板交換■＝＆"));
    // Year, month and day run together: "2026" + "3" + "15".
    QCOMPARE(h["hayobim1"] + h["hayobin1"] + h["hayobio1"], QString("2026315"));
    QCOMPARE(h["hayobif1"], QString("3"));
    // The single read below wants the refund's own key, so it is taken from the history and not
    // assumed to be the application's id.
    const QString refundId = h["hayobil1"];
    QVERIFY(!refundId.isEmpty());

    // The claim read alone, under its own field names.
    const auto one =
        m_client->command(kReads, "haraikobetuyomu",
                          {{"ango", "5678"}, {"idnowa", refundId}, {"nenwa", "2026"}, {"kaiinidwa", "lumo"}});
    QCOMPARE(one["hatname"], QString("払戻　試験"));
    QCOMPARE(one["hakinga"], QString("100000"));
    QCOMPARE(one["hayobi3"], QString("19800"));
    // The remaining guarantee from before this refund, not the 15000 left after it.
    QCOMPARE(one["hayobit"], QString("34800"));
    QCOMPARE(one["hayobil"], refundId);
    // No longer pending, and decided once only.
    QCOMPARE(m_client->command(kReads, "kaiinharaiyomu", {{"ango", "5678"}, {"kaiinidwa", "lumo"}})["total"],
             scalar(office, "SELECT COUNT(*) FROM refund_applications WHERE state = 'pending'"));
    QVERIFY(!m_client->command(kReads, "kaiinharaiyomu", {{"ango", "5678"}, {"kaiinidwa", "lumo"}})
                 .text()
                 .contains("払戻　試験"));
    // A second decision of either kind gives exit code 1, and the sum must still be 85000
    // afterwards and not 85000 + 19800 = 104800.
    QCOMPARE(admin({"--approve", id}), 1);
    QCOMPARE(admin({"--reject", id, "--reason", "書類不備"}), 1);
    QCOMPARE(scalar(office, "SELECT yobih FROM contracts WHERE id = " + contract), QString("85000"));
    // A number that does not exist and a word that is no number both give exit code 1 as well.
    QCOMPARE(admin({"--approve", "999999"}), 1);
    QCOMPARE(admin({"--approve", "x"}), 1);
}

void TestServerRefunds::approvalChecksTheGuaranteeAgain() {
    HeadOffice& office = *m_office->office;
    // Two claims that fit one at a time, not together: 34,800 remain.
    const QString a = m_client->command(kFiling, "kaiinharaitouroku", claimRequest())["hayobil"];
    // Another repair day gets it past the check for the same repair, and at filing each claim
    // alone fits into 34800.
    const QString b = m_client->command(kFiling, "kaiinharaitouroku",
                                        claimRequest([](Record& v) { v["hayobik"] = "9"; }))["hayobil"];
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    QCOMPARE(admin({"--approve", a}), 0);
    // The first approval left 100000 - 85000 = 15000, less than the 19800 of this claim. The
    // refusal changes nothing: the claim stays pending and is not turned into a rejection, the
    // contract keeps 3/85000, and no second refund row appears.
    QCOMPARE(admin({"--approve", b}), 1);
    QCOMPARE(scalar(office, "SELECT state FROM refund_applications WHERE id = " + b), QString("pending"));
    QCOMPARE(scalar(office,
                    "SELECT yobif || '/' || yobih FROM contracts WHERE id = " + QString::number(m_contract)),
             QString("3/85000"));
    QCOMPARE(
        scalar(office, "SELECT COUNT(*) FROM refunds WHERE contract_id = " + QString::number(m_contract)),
        QString("1"));
}

// The remaining guarantee a history row carries (hayobit) is the one of the
// filing, also when the contract moved on before the approval.
void TestServerRefunds::approvalKeepsTheGuaranteeOfTheFiling() {
    HeadOffice& office = *m_office->office;
    const QString contract = QString::number(m_contract);
    const QString id = m_client->command(kFiling, "kaiinharaitouroku", claimRequest())["hayobil"];
    QCOMPARE(scalar(office, "SELECT hayobit FROM refund_applications WHERE id = " + id), QString("34800"));
    // Another refund of 5,000 recorded on the contract meanwhile: 29,800 remain at the approval.
    exec(office, "UPDATE contracts SET yobih = '70200' WHERE id = " + contract);
    QCOMPARE(admin({"--approve", id}), 0);
    // The refund is added to the sum the contract holds at the approval, 70200 + 19800 = 90000.
    // Starting from the sum at filing would give 85000 and lose the refund recorded in between.
    QCOMPARE(scalar(office, "SELECT yobih FROM contracts WHERE id = " + contract), QString("90000"));
    const Fields history{
        {"ango", "5678"}, {"kaiinidwa", "lumo"}, {"idnowa", contract}, {"nendo1", ""}, {"nendo2", ""}};
    const auto h = m_client->command(kReads, "haraiyomu", history);
    QCOMPARE(h["total"], QString("1"));
    QCOMPARE(h["hayobit1"], QString("34800"));
}

// A rejection closes the application and leaves the contract and its refunds as they were. It is
// final: a later --approve gives exit code 1.
void TestServerRefunds::rejection() {
    HeadOffice& office = *m_office->office;
    const QString id = m_client->command(kFiling, "kaiinharaitouroku", claimRequest())["hayobil"];
    // Listing needs no application number and succeeds with one waiting.
    QCOMPARE(admin({"--pending"}), 0);
    QCOMPARE(admin({"--reject", id, "--reason", "保証対象外の修理"}), 0);
    QCOMPARE(scalar(office, "SELECT state FROM refund_applications WHERE id = " + id), QString("rejected"));
    QCOMPARE(scalar(office,
                    "SELECT yobif || '/' || yobih FROM contracts WHERE id = " + QString::number(m_contract)),
             QString("2/65200"));
    QCOMPARE(admin({"--approve", id}), 1);
    QCOMPARE(
        scalar(office, "SELECT COUNT(*) FROM refunds WHERE contract_id = " + QString::number(m_contract)),
        QString("0"));
}

// Who decided an application and why stays with it, and --pending shows it.
void TestServerRefunds::decisionsKeepWhoAndWhy_data() {
    // The first entry is the action and the rest are its options. The test puts the application's
    // id between them, at index 1.
    QTest::addColumn<QStringList>("args"); // after the application number
    QTest::addColumn<QString>("state");    // "pending" when refused
    QTest::addColumn<QString>("by");
    QTest::addColumn<QString>("reason");
    QTest::newRow("approved, who and why") << QStringList{"--approve", "--by", "山田", "--reason", "写真で確認"}
                                           << "approved" << "山田" << "写真で確認";
    QTest::newRow("approved, no reason") << QStringList{"--approve", "--by", "suzuki"} << "approved" << "suzuki" << "";
    // Without --by the decision is recorded under the login name of the effective user, so the
    // expected value is looked up in the same way as the test runs and not written down.
    QTest::newRow("approved, the account's name")
        << QStringList{"--approve"} << "approved" << QString::fromLocal8Bit(getpwuid(geteuid())->pw_name) << "";
    QTest::newRow("rejected, who and why") << QStringList{"--reject", "--by", "山田", "--reason", "保証期間外"}
                                           << "rejected" << "山田" << "保証期間外";
    // A rejection must give a reason. Refused, it leaves the application pending and keeps no
    // name, not even the one given with --by.
    QTest::newRow("rejected without a reason") << QStringList{"--reject", "--by", "山田"} << "pending" << "" << "";
    QTest::newRow("a line break in the reason shown on one line")
        << QStringList{"--reject", "--by", "山田", "--reason", "一行目\n二行目"} << "rejected" << "山田"
        << "一行目\n二行目";
}

// Decides one application with the row's options, then looks at the outcome twice: in the table,
// where the reason is kept as typed, and in the output of --pending, where it has to fit on one
// line.
void TestServerRefunds::decisionsKeepWhoAndWhy() {
    QFETCH(QStringList, args);
    QFETCH(QString, state);
    QFETCH(QString, by);
    QFETCH(QString, reason);
    HeadOffice& office = *m_office->office;
    const QString id = m_client->command(kFiling, "kaiinharaitouroku", claimRequest())["hayobil"];
    QVERIFY(!id.isEmpty());
    args.insert(1, id);
    QCOMPARE(admin(args), state == "pending" ? 1 : 0);
    const Record a = row(office, "SELECT state, decided_by, reason FROM refund_applications WHERE id = " + id);
    // Compares the three columns at once, so a refused decision that still wrote a name or a
    // reason would show up.
    QCOMPARE(a, (Record{{"state", state}, {"decided_by", by}, {"reason", reason}}));
    // The list shows it with the pending ones.
    QProcess list;
    // admin() runs inside this process and its output cannot be read back here, so the server
    // program itself is started on the same database file.
    list.start(KADEN_SERVER, {"--db", m_office->dbPath(), "--site", "velmaron", "--pending"});
    QVERIFY(list.waitForFinished(30000));
    const QString shown = QString::fromUtf8(list.readAllStandardOutput());
    // The two spaces after the id keep it from matching a longer number, such as 1 against the
    // line of 12.
    const QString line = [&] {
        for (const QString& l : shown.split('\n'))
            if (l.startsWith(id + "  ")) return l;
        return QString();
    }();
    QVERIFY2(!line.isEmpty(), qPrintable(shown));
    // An undecided claim is listed with its amount and the remaining guarantee. There is no
    // decision to look for, so the row ends here.
    if (state == "pending") {
        QVERIFY(line.contains("yen (remaining"));
        return;
    }
    QVERIFY2(line.contains(state + " ") && line.contains(" by " + by), qPrintable(line));
    QString oneLine = reason;
    // The table keeps the line break and the list shows a space in its place. Comparing with the
    // reason as stored would fail for the two-line row.
    oneLine.replace('\n', ' ');
    if (!reason.isEmpty()) QVERIFY2(line.endsWith(": " + oneLine), qPrintable(line));
}

void TestServerRefunds::pendingApplicationReads() {
    HeadOffice& office = *m_office->office;
    const Fields list{{"ango", "5678"}, {"kaiinidwa", "lumo"}};
    // The demo data has pending applications of its own, so positions and totals below are counted
    // from this number.
    const int seeded = m_client->command(kReads, "kaiinharaiyomu", list)["total"].toInt();
    QCOMPARE(seeded,
             scalar(office, "SELECT COUNT(*) FROM refund_applications WHERE state = 'pending'").toInt());
    const QString id = m_client->command(kFiling, "kaiinharaitouroku", claimRequest())["hayobil"];
    const auto l = m_client->command(kReads, "kaiinharaiyomu", list);
    const QString n = QString::number(seeded + 1);
    QCOMPARE(l["total"], n);
    // The new claim is expected under the last number, so the list must put newly filed
    // applications after the older ones.
    QCOMPARE(l["hayobil" + n], id);
    QCOMPARE(l["hasibid" + n], QString("lumo"));
    QCOMPARE(l["hatname" + n], QString("払戻　試験"));
    // In this list the refund's key has an x before the row number, hayobi3x1 for row 1, where the
    // history read uses hayobi31.
    QCOMPARE(l["hayobi3x" + n], QString("19800"));
    QCOMPARE(l["hayobia" + n], QString("V2024-9999"));
    QCOMPARE(l["hamaker" + n] + l["hahinme" + n], QString("東栄電機冷蔵庫"));
    QCOMPARE(l["hayobim" + n] + "/" + l["hayobin" + n] + "/" + l["hayobio" + n], QString("2026/3/15"));

    const Fields one{{"ango", "5678"}, {"idnowa", id}};
    const auto a = m_client->command(kReads, "kariharaikobetuyomu", one);
    QCOMPARE(a["hatname"], QString("払戻　試験"));
    QCOMPARE(a["hayobit"], QString("34800"));
    QCOMPARE(a["hakanri"], QString("ルモ電器 本店"));
    // The remaining guarantee at filing stays, whatever is refunded since.
    exec(office, "UPDATE contracts SET yobih = '90000' WHERE id = " + QString::number(m_contract));
    QCOMPARE(m_client->command(kReads, "kariharaikobetuyomu", one)["hayobit"], QString("34800"));
    // Once decided it is no longer a pending application.
    QCOMPARE(admin({"--reject", id, "--reason", "書類不備"}), 0);
    // The application row still exists with the state rejected, but this read finds pending ones
    // only, and the list is back to its earlier length.
    QCOMPARE(m_client->command(kReads, "kariharaikobetuyomu", one)["error"],
             QString("申請中の払戻しデータが見つかりません"));
    QCOMPARE(m_client->command(kReads, "kaiinharaiyomu", list)["total"], QString::number(seeded));
}

// Sets up an approved refund and a pending application, then asks for both as sora. Naming lumo is
// refused outright; under its own name sora is told the data does not exist, the same answer as
// for a number nobody has.
void TestServerRefunds::readsAreTheMembersOwn() {
    const QString id = m_client->command(kFiling, "kaiinharaitouroku", claimRequest())["hayobil"];
    QCOMPARE(admin({"--approve", id}), 0);
    const QString refundId = m_client->command(kReads, "haraiyomu",
                                               {{"ango", "5678"},
                                                {"kaiinidwa", "lumo"},
                                                {"idnowa", QString::number(m_contract)},
                                                {"nendo1", ""},
                                                {"nendo2", ""}})["hayobil1"];
    QVERIFY(!refundId.isEmpty());
    // Any pending application will do, since sora has none, as the empty list further down
    // confirms.
    const QString pendingId =
        scalar(*m_office->office, "SELECT id FROM refund_applications WHERE state = 'pending' LIMIT 1");

    // A second client with its own login on the same office; m_client stays logged in as lumo.
    ServerClient sora(*m_office->office);
    QVERIFY(sora.login("sora", "sora"));
    const QString mine = QStringLiteral("他の会員のデータは扱えません");
    QCOMPARE(sora.command(
                 kReads, "haraiyomu",
                 {{"ango", "5678"}, {"kaiinidwa", "lumo"}, {"idnowa", QString::number(m_contract)}})["error"],
             mine);
    // Here the member named is the one logged in, so the refusal has to come from looking the
    // contract up among sora's.
    QCOMPARE(sora.command(
                 kReads, "haraiyomu",
                 {{"ango", "5678"}, {"kaiinidwa", "sora"}, {"idnowa", QString::number(m_contract)}})["error"],
             QString("契約データが見つかりません"));
    const auto one =
        sora.command(kReads, "haraikobetuyomu",
                     {{"ango", "5678"}, {"idnowa", refundId}, {"nenwa", "2026"}, {"kaiinidwa", "sora"}});
    QCOMPARE(one["error"], QString("払戻しデータが見つかりません"));
    // The error alone would not show whether the refund's fields came along with it, so the
    // customer's name must be absent too.
    QVERIFY(!one.map.contains("hatname"));
    QCOMPARE(sora.command(kReads, "kariharaikobetuyomu", {{"ango", "5678"}, {"idnowa", pendingId}})["error"],
             QString("申請中の払戻しデータが見つかりません"));
    QCOMPARE(sora.command(kReads, "kaiinharaiyomu", {{"ango", "5678"}, {"kaiinidwa", "sora"}})["total"],
             QString("0"));
    // sora cannot file against lumo's contract, even under its own login.
    QCOMPARE(sora.command(kFiling, "kaiinharaitouroku", claimRequest([](Record& v) {
                              v["hasibid"] = "sora";
                              v["hayobik"] = "5";
                          }))["error"],
             QString("契約データが見つかりません"));
    // Not logged in at all.
    ServerClient stranger(*m_office->office);
    QCOMPARE(stranger.command(kFiling, "kaiinharaitouroku", claimRequest())["error"],
             QString("ログインしてください"));
}

void TestServerRefunds::demoSeedHasClaims() {
    HeadOffice& office = *m_office->office;
    // Approved claims with their contracts moved on, and applications waiting.
    QVERIFY(scalar(office, "SELECT COUNT(*) FROM refunds WHERE hasibid = 'lumo'").toInt() >= 8);
    QVERIFY(scalar(office, "SELECT COUNT(*) FROM refund_applications WHERE state = 'pending'").toInt() >= 3);
    // init()'s contract starts with 2 refunds and 65200 in its columns but has no rows in refunds,
    // so it would break both of the rules below.
    const QString others = " AND c.id != " + QString::number(m_contract); // the test's own contract
    // COALESCE turns the sum of a contract without refunds into 0. Left as NULL, the comparison
    // would be NULL as well, and a contract with an amount but no refund rows would go unnoticed.
    QCOMPARE(scalar(office, "SELECT COUNT(*) FROM contracts c WHERE CAST(c.yobih AS INTEGER) !="
                            " (SELECT COALESCE(SUM(CAST(r.hayobi3 AS INTEGER)), 0) FROM refunds r WHERE "
                            "r.contract_id = c.id)" +
                                others),
             QString("0"));
    QCOMPARE(scalar(office, "SELECT COUNT(*) FROM contracts c WHERE CAST(c.yobif AS INTEGER) !="
                            " (SELECT COUNT(*) FROM refunds r WHERE r.contract_id = c.id)" +
                                others),
             QString("0"));
    QVERIFY(scalar(office, "SELECT COUNT(*) FROM contracts WHERE CAST(yobif AS INTEGER) > 1").toInt() >= 1);
    // Each seeded claim adds up under the site's settings (10 %, halves up).
    QCOMPARE(scalar(office,
                    "SELECT COUNT(*) FROM refunds WHERE CAST(hayobi2 AS INTEGER) != CAST(hayobii AS INTEGER)"
                    " + CAST(hayobij AS INTEGER) + CAST(hayobi1 AS INTEGER)"
                    " OR CAST(hayobip AS INTEGER) != (CAST(hayobi2 AS INTEGER) + 5) / 10"
                    " OR CAST(hayobi3 AS INTEGER) != CAST(hayobi2 AS INTEGER) + CAST(hayobip AS INTEGER)"),
             QString("0"));
}

// The class with Q_OBJECT is defined in this .cpp, so the code moc generates for it has to be
// included below. Without it the program does not link.
QTEST_MAIN(TestServerRefunds)
#include "tst_server_refunds.moc"
