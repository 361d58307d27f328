// Contract registration, the first-contract reward, the product and maker lists
// and the postal-code service.
#include "ServerClient.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace {
// The contract commands keiyakutouroku, tyoufukuyomu, hatukeiyaku and uketukeyomu are sent to this
// address. Stored contracts are read back through kakidashix8.cgi instead.
const QString kKeisan = QStringLiteral("keisansyori8.cgi");

// The contract record as the registration screen sends it: the application
// date stands in places 3 to 5 as well as 11 to 13.
const QStringList kSentOrder{"idnow", "sibid", "snenw", "stuki", "sniti", "tname", "sumai", "yubin",
                             "denwa", "kanri", "snenw", "stuki", "sniti", "fkana", "bikou", "maker",
                             "hinme", "keisi", "seiba", "kinga", "honen", "hokin", "hnitn", "hnitt",
                             "hniti", "hoyuu", "hoyut", "hoyun", "yobia", "yobib", "yobic", "yobid",
                             "yobie", "yobif", "yobig", "yobih", "yobii", "yobij", "yobi1", "yobi2",
                             "yobi3", "yobi4", "yobi5", "yobi6", "yobi7", "yobi8", "yobi9"};

// A full record that registration accepts as it stands, so a test changes one field and knows that
// field decided the outcome. The keys serve as field names in the request, column names of
// contracts and names in the answer. idnow is empty because the server assigns it. The dates fit
// together: 8 years from 2026/6/3 end on 2034/6/2, the day before.
QMap<QString, QString> sampleContract(const QString& member) {
    return {{"idnow", ""},
            {"sibid", member},
            {"tname", "山田　太郎"},
            {"sumai", "東京都千代田区千代田1-1 ＆ 2＝3"},
            {"yubin", "100-0001"},
            {"denwa", "03-1234-5678"},
            {"kanri", "そら電気"},
            {"snenw", "2026"},
            {"stuki", "6"},
            {"sniti", "3"},
            {"fkana", "やまだ たろう"},
            {"bikou", "設置は午後"},
            {"maker", "東栄電機"},
            {"hinme", "冷蔵庫"},
            {"keisi", "NR-F1"},
            {"seiba", "SN0001"},
            {"kinga", "1234567"},
            {"honen", "8"},
            {"hokin", "98765"},
            {"hnitn", "2026"},
            {"hnitt", "6"},
            {"hniti", "3"},
            {"hoyuu", "2034"},
            {"hoyut", "6"},
            {"hoyun", "2"},
            {"yobia", "AB-123,4"},
            {"yobib", "二台目"},
            {"yobic", "60000"},
            {"yobid", "24691"},
            {"yobie", "14074"},
            {"yobif", "0"},
            {"yobig", ""},
            {"yobih", "0"},
            {"yobii", ""},
            {"yobij", "0"},
            {"yobi1", "1"},
            {"yobi2", ""},
            {"yobi3", ""},
            {"yobi4", ""},
            {"yobi5", "1"},
            {"yobi6", "6173"},
            {"yobi7", "0"},
            {"yobi8", ""},
            {"yobi9", "9877,1407"}};
}

// Turns a record into the field list of a keiyakutouroku request: the access code, the record in
// the order of kSentOrder, then the data that goes with it. Fields is a list of pairs and not a
// map, because the order counts and three names occur twice.
Fields registration(const QMap<QString, QString>& c) {
    Fields f{{"ango", "5678"}};
    // Values are looked up by name, so both places of snenw, stuki and sniti receive the same
    // value and the two application dates agree. A name the map lacks is sent with an empty value.
    for (const QString& name : kSentOrder)
        f.append(qMakePair(name, c.value(name)));
    // These fields follow the record in the request and are not part of sampleContract, so the
    // field by field comparison in registrationStoresTheRecord does not cover them.
    const Fields tail{{"kaiyubin", "530-0001"},
                      {"kaidenwa", "0612345678"},
                      {"kaiyomi", "そらでんき"},
                      {"kaishibu", "南支店"},
                      {"email", "shop@sora.example"},
                      {"faxno", "06-1234-5679"},
                      {"ginwa", "0"},
                      {"pcfax", "1"},
                      {"imanen", "2020"},
                      {"hatucheck", ""},
                      {"logdata", "そら電気の顧客(山田　太郎)さんの契約申込み【会員登録】"}};
    f += tail;
    return f;
}

// The fields of a hatukeiyaku request. The member and henkinsuru are the two values the tests
// vary: "2" is refused as a wrong kind, while "0" is accepted and stored as sent.
Fields reward(const QString& member, const QString& henkinsuru = "1") {
    return {{"ango", "5678"},
            {"sibid", member},
            {"logdata", "そら電気さんの初回登録の報酬処理【そら電気】"},
            {"henkingaku", "3000"},
            {"snenw", "2026"},
            {"stuki", "6"},
            {"sniti", "3"},
            {"kanri", "そら電気"},
            {"kaiyubin", "530-0001"},
            {"kaidenwa", "0612345678"},
            {"email", "shop@sora.example"},
            {"faxno", "06-1234-5679"},
            {"pcfax", "1"},
            {"henkinsuru", henkinsuru},
            {"nyukaikin", "10000"}};
}

// Gives the first column of the first row as a number. A query that fails or returns no row gives
// -1, which COUNT(*) itself cannot return.
int count(HeadOffice& office, const QString& sql) {
    QSqlQuery q(office.database());
    q.exec(sql);
    return q.next() ? q.value(0).toInt() : -1;
}

QString soraFlag(HeadOffice& office) {
    QSqlQuery q(office.database());
    q.exec("SELECT uyobil FROM members WHERE userid = 'sora'");
    return q.next() ? q.value(0).toString() : "<none>";
}
} // namespace

// Qt Test runs the private slots in the order declared and calls a test once for each row of the
// _data slot of the same name. Every test body builds its own TestOffice, so no row sees
// contracts, flags or rewards left by another and the order of the tests does not matter.
class TestServerContracts : public QObject {
    Q_OBJECT
private slots:
    // Needs the access code but no login.
    void productAndMakerLists();
    void registrationStoresTheRecord();
    void sameCertificateNumberIsStoredOnce_data();
    void sameCertificateNumberIsStoredOnce();
    void registrationRefusals_data();
    void registrationRefusals();
    void storedAlready_data();
    void storedAlready();
    void registrationIsOneTransaction();
    void fiveYearOnlyProducts_data();
    void fiveYearOnlyProducts();
    void firstContractRewardOnce();
    void testHelpersStoreAsTheCommandsDo();
    void postalCodes_data();
    void postalCodes();
    void resendUnderItsKey_data();
    void resendUnderItsKey();
    void askingAfterAKey_data();
    void askingAfterAKey();
};

// The lists arrive as numbered fields beside a total. The zhosoku number belongs to the zyumoku of
// the same number: "1" marks a product sold with the 5 year period only, which is why
// fiveYearOnlyProducts sees 電子レンジ refused for 8 years and 冷蔵庫 accepted.
void TestServerContracts::productAndMakerLists() {
    TestOffice office;
    ServerClient client(*office.office);
    auto a = client.command("kadenkanri8.cgi", "mekeryomu", {{"ango", "5678"}});
    QCOMPARE(a["zumokutotal"], QString("12"));
    QCOMPARE(a["zyumoku1"], QString("冷蔵庫"));
    QCOMPARE(a["zhosoku1"], QString("0"));
    QCOMPARE(a["zyumoku5"], QString("電子レンジ"));
    QCOMPARE(a["zhosoku5"], QString("1"));
    // Numbering starts at 1 and the total is 12, so a field numbered 13 would mean that the total
    // and the list disagree.
    QVERIFY(!a.map.contains("zyumoku13"));
    QCOMPARE(a["hanatotal"], QString("8"));
    QCOMPARE(a["hana1"], QString("パナミック"));
    QVERIFY(a.map.contains("hana8"));
    // The whole answer is compared, so a wrong access code must give the error and no part of the
    // lists.
    QCOMPARE(client.command("kadenkanri8.cgi", "mekeryomu", {{"ango", "1234"}}).text(),
             QString("error=アクセスコードが違います"));
}

void TestServerContracts::registrationStoresTheRecord() {
    TestOffice office;
    // The office takes its processing date from these settings. Setting them before the contract
    // is sent makes the date checked at the end 2026/6/15 on whatever day the test runs.
    office->setSetting("velmaron", "year", "2026");
    office->setSetting("velmaron", "mon", "6");
    office->setSetting("velmaron", "mday", "15");
    ServerClient client(*office.office);
    QVERIFY(client.login("sora", "sora"));
    // The flag must be empty here, or finding "1" after the registration would prove nothing.
    QCOMPARE(soraFlag(*office.office), QString());
    const auto c = sampleContract("sora");
    auto a = client.command(kKeisan, "keiyakutouroku", registration(c));
    QVERIFY2(!a.map.contains("error"), qPrintable(a.text()));
    const QString idnow = a["idnow"];
    QVERIFY(idnow.toLongLong() > 0);
    QCOMPARE(soraFlag(*office.office), QString("1"));

    // Read back over the wire and from the table: every field where it belongs.
    const auto back =
        client.command("kakidashix8.cgi", "keiyakukobetuyomu",
                       {{"ango", "5678"}, {"idnowa", idnow}, {"nenwa", "2026"}, {"tukiwa", "6"}});
    // The row is read directly as well as through the command. If storing and reading mixed up the
    // same two fields, the answer alone would still look right.
    QSqlQuery q(office->database());
    q.prepare("SELECT * FROM contracts WHERE idnow = ?");
    q.addBindValue(idnow);
    QVERIFY(q.exec() && q.next());
    // The record's keys double as column names, so a field added to sampleContract is compared
    // here without further work, provided the table and the answer know it under the same name.
    // idnow is the exception: it was sent empty and must hold the assigned number.
    for (auto it = c.cbegin(); it != c.cend(); ++it) {
        QString expected = it.value();
        if (it.key() == "idnow") expected = idnow;
        QCOMPARE(q.value(it.key()).toString(), expected);
        QCOMPARE(back[it.key()], expected);
    }
    // The processing date is the server's.
    QCOMPARE(back["tnenw"], QString("2026"));
    // Month and day come back without a leading zero, as "6" and not "06".
    QCOMPARE(back["ttuki"], QString("6"));
    QCOMPARE(back["tniti"], QString("15"));

    // A second contract gets its own number; a certificate number longer
    // than the lists keep room for is stored as typed.
    auto second = c;
    // A new certificate number is needed, since the first one would be refused as already
    // registered. Maker, model and serial number stay the same as in the first contract, and
    // registration accepts that: they matter to tyoufukuyomu, not here.
    second["yobia"] = "AB-123,567890-WXYZ-0001";
    a = client.command(kKeisan, "keiyakutouroku", registration(second));
    QVERIFY2(!a.map.contains("error"), qPrintable(a.text()));
    // Compared as numbers, because as text "10" would sort before "9".
    QVERIFY(a["idnow"].toLongLong() > idnow.toLongLong());
    QCOMPARE(client.command("kakidashix8.cgi", "keiyakukobetuyomu",
                            {{"ango", "5678"}, {"idnowa", a["idnow"]}, {"nenwa", "2026"}, {"tukiwa", "6"}})["yobia"],
             second["yobia"]);
}

// firstBy registers AB-123,4, then sora sends yobia. numberShown tells whether the refusal may
// name the stored contract, which it does for the member's own contract and not for another's.
void TestServerContracts::sameCertificateNumberIsStoredOnce_data() {
    QTest::addColumn<QString>("firstBy");
    QTest::addColumn<QString>("yobia");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("numberShown");
    QTest::newRow("sent again by the same member") << "sora" << "AB-123,4" << true << true;
    QTest::newRow("held by another member") << "lumo" << "AB-123,4" << true << false;
    // AB-123,44 begins with the stored AB-123,4, so this row fails if numbers are compared by
    // their beginning.
    QTest::newRow("another number") << "sora" << "AB-123,44" << false << false;
}

// A clerk who registers again after an unknown outcome is told the contract
// is there, and under which number; it is not stored a second time.
void TestServerContracts::sameCertificateNumberIsStoredOnce() {
    QFETCH(QString, firstBy);
    QFETCH(QString, yobia);
    QFETCH(bool, refused);
    QFETCH(bool, numberShown);
    TestOffice office;
    ServerClient first(*office.office);
    // In the test office a member's password is the same as the user name, so one value serves for
    // both.
    QVERIFY(first.login(firstBy, firstBy));
    const auto stored = first.command(kKeisan, "keiyakutouroku", registration(sampleContract(firstBy)));
    QVERIFY2(!stored["idnow"].isEmpty(), qPrintable(stored.text()));
    ServerClient sora(*office.office);
    QVERIFY(sora.login("sora", "sora"));
    // Counted after the first store, so the difference below is due to the second request alone.
    const int before = count(*office.office, "SELECT COUNT(*) FROM contracts");
    auto again = sampleContract("sora");
    again["yobia"] = yobia;
    const auto a = sora.command(kKeisan, "keiyakutouroku", registration(again));
    QCOMPARE(a.map.contains("error"), refused);
    // With 1 contract stored before, a refusal must leave 1 and an accepted number must make 2.
    QCOMPARE(count(*office.office, "SELECT COUNT(*) FROM contracts"), before + (refused ? 0 : 1));
    if (!refused) return;
    // The stored number may appear inside the message but not as an idnow field, which is how a
    // client recognises a successful store.
    QVERIFY(!a.map.contains("idnow"));
    QCOMPARE(a["error"].contains(stored["idnow"]), numberShown);
    QCOMPARE(a["error"], numberShown ? QStringLiteral("この保証書番号は登録済みです（契約番号 %1）").arg(stored["idnow"])
                                     : QStringLiteral("この保証書番号は他の会員の契約で登録済みです"));
}

// asker is the login name, which is also the member asked for. "lumo:sora" logs in as lumo and
// asks for sora, and "" does not log in at all. own tells whether the contract found is the
// asker's, and so whether its details are given.
void TestServerContracts::storedAlready_data() {
    QTest::addColumn<QString>("asker");
    QTest::addColumn<QString>("yobia");
    QTest::addColumn<QString>("maker");
    QTest::addColumn<QString>("seiba");
    // "" nothing found; "yobia"/"seiba" how the one contract found matched; "refused".
    QTest::addColumn<QString>("found");
    QTest::addColumn<bool>("own");
    QTest::newRow("same number") << "sora" << "AB-123,4" << "" << "" << "yobia" << true;
    QTest::newRow("same number without hyphens, full width")
        << "sora" << QStringLiteral("ＡＢ１２３,４") << "" << "" << "yobia" << true;
    // NEW-1 is not stored, so from here on a match can come only from maker, model and serial
    // number together.
    QTest::newRow("maker, model and serial") << "sora" << "NEW-1" << "東栄電機" << "SN0001" << "seiba" << true;
    // The serial compared as the certificate number is: case, width and hyphens do not matter.
    QTest::newRow("serial in lower case") << "sora" << "NEW-1" << "東栄電機" << "sn0001" << "seiba" << true;
    QTest::newRow("serial in full width") << "sora" << "NEW-1" << "東栄電機" << QStringLiteral("ＳＮ０００１") << "seiba"
                                          << true;
    QTest::newRow("serial with hyphens") << "sora" << "NEW-1" << "東栄電機" << QStringLiteral("SN-00－01") << "seiba"
                                         << true;
    // SN00010 begins with the stored SN0001. The serial number has to match as a whole, not by its
    // beginning.
    QTest::newRow("another serial") << "sora" << "NEW-1" << "東栄電機" << "SN00010" << "" << true;
    // Both ways lead to the same contract. It is listed once, and the certificate number is the
    // one reported as the match.
    QTest::newRow("number and serial: one contract") << "sora" << "AB-123,4" << "東栄電機" << "SN0001" << "yobia"
                                                     << true;
    QTest::newRow("serial of another maker") << "sora" << "NEW-1" << "北斗" << "SN0001" << "" << true;
    // The test sends the model only along with a maker, so here the serial number stands alone,
    // and alone it finds nothing.
    QTest::newRow("serial without a maker") << "sora" << "NEW-1" << "" << "SN0001" << "" << true;
    // Empty fields must not count as equal to something stored: a question without any content
    // finds nothing.
    QTest::newRow("no number, no serial") << "sora" << "" << "" << "" << "" << true;
    QTest::newRow("another number") << "sora" << "AB-123,44" << "" << "" << "" << true;
    // Pasted into the SQL text, this value would close the string and make the condition true for
    // other rows. Handled as plain text it is a number nobody has registered.
    QTest::newRow("quotes stay text") << "sora" << "AB' OR ''='" << "" << "" << "" << true;
    // ZZ-9 is stored for sora and then moved to othersite by the test, so the site is the one
    // thing that keeps it from being found.
    QTest::newRow("another site's contract") << "sora" << "ZZ-9" << "" << "" << "" << true;
    QTest::newRow("another member's contract: no details") << "lumo" << "AB-123,4" << "" << "" << "yobia" << false;
    QTest::newRow("asked for another member") << "lumo:sora" << "AB-123,4" << "" << "" << "refused" << false;
    QTest::newRow("not logged in") << "" << "AB-123,4" << "" << "" << "refused" << false;
}

// Before sending, the registration asks whether the contract is already
// stored at the site; only the member's own contracts are named.
void TestServerContracts::storedAlready() {
    // Two contracts are prepared, one of them moved to another site, and then a client of its own
    // asks. Its login is independent of the one that stored them, which lets a row ask as another
    // member or without logging in.
    QFETCH(QString, asker);
    QFETCH(QString, yobia);
    QFETCH(QString, maker);
    QFETCH(QString, seiba);
    QFETCH(QString, found);
    QFETCH(bool, own);
    TestOffice office;
    ServerClient sora(*office.office);
    QVERIFY(sora.login("sora", "sora"));
    const auto stored = sora.command(kKeisan, "keiyakutouroku", registration(sampleContract("sora")));
    QVERIFY2(!stored["idnow"].isEmpty(), qPrintable(stored.text()));
    // A contract of another site with a number of its own.
    auto elsewhere = sampleContract("sora");
    // Registration refuses a certificate number that is already stored, so the second contract
    // needs its own. The UPDATE below also uses this number to pick out the one row to move.
    elsewhere["yobia"] = "ZZ-9";
    QVERIFY(!sora.command(kKeisan, "keiyakutouroku", registration(elsewhere))["idnow"].isEmpty());
    QSqlQuery q(office->database());
    QVERIFY(q.exec("INSERT INTO sites (site) VALUES ('othersite')"));
    QVERIFY(q.exec("UPDATE contracts SET site = 'othersite' WHERE yobia = 'ZZ-9'"));

    // "lumo:sora" gives login lumo and sibid sora, "sora" gives sora for both, and "" leaves both
    // empty. In the last case the request below still names sora, so that the missing login is
    // what gets it refused.
    const QString login = asker.section(':', 0, 0);
    const QString sibid = asker.contains(':') ? asker.section(':', 1) : login;
    ServerClient c(*office.office);
    if (!login.isEmpty()) QVERIFY(c.login(login, login));
    // The model goes along only when the row names a maker. The rows about the certificate number
    // alone therefore leave all three of maker, model and serial number empty.
    const auto a = c.command(kKeisan, "tyoufukuyomu",
                             {{"ango", "5678"}, {"sibid", sibid.isEmpty() ? "sora" : sibid}, {"yobia", yobia},
                              {"maker", maker}, {"keisi", maker.isEmpty() ? "" : "NR-F1"}, {"seiba", seiba}});
    // A refusal must not carry a total either, since even "0" or "1" would tell the asker whether
    // the contract exists.
    if (found == "refused") {
        QVERIFY2(a.map.contains("error") && !a.map.contains("tyoufukutotal"), qPrintable(a.text()));
        return;
    }
    QVERIFY2(!a.map.contains("error"), qPrintable(a.text()));
    QCOMPARE(a["tyoufukutotal"], found.isEmpty() ? "0" : "1");
    if (found.isEmpty()) return;
    QCOMPARE(a["tyoufukukey1"], found);
    // "1" says the contract belongs to another member. The asker learns that it exists, while
    // number, customer and date stay empty.
    QCOMPARE(a["tyoufukutasya1"], own ? "0" : "1");
    QCOMPARE(a["tyoufukuidnow1"], own ? stored["idnow"] : QString());
    QCOMPARE(a["tyoufukutname1"], own ? QStringLiteral("山田　太郎") : QString());
    // Three empty parts joined by two slashes give "//", so one comparison covers the whole date
    // in both cases.
    QCOMPARE(a["tyoufukusnenw1"] + "/" + a["tyoufukustuki1"] + "/" + a["tyoufukusniti1"],
             own ? QStringLiteral("2026/6/3") : QStringLiteral("//"));
    // A second entry would mean that one contract was listed twice, or that the contract of the
    // other site was found too.
    QVERIFY(!a.map.contains("tyoufukukey2"));
}

// Each row spoils one thing in a request that is otherwise accepted and gives the complete message
// expected. The first row names no field, so nothing in the request changes and the missing login
// is the reason for the refusal. Where a message ends in a name in brackets, that is the name of
// the field as sent.
void TestServerContracts::registrationRefusals_data() {
    QTest::addColumn<QString>("loginAs");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    QTest::newRow("nobody logged in") << ""
                                      << ""
                                      << ""
                                      << "ログインしてください";
    QTest::newRow("for another member") << "sora"
                                        << "sibid"
                                        << "lumo"
                                        << "他の会員のデータは扱えません";
    QTest::newRow("wrong access code") << "sora"
                                       << "ango"
                                       << "1234"
                                       << "アクセスコードが違います";
    QTest::newRow("month 13") << "sora"
                              << "stuki"
                              << "13"
                              << "数値が正しくありません（stuki）";
    QTest::newRow("year in words") << "sora"
                                   << "snenw"
                                   << "令和八年"
                                   << "数値が正しくありません（snenw）";
    // An empty day is reported as a wrong application date, whereas month 13 is reported as a
    // wrong number in its field.
    QTest::newRow("no day") << "sora"
                            << "sniti"
                            << ""
                            << "申込日が正しくありません";
    QTest::newRow("no customer") << "sora"
                                 << "tname"
                                 << ""
                                 << "お客様名がありません";
    // The value is a single blank, which must count as missing just as an empty one would.
    QTest::newRow("no certificate number") << "sora"
                                           << "yobia"
                                           << " "
                                           << "必須項目がありません（yobia）";
    QTest::newRow("period of 6 years") << "sora"
                                       << "honen"
                                       << "6"
                                       << "保証期間は5年か8年です";
    // The value starts with digits. Reading only those would store a price of 12, so the field has
    // to be a number from end to end.
    QTest::newRow("price in words") << "sora"
                                    << "kinga"
                                    << "12万"
                                    << "数値が正しくありません（kinga）";
    QTest::newRow("end month 13") << "sora"
                                  << "hoyut"
                                  << "13"
                                  << "数値が正しくありません（hoyut）";
    // A one-line field stored with a line break shows as two cut lines in every list.
    QTest::newRow("customer over two lines") << "sora"
                                             << "tname"
                                             << "山田\n太郎"
                                             << "改行やタブは入力できません（tname）";
    QTest::newRow("address with CR LF") << "sora"
                                        << "sumai"
                                        << "福岡市\r\n中央区"
                                        << "改行やタブは入力できません（sumai）";
    QTest::newRow("serial number with a tab") << "sora"
                                              << "seiba"
                                              << "SN\t01"
                                              << "改行やタブは入力できません（seiba）";
    // "#1": only the first of the two places of the application year.
    QTest::newRow("two application years") << "sora"
                                           << "snenw#1"
                                           << "2025"
                                           << "申込日が一致しません";
}

void TestServerContracts::registrationRefusals() {
    QFETCH(QString, loginAs);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, error);
    TestOffice office;
    ServerClient client(*office.office);
    if (!loginAs.isEmpty()) QVERIFY(client.login(loginAs, loginAs));
    // The count and the flag are compared again at the end: a refusal must leave neither a
    // contract nor a changed flag behind.
    const int before = count(*office.office, "SELECT COUNT(*) FROM contracts");
    Fields f = registration(sampleContract("sora"));
    // "snenw#1" is cut to "snenw", and the loop stops after the first field of that name. The
    // first year becomes 2025, the second stays 2026, and the server has to notice the difference.
    // Without the mark both places change together, so the value itself is what gets refused.
    const bool firstOnly = field.endsWith("#1");
    const QString name = firstOnly ? field.chopped(2) : field;
    for (auto& p : f)
        if (p.first == name) {
            p.second = value;
            if (firstOnly) break;
        }
    // The complete text is compared, so the answer holds this one error and nothing else.
    QCOMPARE(client.command(kKeisan, "keiyakutouroku", f).text(), "error=" + error);
    QCOMPARE(count(*office.office, "SELECT COUNT(*) FROM contracts"), before);
    QCOMPARE(soraFlag(*office.office), QString());
}

// An empty error means the contract is accepted. The 5 year limit applies to a product marked in
// the list of productAndMakerLists, and only when 8 years are asked for.
void TestServerContracts::fiveYearOnlyProducts_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("years");
    QTest::addColumn<QString>("error");
    QTest::newRow("limited, 8 years") << "電子レンジ"
                                      << "8"
                                      << "電子レンジは5年保証のみです";
    QTest::newRow("limited, 5 years") << "電子レンジ"
                                      << "5"
                                      << "";
    QTest::newRow("not limited, 8 years") << "冷蔵庫"
                                          << "8"
                                          << "";
    // The name begins with that of the limited 電子レンジ but is a product of its own. The limit goes
    // by the whole name, and a product missing from the list can still be registered.
    QTest::newRow("not in the list, 8 years") << "電子レンジ台"
                                              << "8"
                                              << "";
}

void TestServerContracts::fiveYearOnlyProducts() {
    QFETCH(QString, product);
    QFETCH(QString, years);
    QFETCH(QString, error);
    TestOffice office;
    ServerClient client(*office.office);
    QVERIFY(client.login("sora", "sora"));
    auto c = sampleContract("sora");
    c["hinme"] = product;
    c["honen"] = years;
    const auto a = client.command(kKeisan, "keiyakutouroku", registration(c));
    // A refusal by the rules is an ordinary answer with status 200. Status 500 is for failures of
    // the server, as in registrationIsOneTransaction.
    QCOMPARE(a.status, 200);
    QCOMPARE(a["error"], error);
    // The office starts without contracts of sora, so the count is exactly 1 when accepted and 0
    // when refused.
    QCOMPARE(count(*office.office, "SELECT COUNT(*) FROM contracts WHERE sibid = 'sora'"), error.isEmpty() ? 1 : 0);
}

void TestServerContracts::registrationIsOneTransaction() {
    TestOffice office;
    ServerClient client(*office.office);
    QVERIFY(client.login("sora", "sora"));
    // The member's flag cannot be written: the contract stored before it must go too.
    QSqlQuery q(office->database());
    // The two engines write triggers differently: PostgreSQL needs a trigger function, created
    // first, while SQLite takes the RAISE in the trigger body. Either way, updating uyobil fails
    // with an error.
    if (onPostgreSQL()) {
        QVERIFY(q.exec("CREATE FUNCTION refuse_flag() RETURNS trigger LANGUAGE plpgsql AS"
                       " $$ BEGIN RAISE EXCEPTION 'disk full'; END $$"));
        QVERIFY(q.exec("CREATE TRIGGER refuse_flag BEFORE UPDATE OF uyobil ON members"
                       " FOR EACH ROW EXECUTE FUNCTION refuse_flag()"));
    } else {
        QVERIFY(q.exec("CREATE TRIGGER refuse_flag BEFORE UPDATE OF uyobil ON members"
                       " BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    }
    const int before = count(*office.office, "SELECT COUNT(*) FROM contracts");
    const auto a = client.command(kKeisan, "keiyakutouroku", registration(sampleContract("sora")));
    // The database error becomes status 500 with a general message. The trigger's own text, disk
    // full, must not reach the client.
    QCOMPARE(a.status, 500);
    QCOMPARE(a.text(), QString("error=サーバーで問題が発生しました"));
    // An unchanged count shows the contract was rolled back along with the flag. Stored in
    // separate transactions, it would remain and the clerk would be told of a failure.
    QCOMPARE(count(*office.office, "SELECT COUNT(*) FROM contracts"), before);
    QCOMPARE(soraFlag(*office.office), QString());
}

void TestServerContracts::firstContractRewardOnce() {
    TestOffice office;
    ServerClient client(*office.office);
    QVERIFY(client.login("sora", "sora"));
    // The refused requests come first, while no reward exists yet. Later they could be turned down
    // as already paid, and their own checks would go untested.
    QCOMPARE(client.command(kKeisan, "hatukeiyaku", reward("sora", "2"))["error"],
             QString("報酬の区分が正しくありません"));
    QCOMPARE(client.command(kKeisan, "hatukeiyaku", reward("lumo"))["error"],
             QString("他の会員のデータは扱えません"));
    Fields inWords = reward("sora");
    for (auto& p : inWords)
        if (p.first == "henkingaku") p.second = "三千";
    QCOMPARE(client.command(kKeisan, "hatukeiyaku", inWords)["error"],
             QString("数値が正しくありません（henkingaku）"));
    // None of the three refusals may set the flag, because the accepted request below has to find
    // it empty.
    QCOMPARE(soraFlag(*office.office), QString());
    // Sent with "0" rather than the default "1", so the stored value checked below must come from
    // the request.
    auto a = client.command(kKeisan, "hatukeiyaku", reward("sora", "0"));
    QVERIFY2(!a.map.contains("error"), qPrintable(a.text()));
    QCOMPARE(soraFlag(*office.office), QString("1"));
    QSqlQuery q(office->database());
    QVERIFY(q.exec("SELECT henkingaku, henkinsuru, nyukaikin, snenw, stuki, sniti, logdata FROM rewards"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("3000"));
    QCOMPARE(q.value(1).toString(), QString("0"));
    QCOMPARE(q.value(2).toString(), QString("10000"));
    QCOMPARE(q.value(5).toString(), QString("3"));
    QCOMPARE(q.value(6).toString(), QString("そら電気さんの初回登録の報酬処理【そら電気】"));
    // Exactly one row: neither the refused requests nor the accepted one left another.
    QVERIFY(!q.next());
    // Asked again (a second client run, a resent request): paid once.
    QCOMPARE(client.command(kKeisan, "hatukeiyaku", reward("sora"))["error"],
             QString("初回登録の報酬処理は済んでいます"));
    QCOMPARE(count(*office.office, "SELECT COUNT(*) FROM rewards"), 1);
}

// Other tests may fill the office through addContract and addRefund instead of sending commands.
// This one checks that what they store reads back through the commands like a contract that was
// sent.
void TestServerContracts::testHelpersStoreAsTheCommandsDo() {
    TestOffice office;
    office->setSetting("velmaron", "year", "2024");
    office->setSetting("velmaron", "mon", "2");
    office->setSetting("velmaron", "mday", "29");
    // The record names a different member on purpose of the check below: addContract stores the
    // contract under the member passed to it, sora, and not under the sibid in the record.
    auto c = sampleContract("someone else");
    const qint64 idnow = office->addContract("velmaron", "sora", c);
    QVERIFY(idnow > 0);
    // 0 stands for nothing stored, here because the member does not exist. addRefund answers the
    // same way for a contract number that does not exist.
    QCOMPARE(office->addContract("velmaron", "nobody", c), 0);
    const qint64 refund =
        office->addRefund("velmaron", idnow, {{"hayobim", "2024"}, {"hayobin", "2"}, {"hayobiq", "1500"}});
    QVERIFY(refund > 0);
    QCOMPARE(office->addRefund("velmaron", 999999, {}), 0);

    ServerClient client(*office.office);
    QVERIFY(client.login("sora", "sora"));
    // Asked without nenwa and tukiwa, which registrationStoresTheRecord sends: the contract number
    // is enough to find it.
    const auto a = client.command("kakidashix8.cgi", "keiyakukobetuyomu",
                                  {{"ango", "5678"}, {"idnowa", QString::number(idnow)}});
    QCOMPARE(a["sibid"], QString("sora"));
    QCOMPARE(a["tname"], c.value("tname"));
    // The date set above, a leap day, is stored as the processing date, just as when a contract is
    // registered by command.
    QCOMPARE(a["tnenw"] + "/" + a["ttuki"] + "/" + a["tniti"], QString("2024/2/29"));
    QSqlQuery q(office->database());
    QVERIFY(q.exec("SELECT haidnow, hayobil, hasibid FROM refunds WHERE id = " + QString::number(refund)) &&
            q.next());
    QCOMPARE(q.value(0).toLongLong(), idnow);
    // hayobil repeats the refund's own id, so it can be known only once the row has its number.
    QCOMPARE(q.value(1).toLongLong(), refund);
}

// The bodies are written out in full because this service takes a plain form without access code
// or login. A found address answers with kekka, anything else with error.
void TestServerContracts::postalCodes_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reply");
    QTest::newRow("town") << QByteArray("topdata=0&command=address&ubangou=1000001")
                          << "kekka=東京都千代田区千代田";
    QTest::newRow("city only") << QByteArray("topdata=0&command=address&ubangou=0600000")
                               << "kekka=北海道札幌市中央区";
    QTest::newRow("office with street") << QByteArray("topdata=0&command=address&ubangou=1001492")
                                        << "kekka=東京都八丈島八丈町大賀郷２４６６－２";
    QTest::newRow("newest town") << QByteArray("topdata=0&command=address&ubangou=1350093")
                                 << "kekka=東京都大田区令和島";
    // A code shared by two towns gives only the part they have in common, here the city, rather
    // than one town picked from the two.
    QTest::newRow("code of two towns")
        << QByteArray("topdata=0&command=address&ubangou=0110951") << "kekka=秋田県秋田市";
    QTest::newRow("unknown code") << QByteArray("topdata=0&command=address&ubangou=9999999")
                                  << "error=該当する住所がありません";
    // 123-456 is seven characters long, so checking the length alone would let it through. All
    // seven have to be digits.
    QTest::newRow("hyphen left in") << QByteArray("topdata=0&command=address&ubangou=123-456")
                                    << "error=七桁の数字を入れてください";
    QTest::newRow("eight digits") << QByteArray("topdata=0&command=address&ubangou=12345678")
                                  << "error=七桁の数字を入れてください";
    QTest::newRow("other command") << QByteArray("topdata=0&command=town&ubangou=1000001")
                                   << "error=不明なコマンドです";
}

void TestServerContracts::postalCodes() {
    QFETCH(QByteArray, body);
    QFETCH(QString, reply);
    TestOffice office(false);
    QString error;
    // The import returns the number of rows loaded. The second import below must return 10 again,
    // so loading the same data twice is no error.
    QCOMPARE(office->importPostalCodes(QStringLiteral(KADEN_ZIP_FIXTURE), &error), 10);
    ServerClient client(*office.office);
    const auto a = client.postRaw("zip/zip8.php", body);
    // Unknown codes and commands also answer with status 200, and the error is in the text.
    QCOMPARE(a.status, 200);
    QCOMPARE(a.text(), reply);
    // Loading again replaces the table.
    QCOMPARE(office->importPostalCodes(QStringLiteral(KADEN_ZIP_FIXTURE), &error), 10);
}

namespace {
// The registration of sampleContract(member) with a request key just before end.
Fields keyed(const QString& member, const QString& key, const QString& yobia = QStringLiteral("AB-123,4")) {
    auto c = sampleContract(member);
    c["yobia"] = yobia;
    Fields f = registration(c);
    // An empty key leaves the field out altogether, which is how a request without a key looks,
    // instead of sending it blank.
    if (!key.isEmpty()) f.append({"uketukeid", key});
    return f;
}
} // namespace

void TestServerContracts::resendUnderItsKey_data() {
    QTest::addColumn<QString>("member");   // who sends the second time
    QTest::addColumn<QString>("key");      // under which key
    QTest::addColumn<QString>("yobia");    // with which certificate number
    QTest::addColumn<int>("stored");       // contracts stored by the second send
    QTest::addColumn<bool>("firstAnswer"); // answered as the first was
    QTest::newRow("same member, same key") << "sora" << "k-1" << "AB-123,4" << 0 << true;
    // Without its key the duplicate check is what stops the second store.
    QTest::newRow("same member, no key") << "sora" << "" << "AB-123,4" << 0 << false;
    // The new key makes this a separate request, so it also needs a new certificate number, or the
    // duplicate check would refuse it.
    QTest::newRow("same member, another key") << "sora" << "k-2" << "AB-123,5" << 1 << false;
    // A key is the member's own: the same text from another member is a store of its own.
    QTest::newRow("another member, same key") << "lumo" << "k-1" << "CD-9" << 1 << false;
}

// A store whose answer was lost, sent again under its key, is answered as the
// first time and not stored again.
void TestServerContracts::resendUnderItsKey() {
    QFETCH(QString, member);
    QFETCH(QString, key);
    QFETCH(QString, yobia);
    QFETCH(int, stored);
    QFETCH(bool, firstAnswer);
    TestOffice office;
    ServerClient sora(*office.office);
    QVERIFY(sora.login("sora", "sora"));
    const auto first = sora.command(kKeisan, "keiyakutouroku", keyed("sora", "k-1"));
    QCOMPARE(first["kekka"], QStringLiteral("1"));
    QVERIFY2(!first["idnow"].isEmpty(), qPrintable(first.text()));
    // Counted after the first store, so stored is what the second request adds: 0 for a repeated
    // answer or a refusal, 1 for a contract of its own.
    const int before = count(*office.office, "SELECT COUNT(*) FROM contracts");
    ServerClient second(*office.office);
    QVERIFY(second.login(member, member));
    const auto again = second.command(kKeisan, "keiyakutouroku", keyed(member, key, yobia));
    QCOMPARE(count(*office.office, "SELECT COUNT(*) FROM contracts"), before + stored);
    // The raw bodies are compared, so a repeated answer must match the first in every field,
    // including the contract number.
    QCOMPARE(again.body == first.body, firstAnswer);
    if (stored == 1) {
        QCOMPARE(again["kekka"], QStringLiteral("1"));
        QVERIFY(again["idnow"] != first["idnow"]);
    }
}

// Apart from the store's own answer there are two outcomes: kekka=0 when the asker has no store
// under the key, and an error when the key is missing or, like "k 1" with its blank, not
// acceptable as one.
void TestServerContracts::askingAfterAKey_data() {
    QTest::addColumn<QString>("asker");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("answer"); // "first": the store's own answer
    QTest::newRow("own stored key") << "sora" << "k-1" << "first";
    QTest::newRow("key of a refused store") << "sora" << "k-refused" << "kekka=0";
    QTest::newRow("key never sent") << "sora" << "k-9" << "kekka=0";
    // The same answer as for a key never sent, so lumo cannot tell that sora used it.
    QTest::newRow("another member's key") << "lumo" << "k-1" << "kekka=0";
    QTest::newRow("no key") << "sora" << "" << "error";
    QTest::newRow("not a key") << "sora" << "k 1" << "error";
}

// uketukeyomu tells whether a store under a key was made, and what it answered.
void TestServerContracts::askingAfterAKey() {
    QFETCH(QString, asker);
    QFETCH(QString, key);
    QFETCH(QString, answer);
    TestOffice office;
    ServerClient sora(*office.office);
    QVERIFY(sora.login("sora", "sora"));
    const auto first = sora.command(kKeisan, "keiyakutouroku", keyed("sora", "k-1"));
    QVERIFY2(!first["idnow"].isEmpty(), qPrintable(first.text()));
    // Refused: rolled back with its key.
    auto bad = keyed("sora", "k-refused", "EF-1");
    // A period of 7 years is refused, since 5 and 8 are the ones allowed. The certificate number
    // EF-1 is new, so the duplicate check is not the cause.
    for (auto& [name, value] : bad)
        if (name == QLatin1String("honen")) value = "7";
    QVERIFY(sora.command(kKeisan, "keiyakutouroku", bad).map.contains("error"));
    ServerClient client(*office.office);
    QVERIFY(client.login(asker, asker));
    const auto a = client.command(kKeisan, "uketukeyomu", {{"ango", "5678"}, {"uketukeid", key}});
    // The answer to a stored key is compared with the text of the first answer, because its
    // contract number is known only at run time. An error is checked by its presence, without its
    // wording, and must not come with a kekka.
    if (answer == QLatin1String("first"))
        QCOMPARE(a.text(), first.text());
    else if (answer == QLatin1String("error"))
        QVERIFY2(a.map.contains("error") && !a.map.contains("kekka"), qPrintable(a.text()));
    else
        QCOMPARE(a.text(), answer);
}

// Supplies main, which runs the slots. The class with Q_OBJECT is defined in this source file and
// not in a header, so the output of moc has to be included after it, or linking fails.
QTEST_MAIN(TestServerContracts)
#include "tst_server_contracts.moc"
