// Member-scoped commands: the session a login opens, the member record and its
// update, the head office's messages and the unmatched count.
#include "LoginThrottle.h"
#include "Passwords.h"
#include "ServerClient.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QSqlQuery>
#include <QTest>

namespace {
// The CGI name under which the member-scoped commands here are sent. The remembered-login pair and
// the unmatched count go to other CGI names, written out where they are used.
const QString kKanri = QStringLiteral("kadenkanri8.cgi");

QString memberValue(HeadOffice& office, const QString& login, const QString& column) {
    QSqlQuery q(office.database());
    q.prepare(QStringLiteral("SELECT %1 FROM members WHERE userid = ?").arg(column));
    q.addBindValue(login);
    q.exec();
    return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

// What the member screen sends back: everything as read, with the changes.
Fields updateFields(const ServerClient::Answer& read, const QMap<QString, QString>& changes) {
    // The member number is fixed, so the list fits only the record of member 1001. A change takes
    // effect only under a key named in the loops below. One given for "userno", "sdata" or "ango"
    // is silently dropped, and a test that needs one must edit the finished list.
    Fields f{{"ango", "5678"}, {"sdata", "1001"}, {"userno", "1001"}};
    // QMap::value falls back to what was read. The digest comes back empty from a read, so
    // "uspass" goes out empty unless a test sets it, and an empty one leaves the password alone.
    for (const char* k :
         {"userid", "uspass", "usname", "uyubin", "usumai", "udenwa", "ufaxno", "uemail", "uyobia", "utanto",
          "uyobib", "uyobic", "uyobid", "uyobie", "uyobif", "uyobig", "uyobih"})
        f.append(qMakePair(QString::fromLatin1(k), changes.value(k, read[k])));
    f.append(qMakePair(QStringLiteral("alldatakoushin"), QStringLiteral("1")));
    for (const char* k : {"uyobij", "uyobik", "uyobil", "uyobim"})
        f.append(qMakePair(QString::fromLatin1(k), changes.value(k, read[k])));
    // The name in the log text is the one that was read, even when the same request changes
    // "usname".
    f.append(
        qMakePair(QStringLiteral("logdata"), read["usname"] + QStringLiteral("さん本人が会員データを変更")));
    for (const char* k : {"uyobi1", "uyobi2", "uyobi3", "uyobi4", "uyobi5"})
        f.append(qMakePair(QString::fromLatin1(k), changes.value(k, read[k])));
    for (const char* k : {"uyobi6", "uyobi7", "uyobi8", "uyobi9"})
        f.append(qMakePair(QString::fromLatin1(k), changes.value(k, read[k])));
    return f;
}
} // namespace

class TestServerMembers : public QObject {
    Q_OBJECT
private slots:
    void memberReadFollowsTheSession_data();
    void memberReadFollowsTheSession();
    void memberRecordIsComplete();
    void sessionBelongsToOneClient();
    void failedLoginEndsTheSession();
    void memberUpdate();
    void memberUpdateKeepsTheHeadOfficesFields();
    void sessionsEndWhenIdle();
    void sessionEdges_data();
    void sessionEdges();
    void sessionNeedsItsOwnClient();
    void unknownCookiesAreNotTaken();
    void eachLoginOpensAFreshSession();
    void guessingIsThrottled();
    void floodsDoNotResetTheThrottle_data();
    void floodsDoNotResetTheThrottle();
    void strangersDoNotLockOutTheMembersClient();
    void everyRefusedCheckDerivesOneKey_data();
    void everyRefusedCheckDerivesOneKey();
    void memberUpdateRefusalsStoreNothing_data();
    void memberUpdateRefusalsStoreNothing();
    void passwordChangeForgetsRememberedLogins();
    void memberUpdateKeepsALogLine();
    void messages_data();
    void messages();
    void unmatchedCount();
};

// An empty "loginAs" means no login takes place, and an empty "error" means the read must succeed.
void TestServerMembers::memberReadFollowsTheSession_data() {
    QTest::addColumn<QString>("loginAs");
    QTest::addColumn<QString>("sdata");
    QTest::addColumn<QString>("ango");
    QTest::addColumn<QString>("error");
    QTest::newRow("own record") << "lumo"
                                << "1001"
                                << "5678"
                                << "";
    QTest::newRow("nobody logged in") << ""
                                      << "1001"
                                      << "5678"
                                      << "ログインしてください";
    QTest::newRow("another member's number") << "lumo"
                                             << "1002"
                                             << "5678"
                                             << "他の会員のデータは扱えません";
    QTest::newRow("the other member asks for lumo") << "sora"
                                                    << "1001"
                                                    << "5678"
                                                    << "他の会員のデータは扱えません";
    // An empty number is refused like a foreign one; it does not fall back to the member who is
    // logged in.
    QTest::newRow("no number") << "lumo"
                               << ""
                               << "5678"
                               << "他の会員のデータは扱えません";
    // Login and number are both right here, so a valid session alone does not replace the access
    // code.
    QTest::newRow("wrong access code") << "lumo"
                                       << "1001"
                                       << "1234"
                                       << "アクセスコードが違います";
}

void TestServerMembers::memberReadFollowsTheSession() {
    QFETCH(QString, loginAs);
    QFETCH(QString, sdata);
    QFETCH(QString, ango);
    QFETCH(QString, error);
    TestOffice office;
    ServerClient client(*office.office);
    // The test members use their login ID as their password, so one column serves for both.
    if (!loginAs.isEmpty()) QVERIFY(client.login(loginAs, loginAs));
    const auto a = client.command(kKanri, "shibukobetu", {{"ango", ango}, {"sdata", sdata}});
    if (error.isEmpty()) {
        QCOMPARE(a["usname"], QString("ルモ電器 本店"));
    } else {
        // Comparing the whole body, not just the error key, also proves that no part of the record
        // comes along with a refusal.
        QCOMPARE(a.text(), "error=" + error);
    }
}

void TestServerMembers::memberRecordIsComplete() {
    TestOffice office;
    ServerClient client(*office.office);
    QVERIFY(client.login());
    const auto a = client.command(kKanri, "shibukobetu", {{"ango", "5678"}, {"sdata", "1001"}});
    // The test asks the map for the key because a field may rightly be empty, as "uspass" is. The
    // key doubles as the failure message and so names the field that is missing.
    for (const char* key :
         {"userid", "uspass", "usname", "uyubin", "usumai", "udenwa", "ufaxno", "uemail", "uyobia", "utanto",
          "uyobi3", "uyobi4", "uyobih", "uyobig", "uyobib", "uyobic", "uyobid", "uyobie", "uyobif", "uyobi5",
          "uyobil", "uyobim", "uyobij", "uyobik", "uyobi1", "uyobi2", "uyobi6", "uyobi7", "uyobi8", "uyobi9"})
        QVERIFY2(a.map.contains(QString::fromLatin1(key)), key);
    QCOMPARE(a["userid"], QString("lumo"));
    QCOMPARE(a["uyobil"], QString("1"));
    QCOMPARE(a["uyobib"], QString("ひかり銀行本店営業部"));
    // The digest is not handed out.
    QCOMPARE(a["uspass"], QString());
    // Searching the raw text catches the digest under any key, not only under "uspass".
    QVERIFY(!a.text().contains(ServerClient::md5("lumo")));
    QCOMPARE(a["shibumeitotal"], QString("5"));
    QCOMPARE(a["shibumei1"], QString("本店"));
    QCOMPARE(a["shibumei5"], QString("郊外店"));
    // The numbering runs from 1 to the total: with a total of 5, entry 5 exists and entry 6 must
    // not.
    QVERIFY(!a.map.contains("shibumei6"));
    QCOMPARE(a["syumeitotal"], QString("12"));
    QCOMPARE(a["syoumei1"], QString("冷蔵庫"));
    QCOMPARE(a["syoumei12"], QString("温水洗浄便座"));
}

void TestServerMembers::sessionBelongsToOneClient() {
    TestOffice office;
    ServerClient lumo(*office.office);
    ServerClient stranger(*office.office);
    QVERIFY(lumo.login());
    stranger.command("cooke8.cgi", "cyomu"); // known to the server, not logged in
    QCOMPARE(stranger.command(kKanri, "shibukobetu", {{"ango", "5678"}, {"sdata", "1001"}})["error"],
             QString("ログインしてください"));
    // The stranger's refused request must not have disturbed the session of the member who is
    // logged in.
    QCOMPARE(lumo.command(kKanri, "shibukobetu", {{"ango", "5678"}, {"sdata", "1001"}})["userid"],
             QString("lumo"));
}

void TestServerMembers::failedLoginEndsTheSession() {
    TestOffice office;
    ServerClient client(*office.office);
    QVERIFY(client.login());
    // A valid session is open at this point. The wrong password must end it, so the read that
    // follows is refused although this client had logged in before.
    QVERIFY(!client.login("lumo", "wrong"));
    QCOMPARE(client.command(kKanri, "shibukobetu", {{"ango", "5678"}, {"sdata", "1001"}})["error"],
             QString("ログインしてください"));
    // Logging in as another member moves the session to that member.
    QVERIFY(client.login("sora", "sora"));
    // The number has to change with the login: 1002 is sora's, and 1001 would now be refused as
    // another member's.
    QCOMPARE(client.command(kKanri, "shibukobetu", {{"ango", "5678"}, {"sdata", "1002"}})["usname"],
             QString("そら電気"));
}

void TestServerMembers::memberUpdate() {
    TestOffice office;
    ServerClient client(*office.office);
    QVERIFY(client.login());
    // This one read feeds both updates below. The second therefore sends the original address and
    // branch again, along with the new password and login ID.
    const auto read = client.command(kKanri, "shibukobetu", {{"ango", "5678"}, {"sdata", "1001"}});

    // No new password: the empty digest read keeps the password.
    auto a = client.command(kKanri, "shibhenkou",
                            updateFields(read, {{"usumai", "東京都港区芝公園4-2-8 ＆ 別館"},
                                                {"uyobi4", "北支店"},
                                                {"uyobil", ""},
                                                {"uyobi6", "0"}}));
    QVERIFY2(!a.map.contains("error"), qPrintable(a.text()));
    QCOMPARE(memberValue(*office.office, "lumo", "usumai"), QString("東京都港区芝公園4-2-8 ＆ 別館"));
    QCOMPARE(memberValue(*office.office, "lumo", "uyobi4"), QString("北支店"));
    // The first-contract flag and the start time stay as the head office keeps them.
    QCOMPARE(memberValue(*office.office, "lumo", "uyobil"), QString("1"));
    QCOMPARE(memberValue(*office.office, "lumo", "uyobi6"), read["uyobi6"]);
    // A second client logged in as the same member is needed to show what a password change does
    // to the member's other sessions.
    ServerClient other(*office.office);
    QVERIFY(other.login("lumo", "lumo"));

    // The other client remembers the login; this one does too.
    other.command("cooke8.cgi", "ckaku", {{"pass", "lumo"}, {"tomaru", "lumo"}});
    QVERIFY(!other.command("cooke8.cgi", "cyomu")["passb"].isEmpty());
    client.command("cooke8.cgi", "ckaku", {{"pass", "lumo"}, {"tomaru", "lumo"}});
    // No new password: the other session goes on.
    QCOMPARE(other.command(kKanri, "shibukobetu", {{"ango", "5678"}, {"sdata", "1001"}})["userid"], QString("lumo"));

    // A new password and login ID.
    a = client.command(kKanri, "shibhenkou",
                       updateFields(read, {{"uspass", ServerClient::md5("hikari7")}, {"userid", "lumo2"}}));
    QVERIFY2(!a.map.contains("error"), qPrintable(a.text()));
    // The member's other session has ended and the remembered logins are gone;
    // the session that changed the password goes on.
    QCOMPARE(other.command(kKanri, "shibukobetu", {{"ango", "5678"}, {"sdata", "1001"}})["error"],
             QString("ログインしてください"));
    // The pair is looked up by client and not by session, so this empty answer shows that it was
    // deleted, not merely hidden because the session ended.
    QCOMPARE(other.command("cooke8.cgi", "cyomu")["passb"], QString());
    QCOMPARE(client.command(kKanri, "shibukobetu", {{"ango", "5678"}, {"sdata", "1001"}})["userid"],
             QString("lumo2"));
    QCOMPARE(client.command("cooke8.cgi", "cyomu")["passb"], QString());
    // Old ID, then new ID with the old password, then both new: only the last may work. The two
    // failures stay below the five at which logins start to wait, so they don't hold up the third.
    QVERIFY(!other.login("lumo", "lumo"));
    QVERIFY(!other.login("lumo2", "lumo"));
    QVERIFY(other.login("lumo2", "hikari7"));
}

// The member update takes what a member may change and keeps the rest as the
// head office has it, whatever the request carries.
void TestServerMembers::memberUpdateKeepsTheHeadOfficesFields() {
    TestOffice office;
    ServerClient client(*office.office);
    QVERIFY(client.login());
    const auto read = client.command(kKanri, "shibukobetu", {{"ango", "5678"}, {"sdata", "1001"}});
    QMap<QString, QString> changes;
    for (const char* k : {"uyobij", "uyobik", "uyobil", "uyobim", "uyobi1", "uyobi2", "uyobi5", "uyobi6",
                          "uyobi7", "uyobi8", "uyobi9"})
        changes.insert(QString::fromLatin1(k), QStringLiteral("changed"));
    changes.insert("utanto", "新しい担当");
    changes.insert("uyobig", "090-1111-2222");
    Fields f = updateFields(read, changes);
    f.append(qMakePair(QStringLiteral("pass_key"), QStringLiteral("x"))); // not a member field at all
    const auto a = client.command(kKanri, "shibhenkou", f);
    QVERIFY2(!a.map.contains("error"), qPrintable(a.text()));
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        if (it.value() == QLatin1String("changed"))
            QCOMPARE(memberValue(*office.office, "lumo", it.key()), read[it.key()]);
    QCOMPARE(memberValue(*office.office, "lumo", "utanto"), QString("新しい担当"));
    QCOMPARE(memberValue(*office.office, "lumo", "uyobig"), QString("090-1111-2222"));
    QVERIFY(client.login());

    // The bank class follows the bank name, worked out by the head office.
    const QString scheme = office->setting("velmaron", "ginmei");
    const QString bank = scheme.left(scheme.indexOf(QStringLiteral("行")) + 1);
    const QList<QPair<QString, QString>> banks{
        {scheme, "2"}, {bank + QStringLiteral("北支店"), "1"}, {QStringLiteral("みどり信用金庫"), "0"}};
    for (const auto& [name, cls] : banks) {
        QVERIFY(!client.command(kKanri, "shibhenkou", updateFields(read, {{"uyobib", name}, {"uyobi5", "2"}}))
                     .map.contains("error"));
        QCOMPARE(memberValue(*office.office, "lumo", "uyobi5"), cls);
    }
    // A scheme's bank whose name begins with 「行」 has no bank name before
    // it: only the same bank and branch count, never a bank of the same first character.
    office->setSetting("velmaron", "ginmei", QStringLiteral("行橋銀行本店"));
    const QList<QPair<QString, QString>> leading{{QStringLiteral("行橋銀行本店"), "2"},
                                                 {QStringLiteral("行田信用金庫"), "0"}};
    for (const auto& [name, cls] : leading) {
        QVERIFY(!client.command(kKanri, "shibhenkou", updateFields(read, {{"uyobib", name}, {"uyobi5", "2"}}))
                     .map.contains("error"));
        QCOMPARE(memberValue(*office.office, "lumo", "uyobi5"), cls);
    }
}

void TestServerMembers::sessionsEndWhenIdle() {
    TestOffice office;
    qint64 now = QDateTime::currentSecsSinceEpoch();
    // The lambda captures the variable by reference, so adding to it moves the office's clock
    // without waiting.
    office->setClock([&now] { return now; });
    ServerClient client(*office.office);
    auto read = [&] { return client.command(kKanri, "shibukobetu", {{"ango", "5678"}, {"sdata", "1001"}}); };
    QVERIFY(client.login());
    // Used now and then, it lives on past eight hours.
    for (int i = 0; i < 3; ++i) {
        now += 7 * 3600;
        QCOMPARE(read()["userid"], QString("lumo"));
    }
    // Left alone longer than eight hours, it is gone, and the client is told to drop the cookie.
    now += 8 * 3600 + 1;
    const auto a = read();
    QCOMPARE(a["error"], QString("ログインしてください"));
    QVERIFY2(a.setCookie.contains("kadensession=;"), a.setCookie);
    // The limit is a setting of the site.
    QVERIFY(office->setSetting("velmaron", "sessionidle", "600"));
    QVERIFY(client.login());
    // The read after 599 s succeeds and restarts the count, so the next 601 s are measured from
    // that read and go past the limit of 600. What happens at exactly 600 s is not pinned here.
    now += 599;
    QCOMPARE(read()["userid"], QString("lumo"));
    now += 601;
    QCOMPARE(read()["error"], QString("ログインしてください"));
    // The setting stays inside.
    QVERIFY(!client.command(kKanri, "setuyomu", {{"pdata", "1234"}, {"ango", "1234"}}).map.contains("sessionidle"));
}

// A session in use lives on however short the idle limit, ends at its
// lifetime however busy, and ends when the client says it is closing.
void TestServerMembers::sessionEdges_data() {
    QTest::addColumn<QString>("idle");
    QTest::addColumn<QString>("life");
    QTest::addColumn<QList<int>>("uses"); // seconds after the login; -1: the client closes
    QTest::addColumn<QList<bool>>("alive");
    QTest::newRow("short idle limit, used within it") << "30" << "" << QList<int>{14, 40, 69, 98}
                                                      << QList<bool>{true, true, true, true};
    QTest::newRow("short idle limit, a pause over it") << "30" << "" << QList<int>{14, 40, 71}
                                                       << QList<bool>{true, true, false};
    QTest::newRow("idle limit under a minute, used each second")
        << "2" << "" << QList<int>{1, 2, 3, 4, 5, 8} << QList<bool>{true, true, true, true, true, false};
    QTest::newRow("lifetime, however busy") << "600" << "3600" << QList<int>{500, 1000, 1500, 2000, 2500, 3000, 3600, 3601}
                                            << QList<bool>{true, true, true, true, true, true, true, false};
    QTest::newRow("lifetime of a day when not set")
        << "" << "" << QList<int>{7 * 3600, 14 * 3600, 21 * 3600, 24 * 3600 + 1}
        << QList<bool>{true, true, true, false};
    QTest::newRow("the client closes") << "" << "" << QList<int>{10, -1, 20} << QList<bool>{true, false, false};
}

void TestServerMembers::sessionEdges() {
    QFETCH(QString, idle);
    QFETCH(QString, life);
    QFETCH(QList<int>, uses);
    QFETCH(QList<bool>, alive);
    TestOffice office;
    const qint64 start = QDateTime::currentSecsSinceEpoch();
    qint64 now = start;
    office->setClock([&now] { return now; });
    if (!idle.isEmpty()) QVERIFY(office->setSetting("velmaron", "sessionidle", idle));
    if (!life.isEmpty()) QVERIFY(office->setSetting("velmaron", "sessionlife", life));
    ServerClient client(*office.office);
    QVERIFY(client.login());
    for (int i = 0; i < uses.size(); ++i) {
        if (uses.at(i) < 0) {
            const auto bye = client.command(kKanri, "syuuryou");
            QCOMPARE(bye["kekka"], QString("1"));
            QVERIFY2(bye.setCookie.contains("kadensession=;"), bye.setCookie);
        } else {
            now = start + uses.at(i);
        }
        const auto a = client.command(kKanri, "shibukobetu", {{"ango", "5678"}, {"sdata", "1001"}});
        QVERIFY2((a["userid"] == "lumo") == alive.at(i), qPrintable(QString::number(i) + ": " + a.text()));
    }
}

// A session cookie works only with the client cookie it was opened for; both
// stolen together work only until the session has gone idle.
void TestServerMembers::sessionNeedsItsOwnClient() {
    TestOffice office;
    qint64 now = QDateTime::currentSecsSinceEpoch();
    office->setClock([&now] { return now; });
    ServerClient lumo(*office.office);
    QVERIFY(lumo.login());
    const QUrl base(office->baseAddress());
    QNetworkCookie session, client;
    // Whatever is not the session cookie lands in the other variable. This relies on the jar
    // holding just these two cookies for the address; a third one could overwrite the client
    // cookie.
    for (const QNetworkCookie& c : lumo.network().cookieJar()->cookiesForUrl(base))
        (c.name() == "kadensession" ? session : client) = c;
    QVERIFY(!session.value().isEmpty() && !client.value().isEmpty());
    // A session cookie in Qt's sense has no expiry date, so a browser drops it when it closes.
    // HttpOnly keeps it out of reach of scripts in the page.
    QVERIFY(session.isSessionCookie());
    QVERIFY(session.isHttpOnly());

    ServerClient thief(*office.office);
    // The first command must come before the session cookie is planted: it gives this client a
    // genuine client cookie, so the refusal below is about the mismatch and not about a missing
    // cookie.
    thief.command("cooke8.cgi", "cyomu"); // a client of its own
    thief.network().cookieJar()->setCookiesFromUrl({session}, base);
    auto read = [](ServerClient& c) {
        return c.command(kKanri, "shibukobetu", {{"ango", "5678"}, {"sdata", "1001"}});
    };
    QCOMPARE(read(thief)["error"], QString("ログインしてください"));

    ServerClient copy(*office.office);
    // The session is tied to the client cookie and to nothing else about the sender, so a fresh
    // client with both cookies is taken for lumo.
    copy.network().cookieJar()->setCookiesFromUrl({session, client}, base);
    QCOMPARE(read(copy)["userid"], QString("lumo"));
    now += 8 * 3600 + 60;
    QCOMPARE(read(copy)["error"], QString("ログインしてください"));
    // Both clients share one session, so its end shuts out the rightful owner as well.
    QCOMPARE(read(lumo)["error"], QString("ログインしてください"));
}

void TestServerMembers::unknownCookiesAreNotTaken() {
    TestOffice office;
    const QUrl base(office->baseAddress());
    ServerClient lumo(*office.office);
    QVERIFY(lumo.login());
    QString clientId;
    for (const QNetworkCookie& c : lumo.network().cookieJar()->cookiesForUrl(base))
        if (c.name() == "kadenclient") clientId = QString::fromLatin1(c.value());
    // The forged values below are cut and padded to this length, so they must be changed if the
    // length of the ID changes.
    QCOMPARE(clientId.size(), 64);

    // A session ID the server never handed out, with a genuine client.
    ServerClient made(*office.office);
    // Fetches a genuine client cookie first, so that the session ID is the only invented part.
    made.command("cooke8.cgi", "cyomu");
    made.network().cookieJar()->setCookiesFromUrl(
        {QNetworkCookie("kadensession", QByteArray(32, 'a'))}, base);
    auto a = made.command(kKanri, "shibukobetu", {{"ango", "5678"}, {"sdata", "1001"}});
    QCOMPARE(a["error"], QString("ログインしてください"));
    QVERIFY(a.setCookie.contains("kadensession=;"));

    // Client IDs the server never handed out, of the right shape or of the old one,
    // are replaced by one of its own.
    for (const QString& forged : {clientId.left(32) + QString(32, QLatin1Char('0')), QString(64, QLatin1Char('f')),
                                  clientId.left(32)}) {
        ServerClient c(*office.office);
        c.network().cookieJar()->setCookiesFromUrl({QNetworkCookie("kadenclient", forged.toLatin1())}, base);
        a = c.command("cooke8.cgi", "cyomu");
        QVERIFY2(a.setCookie.startsWith("kadenclient="), qPrintable(forged));
        // The new ID must not contain the forged one, so the server has not adopted or extended
        // what it was sent.
        QVERIFY(!a.setCookie.contains(forged.toLatin1()));
    }
    // The opposite case: a client the server does know gets no new cookie, so its ID stays the
    // same from one request to the next.
    QVERIFY(lumo.command("cooke8.cgi", "cyomu").setCookie.isEmpty());
}

void TestServerMembers::eachLoginOpensAFreshSession() {
    TestOffice office;
    const QUrl base(office->baseAddress());
    ServerClient client(*office.office);
    // Gives an empty cookie when the jar has no session. Two empty ones would compare equal, and
    // the check that the second value is not empty tells a missing cookie from a fresh one.
    auto sessionCookie = [&] {
        for (const QNetworkCookie& c : client.network().cookieJar()->cookiesForUrl(base))
            if (c.name() == "kadensession") return c;
        return QNetworkCookie();
    };
    QVERIFY(client.login());
    const QNetworkCookie first = sessionCookie();
    const QString firstKey = client.pageKey();
    QVERIFY(client.login());
    const QNetworkCookie second = sessionCookie();
    QVERIFY(!second.value().isEmpty());
    QVERIFY(second.value() != first.value());
    // The page key belongs to the login as well, so it must change together with the session
    // cookie.
    QVERIFY(client.pageKey() != firstKey);
    QCOMPARE(client.command(kKanri, "shibukobetu", {{"ango", "5678"}, {"sdata", "1001"}})["userid"], QString("lumo"));
    // The session the first login opened has ended with the second.
    client.network().cookieJar()->setCookiesFromUrl({first}, base);
    QCOMPARE(client.command(kKanri, "shibukobetu", {{"ango", "5678"}, {"sdata", "1001"}})["error"],
             QString("ログインしてください"));
    // The database holds no session ID, only a hash of one.
    QSqlQuery q(office->database());
    QVERIFY(q.exec("SELECT * FROM sessions"));
    while (q.next())
        for (int i = 0; i < 8; ++i)
            QVERIFY(!q.value(i).toString().contains(QString::fromLatin1(second.value())));
}

// Failed checks are counted per login ID and per client: after five, each
// further one doubles the wait, and while a key waits every check is refused
// at once, the right password too.
void TestServerMembers::guessingIsThrottled() {
    TestOffice office;
    qint64 now = QDateTime::currentSecsSinceEpoch();
    office->setClock([&now] { return now; });
    // Checks a password without opening a session. The reply has "passok" as 1 or 0 when the check
    // took place, and only an error when it was refused because of a wait.
    auto check = [](ServerClient& c, const QString& id, const QString& password) {
        return c.command(kKanri, "subpcheck",
                         {{"sdata", ServerClient::md5(password)}, {"ango", "5678"}, {"idwa", id}});
    };
    const QString refused = QStringLiteral("ログインの失敗が続いたため");

    // One login ID guessed at from ever new clients.
    for (int i = 0; i < 5; ++i) {
        // A new client for each guess means that no client fails more than once; the failures add
        // up only across clients.
        ServerClient guesser(*office.office);
        QCOMPARE(check(guesser, "lumo", QString("guess%1").arg(i))["passok"], QString("0"));
    }
    ServerClient owner(*office.office);
    auto a = check(owner, "lumo", "lumo");
    QVERIFY2(a["error"].startsWith(refused), qPrintable(a.text()));
    QVERIFY(!a.map.contains("passok"));
    // Other members are not held up.
    QCOMPARE(check(owner, "sora", "sora")["passok"], QString("1"));
    // The wait doubles with each failure after it: 1 s, then 2 s.
    now += 1;
    QCOMPARE(check(owner, "lumo", "wrong")["passok"], QString("0"));
    now += 1;
    QVERIFY(check(owner, "lumo", "lumo")["error"].startsWith(refused));
    now += 1;
    QCOMPARE(check(owner, "lumo", "lumo")["passok"], QString("1"));
    // A success starts the count afresh.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(check(owner, "lumo", "wrong")["passok"], QString("0"));
    QVERIFY(check(owner, "lumo", "lumo")["error"].startsWith(refused));

    // One client trying many login IDs, and cookie-less senders, wait too.
    now += 3600 * 2;
    ServerClient sprayer(*office.office);
    // Gets the client its own cookie first, so that its failures are counted for it and not
    // together with those of senders that have no cookie.
    sprayer.command("cooke8.cgi", "cyomu");
    // Each login ID fails only once, so the refusal that follows comes from the client's count. An
    // ID that belongs to nobody answers 0, just as a wrong password does.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(check(sprayer, QString("user%1").arg(i), "x")["passok"], QString("0"));
    QVERIFY(check(sprayer, "sora", "sora")["error"].startsWith(refused));
    ServerClient bystander(*office.office);
    bystander.command("cooke8.cgi", "cyomu");
    // The same member and password pass from another client, which shows that sora's login ID
    // itself is not waiting.
    QCOMPARE(check(bystander, "sora", "sora")["passok"], QString("1"));
    for (int i = 0; i < 5; ++i) {
        // Senders without a cookie can't be told apart, so they share one count: five of them
        // failing once each make the sixth wait, even with the right password.
        ServerClient anonymous(*office.office); // a new client each time, no cookie of ours
        QCOMPARE(check(anonymous, QString("anon%1").arg(i), "x")["passok"], QString("0"));
    }
    ServerClient cookieless(*office.office);
    QVERIFY(check(cookieless, "sora", "sora")["error"].startsWith(refused));
    QCOMPARE(check(bystander, "sora", "sora")["passok"], QString("1"));

    // The longest wait is five minutes.
    QCOMPARE(LoginThrottle::delayAfter(4), 0);
    QCOMPARE(LoginThrottle::delayAfter(5), 1);
    QCOMPARE(LoginThrottle::delayAfter(9), 16);
    QCOMPARE(LoginThrottle::delayAfter(1000), 300);
}

// A flood of failed checks for made-up login IDs from made-up clients must not
// make room in the throttle's table by forgetting the count of the login ID
// under attack.
void TestServerMembers::floodsDoNotResetTheThrottle_data() {
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("targetFailures"); // before the flood
    QTest::addColumn<int>("flood");          // made-up login IDs
    QTest::addColumn<int>("floodFailures");  // each
    QTest::addColumn<bool>("targetTried");   // during the flood, refused
    QTest::addColumn<bool>("held");          // the target after the flood and one more failure
    QTest::newRow("four failures, then a table of twenty thousand keys") << 200000 << 4 << 20001 << 1 << false << true;
    QTest::newRow("held, flood of free keys over the capacity") << 1000 << 5 << 5000 << 1 << false << true;
    QTest::newRow("held and tried, flood of held keys") << 1000 << 6 << 600 << 5 << true << true;
    QTest::newRow("held, left alone under a flood of held keys") << 1000 << 6 << 600 << 5 << false << false;
}

void TestServerMembers::floodsDoNotResetTheThrottle() {
    QFETCH(int, capacity);
    QFETCH(int, targetFailures);
    QFETCH(int, flood);
    QFETCH(int, floodFailures);
    QFETCH(bool, targetTried);
    QFETCH(bool, held);
    LoginThrottle throttle(std::make_unique<MemoryThrottleCounts>(capacity, LoginThrottle::kFreeFailures));
    qint64 now = 1000000;
    const LoginThrottle::Attempt target{"velmaron", "lumo", "stranger", false};
    for (int i = 0; i < targetFailures; ++i)
        throttle.failed(target, now);
    for (int i = 0; i < flood; ++i) {
        const LoginThrottle::Attempt made{"velmaron", QString("made%1").arg(i), QString("client%1").arg(i), false};
        for (int f = 0; f < floodFailures; ++f)
            throttle.failed(made, now);
        if (targetTried && i % 50 == 0) QVERIFY(throttle.waitFor(target, now) > 0);
    }
    throttle.failed(target, now);
    QCOMPARE(throttle.waitFor(target, now) > 0, held);
}

// Strangers guessing at a login ID hold back every stranger, the member on a
// new machine too, but not a client the member has logged in from before:
// that one is held by its own failures only.
void TestServerMembers::strangersDoNotLockOutTheMembersClient() {
    TestOffice office;
    qint64 now = QDateTime::currentSecsSinceEpoch();
    office->setClock([&now] { return now; });
    auto check = [](ServerClient& c, const QString& password) {
        return c.command(kKanri, "subpcheck",
                         {{"sdata", ServerClient::md5(password)}, {"ango", "5678"}, {"idwa", "lumo"}});
    };
    const QString refused = QStringLiteral("ログインの失敗が続いたため");
    ServerClient shop(*office.office);
    QVERIFY(shop.login());
    for (int round = 0; round < 3; ++round) {
        // One wrong guess after each wait, from ever new clients, keeps the login ID held.
        for (int i = 0; i < 8; ++i) {
            ServerClient stranger(*office.office);
            stranger.command("cooke8.cgi", "cyomu");
            const auto a = check(stranger, QString("guess%1").arg(i));
            QVERIFY2(a["passok"] == "0" || a["error"].startsWith(refused), qPrintable(a.text()));
            now += 1;
        }
        ServerClient newMachine(*office.office);
        newMachine.command("cooke8.cgi", "cyomu");
        QVERIFY(check(newMachine, "lumo")["error"].startsWith(refused));
        QCOMPARE(check(shop, "lumo")["passok"], QString("1"));
    }
    // Its own failures hold the shop's client back all the same.
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i)
        QCOMPARE(check(shop, "wrong")["passok"], QString("0"));
    QVERIFY(check(shop, "lumo")["error"].startsWith(refused));
    // The shop's success did not clear the strangers' count.
    now += 1;
    ServerClient another(*office.office);
    another.command("cooke8.cgi", "cyomu");
    QVERIFY(check(another, "lumo")["error"].startsWith(refused));
    // A new password: the clients that logged in before are strangers again, but the one that changed it.
    now += LoginThrottle::kMaxDelaySeconds;
    ServerClient other(*office.office);
    QVERIFY(other.login());
    QVERIFY(other.login("sora", "sora"));
    QVERIFY(shop.login());
    auto read = shop.command(kKanri, "shibukobetu", {{"ango", "5678"}, {"sdata", "1001"}});
    Fields update{{"ango", "5678"}, {"sdata", "1001"}, {"userno", "1001"}, {"userid", "lumo"},
                  {"usname", read["usname"]}, {"uspass", ServerClient::md5("fresh")}, {"end", "end"}};
    QCOMPARE(shop.command(kKanri, "shibhenkou", update)["kekka"], QString("1"));
    QSqlQuery q(office->database());
    QVERIFY(q.exec("SELECT COUNT(*) FROM known_clients k JOIN members m ON m.id = k.member_id"
                   " WHERE m.userid = 'lumo'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

// A refused check runs one key derivation whatever was wrong with it, so that
// its time does not tell a login ID that is there from one that is not.
void TestServerMembers::everyRefusedCheckDerivesOneKey_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("digest");
    QTest::newRow("member, wrong password") << "lumo" << ServerClient::md5("wrong");
    QTest::newRow("no such login ID") << "nobody" << ServerClient::md5("wrong");
    QTest::newRow("empty login ID") << "" << ServerClient::md5("wrong");
    QTest::newRow("member, digest of the wrong shape") << "lumo" << "xyz";
    QTest::newRow("no such login ID, digest of the wrong shape") << "nobody" << "";
}

void TestServerMembers::everyRefusedCheckDerivesOneKey() {
    QFETCH(QString, id);
    QFETCH(QString, digest);
    TestOffice office;
    ServerClient client(*office.office);
    client.command("cooke8.cgi", "cyomu");
    const quint64 before = passwords::derivations();
    const auto a = client.command(kKanri, "subpcheck", {{"sdata", digest}, {"ango", "5678"}, {"idwa", id}});
    QCOMPARE(a["passok"], QString("0"));
    QCOMPARE(passwords::derivations() - before, quint64(1));
}

void TestServerMembers::memberUpdateRefusalsStoreNothing_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    QTest::newRow("login ID of another member") << "userid"
                                                << "sora"
                                                << "このログインIDは使われています";
    QTest::newRow("login ID in capitals") << "userid"
                                          << "Lumo"
                                          << "ログインIDは半角英数字で入力してください";
    QTest::newRow("empty name") << "usname"
                                << ""
                                << "必須項目を入力してください。";
    QTest::newRow("address over two lines") << "usumai"
                                            << "福岡市\n中央区"
                                            << "改行やタブは入力できません（usumai）";
    QTest::newRow("password not a digest") << "uspass"
                                           << "lumo"
                                           << "パスワードが正しくありません";
    QTest::newRow("another member number") << "userno"
                                           << "1002"
                                           << "他の会員のデータは扱えません";
}

void TestServerMembers::memberUpdateRefusalsStoreNothing() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, error);
    TestOffice office;
    ServerClient client(*office.office);
    QVERIFY(client.login());
    const auto read = client.command(kKanri, "shibukobetu", {{"ango", "5678"}, {"sdata", "1001"}});
    // The address change is valid in itself. It serves as a marker: if it turns up in the
    // database, the update was partly stored in spite of the refusal.
    Fields f = updateFields(read, {{"usumai", "変更後の住所"}});
    // The value is set in the finished list because updateFields takes no change for "userno".
    for (auto& p : f)
        if (p.first == field) p.second = value;
    QCOMPARE(client.command(kKanri, "shibhenkou", f).text(), "error=" + error);
    QCOMPARE(memberValue(*office.office, "lumo", "usumai"), read["usumai"]);
    // The old ID and password still work, so a refused change to either has left no trace.
    QVERIFY(client.login("lumo", "lumo"));
}

// A pair remembered with the old password would fill the login form with a
// password that no longer holds; it is forgotten on every client, and a
// remembered pair of another member stays.
void TestServerMembers::passwordChangeForgetsRememberedLogins() {
    TestOffice office;
    ServerClient shop(*office.office);
    ServerClient backOffice(*office.office);
    // A client with another member's pair, to show that the deletion goes by member and does not
    // clear every remembered login.
    ServerClient neighbour(*office.office);
    QVERIFY(shop.login());
    QVERIFY(backOffice.login());
    QVERIFY(neighbour.login("sora", "sora"));
    shop.command("cooke8.cgi", "ckaku", {{"tomaru", "lumo"}, {"pass", "lumo"}});
    backOffice.command("cooke8.cgi", "ckaku", {{"tomaru", "lumo"}, {"pass", "lumo"}});
    neighbour.command("cooke8.cgi", "ckaku", {{"tomaru", "sora"}, {"pass", "sora"}});
    const auto read = shop.command(kKanri, "shibukobetu", {{"ango", "5678"}, {"sdata", "1001"}});

    // Without a new password the remembered pairs still hold.
    auto a = shop.command(kKanri, "shibhenkou", updateFields(read, {{"usumai", "新しい住所"}}));
    QVERIFY2(!a.map.contains("error"), qPrintable(a.text()));
    // Read from the client that did not send the update, since a deletion would reach every client
    // of the member.
    QCOMPARE(backOffice.command("cooke8.cgi", "cyomu")["tomarub"], QString("lumo"));

    a = shop.command(kKanri, "shibhenkou", updateFields(read, {{"uspass", ServerClient::md5("hikari7")}}));
    QVERIFY2(!a.map.contains("error"), qPrintable(a.text()));
    // The client that changed the password loses its pair too, although its session goes on.
    for (ServerClient* c : {&shop, &backOffice}) {
        const auto pair = c->command("cooke8.cgi", "cyomu");
        QCOMPARE(pair["tomarub"], QString());
        QCOMPARE(pair["passb"], QString());
    }
    QCOMPARE(neighbour.command("cooke8.cgi", "cyomu")["tomarub"], QString("sora"));
    QVERIFY(backOffice.login("lumo", "hikari7"));
}

void TestServerMembers::memberUpdateKeepsALogLine() {
    TestOffice office;
    ServerClient client(*office.office);
    QVERIFY(client.login());
    const auto read = client.command(kKanri, "shibukobetu", {{"ango", "5678"}, {"sdata", "1001"}});
    // Queries the database again on each call, so it can be used before and after an update.
    // Ordering by ID gives the lines in the order they were written.
    auto logLines = [&] {
        QSqlQuery q(office->database());
        q.exec("SELECT text FROM activity WHERE command = 'shibhenkou' ORDER BY id");
        QStringList lines;
        while (q.next())
            lines << q.value(0).toString();
        return lines;
    };
    Fields refused = updateFields(read, {{"userid", "sora"}});
    QVERIFY(client.command(kKanri, "shibhenkou", refused).map.contains("error"));
    // A refused update must leave no line, or the log would report a change that never took place.
    QCOMPARE(logLines(), QStringList());
    QVERIFY(!client.command(kKanri, "shibhenkou", updateFields(read, {})).map.contains("error"));
    // Exactly one line for one successful update, even though no field was altered. The text
    // equals the "logdata" that updateFields builds.
    QCOMPARE(logLines(), QStringList{"ルモ電器 本店さん本人が会員データを変更"});
}

// Both panels share one test; the slot ties each read command to the number under which its
// message is stored.
void TestServerMembers::messages_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("slot");
    QTest::newRow("first panel") << "submesyomu" << 1;
    QTest::newRow("second panel") << "magomesyomu" << 2;
}

void TestServerMembers::messages() {
    QFETCH(QString, command);
    QFETCH(int, slot);
    // This test sets the access code itself and never logs in: the messages can be read without a
    // session.
    TestOffice office(false);
    QVERIFY(office->setSetting("velmaron", "ango", "5678"));
    ServerClient client(*office.office);
    auto a = client.command(kKanri, command);
    // With no message stored, both keys are still sent, with an empty text and a time of 0.
    QCOMPARE(a.text(), QString("messagewax=&uyobip=0"));

    QVERIFY(office->setMessage("velmaron", slot, "<font size=\"3\">点検 & 停止</font>", 1700000001));
    a = client.command(kKanri, command);
    // A reply is a list of key=value pairs joined by &, so a plain = or & in the text would break
    // it apart. Both come back as their full-width forms, while the angle brackets and quotes are
    // unchanged.
    QCOMPARE(a["messagewax"], QString("<font size＝\"3\">点検 ＆ 停止</font>"));
    QCOMPARE(a["uyobip"], QString("1700000001"));
}

void TestServerMembers::unmatchedCount() {
    TestOffice office;
    ServerClient client(*office.office);
    QCOMPARE(client.command("kakidashix8.cgi", "subkakunintotal", {{"userid", "lumo"}})["error"],
             QString("ログインしてください"));
    QVERIFY(client.login());
    QSqlQuery q(office->database());
    // The expected number is counted from the tables, so the test still holds when the test
    // contracts change.
    QVERIFY(q.exec("SELECT COUNT(*) FROM contracts c JOIN members m ON m.id = c.member_id"
                   " WHERE m.userid = 'lumo' AND c.yobi5 = '1'"));
    QVERIFY(q.next());
    // The number must be above zero, or a command that always answers 0 would pass the comparison
    // below.
    QVERIFY(q.value(0).toInt() > 0);
    QCOMPARE(client.command("kakidashix8.cgi", "subkakunintotal", {{"userid", "lumo"}}).text(),
             "htotal=" + q.value(0).toString());
    // The session is lumo's, so asking for the count of another member by login ID is refused,
    // just as a foreign member number is.
    QCOMPARE(client.command("kakidashix8.cgi", "subkakunintotal", {{"userid", "sora"}})["error"],
             QString("他の会員のデータは扱えません"));
}

// Supplies the main function of this test program. The moc include after it is needed because the
// class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestServerMembers)
#include "tst_server_members.moc"
