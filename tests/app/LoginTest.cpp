#include "FaultServer.h"
#include "net/Transport.h"
#include "net/CookieJar.h"
#include "net/Channel.h"
#include "app/StartupScreen.h"
#include "CommandContext.h"
#include "HeadOffice.h"
#include "Members.h"
#include "Store.h"
#include "TestSupport.h"
#include "shell/MainWindowView.h"
#include "app/StartPanels.h"
#include "util/Digest.h"
#include "util/LocalFile.h"

#include <QNetworkCookie>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTextBrowser>

using namespace kaden;
using test::Client;
using test::TestHome;
using test::TestServer;

namespace {

// Finds the field by object name anywhere in the window. Callers use the result unchecked, so the
// name must be that of an existing QLineEdit.
QLineEdit* edit(Client& c, const char* name) { return c.window()->findChild<QLineEdit*>(name); }

// Types into the login form and presses OK, as a user does.
void typeLogin(Client& c, const QString& id, const QString& pass) {
    // A form filled from a remembered login already holds text, and typed keys would be added to
    // it.
    edit(c, "tomarubx")->clear();
    edit(c, "passbx")->clear();
    // Key events pass through the field's own input filter, which setting the text directly would
    // not do.
    QTest::keyClicks(edit(c, "tomarubx"), id);
    QTest::keyClicks(edit(c, "passbx"), pass);
    test::clickButton(c.window()->loginPage(), "okdabutton");
}

// The access mails the server received, in order of arrival. They are told apart by path because
// their command field is empty.
QList<ReceivedRequest> mails(TestServer& s) {
    QList<ReceivedRequest> out;
    for (const auto& r : s.office().received())
        if (r.path.endsWith("/tomail8.cgi"))
            out.append(r);
    return out;
}

// Gives the value of the first field with this name. A missing field yields a visible marker, so
// comparing with an empty QString proves that the field was sent, and sent empty.
QString field(const ReceivedRequest& r, const QString& name) {
    for (const auto& [n, v] : r.fields)
        if (n == name)
            return v;
    return "<absent>";
}

} // namespace

class LoginTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Over HTTPS the client talks only to a head office whose certificate it
    // can verify (the system's authorities, or those of its caFile setting);
    // one it cannot verify gets no request, and the user is told why, with
    // the way back to the connection screen.
    void certificateIsVerified_data() {
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("no authority of its own") << "" << false;
        QTest::newRow("another authority") << "other-authority.pem" << false;
        QTest::newRow("a file that is not there") << "nothing.pem" << false;
        QTest::newRow("the head office's authority") << "head-office-cert.pem" << true;
    }
    void certificateIsVerified() {
        QFETCH(QString, caFile);
        QFETCH(bool, trusted);
        TestHome home;
        TestServer server(true, 1);
        QVERIFY(server.address().startsWith("https://"));
        const QString path = caFile.isEmpty() ? QString() : qEnvironmentVariable("KADEN_TEST_DATA") + "/tls/" + caFile;
        Client c(home, server.address(), true, nullptr, {{"caFile", path}});
        if (trusted) {
            QVERIFY(c.toLoginForm());
            typeLogin(c, "lumo", "lumo");
            QVERIFY(c.stepUntil([&] { return !c.app().pageKey.isEmpty(); }));
            // The cookies it was handed travel over HTTPS only, and no script reads them.
            const auto* transport = dynamic_cast<HttpTransport*>(c.app().transport());
            QVERIFY(transport);
            const auto cookies = transport->cookieJar()->cookiesForUrl(QUrl(server.address()));
            QCOMPARE(cookies.size(), 2);
            for (const QNetworkCookie& cookie : cookies)
                QVERIFY2(cookie.isSecure() && cookie.isHttpOnly(), cookie.name().constData());
            return;
        }
        QVERIFY(c.toConnectionScreen());
        test::clickButton(c.window()->connectionPage(), "setuzokubutton");
        QVERIFY(c.stepUntil([&] { return c.app().gaidmc().tyuitext() == Channel::untrustedServerText(); }));
        QCOMPARE(server.countCommand("setuyomu"), 0);
        test::grabPng(c.window(), "certificate-refused");
    }

    // As the run ends the client tells the head office, and the session its
    // login opened is gone at once, not after the idle limit.
    void closingEndsTheSession() {
        TestHome home;
        TestServer server;
        Client c(home, server.address());
        auto sessions = [&] {
            QSqlQuery q(server.office().database());
            return q.exec("SELECT COUNT(*) FROM sessions") && q.next() ? q.value(0).toInt() : -1;
        };
        // Before a login there is nothing to end and nothing is sent.
        QVERIFY(c.toLoginForm());
        c.app().closeSession(10000);
        QCOMPARE(server.countCommand("syuuryou"), 0);
        typeLogin(c, "lumo", "lumo");
        QVERIFY(c.stepUntil([&] { return !c.app().pageKey.isEmpty(); }));
        QCOMPARE(sessions(), 1);
        c.app().closeSession(10000);
        QCOMPARE(server.countCommand("syuuryou"), 1);
        QCOMPARE(sessions(), 0);
        c.app().closeSession(10000);
        QCOMPARE(server.countCommand("syuuryou"), 1);
    }

    void refusedLoginKeepsTypedValues() {
        TestHome home;
        TestServer server;
        Client c(home, server.address());
        QVERIFY(c.toLoginForm());
        typeLogin(c, "lumo", "wrong1");
        // The form is in stop while it waits for input too, so the state alone could end the wait
        // before the reply is in. The message marks the refusal.
        QVERIFY(c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::stop && !c.app().startup()->fields["hyouzix"].isEmpty(); }));
        QCOMPARE(c.app().startup()->fields["hyouzix"],
                 QStringLiteral("ＩＤまたはパスワードが間違っているようです。\r大文字小文字を識別しますので再度確認してください。"));
        QVERIFY(!c.app().startup()->fields["uyobih"].isEmpty()); // the member's hint
        QCOMPARE(edit(c, "tomarubx")->text(), QStringLiteral("lumo"));
        QCOMPARE(edit(c, "passbx")->text(), QStringLiteral("wrong1"));
        QVERIFY(c.window()->findChild<QLabel*>("hyouzix")->isVisible());
        test::grabPng(c.window(), "login-refused");
        // Nothing was remembered or sent for the remember step.
        QCOMPARE(server.countCommand("ckaku"), 0);
        QCOMPARE(mails(server).size(), 0);
    }

    // What the login form says comes from the head office's answer: the
    // wrong-password text only where it answered the check without
    // accepting it; a refusal gives its reason, and an answer that is none
    // (a proxy's page, kekka=0) is told as such.
    void checkReplySaysWhatHappened_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("hint");
        const QString wrong = QStringLiteral("ＩＤまたはパスワードが間違っているようです。\r大文字小文字を識別しますので再度確認してください。");
        QTest::newRow("not accepted") << "passok=0&uyobih=犬の名前" << wrong << QStringLiteral("犬の名前");
        QTest::newRow("not accepted, no hint") << "passok=&kekka=1" << wrong << QString();
        QTest::newRow("refused with a reason") << "error=ただいまログインできません（保守中）&passok=0"
                                               << QStringLiteral("ただいまログインできません（保守中）") << QString();
        QTest::newRow("a proxy's page") << "<html><body>502 Bad Gateway</body></html>"
                                        << StartupScreen::loginUnreadableText() << QString();
        QTest::newRow("bytes that are no reply") << "\x01\x7f=&%%=x=y&<>"
                                                 << StartupScreen::loginUnreadableText() << QString();
        QTest::newRow("kekka=0") << "kekka=0" << StartupScreen::loginNotCheckedText() << QString();
    }
    void checkReplySaysWhatHappened() {
        QFETCH(QString, reply);
        QFETCH(QString, message);
        QFETCH(QString, hint);
        TestHome home;
        test::ScriptedClient c(home);
        c.transport().answer(QStringLiteral("subpcheck"), reply);
        StartupScreen* s = c.app().startup();
        c.app().begin();
        QVERIFY(c.stepUntil([&] { return s->state() == StartupScreen::State::setuzoku; }));
        s->onConnectPressed(300);
        QVERIFY(c.stepUntil([&] { return s->state() == StartupScreen::State::stop; }));
        s->fields.set(QStringLiteral("tomarubx"), QStringLiteral("lumo"));
        s->fields.set(QStringLiteral("passbx"), QStringLiteral("lumo"));
        s->onLoginRequested();
        QVERIFY(c.stepUntil([&] { return s->state() == StartupScreen::State::stop; }));
        c.step(3);
        QCOMPARE(s->state(), StartupScreen::State::stop);
        QCOMPARE(s->fields.value(QStringLiteral("hyouzix")), message);
        QCOMPARE(s->fields.value(QStringLiteral("uyobih")), hint);
        QCOMPARE(s->fields.value(QStringLiteral("tomarubx")), QStringLiteral("lumo"));
    }

    // The stand-in's throttle after five wrong passwords: a try within its
    // wait is refused, and the form shows the head office's reason, not the
    // wrong-password text. (The wait starts at 1 s and doubles with each
    // failure, so a loaded machine may need a few more tries to meet it.)
    void throttledLoginShowsTheReason() {
        TestHome home;
        TestServer server;
        Client c(home, server.address());
        QVERIFY(c.toLoginForm());
        StartupScreen* s = c.app().startup();
        QStringList shown;
        for (int i = 0; i < 12 && !shown.contains(reasons::tooManyTries); ++i) {
            typeLogin(c, "lumo", "wrong");
            QVERIFY(c.stepUntil([&] { return s->state() == StartupScreen::State::stop; }));
            shown << s->fields.value(QStringLiteral("hyouzix"));
        }
        QVERIFY2(shown.contains(reasons::tooManyTries), qPrintable(shown.join(QStringLiteral(" | "))));
        // Before it, each try was answered as a wrong password.
        for (int i = 0; i < 5; ++i)
            QVERIFY(shown.at(i).startsWith(QStringLiteral("ＩＤまたはパスワード")));
    }

    void onlyDigitsAndLowercaseCanBeTyped() {
        TestHome home;
        TestServer server;
        Client c(home, server.address());
        QVERIFY(c.toLoginForm());
        // Each key is judged by itself: A, - and ! are dropped while b, 9 and z stay, so the text
        // becomes b9z instead of being refused as a whole.
        QTest::keyClicks(edit(c, "tomarubx"), "Ab-9z!");
        QCOMPARE(edit(c, "tomarubx")->text(), QStringLiteral("b9z"));
    }

    void emptyFieldsSendNothing() {
        TestHome home;
        TestServer server;
        Client c(home, server.address());
        QVERIFY(c.toLoginForm());
        QTest::keyClicks(edit(c, "tomarubx"), "lumo");
        // Return in the ID field acts like OK. The message is compared without a step in between,
        // so the client must notice the empty password at once, with no reply from the server.
        QTest::keyClick(edit(c, "tomarubx"), Qt::Key_Return);
        QCOMPARE(c.app().startup()->fields["hyouzix"], QStringLiteral("ログインＩＤとパスワードを入力してください。"));
        QCOMPARE(c.app().startup()->stateName(), QStringLiteral("stop"));
        QCOMPARE(server.countCommand("subpcheck"), 0);
    }

    // Follows one login to its end: Return starts the password check, the go state shows that it
    // was accepted, and the access mail then goes out on its own and is awaited separately.
    void enterLogsInAndMailsOnce() {
        TestHome home;
        TestServer server;
        Client c(home, server.address());
        QVERIFY(c.toLoginForm());
        QTest::keyClicks(edit(c, "tomarubx"), "lumo");
        QTest::keyClicks(edit(c, "passbx"), "lumo");
        QTest::keyClick(edit(c, "passbx"), Qt::Key_Return);
        QVERIFY(c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::go; }));
        QCOMPARE(c.app().idwa, QStringLiteral("lumo"));
        QCOMPARE(c.app().passwa, QStringLiteral("lumo"));
        QVERIFY(!c.app().idnowa.isEmpty());
        QVERIFY(!c.app().namedawa.isEmpty());
        QCOMPARE(c.app().kanriname, c.app().namedawa);
        // The password travels as its digest only.
        for (const auto& r : server.office().received())
            if (r.command == "subpcheck") {
                // ID and password are the same word here, so a password sent in clear would still
                // look plausible; only the comparison with the digest tells them apart.
                QCOMPARE(field(r, "sdata"), md5Hash("lumo"));
                QCOMPARE(field(r, "idwa"), QStringLiteral("lumo"));
                // Compared with the server's own setting, so the client has to send back the value
                // that this server uses.
                QCOMPARE(field(r, "ango"), server.office().setting("velmaron", "ango"));
            }
        // The go state does not wait for the mail, so its own end state is awaited.
        QVERIFY(c.stepUntil([&] { return c.app().mail()->stateName() == "owari"; }));
        // A few more steps give a second mail time to arrive before the count is compared with 1.
        c.step(5);
        // The list is kept in a variable because m below refers into it.
        const auto sent = mails(server);
        QCOMPARE(sent.size(), 1);
        const auto& m = sent.first();
        QStringList names;
        for (const auto& p : m.fields)
            names << p.first;
        // A list comparison, so the order of the fields matters as well as their presence.
        QCOMPARE(names, QStringList({"dameda", "command", "mailto", "email", "subject", "message", "errormail", "end"}));
        QCOMPARE(field(m, "command"), QString());
        // With a title T and a platform tag P the subject reads T(P12.3).
        QCOMPARE(field(m, "subject"), server.office().setting("velmaron", "maintitle") + "(" +
                                          c.app().clientSettings().platformTag() + "12.3)");
        QCOMPARE(field(m, "message"), "hostname :" + server.office().setting("velmaron", "host") +
                                          QStringLiteral("\n\n長期保証会員用\nvelmaron\nlumo"));
        QCOMPARE(field(m, "errormail"), QString());

        // The login page under the menu takes no focus and no keys.
        QLineEdit* id = edit(c, "tomarubx");
        // The login page still exists below the menu after login, so a field left enabled could
        // take keys meant for the menu.
        QVERIFY(!id->isEnabled());
        QVERIFY(!id->hasFocus());
        // The key is sent straight to the disabled field. The screen's stored value and the
        // widget's text are separate, so both are checked to be unchanged.
        QTest::keyClicks(id, "x");
        QCOMPARE(c.app().startup()->fields[QStringLiteral("tomarubx")], QStringLiteral("lumo"));
        QCOMPARE(id->text(), QStringLiteral("lumo"));
    }

    // The remember request and the access mail are sent and not waited for:
    // when they fail, the first notice box (which after login stays until
    // OK) says nothing; the mail's failure goes to the second box.
    void backgroundRequestsFailQuietly() {
        TestHome home;
        TestServer server;
        test::FaultServer faults(server.address());
        faults.setFault("ckaku", test::FaultServer::Fault::status500);
        faults.setFault("tomail8.cgi", test::FaultServer::Fault::status500);
        Client c(home, faults.address());
        QStringList firstBox, secondBox;
        QObject::connect(&c.app().gaidmc(), &NoticeBox::changed, [&] {
            if (c.app().gaidmc().isVisible() && !firstBox.contains(c.app().gaidmc().tyuitext()))
                firstBox << c.app().gaidmc().tyuitext();
        });
        QObject::connect(&c.app().gaidxmc(), &NoticeBox::changed, [&] {
            if (c.app().gaidxmc().isVisible() && !secondBox.contains(c.app().gaidxmc().tyuitext()))
                secondBox << c.app().gaidxmc().tyuitext();
        });
        QVERIFY(c.toLoginForm());
        QCOMPARE(c.app().startup()->nokosumc()->stateName(), QStringLiteral("an0")); // sends a remember request
        typeLogin(c, "lumo", "lumo");
        QVERIFY(c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::go; }));
        QSignalSpy rememberDone(&c.app().startup()->channel, &Channel::statusChanged);
        QVERIFY(c.stepUntil([&] { return rememberDone.count() > 0 && c.app().mail()->stateName() == "owari"; }));
        c.step(5);
        QCOMPARE(faults.count("ckaku"), 1);
        QCOMPARE(faults.count("tomail8.cgi"), 1);
        QVERIFY2(!firstBox.contains(Channel::errorStatusText(500)), qPrintable(firstBox.join(" | ")));
        // The mail's own words: nothing for the clerk to do again.
        QVERIFY2(secondBox.contains(AccessMailPanel::failedText()), qPrintable(secondBox.join(" | ")));
        for (const QStringList& box : {firstBox, secondBox})
            for (const QString& text : box)
                QVERIFY2(!text.contains(QStringLiteral("もう一度操作してください")), qPrintable(text));
        // The session goes on: the menu has asked for the head office's message.
        QVERIFY(faults.count("submesyomu") >= 1);
    }

    // A password check that fails on the way (not refused, not accepted)
    // leaves the login form with what was typed, usable: OK sends the check
    // again, and the way back to the connection screen is offered.
    void failedCheckKeepsTheFormUsable() {
        TestHome home;
        TestServer server;
        test::FaultServer faults(server.address());
        // The last argument limits the fault to one check, so the second one, sent by Return
        // further down, gets through.
        faults.setFault("subpcheck", test::FaultServer::Fault::close, 1);
        Client c(home, faults.address());
        QVERIFY(c.toLoginForm());
        typeLogin(c, "lumo", "lumo");
        QVERIFY(c.stepUntil([&] { return c.app().startup()->readFailed(); }));
        QCOMPARE(c.app().startup()->stateName(), QStringLiteral("stop"));
        QCOMPARE(edit(c, "tomarubx")->text(), QStringLiteral("lumo"));
        QCOMPARE(edit(c, "passbx")->text(), QStringLiteral("lumo"));
        QCOMPARE(c.app().gaidmc().tyuitext(), Channel::unreachableText());
        QVERIFY(c.app().startup()->fields["hyouzix"].isEmpty()); // not the wrong-password message
        QVERIFY(c.window()->findChild<QWidget*>("loginmodorubutton")->isVisible());
        test::grabPng(c.window(), "login-read-failed");
        // The form is drawn once in a tall window and then set wide again before the test goes on.
        c.window()->resize(800, 1280);
        test::grabPng(c.window(), "login-read-failed-tall");
        c.window()->resize(1280, 800);
        QCOMPARE(faults.count("subpcheck"), 1);

        // Nothing is typed again: the second check has to use the values still in the form. The
        // count then goes from 1 to 2.
        QTest::keyClick(edit(c, "passbx"), Qt::Key_Return);
        QVERIFY(c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::go; }));
        QCOMPARE(faults.count("subpcheck"), 2);
    }

    // Here the fault stays on, so trying again through the fault server would not help. The way
    // out is to go back, change the address and connect anew.
    void failedCheckGoesBackToConnection() {
        TestHome home;
        TestServer server;
        test::FaultServer faults(server.address());
        faults.setFault("subpcheck", test::FaultServer::Fault::status500);
        Client c(home, faults.address());
        QVERIFY(c.toLoginForm());
        typeLogin(c, "lumo", "lumo");
        QVERIFY(c.stepUntil([&] { return c.app().startup()->readFailed(); }));
        // The step back needs no request, so the connection state is compared at once, without
        // stepping.
        test::clickButton(c.window(), "loginmodorubutton");
        QCOMPARE(c.app().startup()->stateName(), QStringLiteral("setuzoku"));
        // Straight to the stand-in this time; the typed login stays.
        c.app().startup()->fields.set("mainurlx", server.address());
        // Connecting anew goes through the start sequence again and ends at the login form.
        c.app().startup()->onConnectPressed(300);
        QVERIFY(c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::stop; }));
        QCOMPARE(edit(c, "tomarubx")->text(), QStringLiteral("lumo"));
        // The password is not compared, but it must have stayed too: OK is pressed without typing,
        // and the login is accepted.
        test::clickButton(c.window()->loginPage(), "okdabutton");
        QVERIFY(c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::go; }));
    }

    void rememberThenForget() {
        TestHome home;
        TestServer server;
        {
            Client c(home, server.address());
            QVERIFY(c.toLoginForm());
            QCOMPARE(c.app().startup()->nokosumc()->stateName(), QStringLiteral("an0"));
            test::clickButton(c.window(), "playbutton");
            QCOMPARE(c.app().startup()->nokosumc()->stateName(), QStringLiteral("remember"));
            QCOMPARE(c.app().startup()->nokosumc()->fields["setumei"], RememberToggle::explanation());
            typeLogin(c, "lumo", "lumo");
            QVERIFY(c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::go; }));
            QVERIFY(c.stepUntil([&] { return server.countCommand("ckaku") == 1; }));
            // The client's cookie is its key to the stored login: the user's eyes only.
            finishLocalWrites();
            const QFileInfo jar(home.file("kaden/cookies.txt"));
            QVERIFY(jar.exists());
            QVERIFY(!(jar.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup)));
        }
        {
            // A new run: the cookie jar is read back from disk.
            Client c(home, server.address());
            QVERIFY(c.toLoginForm());
            QCOMPARE(c.app().startup()->fields["tomarubx"], QStringLiteral("lumo"));
            // The form is filled with the server's token for this client, not the password.
            const QString token = edit(c, "passbx")->text();
            QCOMPARE(token.size(), 32);
            QVERIFY(token != QStringLiteral("lumo"));
            QCOMPARE(c.app().startup()->nokosumc()->stateName(), QStringLiteral("kept"));
            // Kept: logging in sends no remember request.
            test::clickButton(c.window()->loginPage(), "okdabutton");
            QVERIFY(c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::go; }));
            c.step(5);
            QCOMPARE(server.countCommand("ckaku"), 1);
        }
        {
            Client c(home, server.address());
            QVERIFY(c.toLoginForm());
            QCOMPARE(c.app().startup()->fields["tomarubx"], QStringLiteral("lumo"));
            test::clickButton(c.window(), "playbutton"); // kept -> an0: forget
            QCOMPARE(c.app().startup()->nokosumc()->stateName(), QStringLiteral("an0"));
            test::clickButton(c.window()->loginPage(), "okdabutton");
            QVERIFY(c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::go; }));
            QVERIFY(c.stepUntil([&] { return server.countCommand("ckaku") == 2; }));
        }
        {
            Client c(home, server.address());
            QVERIFY(c.toLoginForm());
            QCOMPARE(c.app().startup()->fields["tomarubx"], QString());
            QCOMPARE(c.app().startup()->fields["passbx"], QString());
        }
    }

    // What the user typed is never kept: the remembered login is a token of this
    // client, which logs in from here and from nowhere else.
    void rememberedLoginKeepsNoPassword() {
        TestHome home, otherHome;
        TestServer server;
        // Unlike the ID on purpose. With lumo as both, the search through the database files would
        // also find the ID, which says nothing about the password.
        const QString password = QStringLiteral("qz7kw3vx9t");
        // The member is written straight into the server's store, so the search at the end covers
        // what creating a member leaves there as well as what the requests leave.
        members::create(server.office().store(), QStringLiteral("velmaron"),
                        {QStringLiteral("1077"), QStringLiteral("kura"), password, QStringLiteral("くら電器"),
                         QString(), {}});
        {
            Client c(home, server.address());
            QVERIFY(c.toLoginForm());
            c.app().startup()->nokosumc()->onPlayPressed();
            QCOMPARE(c.app().startup()->nokosumc()->stateName(), QStringLiteral("remember"));
            typeLogin(c, "kura", password);
            QVERIFY(c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::go; }));
            QVERIFY(c.stepUntil([&] { return server.countCommand("ckaku") == 1; }));
            // The password did travel with the remember request, and went no further.
            bool sent = false;
            // Without this the search of the files would prove little: a password that never
            // reached the server could not have been stored by the remember request.
            for (const auto& r : server.office().received())
                sent = sent || (r.command == "ckaku" && field(r, "pass") == password);
            QVERIFY(sent);
        }
        // Declared outside the blocks because the second client, with another home, tries the
        // token after the first has ended.
        QString token;
        {
            Client c(home, server.address());
            QVERIFY(c.toLoginForm());
            token = c.app().startup()->fields["passbx"];
            QVERIFY(!token.isEmpty() && token != password);
            // OK with the filled-in values untouched: from this home the token is accepted in
            // place of the password.
            test::clickButton(c.window()->loginPage(), "okdabutton");
            QVERIFY(c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::go; }));
            QCOMPARE(c.app().idwa, QStringLiteral("kura"));
        }
        {
            // Another client that learnt the token gets nowhere with it.
            Client c(otherHome, server.address());
            QVERIFY(c.toLoginForm());
            typeLogin(c, "kura", token);
            // A refusal as for a wrong password. The message is part of the condition because the
            // form was in stop before OK, too.
            QVERIFY(c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::stop && !c.app().startup()->fields["hyouzix"].isEmpty(); }));
        }
        // Neither the database nor its journal holds the password, in any form the client sent.
        server.office().store().exec(QStringLiteral("PRAGMA wal_checkpoint(FULL)"));
        // The checkpoint copies the journal's pages into the main file but can leave them in the
        // journal as well, so both files are read.
        for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
            QFile db(server.dbPath() + suffix);
            // There need not be a journal file; one that cannot be opened is passed over.
            if (!db.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = db.readAll();
            // An empty file would pass both searches without having shown anything.
            QVERIFY(!bytes.isEmpty());
            // The two searches cover the two forms in which the password travels: in clear with
            // the remember request and as a digest with the password check.
            QVERIFY2(!bytes.contains(password.toUtf8()), qPrintable(db.fileName()));
            QVERIFY2(!bytes.contains(md5Hash(password).toLatin1()), qPrintable(db.fileName()));
        }
    }

    // Two homes mean two cookie jars. The server holds a login for the first client only, so the
    // second must find its ID field empty.
    void anotherClientHasItsOwnStoredLogin() {
        TestHome homeA, homeB;
        TestServer server;
        {
            Client a(homeA, server.address());
            QVERIFY(a.toLoginForm());
            a.app().startup()->nokosumc()->onPlayPressed();
            QVERIFY(a.login());
            // Once this request is in, the empty field of the second client cannot be explained by
            // the first login not having arrived yet.
            QVERIFY(a.stepUntil([&] { return server.countCommand("ckaku") == 1; }));
        }
        Client b(homeB, server.address());
        QVERIFY(b.toLoginForm());
        QCOMPARE(b.app().startup()->fields["tomarubx"], QString());
    }

    void specialMessageMovesTheClient() {
        TestHome home;
        TestServer oldServer, newServer;
        oldServer.setSetting("tokumes", QStringLiteral("サーバーを移転しました。"));
        oldServer.setSetting("tokuurl", " " + newServer.address().replace("//", "// "));
        {
            Client c(home, oldServer.address());
            c.app().begin();
            c.app().startup()->onConnectPressed(300);
            QVERIFY(c.stepUntil([&] { return c.app().startup()->tokumesmc()->isShown(); }));
            QCOMPARE(c.app().startup()->stateName(), QStringLiteral("tokumes"));
            // Read over the wait page, however quick the settings were.
            QVERIFY(c.window()->findChild<QLabel*>("waittext") && c.window()->findChild<QLabel*>("waittext")->isVisible());
            QVERIFY(c.window()->findChild<QWidget*>("tokumesmc")->findChild<QTextBrowser*>("messagearea")->toPlainText().contains(
                QStringLiteral("お手数ですが以下のURLにアクセスしなおしてください。")));
            test::grabPng(c.window(), "special-message");
            test::clickButton(c.window(), "idoubutton");
            QCOMPARE(c.app().mainurlxx, newServer.address());
            QCOMPARE(c.app().mainurl, newServer.address() + "kaden/velmaron/");
            QVERIFY(c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::stop; }));
            QCOMPARE(newServer.countCommand("cyomu"), 1);
            QCOMPARE(oldServer.countCommand("cyomu"), 0);
        }
        Client next(home, "http://127.0.0.1:9/", false);
        next.app().begin();
        QCOMPARE(next.app().startup()->fields["mainurlx"], newServer.address());
    }

    // The row named same shows that the client counts itself as 12. Only the higher number 13
    // brings up the panel; an empty or non-numeric value is no reason to stop.
    void upgradePanel_data() {
        QTest::addColumn<QString>("airversion");
        QTest::addColumn<bool>("shown");
        QTest::newRow("same") << "12" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("newer") << "13" << true;
        QTest::newRow("not a number") << "x13" << false;
    }
    void upgradePanel() {
        QFETCH(QString, airversion);
        QFETCH(bool, shown);
        TestHome home;
        TestServer server;
        server.setSetting("airversion", airversion);
        server.setSetting("airfilename", "kaiin13.lzh");
        // The built-in server address is not the one the clerk connects to.
        Client c(home, QStringLiteral("http://127.0.0.1:9/"));
        c.app().begin();
        // The address in the field is the one used when connect is pressed, not the one the client
        // was made with.
        c.app().startup()->fields.set(QStringLiteral("mainurlx"), server.address());
        c.app().startup()->onConnectPressed(300);
        // Either outcome ends the wait, so a row with the wrong result fails at the comparison
        // below and not by running out of time.
        QVERIFY(c.stepUntil([&] {
            return c.app().startup()->state() == StartupScreen::State::stop || c.app().startup()->airvermc()->isShown();
        }));
        QCOMPARE(c.app().startup()->airvermc()->isShown(), shown);
        if (!shown)
            return;
        QVERIFY(c.window()->findChild<QWidget*>("airvermc")->isVisible());
        // The download folder is on the server the client is connected to.
        const QString html = c.app().startup()->airvermc()->html();
        QVERIFY2(html.contains("href=\"" + server.address() + "download/kaiin13.lzh\""), qPrintable(html));
        QVERIFY(html.contains("href=\"" + server.address() + "download/index.html\""));
        // So is the help page.
        c.app().openHelp();
        QCOMPARE(c.browser().opened.last().toString(), server.address() + "kaden/subhelpair.html");
        test::grabPng(c.window(), "upgrade-panel");
        // While the panel is open the start sequence stands still, so the next request has not
        // been sent.
        QCOMPARE(server.countCommand("cyomu"), 0);
        test::clickButton(c.window()->findChild<QWidget*>("airvermc"), "cancelbutton2");
        QVERIFY(c.app().exited());
        // Having exited is a state the app reports, and the client object can still be stepped.
        // These steps show that it sends nothing more.
        c.step(3);
        QCOMPARE(server.countCommand("cyomu"), 0);
        QCOMPARE(server.countCommand("subpcheck"), 0);
    }

    // The other way out of the panel: OK lets the start sequence run on to the login form with the
    // present version.
    void upgradeOkContinues() {
        TestHome home;
        TestServer server;
        server.setSetting("airversion", "13");
        Client c(home, server.address(), false);
        c.app().begin();
        c.app().startup()->onConnectPressed(300);
        QVERIFY(c.stepUntil([&] { return c.app().startup()->airvermc()->isShown(); }));
        // This test sets no airfilename itself, so the link must name another file than in the
        // test before.
        QVERIFY(c.app().startup()->airvermc()->html().contains("Tovelinkaiin.exe"));
        c.app().startup()->airvermc()->onOkPressed();
        QVERIFY(c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::stop; }));
        QVERIFY(!c.app().exited());
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file has to be included after
// it because the class is declared in this source file.
QTEST_MAIN(LoginTest)
#include "LoginTest.moc"
