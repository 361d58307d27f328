// The head office's shared behaviour: settings and access codes, the client
// cookie and the stored login, the password check, the refusal shape, the mail
// script and the admin command line.
#include "Admin.h"
#include "FormCodec.h"
#include "ServerClient.h"
#include "Store.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {
const QString kKanri = QStringLiteral("kadenkanri8.cgi");
const QString kCooke = QStringLiteral("cooke8.cgi");
const QString kList = QStringLiteral("kakidashix8.cgi");

// The table name goes into the SQL as it stands, so pass only fixed names from the tests. A count
// that cannot be read gives -1, which keeps a failed query from passing for an empty table.
int rows(HeadOffice& office, const QString& table) {
    QSqlQuery q(office.database());
    q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return q.next() ? q.value(0).toInt() : -1;
}
} // namespace

// Qt Test runs the private slots in the order of their declaration and feeds a slot from the one
// of the same name ending in _data, once per row. Tests that need a server or a store build their
// own, so none depends on what an earlier one left behind.
class TestServerCore : public QObject {
    Q_OBJECT
private slots:
    // Runs before the other slots and points the standard paths at Qt's test locations, so nothing
    // a test writes there lands among the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void settingsNeedTheClientCode_data();
    void settingsNeedTheClientCode();
    void settingsFollowTheClockUnlessPinned();
    void clientCookieIsSetOnceAndKeepsItsLogin();
    void storedLoginOutlivesARestart();
    void passwordCheck_data();
    void passwordCheck();
    void passwordIsNotStoredAsSent();
    void refusals_data();
    void refusals();
    void fieldsArriveWholeAndInOrder();
    void replyRows_data();
    void replyRows();
    void rowsReachTheirReader();
    void mailGoesToTheOutbox();
    void mailRefusals_data();
    void mailRefusals();
    void mailIsRateLimited();
    void mailGoesToTheAddressesKnownForTheMember_data();
    void mailGoesToTheAddressesKnownForTheMember();
    void mailIsLimitedPerMember();
    void mailLogCannotBeForged();
    void adminCommandLineChangesTheDatabase();
    void backupHoldsTheDataOfItsMoment();
    void twoServersServeOneSite();
};

// The column names and types must match the QFETCH lines of the test exactly; a mismatch shows
// only when the test runs, not when it is compiled.
void TestServerCore::settingsNeedTheClientCode_data() {
    QTest::addColumn<QString>("pdata");
    QTest::addColumn<QString>("ango");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("client code in both") << "1234"
                                         << "1234" << true;
    // 5678 is the code the settings themselves hand out as "ango". A client has to know 1234
    // first, so the code it receives cannot stand in for the one it needs.
    QTest::newRow("site code instead") << "5678"
                                       << "5678" << false;
    QTest::newRow("pdata wrong") << "1235"
                                 << "1234" << false;
    QTest::newRow("ango wrong") << "1234"
                                << "" << false;
    QTest::newRow("both empty") << ""
                                << "" << false;
}

void TestServerCore::settingsNeedTheClientCode() {
    QFETCH(QString, pdata);
    QFETCH(QString, ango);
    QFETCH(bool, accepted);
    TestOffice office;
    ServerClient client(*office.office);
    const auto a = client.command(kKanri, "setuyomu", {{"pdata", pdata}, {"ango", ango}});
    // A wrong code is still answered with status 200; the refusal travels in the body as an
    // "error" pair, so the status alone does not tell success from failure.
    QCOMPARE(a.status, 200);
    if (accepted) {
        QCOMPARE(a["ango"], QString("5678"));
        QCOMPARE(a["maintitle"], QString("家電長期保証 会員システム"));
        QCOMPARE(a["useridwa"], QString("lumo"));
        QCOMPARE(a["startnen"], QString("2005"));
        QVERIFY(!a.map.contains("clientango")); // the server's own key stays inside
        QVERIFY(!a.map.contains("mapd"));       // an empty map address is left out
        QVERIFY(!a.map.contains("error"));
    } else {
        // The whole body is compared, not just the "error" pair, so a refusal that also carried a
        // setting would fail here.
        QCOMPARE(a.text(), QString("error=アクセスコードが違います"));
    }
}

void TestServerCore::settingsFollowTheClockUnlessPinned() {
    TestOffice office;
    ServerClient client(*office.office);
    const Fields code{{"pdata", "1234"}, {"ango", "1234"}};
    // The request may cross midnight: the server's date is the day before or after it.
    const QDateTime before = QDateTime::currentDateTime();
    auto a = client.command(kKanri, "setuyomu", code);
    const QDateTime after = QDateTime::currentDateTime();
    // A missing or garbled number becomes 0 through toInt, and a month or day of 0 makes an
    // invalid QDate, which equals neither of the two real dates.
    const auto dateOf = [](const ServerClient::Answer& r) {
        return QDate(r["year"].toInt(), r["mon"].toInt(), r["mday"].toInt());
    };
    QVERIFY2(dateOf(a) == before.date() || dateOf(a) == after.date(), qPrintable(a.text()));
    // Both bounds are cut to whole seconds like the server's value, so the comparisons have to
    // allow equality: request and answer normally fall within the same second.
    QVERIFY(a["zikoku"].toLongLong() >= before.toSecsSinceEpoch());
    QVERIFY(a["zikoku"].toLongLong() <= after.toSecsSinceEpoch());

    // The settings are changed under a running server and the next request must show them without
    // a restart. The pinned date lies in January 2021 and the pinned zikoku in September 2020, so
    // neither can have been worked out from the other.
    QVERIFY(office->setSetting("velmaron", "year", "2021"));
    QVERIFY(office->setSetting("velmaron", "mon", "1"));
    QVERIFY(office->setSetting("velmaron", "mday", "5"));
    QVERIFY(office->setSetting("velmaron", "zikoku", "1600000000"));
    // The address is stored with a full-width equals sign. A raw one would be widened on its way
    // into the reply, and the value could then not come back equal to what was stored.
    QVERIFY(office->setSetting("velmaron", "mapd", "https://maps.example/?q＝"));
    a = client.command(kKanri, "setuyomu", code);
    QCOMPARE(a["year"], QString("2021"));
    QCOMPARE(a["mon"], QString("1"));
    QCOMPARE(a["mday"], QString("5"));
    QCOMPARE(a["zikoku"], QString("1600000000"));
    QCOMPARE(a["mapd"], QString("https://maps.example/?q＝"));
}

void TestServerCore::clientCookieIsSetOnceAndKeepsItsLogin() {
    TestOffice office;
    ServerClient first(*office.office);
    ServerClient second(*office.office);

    auto a = first.command(kCooke, "cyomu");
    QVERIFY2(a.setCookie.startsWith("kadenclient="), a.setCookie);
    // 315360000 seconds are 3650 days of 86400 seconds, about ten years, so the client keeps its
    // identity across restarts of its own.
    QVERIFY(a.setCookie.contains("Max-Age=315360000"));
    QVERIFY(a.setCookie.contains("Path=/"));
    QCOMPARE(a["tomarub"], QString());
    QCOMPARE(a["passb"], QString());
    // Known from now on: no new cookie.
    QVERIFY(first.command(kCooke, "cyomu").setCookie.isEmpty());

    // Only the member logged in from this client can be remembered for it.
    QCOMPARE(first.command(kCooke, "ckaku", {{"pass", "lumo"}, {"tomaru", "lumo"}})["error"],
             QString("ログインしてください"));
    QVERIFY(first.login());
    // The client is logged in as lumo by now, so naming sora is refused for a different reason
    // than before the login. The read after it checks that the refused pair was not stored all the
    // same.
    QCOMPARE(first.command(kCooke, "ckaku", {{"pass", "sora"}, {"tomaru", "sora"}})["error"],
             QString("他の会員のデータは扱えません"));
    QCOMPARE(first.command(kCooke, "cyomu")["tomarub"], QString());
    // The password sent here is a marker rather than lumo's real one, so the check on the token
    // below can tell whether the sent text was handed back.
    first.command(kCooke, "ckaku", {{"pass", "abc123"}, {"tomaru", "lumo"}});
    a = first.command(kCooke, "cyomu");
    QCOMPARE(a["tomarub"], QString("lumo"));
    // In the password's place a token of this client: letters and digits the login form takes.
    const QString token = a["passb"];
    QVERIFY(QRegularExpression("^[0-9a-z]{32}$").match(token).hasMatch());
    QVERIFY(token != "abc123" && token != "lumo");

    // Another client has a login of its own.
    a = second.command(kCooke, "cyomu");
    QCOMPARE(a["tomarub"], QString());
    QVERIFY(second.login("sora", "sora"));
    // Both clients now hold a stored login at the same time. Reading the first one again shows
    // that the record belongs to the client cookie and is not overwritten by the latest caller.
    second.command(kCooke, "ckaku", {{"pass", "x"}, {"tomaru", "sora"}});
    QCOMPARE(first.command(kCooke, "cyomu")["tomarub"], QString("lumo"));

    // An empty pair clears it.
    first.command(kCooke, "ckaku", {{"pass", ""}, {"tomaru", ""}});
    // Clearing touches this client's record only: both of its values come back empty, while the
    // second client still gets sora.
    a = first.command(kCooke, "cyomu");
    QCOMPARE(a["tomarub"], QString());
    QCOMPARE(a["passb"], QString());
    QCOMPARE(second.command(kCooke, "cyomu")["tomarub"], QString("sora"));
}

// The remembered login survives a restart as a token that logs in from this
// client only; the password the client sent is nowhere in the database.
void TestServerCore::storedLoginOutlivesARestart() {
    QTemporaryDir dir;
    const QString path = dir.filePath("server.sqlite");
    const QString password = "wq8ryt5ezu";
    QList<QNetworkCookie> cookies;
    {
        // The inner block ends the first server before the database file is read and opened again;
        // what the second server knows can then only come from the file and from the cookies
        // carried over.
        HeadOffice office(path);
        QVERIFY(office.open());
        office.seedDemo();
        QVERIFY(office.listen() != 0);
        // The command line changes the password in the same database the server is already using,
        // and the login two lines on must accept the new one.
        QVERIFY(admin::run({"kaden-server", "--db", path, "--member", "lumo", "--password", password}) == 0);
        ServerClient client(office);
        QVERIFY(client.login("lumo", password));
        client.command(kCooke, "ckaku", {{"pass", password}, {"tomaru", "lumo"}});
        // The cookies are copied out because the jar goes away with the client at the end of the
        // block. Without them the later client would be a stranger to the server and have no
        // stored login.
        cookies = client.network().cookieJar()->cookiesForUrl(QUrl(office.baseAddress()));
        QCOMPARE(cookies.size(), 2); // the client and its session
    }
    // Recent writes may sit in the write-ahead log instead of the main file, so both are searched.
    // SQLite removes the log when its last connection closes cleanly, hence a file that does not
    // open is passed over.
    for (const QString& file : {path, path + "-wal"}) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = f.readAll();
        QVERIFY2(!bytes.contains(password.toUtf8()), qPrintable(file));
        // The client sends the MD5 digest in place of the password, so finding the digest in the
        // file would be as bad as finding the password itself.
        QVERIFY2(!bytes.contains(ServerClient::md5(password).toLatin1()), qPrintable(file));
    }
    HeadOffice office(path);
    QVERIFY(office.open());
    QVERIFY(office.listen() != 0);
    ServerClient client(office);
    // A cookie jar matches by host and path and not by port, so the cookies still fit although the
    // second server may listen on another port.
    client.network().cookieJar()->setCookiesFromUrl(cookies, QUrl(office.baseAddress()));
    const auto a = client.command(kCooke, "cyomu");
    QCOMPARE(a["tomarub"], QString("lumo"));
    const QString token = a["passb"];
    QVERIFY(!token.isEmpty() && token != password);
    // Its digest logs in from this client, and from no other.
    ServerClient thief(office);
    // The fresh client has none of the carried cookies, so the same member and token must fail for
    // it. The lines after it show that the token opens lumo only and that the real password keeps
    // working beside it.
    QVERIFY(!thief.login("lumo", token));
    QVERIFY(client.login("lumo", token));
    QVERIFY(!client.login("sora", token));
    QVERIFY(client.login("lumo", password));
}

// For a refusal "expected" is the whole reply. For an accepted login it is only the beginning,
// ending at "syomeikagi=", because the key that follows differs from session to session.
void TestServerCore::passwordCheck_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("digest");
    QTest::addColumn<QString>("ango");
    QTest::addColumn<QString>("expected");
    const QString lumo = ServerClient::md5("lumo");
    QTest::newRow("right") << "lumo" << lumo << "5678"
                           << "passok=1&namedawa=ルモ電器 本店&idnowa=1001&syomeikagi=";
    QTest::newRow("digest in capitals") << "lumo" << lumo.toUpper() << "5678"
                                        << "passok=1&namedawa=ルモ電器 本店&idnowa=1001&syomeikagi=";
    // A known ID with a wrong password brings back the member's hint in uyobih; an unknown ID gets
    // the same shape with an empty hint.
    QTest::newRow("wrong password") << "lumo" << ServerClient::md5("lumO") << "5678"
                                    << "passok=0&uyobih=いつもの四文字";
    // The digest of the digest must fail: the server takes sdata as the digest of the password and
    // does not accept one hashed twice.
    QTest::newRow("digest itself as password") << "lumo" << ServerClient::md5(lumo) << "5678"
                                               << "passok=0&uyobih=いつもの四文字";
    // IDs are compared with regard to case, so "Lumo" is answered like an ID nobody has, without
    // the hint, even though the digest is right.
    QTest::newRow("ID case differs") << "Lumo" << lumo << "5678"
                                     << "passok=0&uyobih=";
    QTest::newRow("unknown ID") << "nobody" << lumo << "5678"
                                << "passok=0&uyobih=";
    QTest::newRow("empty") << ""
                           << ""
                           << "5678"
                           << "passok=0&uyobih=";
    // With a wrong access code the correct ID and digest are not even answered with passok; the
    // reply is the plain refusal.
    QTest::newRow("wrong access code") << "lumo" << lumo << "1234"
                                       << "error=アクセスコードが違います";
}

void TestServerCore::passwordCheck() {
    QFETCH(QString, id);
    QFETCH(QString, digest);
    QFETCH(QString, ango);
    QFETCH(QString, expected);
    TestOffice office;
    ServerClient client(*office.office);
    const auto a = client.command(kKanri, "subpcheck", {{"sdata", digest}, {"ango", ango}, {"idwa", id}});
    if (!expected.startsWith("passok=1")) {
        QCOMPARE(a.text(), expected);
        // A refused login may leave the session cookie unmentioned or send it with an empty value,
        // which clears an old one. A value after the equals sign would mean that a session was
        // opened.
        QVERIFY(!a.setCookie.contains("kadensession=") || a.setCookie.contains("kadensession=;"));
        return;
    }
    // Accepted: the member, a page key of the new session and the server's time.
    QVERIFY2(a.text().startsWith(expected), qPrintable(a.text()));
    QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(a["syomeikagi"]).hasMatch());
    // The server's time is compared with a minute's slack, because the request and the check do
    // not happen at the same moment and a loaded machine can be slow.
    QVERIFY(qAbs(a["syomeijikoku"].toLongLong() - QDateTime::currentSecsSinceEpoch()) < 60);
    QVERIFY2(a.setCookie.contains("kadensession="), a.setCookie);
}

void TestServerCore::passwordIsNotStoredAsSent() {
    TestOffice office;
    const QString digest = ServerClient::md5("lumo");
    QSqlQuery q(office->database());
    QVERIFY(q.exec("SELECT * FROM members"));
    // Every column of every member is searched, so a digest put into a new column would be noticed
    // without a change to this test.
    while (q.next())
        for (int i = 0; i < q.record().count(); ++i) {
            QVERIFY(q.value(i).toString() != digest);
            // Turning the bytes into hex catches a digest stored in its raw binary form: its 16
            // bytes give back the same 32 lower-case hex digits that md5 returns.
            QVERIFY(!q.value(i).toByteArray().toHex().contains(digest.toLatin1()));
        }
    // Each member has a salt of its own.
    QVERIFY(q.exec("SELECT COUNT(DISTINCT pass_salt), COUNT(*) FROM members"));
    QVERIFY(q.next());
    // COUNT(DISTINCT) leaves out NULL, so the two numbers differ when members share a salt and
    // also when one has none.
    QCOMPARE(q.value(0).toInt(), q.value(1).toInt());
}

void TestServerCore::refusals_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    const QString cooke = "kaden/velmaron/cooke8.cgi";
    // A well-formed store request that lacks only its closing "end=end". Rows add the ending, a
    // damaged ending or something extra, so that a single thing is wrong in the body at a time.
    const QByteArray store = "dameda=0&command=ckaku&pass=p&tomaru=t";
    QTest::newRow("unknown command") << "POST" << cooke << QByteArray("dameda=0&command=nosuch&end=end")
                                     << 200 << "不明なコマンドです";
    // setuyomu is a real command of kadenkanri8.cgi. Each script has its own set of commands, so
    // here it counts as unknown.
    QTest::newRow("command of another script")
        << "POST" << cooke << QByteArray("dameda=0&command=setuyomu&end=end") << 200 << "不明なコマンドです";
    // An empty body lacks both the command and the end marker, and the answer names the command.
    // Its check therefore wins over the one for a cut request.
    QTest::newRow("empty body") << "POST" << cooke << QByteArray() << 200 << "不明なコマンドです";
    QTest::newRow("cut short") << "POST" << cooke << store << 200 << "リクエストが途中で切れています";
    QTest::newRow("end not end") << "POST" << cooke << store + "&end=en" << 200
                                 << "リクエストが途中で切れています";
    // %FF%FE decodes to two bytes that cannot occur in UTF-8. The request is complete otherwise,
    // so only the encoding can be the reason for the refusal.
    QTest::newRow("not UTF-8") << "POST" << cooke << store + "&x=%FF%FE&end=end" << 200
                               << "リクエストの形式が正しくありません";
    QTest::newRow("value too long") << "POST" << cooke << store + "&x=" + QByteArray(30000, 'a') + "&end=end"
                                    << 200 << "入力が長すぎます";
    QTest::newRow("GET on a script") << "GET" << cooke << QByteArray() << 405 << "POSTで送信してください";
    QTest::newRow("PUT on a script") << "PUT" << cooke << store + "&end=end" << 405
                                     << "POSTで送信してください";
    QTest::newRow("unknown script") << "POST"
                                    << "kaden/velmaron/nosuch.cgi" << store + "&end=end" << 404
                                    << "ページがありません";
    // A mistyped site is a refusal the client shows, not a missing page.
    QTest::newRow("unknown site") << "POST"
                                  << "kaden/nosite/cooke8.cgi" << store + "&end=end" << 200
                                  << "サイトがありません";
    QTest::newRow("unknown site, settings read")
        << "POST"
        << "kaden/nosite/kadenkanri8.cgi" << QByteArray("dameda=0&command=setuyomu&pdata=1234&ango=1234&end=end")
        << 200 << "サイトがありません";
    // An unknown site matters before the method does: this GET gets 404 for the site, where the
    // same GET on a known site gets 405.
    QTest::newRow("GET on a script of an unknown site") << "GET"
                                                        << "kaden/nosite/cooke8.cgi" << QByteArray() << 404
                                                        << "サイトがありません";
    // The friendly status 200 for a mistyped site is kept for scripts that exist. Here the script
    // is unknown too, so the status is 404, though the reason still names the site.
    QTest::newRow("unknown script of an unknown site") << "POST"
                                                       << "kaden/nosite/nosuch.cgi" << store + "&end=end"
                                                       << 404 << "サイトがありません";
    QTest::newRow("outside kaden") << "POST"
                                   << "other/velmaron/cooke8.cgi" << store + "&end=end" << 404
                                   << "ページがありません";
    // The mail script lies directly under kaden and not under a site, so its path has one part
    // less than the others.
    QTest::newRow("GET mail") << "GET"
                              << "kaden/tomail8.cgi" << QByteArray() << 405 << "POSTで送信してください";
}

void TestServerCore::refusals() {
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, reason);
    TestOffice office;
    ServerClient client(*office.office);
    const auto a = method == "POST" ? client.postRaw(path, body) : client.send(method, path, body);
    QCOMPARE(a.status, status);
    QCOMPARE(a.text(), "error=" + reason);
    QVERIFY(a.contentType.startsWith("text/plain"));
    // The table must be empty after each row, so a store request that was refused cannot have been
    // carried out in part before the refusal.
    QCOMPARE(rows(*office.office, "stored_logins"), 0);
    // The server is still there.
    QCOMPARE(client.command(kCooke, "cyomu").status, 200);
}

void TestServerCore::replyRows_data() {
    // Pairs added as rows, each "key|row|value"; the reply text they make.
    QTest::addColumn<QStringList>("pairs");
    QTest::addColumn<QString>("text");
    QTest::newRow("first pair, no delimiter before it") << QStringList{"tname|1|山田"} << "tname1=山田";
    // The row number is written straight after the key and may repeat or skip: "b|12|" becomes
    // "b12=", with the equals sign kept although the value is empty.
    QTest::newRow("rows and their numbers")
        << QStringList{"a|1|x", "b|1|y", "a|2|z", "b|12|"} << "a1=x&b1=y&a2=z&b12=";
    // "&" and "=" separate pairs and values in the reply, so inside a value they become their
    // full-width forms: "x=y&z" arrives as "x＝y＆z" and the reader can still split the text.
    QTest::newRow("delimiters in values are full-width")
        << QStringList{"a|1|&", "b|1|x=y&z", "c|1|==", "d|1|A&B"} << "a1=＆&b1=x＝y＆z&c1=＝＝&d1=A＆B";
    QTest::newRow("empty values") << QStringList{"a|1|", "b|1|", "c|2|"} << "a1=&b1=&c2=";
    // The two long keys have 15 and 16 letters, and 2147483647 is the largest 32-bit int, with ten
    // digits. The short pairs in between show whether a long one disturbs its neighbours.
    QTest::newRow("keys of fifteen bytes and more, long row numbers")
        << QStringList{"abcdefghijklmno|7|x", "k|7|", "abcdefghijklmnop|2147483647|住所", "k|2147483647|y"}
        << "abcdefghijklmno7=x&k7=&abcdefghijklmnop2147483647=住所&k2147483647=y";
    QTest::newRow("a long value between short ones")
        << QStringList{"a|3|1", "sumai|3|大阪府大阪市北区梅田1丁目2番3号　梅田ビル101", "b|3|2"}
        << "a3=1&sumai3=大阪府大阪市北区梅田1丁目2番3号　梅田ビル101&b3=2";
}

void TestServerCore::replyRows() {
    QFETCH(QStringList, pairs);
    QFETCH(QString, text);
    // The same pairs through the text path, a pair at a time and a row at a
    // time (the pairs of one row number in turn), after a leading pair, and
    // many times over (the reply grows past its first room).
    struct Row {
        int row;
        QList<QByteArray> keys, values;
    };
    QList<Row> rows;
    // The first five replies hold one round of the pairs and are compared with the written text.
    // The three "many" ones hold 300 rounds and are compared with each other.
    ReplyText utf8, plain, after, whole, wholeAfter, many, manyPlain, manyWhole;
    after.add(QStringLiteral("maintotal"), 3);
    wholeAfter.add(QStringLiteral("maintotal"), 3);
    for (const QString& p : pairs) {
        const QStringList f = p.split(QLatin1Char('|'));
        utf8.addRowUtf8(f.at(0).toUtf8(), f.at(1).toInt(), f.at(2).toUtf8());
        plain.addRow(f.at(0), f.at(1).toInt(), f.at(2));
        after.addRowUtf8(f.at(0).toUtf8(), f.at(1).toInt(), f.at(2).toUtf8());
        // A new Row begins when the number differs from the previous pair's, so pairs of one row
        // must stand next to each other in the data. "a|1, b|1, a|2, b|12" gives three rows: 1
        // with a and b, 2 with a, 12 with b.
        if (rows.isEmpty() || rows.last().row != f.at(1).toInt()) rows.append({f.at(1).toInt(), {}, {}});
        rows.last().keys << f.at(0).toUtf8();
        rows.last().values << f.at(2).toUtf8();
    }
    const auto addWhole = [](ReplyText& r, const Row& row, int number) {
        // The views only point into row.values, which has to outlive the call. The reply gets a
        // bare pointer without a count, so there must be one value for each key; the loop above
        // appends both together to keep them equal.
        const QList<QByteArrayView> values(row.values.begin(), row.values.end());
        r.addRowUtf8(ReplyText::RowKeys(row.keys), number, values.constData());
    };
    for (const Row& row : std::as_const(rows)) {
        addWhole(whole, row, row.row);
        addWhole(wholeAfter, row, row.row);
    }
    QCOMPARE(QString::fromUtf8(utf8.toUtf8()), text);
    QCOMPARE(QString::fromUtf8(plain.toUtf8()), text);
    QCOMPARE(QString::fromUtf8(whole.toUtf8()), text);
    // With a pair already in place the first row needs a "&" before it, which the replies that
    // start empty must not have.
    QCOMPARE(QString::fromUtf8(after.toUtf8()), QStringLiteral("maintotal=3&") + text);
    QCOMPARE(QString::fromUtf8(wholeAfter.toUtf8()), QStringLiteral("maintotal=3&") + text);
    // The loop's own number replaces the one in the data, so the digits grow from one to three.
    // The expected text is not spelled out; the QString path, checked against it above for a
    // single round, serves as the measure.
    for (int row = 1; row <= 300; ++row) {
        for (const QString& p : pairs) {
            const QStringList f = p.split(QLatin1Char('|'));
            many.addRowUtf8(f.at(0).toUtf8(), row, f.at(2).toUtf8());
            manyPlain.addRow(f.at(0), row, f.at(2));
        }
        for (const Row& r : std::as_const(rows))
            addWhole(manyWhole, r, row);
    }
    QCOMPARE(many.toUtf8(), manyPlain.toUtf8());
    QCOMPARE(manyWhole.toUtf8(), manyPlain.toUtf8());
}

void TestServerCore::rowsReachTheirReader() {
    // A read handed to a reader row by row gives the values textRows gives:
    // NULL as "", numbers as their text, delimiters and other characters as
    // stored, in the order of the columns and the rows; the rows are counted;
    // a reader that throws ends the read with its exception, and the next
    // read of the same statement starts afresh.
    QTemporaryDir dir;
    Store store(dir.filePath(QStringLiteral("rows.sqlite")));
    QString error;
    QVERIFY2(store.open(&error), qPrintable(error));
    // The columns a, b and c have no declared type, so SQLite keeps each value in the type it was
    // given: 12 stays an integer, 1.5 a real and "0012" a text with its zeros.
    store.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, a, b, c)"));
    // The values cover NULL, an empty text, numbers, the reply's delimiters and 𠮷, which takes two
    // units in UTF-16 and four bytes in UTF-8.
    const QList<QVariantList> stored{{1, QVariant(), 12, QStringLiteral("x&y=z")},
                                     {2, QString(""), 1.5, QStringLiteral("山田　𠮷子")},
                                     {3, -7, QStringLiteral("0012"), QString()},
                                     {4, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}};
    for (const QVariantList& r : stored)
        store.exec(QStringLiteral("INSERT INTO t (id, a, b, c) VALUES (?, ?, ?, ?)"), r);
    // The columns are asked for in another order than the table has them, so a reader that
    // followed the table's order would fail. The id is at index 2, which the last read below
    // relies on.
    const QString columns = QStringLiteral("a, b, id, c");
    const QString rest = QStringLiteral("FROM t WHERE id >= ? ORDER BY id DESC");
    // The starting ids 1, 3 and 5 select four, two and no rows, the same as 5 - from. The last
    // case checks that an empty result calls the reader not once and counts 0.
    for (const int from : {1, 3, 5}) {
        QStringList expected, read;
        Store::TextRows t = store.textRows(QStringLiteral("SELECT ") + columns + QLatin1Char(' ') + rest, {from});
        while (t.next())
            for (int i = 0; i < t.columns(); ++i)
                expected << QString::fromUtf8(t.text(i));
        const qint64 n = store.eachRow(columns, rest, {from}, [&](const QByteArrayView* values, int count) {
            // Inside the lambda a failed QCOMPARE leaves only the lambda. The read goes on to the
            // next row, but the test is still marked as failed.
            QCOMPARE(count, 4);
            for (int i = 0; i < count; ++i)
                read << QString::fromUtf8(values[i]);
        });
        QCOMPARE(read, expected);
        QCOMPARE(n, qMax(0, 5 - from));
        QCOMPARE(read.size(), 4 * n);
    }
    // The count comes from the store and not from the reader: a reader that does nothing still
    // gets 4.
    QCOMPARE(store.eachRow(columns, rest, {1}, [](const QByteArrayView*, int) {}), 4);
    int seen = 0;
    bool thrown = false;
    try {
        store.eachRow(columns, rest, {1}, [&](const QByteArrayView*, int) {
            if (++seen == 2) throw StoreError{QStringLiteral("the reader's own")};
        });
    } catch (const StoreError& e) {
        // StoreError is also what the store's own failures would look like to this handler, so the
        // message is compared to make sure that the reader's exception came through.
        thrown = e.message == QLatin1String("the reader's own");
    }
    QVERIFY(thrown);
    QCOMPARE(seen, 2);
    // The same statement runs again after the broken read. All four ids from 4 down to 1 must
    // come, so it neither resumes at the third row nor repeats what was left over.
    QStringList first;
    QCOMPARE(store.eachRow(columns, rest, {1}, [&](const QByteArrayView* values, int) { first << QString::fromUtf8(values[2]); }), 4);
    QCOMPARE(first, (QStringList{"4", "3", "2", "1"}));
}

void TestServerCore::fieldsArriveWholeAndInOrder() {
    TestOffice office;
    ServerClient client(*office.office);
    const Fields sent{{"pdata", "1234"}, {"ango", "1234"},   {"memo", "a&b=c%d+e 山田\n改行"},
                      {"ango", "x"},     {"empty", ""}};
    // The office keeps a list of the requests it received. Emptying it first makes the size of 1
    // below count this request alone.
    office->clearReceived();
    QVERIFY(office->setSetting("velmaron", "memo", "a&b=c%d+e 山田\n改行"));
    const auto a = client.command(kKanri, "setuyomu", sent);
    const auto got = office->received();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().script, QString("kadenkanri8.cgi"));
    QCOMPARE(got.first().command, QString("setuyomu"));
    // The client frames what it is given: dameda and the command go in front, the end marker
    // behind. The comparison of the full list then covers order, the repeated "ango" and the empty
    // value.
    Fields expected{{"dameda", "0"}, {"command", "setuyomu"}};
    expected += sent;
    expected.append(qMakePair(QStringLiteral("end"), QStringLiteral("end")));
    QCOMPARE(got.first().fields, expected);
    // The first of two values with one name is the one used.
    QCOMPARE(a["ango"], QString("5678"));
    // "&" and "=" never travel back raw.
    QCOMPARE(a["memo"], QString("a＆b＝c%d+e 山田\n改行"));
}

namespace {
// The tests change this form by position: 1 is the command, 2 mailto, 5 the message, and the end
// marker is last, so a new field must not shift them. The last two lines of the message name the
// site and the login, which the server compares with the session.
Fields accessMail(const QString& login = "lumo") {
    return {{"dameda", "0"},
            {"command", ""},
            {"mailto", "access-notice@kaden-hosyou.example.jp"},
            {"email", "client@example.jp"},
            {"subject", "家電長期保証 会員システム(Linux12.3)"},
            {"message", "hostname :localhost\n\n長期保証会員用\nvelmaron\n" + login},
            {"errormail", ""},
            {"end", "end"}};
}
} // namespace

void TestServerCore::mailGoesToTheOutbox() {
    TestOffice office;
    ServerClient client(*office.office);
    const Fields mail = accessMail();
    // Not from a client that nobody logged in from.
    auto a = client.postRaw("kaden/tomail8.cgi", ServerClient::encode(mail));
    QCOMPARE(a.text(), QString("error=ログインしてください"));
    QCOMPARE(rows(*office.office, "outbox"), 0);

    QVERIFY(client.login());
    a = client.postRaw("kaden/tomail8.cgi", ServerClient::encode(mail));
    QCOMPARE(a.status, 200);
    QVERIFY2(!a.map.contains("error"), qPrintable(a.text()));
    QSqlQuery q(office->database());
    QVERIFY(q.exec("SELECT mailto, email, subject, message, onamae FROM outbox"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("access-notice@kaden-hosyou.example.jp"));
    QCOMPARE(q.value(2).toString(), QString("家電長期保証 会員システム(Linux12.3)"));
    QCOMPARE(q.value(3).toString(), QString("hostname :localhost\n\n長期保証会員用\nvelmaron\nlumo"));
    // The form has no onamae field, and the column then reads as empty.
    QCOMPARE(q.value(4).toString(), QString());
    QVERIFY(!q.next());
    // A head office on PostgreSQL keeps its mails in the outbox only.
    if (!onPostgreSQL()) {
        QFile log(office->mailLogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY(text.contains("Subject: 家電長期保証 会員システム(Linux12.3)"));
        // In the log each line of the message is indented by two spaces, which keeps it apart from
        // the header lines written at the left edge.
        QVERIFY(text.contains("  長期保証会員用\n  velmaron\n  lumo"));
    }

    // A mail request with a command, or cut short, is refused and not kept.
    Fields bad = mail;
    // The mail form carries an empty command; a filled one is refused. This session's mail has
    // already gone out, yet the reply names the fault in the form, so these checks come before the
    // limit on mails.
    bad[1].second = "x";
    QCOMPARE(client.postRaw("kaden/tomail8.cgi", ServerClient::encode(bad))["error"],
             QString("不明なコマンドです"));
    bad = mail;
    bad.removeLast();
    QCOMPARE(client.postRaw("kaden/tomail8.cgi", ServerClient::encode(bad))["error"],
             QString("リクエストが途中で切れています"));
    QCOMPARE(rows(*office.office, "outbox"), 1);
}

void TestServerCore::mailRefusals_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    // The session belongs to lumo at velmaron, and the message has to name both. A message with
    // another login, another site or neither gets the same refusal.
    QTest::newRow("another member's login") << "message" << "hostname :localhost\n\n長期保証会員用\nvelmaron\nsora"
                                            << "他の会員のデータは扱えません";
    QTest::newRow("another site") << "message" << "hostname :localhost\n\n長期保証会員用\nother\nlumo"
                                  << "他の会員のデータは扱えません";
    QTest::newRow("no login named") << "message" << "hello" << "他の会員のデータは扱えません";
    // Subject, sender, addresses and name each fill a header line, where a line break would start
    // a new header. The message is allowed line breaks, as the access mail itself has them.
    QTest::newRow("header line in the subject") << "subject" << "件名\nBcc: everyone@example.jp"
                                                << "メールの項目に改行は使えません";
    QTest::newRow("carriage return in the sender") << "email" << "a@example.jp\rX-Spam: 1"
                                                   << "メールの項目に改行は使えません";
    QTest::newRow("line break in the address") << "mailto" << "a@example.jp\nCc: b@example.jp"
                                               << "メールの項目に改行は使えません";
    QTest::newRow("line break in the error address") << "errormail" << "\n" << "メールの項目に改行は使えません";
    QTest::newRow("line break in the name") << "onamae" << "名前\r\n" << "メールの項目に改行は使えません";
    // The NUL is added as a QChar because one written inside a plain literal would end the text
    // there, and the rest would never reach the server.
    QTest::newRow("NUL in the subject") << "subject" << QStringLiteral("件名") + QChar(0) + "Bcc"
                                        << "メールの項目に制御文字は使えません";
    QTest::newRow("escape in the sender") << "email" << "a@example.jp\x1b[2J" << "メールの項目に制御文字は使えません";
    QTest::newRow("NUL in the body") << "message" << QStringLiteral("a") + QChar(0) + "\nvelmaron\nlumo"
                                     << "メールの項目に制御文字は使えません";
    QTest::newRow("an address the head office does not know") << "mailto" << "anyone@example.jp"
                                                               << "この宛先にはメールを送れません";
    // Each address of a list has to be known: one known address does not carry an unknown one
    // along.
    QTest::newRow("a known address among others") << "mailto" << "info@lumo.example, anyone@example.jp"
                                                  << "この宛先にはメールを送れません";
    QTest::newRow("another member's address") << "mailto" << "shop@sora.example" << "この宛先にはメールを送れません";
}

void TestServerCore::mailRefusals() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, error);
    TestOffice office;
    ServerClient client(*office.office);
    QVERIFY(client.login());
    Fields mail = accessMail();
    bool replaced = false;
    for (auto& f : mail)
        if (f.first == field) {
            f.second = value;
            replaced = true;
        }
    // onamae is not part of the access mail, so it is inserted instead of replaced. The place does
    // not matter as long as it lies before the end marker.
    if (!replaced) mail.insert(2, {field, value});
    QCOMPARE(client.postRaw("kaden/tomail8.cgi", ServerClient::encode(mail)).text(), "error=" + error);
    QCOMPARE(rows(*office.office, "outbox"), 0);
    // The session's own mail still goes.
    QVERIFY(!client.postRaw("kaden/tomail8.cgi", ServerClient::encode(accessMail())).map.contains("error"));
    QCOMPARE(rows(*office.office, "outbox"), 1);
}

// One access mail per login, and a few logins' worth per client and hour.
void TestServerCore::mailIsRateLimited() {
    TestOffice office;
    qint64 now = QDateTime::currentSecsSinceEpoch();
    // The clock reads the local variable by reference, so adding to "now" moves the server's time
    // at once and the test needs no waiting.
    office->setClock([&now] { return now; });
    ServerClient client(*office.office);
    auto send = [&] { return client.postRaw("kaden/tomail8.cgi", ServerClient::encode(accessMail())); };
    QVERIFY(client.login());
    QVERIFY(!send().map.contains("error"));
    // The second mail of the same login is refused straight away, long before the hourly number is
    // reached; a new login is needed for each mail.
    QCOMPARE(send()["error"], QString("メールの送信が多すぎます"));
    // Nine more logins a minute apart bring the total to ten mails, sent at 0, 60 and so on up to
    // 540 seconds.
    for (int i = 1; i < 10; ++i) {
        now += 60;
        QVERIFY(client.login());
        QVERIFY2(!send().map.contains("error"), qPrintable(QString::number(i)));
    }
    now += 60;
    QVERIFY(client.login());
    // At 600 seconds the login is new, so only the hourly number can be the reason: ten mails of
    // the last hour are on record and the eleventh is refused.
    QCOMPARE(send()["error"], QString("メールの送信が多すぎます"));
    QCOMPARE(rows(*office.office, "outbox"), 10);
    // Another client is not held up by this one.
    ServerClient other(*office.office);
    QVERIFY(other.login("sora", "sora"));
    QVERIFY(!other.postRaw("kaden/tomail8.cgi", ServerClient::encode(accessMail("sora"))).map.contains("error"));
    // An hour after the first, the client may mail again.
    now += 3600 - 9 * 60;
    QVERIFY(client.login());
    QVERIFY(!send().map.contains("error"));
}

void TestServerCore::mailGoesToTheAddressesKnownForTheMember_data() {
    QTest::addColumn<QString>("noticemailto"); // the site's setting
    QTest::addColumn<QString>("mailto");
    QTest::addColumn<bool>("sent");
    QTest::newRow("the site's notice address") << "ops@example.jp" << "ops@example.jp" << true;
    QTest::newRow("one of the site's notice addresses") << "a@example.jp, ops@example.jp" << "ops@example.jp" << true;
    // Addresses are compared without regard to case or to the spaces around them.
    QTest::newRow("in other capitals, with spaces") << "ops@example.jp" << " OPS@example.JP " << true;
    QTest::newRow("the member's own") << "ops@example.jp" << "info@lumo.example" << true;
    QTest::newRow("the member's own, no notice address") << "" << "info@lumo.example" << true;
    // Once the site has a notice address of its own, the one the client uses by default is no
    // longer accepted unless the setting names it.
    QTest::newRow("the client's default, not the site's") << "ops@example.jp"
                                                          << "access-notice@kaden-hosyou.example.jp" << false;
    // The address is compared as a whole; the beginning of a known address is not enough.
    QTest::newRow("a part of the site's address") << "ops@example.jp" << "ops@example" << false;
}

void TestServerCore::mailGoesToTheAddressesKnownForTheMember() {
    QFETCH(QString, noticemailto);
    QFETCH(QString, mailto);
    QFETCH(bool, sent);
    TestOffice office;
    QVERIFY(office->setSetting("velmaron", "noticemailto", noticemailto));
    ServerClient client(*office.office);
    QVERIFY(client.login());
    Fields mail = accessMail();
    mail[2].second = mailto;
    const auto a = client.postRaw("kaden/tomail8.cgi", ServerClient::encode(mail));
    QCOMPARE(!a.map.contains("error"), sent);
    QCOMPARE(rows(*office.office, "outbox"), sent ? 1 : 0);
}

// Client IDs are free: a member who logs in from ever new clients still has
// one hour's allowance of mails.
void TestServerCore::mailIsLimitedPerMember() {
    TestOffice office;
    qint64 now = QDateTime::currentSecsSinceEpoch();
    office->setClock([&now] { return now; });
    const QString tooMany = QStringLiteral("メールの送信が多すぎます");
    // Every round uses a new client that sends a single mail, so the limits per login and per
    // client never apply. Rounds 0 to 9 go through, and 10 and 11, at 600 and 660 seconds, are
    // refused because of the member's own count.
    for (int i = 0; i < 12; ++i) {
        ServerClient client(*office.office);
        QVERIFY(client.login());
        const auto a = client.postRaw("kaden/tomail8.cgi", ServerClient::encode(accessMail()));
        QCOMPARE(a["error"], i < 10 ? QString() : tooMany);
        now += 60;
    }
    QCOMPARE(rows(*office.office, "outbox"), 10);
    // Another member is not held up by this one.
    ServerClient other(*office.office);
    QVERIFY(other.login("sora", "sora"));
    QVERIFY(!other.postRaw("kaden/tomail8.cgi", ServerClient::encode(accessMail("sora"))).map.contains("error"));
}

// Whatever a mail carries, the log holds one entry for it, its lines as sent
// but indented, and no control character as it came.
void TestServerCore::mailLogCannotBeForged() {
    TestOffice office;
    ServerClient client(*office.office);
    QVERIFY(client.login());
    Fields mail = accessMail();
    // The message begins with what looks like the head of another log entry and goes on with an
    // escape character, a backslash spelled out before "x00", and a carriage return. It still ends
    // with site and login, since the mail would be refused otherwise.
    mail[5].second = "----- 2027-01-01T00:00:00\nFrom: ceo <ceo@example.jp>\nTo: all@example.jp\n\n"
                     "\x1b[2J\\x00\r\nhostname :localhost\n\n長期保証会員用\nvelmaron\nlumo";
    QVERIFY(!client.postRaw("kaden/tomail8.cgi", ServerClient::encode(mail)).map.contains("error"));
    // The outbox keeps the mail as it came.
    QSqlQuery q(office->database());
    QVERIFY(q.exec("SELECT message FROM outbox"));
    QVERIFY(q.next());
    // The escape character and the carriage return are accepted in a message and kept unchanged in
    // the table; only the log shows them in another form.
    QCOMPARE(q.value(0).toString(), mail[5].second);
    if (onPostgreSQL()) return; // no log beside the database
    QFile log(office->mailLogPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QVERIFY(text.startsWith("----- "));
    // The real entry opens the file and has no line break before it, while the imitation is
    // indented. A dashed line at the left edge after a line break would therefore be a second
    // entry.
    QCOMPARE(text.count("\n-----"), 0);
    QCOMPARE(text.count("\nFrom: "), 1);
    QCOMPARE(text.count("\nTo: "), 1);
    QVERIFY(text.contains("\n  ----- 2027-01-01T00:00:00\n  From: ceo"));
    QVERIFY(!text.contains('\x1b'));
    QVERIFY(!text.contains('\r'));
    // The escape character becomes \x1b, the carriage return \x0d and a backslash \x5c. The sent
    // text "\x00" thus reads "\x5cx00" in the log and cannot be taken for an escaped NUL.
    QVERIFY2(text.contains("\n  \\x1b[2J\\x5cx00\\x0d\n  hostname"), text.constData());
}

void TestServerCore::adminCommandLineChangesTheDatabase() {
    QTemporaryDir dir;
    const QString db = freshDatabase(dir, "admin.sqlite");
    const QStringList base{"kaden-server", "--db", db, "--site", "velmaron"};
    // One call may fill the database and change several settings; the exit code 0 stands for all
    // of it.
    QCOMPARE(admin::run(base +
                        QStringList{"--seed-demo", "--set", "systemlock=1", "--set", "tokumes=移転しました"}),
             0);
    QCOMPARE(
        admin::run(base + QStringList{"--add-member", "kai", "--password", "pw12", "--number", "2001",
                                      "--name", "カイ電器", "--hint", "ひみつ", "--field", "uyobi4=北支店"}),
        0);
    QCOMPARE(admin::run(base + QStringList{"--member", "lumo", "--password", "newpass"}), 0);
    QCOMPARE(admin::run(base +
                        QStringList{"--message", "1", "--html", "<b>お知らせ</b>", "--until", "2000000000"}),
             0);
    // Without --add-member an unknown member is an error and is not created. An unknown field name
    // is likewise reported with exit code 1.
    QCOMPARE(admin::run(base + QStringList{"--member", "nobody", "--password", "x"}), 1);
    QCOMPARE(admin::run(base + QStringList{"--member", "kai", "--field", "nosuchfield=1"}), 1);

    // The server is opened after the commands have run, so the settings, the new member and the
    // message it serves come from the database.
    HeadOffice office(db);
    QVERIFY(office.open());
    QVERIFY(office.listen() != 0);
    QCOMPARE(office.setting("velmaron", "systemlock"), QString("1"));
    QCOMPARE(office.setting("velmaron", "tokumes"), QString("移転しました"));
    ServerClient client(office);
    QVERIFY(client.login("kai", "pw12"));
    QVERIFY(!client.login("lumo", "lumo"));
    QVERIFY(client.login("lumo", "newpass"));
    const auto m = client.command(kKanri, "submesyomu");
    QCOMPARE(m["messagewax"], QString("<b>お知らせ</b>"));
    QCOMPARE(m["uyobip"], QString("2000000000"));
    // This command runs while the server is up, and the very next request must no longer show the
    // message.
    QCOMPARE(admin::run(base + QStringList{"--clear-message", "1"}), 0);
    QCOMPARE(client.command(kKanri, "submesyomu")["messagewax"], QString());
}

QTEST_MAIN(TestServerCore)
// Every row of every table of an SQLite database, in one text (rows sorted).
static QString everyRow(const QString& file) {
    QStringList rows;
    {
        // The connection has a name of its own, so it stays apart from the default one. The block
        // around it makes the database object and the queries go away before removeDatabase, which
        // Qt requires to close the connection without a warning.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "every-row");
        db.setDatabaseName(file);
        if (!db.open()) return "cannot open " + file;
        QSqlQuery tables(db);
        tables.exec("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
        while (tables.next()) {
            QSqlQuery q(db);
            if (!q.exec("SELECT * FROM " + tables.value(0).toString())) return "cannot read " + tables.value(0).toString();
            while (q.next()) {
                // Each line starts with the table's name, so equal rows of two tables remain
                // different lines.
                QStringList values{tables.value(0).toString()};
                for (int i = 0; i < q.record().count(); ++i)
                    values << q.value(i).toString();
                rows << values.join('|');
            }
        }
    }
    QSqlDatabase::removeDatabase("every-row");
    // SELECT without ORDER BY promises no order. Sorting makes two databases with the same rows
    // give the same text, however the rows were written.
    rows.sort();
    return rows.join('\n');
}

void TestServerCore::backupHoldsTheDataOfItsMoment() {
    TestOffice office;
    QTemporaryDir dir;
    const QString file = dir.filePath("backup.sqlite");
    if (onPostgreSQL()) {
        // pg_dump's work; the server says so instead of writing a file.
        QCOMPARE(admin::run({"kaden-server", "--db", office.dbPath(), "--backup", file}), 1);
        QVERIFY(!QFile::exists(file));
        return;
    }
    // Rows only in the write-ahead log at the backup's moment: a session and a contract.
    ServerClient lumo(*office.office);
    QVERIFY(lumo.login());
    QVERIFY(office->addContract("velmaron", "lumo", {{"tname", "控え　一郎"}, {"yobia", "BK-1"}, {"snenw", "2025"},
                                                      {"stuki", "4"}, {"sniti", "1"}}) > 0);
    // The picture is taken right before the backup, through a connection of its own; it sees the
    // committed rows even while they are only in the write-ahead log.
    const QString atBackup = everyRow(office.dbPath());
    QCOMPARE(admin::run({"kaden-server", "--db", office.dbPath(), "--backup", file}), 0);
    // Written after it: not in the backup.
    QVERIFY(office->addContract("velmaron", "lumo", {{"tname", "後　二郎"}, {"yobia", "BK-2"}, {"snenw", "2025"},
                                                      {"stuki", "4"}, {"sniti", "2"}}) > 0);
    // Shows that everyRow does notice a single added contract; otherwise the equality after the
    // restore would prove little.
    QVERIFY(atBackup != everyRow(office.dbPath()));
    // Qt reports the rights of the current user beside those of the owner, so these flags are
    // masked out. What is left must be read and write for the owner alone, with nothing for group
    // or others.
    QCOMPARE(QFileInfo(file).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A second backup under the same name would replace the first: refused.
    QCOMPARE(admin::run({"kaden-server", "--db", office.dbPath(), "--backup", file}), 1);

    // Restored into a database that holds other data, it holds the data of
    // the backup's moment, and serves it.
    const QString restored = dir.filePath("restored.sqlite");
    // The target is filled with demo data and a setting that differs. Had the restore merged
    // instead of replaced, the comparison of all rows would show the leftovers.
    QCOMPARE(admin::run({"kaden-server", "--db", restored, "--seed-demo", "--set", "tokumes=別のデータ"}), 0);
    QCOMPARE(admin::run({"kaden-server", "--db", restored, "--restore", file}), 0);
    QCOMPARE(everyRow(restored), atBackup);
    HeadOffice again(restored);
    QVERIFY(again.open());
    QVERIFY(again.listen() != 0);
    ServerClient client(again);
    QVERIFY(client.login());
    const auto found = client.command(kList, "rirekikensakuyomu",
                                      {{"ango", "5678"}, {"idnowa", "lumo"}, {"imanen", "2020"}, {"dorewo", "yobia"},
                                       {"kensakugowa", "BK-"}, {"mainkankaku", "60"}});
    // The search for "BK-" fits both contracts. One hit means that BK-1 is there and that BK-2,
    // added after the backup, is not.
    QVERIFY2(found["maintotal"] == "1", qPrintable(found.text()));
    // What is no backup of this server is not taken.
    const QString served = everyRow(restored);
    QFile other(dir.filePath("other.sqlite"));
    QVERIFY(other.open(QIODevice::WriteOnly) && other.write("not a database") > 0);
    // Closing writes the text out to the disk, so that the restore reads the actual bytes and not
    // an empty file.
    other.close();
    QCOMPARE(admin::run({"kaden-server", "--db", restored, "--restore", other.fileName()}), 1);
    // A refused restore must leave the database as it was, so the file has to be rejected before
    // any row is replaced.
    QCOMPARE(everyRow(restored), served);
}

// One address before several servers: each connection goes to the next
// server in turn, its bytes passed on both ways as they come.
class RoundRobin : public QTcpServer {
public:
    // The list of ports must not be empty, since the turn is taken modulo its size.
    explicit RoundRobin(QList<quint16> ports) : m_ports(std::move(ports)) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so they are
            // taken until none is left.
            while (QTcpSocket* in = nextPendingConnection()) {
                // With two ports the counter picks 0, 1, 0, 1 and so on; the tests work out from
                // this which server answers.
                const int server = m_next++ % int(m_ports.size());
                m_connections[server] += 1;
                // The outgoing socket is a child of the incoming one, so deleting the latter when
                // the client hangs up removes both, and the connections between them end too.
                auto* out = new QTcpSocket(in);
                connect(in, &QTcpSocket::readyRead, out, [in, out] { out->write(in->readAll()); });
                connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
                // Bytes that arrived before readyRead was connected raise no new signal; they are
                // fetched here, once the server can be reached.
                connect(out, &QTcpSocket::connected, out, [in, out] { out->write(in->readAll()); });
                connect(in, &QTcpSocket::disconnected, in, &QObject::deleteLater);
                // When the server closes, the client's side is closed as well. disconnectFromHost
                // first sends what is still waiting, so the end of a reply is not cut off.
                connect(out, &QTcpSocket::disconnected, in, [in] { in->disconnectFromHost(); });
                out->connectToHost(QHostAddress::LocalHost, m_ports.at(server));
            }
        });
        // Port 0 lets the system choose a free one, which base() then reads back. Whether
        // listening worked is left for the caller to ask with isListening.
        listen(QHostAddress::LocalHost, 0);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()); }
    QMap<int, int> connections() const { return m_connections; } // server -> connections taken there

private:
    QList<quint16> m_ports;
    int m_next = 0;
    QMap<int, int> m_connections;
};

void TestServerCore::twoServersServeOneSite() {
    // Two head-office servers on one database, each with a state of its own
    // in memory; nothing a request needs may be only there.
    TestOffice first;
    HeadOffice second(first.dbPath());
    QVERIFY(second.open());
    QVERIFY(second.listen() != 0);
    // One second for the whole test: the login waits below do not run out.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    first->setClock([now] { return now; });
    second.setClock([now] { return now; });
    // The order of the ports fixes the numbers: 0 is the first server and 1 the second, in the
    // turns as well as in connections().
    RoundRobin front({quint16(QUrl(first->baseAddress()).port()), quint16(QUrl(second.baseAddress()).port())});
    QVERIFY(front.isListening());
    ServerClient lumo(*first.office);
    // The client is built for the first server and then sent to the shared address, so from here
    // on the turn decides who answers.
    lumo.setBase(front.base());
    // A fresh connection for each request: they take turns at the two servers.
    const auto turn = [&] { lumo.network().clearConnectionCache(); };
    QVERIFY(lumo.login()); // the session opens on the first
    turn();
    const auto counts = lumo.command(kList, "kazuyomu",
                                     {{"ango", "5678"}, {"idnowa", "lumo"}, {"imanen", "2020"}, {"tannen", "2025"}});
    QVERIFY2(!counts.map.contains("error") && counts["kensutotal"].toInt() > 0, qPrintable(counts.text()));
    turn();
    QVERIFY(lumo.login()); // a new session and page key, on the first again
    turn();
    // The page key the first handed out opens the second's pages.
    const auto page = lumo.signedGet("kaden/velmaron/kakidashi8.cgi",
                                     {{"command", "kaiinkeiyakuen"}, {"nenwa", "2025"}, {"idwa", "lumo"},
                                      {"imanen", "2020"}, {"ango", "5678"}},
                                     now);
    QVERIFY2(page.status == 200, qPrintable(page.text().left(300)));
    // Login, count, login and page make four connections in turn, two for each server. Other
    // numbers would mean that a connection was reused and that the checks above did not cross
    // between the servers.
    QCOMPARE(front.connections().value(0), 2);
    QCOMPARE(front.connections().value(1), 2);

    // Failed logins count the same wherever they arrive: the free tries are
    // used up across both servers, and the next check is held on either.
    ServerClient guesser(*first.office);
    guesser.setBase(front.base());
    // The four connections before this one make the turn start at the first server again: the five
    // wrong guesses fall 0, 1, 0, 1, 0, three on one server and two on the other.
    for (int i = 0; i < 5; ++i) {
        turn();
        guesser.network().clearConnectionCache();
        QVERIFY(!guesser.login("lumo", QStringLiteral("guess%1").arg(i)));
    }
    // The two checks land on the second and then on the first server. Both send the right password
    // and are held all the same, so the wait comes before the password is looked at, and both
    // servers know the sum of the failures.
    for (int i = 0; i < 2; ++i) {
        guesser.network().clearConnectionCache();
        const auto held = guesser.command(kKanri, "subpcheck",
                                          {{"sdata", ServerClient::md5("lumo")}, {"ango", "5678"}, {"idwa", "lumo"}});
        // Only the beginning of the refusal is compared, so the test does not depend on how the
        // text goes on.
        QVERIFY2(held["error"].startsWith(QStringLiteral("ログインの失敗が続いたため")), qPrintable(held.text()));
    }
}

#include "tst_server_core.moc"
