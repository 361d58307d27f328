#include "FaultServer.h"
#include "app/StartupScreen.h"
#include "net/CookieJar.h"
#include "net/Transport.h"
#include "HeadOffice.h"
#include "TestSupport.h"
#include "shell/MainWindowView.h"
#include "app/NoticeBox.h"
#include "app/NoticeView.h"
#include "util/LocalFile.h"
#include "util/ShiftJis.h"
#include "util/Text.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace kaden;
using test::Client;
using test::TestHome;
using test::TestServer;

namespace {
// Where a widget was when it was shown.
class ShownAt : public QObject {
public:
    explicit ShownAt(QWidget* w) { w->installEventFilter(this); }
    QList<QRect> places;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show)
            places << static_cast<QWidget*>(o)->geometry();
        return false;
    }
};

// Creates the parent folder first, because opening a file for writing does not create folders. A
// failed QVERIFY leaves this helper only: the failure is recorded, but the calling test runs on.
void writeRaw(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class StartupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The first line of the file is the address and the second the site, and each falls back on
    // its own. "DEFAULT" stands for the address handed to the Client; the site falls back to
    // "velmaron".
    void addressFile_data() {
        QTest::addColumn<QByteArray>("content"); // "-" : no file
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("site");
        QTest::newRow("LF") << QByteArray("https://ho.example.jp/\nabcsite\n") << "https://ho.example.jp/" << "abcsite";
        QTest::newRow("CR LF") << QByteArray("https://ho.example.jp/\r\nabcsite\r\n") << "https://ho.example.jp/" << "abcsite";
        QTest::newRow("missing") << QByteArray("-") << "DEFAULT" << "velmaron";
        QTest::newRow("empty") << QByteArray("") << "DEFAULT" << "velmaron";
        // No line end at all: the address still counts, and only the site takes its default.
        QTest::newRow("one line") << QByteArray("https://ho.example.jp/") << "https://ho.example.jp/" << "velmaron";
        // "店舗" in Shift_JIS
        QTest::newRow("Shift_JIS") << QByteArray("https://ho.example.jp/\n\x93\x58\x95\xdc\n") << "https://ho.example.jp/"
                                   << QStringLiteral("店舗");
        // Loading applies no length rule. The same two-character site is refused later, when
        // connect is pressed (see connectRules).
        QTest::newRow("two-char site is kept") << QByteArray("https://ho.example.jp/\nab\n") << "https://ho.example.jp/" << "ab";
    }
    void addressFile() {
        QFETCH(QByteArray, content);
        QFETCH(QString, address);
        QFETCH(QString, site);
        TestHome home;
        // The file has to be in place before begin(), after which the fields are expected to be
        // filled. An empty content still writes a file, so "empty" and "missing" are different
        // cases.
        if (content != "-")
            writeRaw(home.file("kaden/mainurl.dat"), content);
        Client c(home, "http://127.0.0.1:9/", false);
        c.app().begin();
        QCOMPARE(c.app().startup()->stateName(), QStringLiteral("setuzoku"));
        QCOMPARE(c.app().startup()->fields["mainurlx"], address == "DEFAULT" ? QStringLiteral("http://127.0.0.1:9/") : address);
        QCOMPARE(c.app().startup()->fields["mainidx"], site);
    }

    void connectRules_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("site");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("mainurl");
        QTest::newRow("10 chars refused") << "http://abc" << "velmaron" << false << "";
        QTest::newRow("11 chars accepted") << "http://abcd" << "velmaron" << true << "http://abcdkaden/velmaron/";
        QTest::newRow("site 2 refused") << "https://ho.example.jp/" << "ab" << false << "";
        QTest::newRow("site 3 accepted") << "https://ho.example.jp/" << "abc" << true << "https://ho.example.jp/kaden/abc/";
        // Spaces go from the start, the middle and the end alike, before the URL is built.
        QTest::newRow("spaces removed") << " https://ho.exa mple.jp/ " << " vel maron" << true << "https://ho.example.jp/kaden/velmaron/";
        QTest::newRow("not http") << "ftp://ho.example.jp/" << "velmaron" << false << "";
        // Only the ASCII space is removed. The full-width one is kept and ends up inside mainurl.
        QTest::newRow("full-width space stays") << QStringLiteral("https://ho.example.jp/　") << "abc" << true
                                                << QStringLiteral("https://ho.example.jp/　kaden/abc/");
    }
    void connectRules() {
        QFETCH(QString, address);
        QFETCH(QString, site);
        QFETCH(bool, accepted);
        QFETCH(QString, mainurl);
        TestHome home;
        Client c(home, "http://127.0.0.1:9/", false);
        c.app().begin();
        c.app().startup()->fields.set("mainurlx", address);
        c.app().startup()->fields.set("mainidx", site);
        c.app().startup()->onConnectPressed(400);
        // The cleaned text is put back into the fields whether or not the entry is accepted, so
        // these two checks stand before the branch.
        QCOMPARE(c.app().startup()->fields["mainurlx"], removeAsciiSpaces(address));
        QCOMPARE(c.app().startup()->fields["mainidx"], removeAsciiSpaces(site));
        if (accepted) {
            QCOMPARE(c.app().mainurl, mainurl);
            // An accepted press leaves the connection state within the call itself; no step is
            // needed here.
            QVERIFY(c.app().startup()->state() != StartupScreen::State::setuzoku);
            // What is saved is the cleaned entry, one value to a line with a closing newline,
            // which is the layout addressFile reads back. The result is checked before it is
            // dereferenced.
            const auto file = readShiftJisFile(home.file("kaden/mainurl.dat"), 8192);
            QVERIFY(file);
            QCOMPARE(*file, removeAsciiSpaces(address) + "\n" + removeAsciiSpaces(site) + "\n");
        } else {
            QCOMPARE(c.app().startup()->stateName(), QStringLiteral("setuzoku"));
            QVERIFY(c.app().gaidmc().isVisible());
            QCOMPARE(c.app().gaidmc().tyuitext(), QStringLiteral("正しい接続URLとユーザーIDを代入してください。"));
            QCOMPARE(c.app().gaidmc().color(), 0xFF3300u);
            QCOMPARE(c.app().gaidy, 300);
            // A refused entry must not reach the disk, or the next start would offer it again as
            // the saved address.
            QVERIFY(!QFile::exists(home.file("kaden/mainurl.dat")));
        }
    }

    void emptyHomeToLoginForm() {
        TestHome home;
        TestServer server;
        Client c(home, server.address());
        QVERIFY(c.toLoginForm());
        QCOMPARE(c.app().mainurl, server.address() + "kaden/velmaron/");
        QCOMPARE(c.app().startup()->fields["maintitle"], server.office().setting("velmaron", "maintitle"));
        QCOMPARE(c.app().startup()->fields["hyouziz"], QStringLiteral("IDパスワード共に「lumo」でログインできます。"));
        QCOMPARE(c.app().startup()->fields["tomarubx"], QString());
        QCOMPARE(c.app().startup()->fields["passbx"], QString());
        QCOMPARE(server.countCommand("setuyomu"), 1);
        QCOMPARE(server.countCommand("cyomu"), 1);
        auto* login = c.window()->loginPage();
        QVERIFY(login->isVisible());
        QVERIFY(c.window()->findChild<QLineEdit*>("tomarubx")->isVisible());
        auto* demo = login->findChild<QLabel*>("hyouziz");
        QVERIFY(demo->isVisible());
        QCOMPARE(demo->text(), QStringLiteral("IDパスワード共に「lumo」でログインできます。"));
        test::grabPng(c.window(), "login-form");
    }

    // A first start leaves both files on disk by the time the login form
    // shows, each written while the client waits for the head office: the
    // address file once the settings read has gone out, the cookie the
    // settings reply set once the stored-login read's body has. No notice
    // was needed, so none was built.
    void firstStartWritesItsFilesWhileWaiting() {
        TestHome home;
        TestServer server;
        // The real transport, with the files on disk noted at each request.
        struct Watching : Transport {
            explicit Watching(const TestHome& home) : home(home), http(home.file("kaden/cookies.txt"), 5000) {}
            bool post(const QUrl& url, const FormPairs& pairs, std::function<void(const PostResult&)> done) override {
                finishLocalWrites(); // what was asked to be written by now
                seen << QStringLiteral("%1 address:%2 cookie:%3")
                            .arg(url.fileName())
                            .arg(QFile::exists(home.file("kaden/mainurl.dat")))
                            .arg(QFile::exists(home.file("kaden/cookies.txt")));
                return http.post(url, pairs, std::move(done));
            }
            const TestHome& home;
            HttpTransport http;
            QStringList seen;
        } transport(home);
        Client c(home, server.address(), true, &transport);
        QVERIFY(c.toLoginForm());
        QVERIFY(c.window()->loginPage()->isVisible());
        QCOMPARE(transport.seen, QStringList({"kadenkanri8.cgi address:0 cookie:0", "cooke8.cgi address:1 cookie:0"}));
        const LocalRead address = readLocalFile(home.file("kaden/mainurl.dat"), 8192);
        QVERIFY(address.found);
        QCOMPARE(address.bytes, (server.address() + "\nvelmaron\n").toLatin1());
        const LocalRead cookies = readLocalFile(home.file("kaden/cookies.txt"), 8192);
        QVERIFY(cookies.found);
        QVERIFY2(cookies.bytes.startsWith("kadenclient="), cookies.bytes.constData());
        QVERIFY(!transport.http.cookieJar()->hasUnsavedChange());
        QCOMPARE(server.countCommand("setuyomu"), 1);
        QCOMPARE(server.countCommand("cyomu"), 1);
        QVERIFY(!c.window()->findChild<NoticeView*>());
    }

    // Connect is not pressed, so no server has to answer at this address.
    void connectionScreenShot() {
        TestHome home;
        Client c(home, "http://127.0.0.1:8080/");
        c.app().begin();
        c.step();
        QVERIFY(c.window()->connectionPage()->isVisible());
        test::grabPng(c.window(), "connection-screen");
    }

    // The connection screen is all that is built at start; a page built
    // later shows what its fields already hold (the login form, built once
    // the reads are on their way or when it is first asked for, comes up
    // with the demo hint and the password hint that were set before it).
    void pagesAreBuiltWhenFirstNeeded() {
        TestHome home;
        Client c(home, "http://127.0.0.1:9/", true);
        c.app().begin();
        c.step();
        QVERIFY(c.window()->connectionPage()->isVisible());
        QVERIFY(c.window()->findChild<QLineEdit*>("mainurlx"));
        for (const char* name : {"tomarubx", "passbx", "playbutton", "loginmodorubutton", "saisoubutton", "waittext",
                                 "setumei_lock", "tokumesmc", "airvermc", "gaidmc", "gaidxmc"})
            QVERIFY2(!c.window()->findChild<QWidget*>(name), name);
        // A notice shown before the form is built (a failed address write
        // is one) has its view made then, its OK button in the tab order
        // between the two pages' controls.
        c.app().gaid(QStringLiteral("お知らせ"), 0xCC0000, 200);
        auto* notice = c.window()->findChild<NoticeView*>("gaidmc");
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(notice->textLabel()->text(), QStringLiteral("お知らせ"));
        c.app().startup()->fields.set("hyouziz", QStringLiteral("IDパスワード共に「lumo」でログインできます。"));
        c.app().startup()->fields.set("uyobih", QStringLiteral("いつもの四文字"));
        QWidget* login = c.window()->loginPage();
        QVERIFY(login && !login->isVisible()); // built, not shown
        auto* demo = login->findChild<QLabel*>("hyouziz");
        QVERIFY(demo);
        QCOMPARE(demo->text(), QStringLiteral("IDパスワード共に「lumo」でログインできます。"));
        QVERIFY(demo->isVisibleTo(login));
        QCOMPARE(login->findChild<QLabel*>("uyobih")->text(), QStringLiteral("いつもの四文字"));
        QVERIFY(login->findChild<QLabel*>("uyobih")->isVisibleTo(login));
        QVERIFY(!login->findChild<QLabel*>("hyouzix")->isVisibleTo(login)); // still empty
        // Tab goes from the connection screen's controls on to the login
        // form's, in the table's order (past what takes no focus).
        auto tabFrom = [](QWidget* w) {
            do
                w = w->nextInFocusChain();
            while (w->focusPolicy() == Qt::NoFocus);
            return w;
        };
        QCOMPARE(tabFrom(c.window()->findChild<QWidget*>("tukaikatabutton")), c.window()->findChild<QWidget*>("tomarubx"));
        QCOMPARE(tabFrom(c.window()->findChild<QWidget*>("tomarubx")), c.window()->findChild<QWidget*>("passbx"));
    }

    void lockedSiteNeverShowsLogin() {
        TestHome home;
        TestServer server;
        server.setSetting("systemlock", "1");
        Client c(home, server.address());
        QVERIFY(c.toConnectionScreen());
        c.app().startup()->onConnectPressed(300);
        QVERIFY(c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::lock; }));
        c.step(10);
        QCOMPARE(c.app().startup()->stateName(), QStringLiteral("lock"));
        QCOMPARE(c.app().startup()->fields["setumei"], QStringLiteral("ただいま システムが停止してます。管理者に問い合わせてください。"));
        QVERIFY(!c.window()->loginPage()->isVisible());
        test::grabPng(c.window(), "system-locked");
    }

    // Where kaden/ cannot be written, the user hears it once, and the run
    // goes on: the address file and the cookie file both fail to save.
    void unwritableFolderIsSaidOnce() {
        TestHome home;
        TestServer server;
        writeRaw(home.file("kaden"), "a file where the folder should be");
        Client c(home, server.address(), false);
        int shown = 0;
        auto phase = NoticeBox::Phase::hidden;
        QObject::connect(&c.app().gaidmc(), &NoticeBox::changed, [&] {
            if (c.app().gaidmc().phase() == NoticeBox::Phase::shown && phase != NoticeBox::Phase::shown &&
                c.app().gaidmc().tyuitext() == App::localFileNotWrittenText())
                ++shown;
            phase = c.app().gaidmc().phase();
        });
        c.app().begin();
        c.app().startup()->onConnectPressed(300);
        QVERIFY(c.stepUntil([&] { return c.app().gaidmc().isVisible(); }));
        QCOMPARE(c.app().gaidmc().tyuitext(), App::localFileNotWrittenText());
        QCOMPARE(c.app().gaidmc().color(), 0xCC0000u);
        c.app().gaidmc().pressOk();
        QVERIFY(c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::stop; }));
        QCOMPARE(server.countCommand("cyomu"), 1); // the server has set its cookie by now
        QVERIFY(!QFile::exists(home.file("kaden/cookies.txt")));
        QCOMPARE(shown, 1);
    }

    void mistypedSiteSaysSoAndReturnsToTheConnection() {
        TestHome home;
        TestServer server;
        Client c(home, server.address());
        QVERIFY(c.toConnectionScreen());
        c.app().startup()->fields.set("mainidx", "velmaro");
        c.app().startup()->onConnectPressed(300);
        QVERIFY(c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::setuzoku; }));
        QVERIFY(c.app().gaidmc().isVisible());
        QCOMPARE(c.app().gaidmc().tyuitext(), QStringLiteral("サイトがありません"));
        QCOMPARE(server.countCommand("cyomu"), 0);
        // Corrected, it connects.
        c.app().startup()->fields.set("mainidx", "velmaron");
        c.app().startup()->onConnectPressed(300);
        QVERIFY(c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::stop; }));
    }

    // A settings read that fails is said once and then offers the way
    // forward on the wait page: back to the connection screen with the typed
    // address, and from there to a server that answers.
    void unreachableServerOffersTheWayBack() {
        TestHome home;
        TestServer server;
        Client c(home, "http://127.0.0.1:9/"); // nothing listens on port 9
        c.app().begin();
        c.app().startup()->onConnectPressed(300);
        QCOMPARE(c.app().startup()->stateName(), QStringLiteral("loop"));
        // The failure is known only after the client has been stepped. Until then the wait page is
        // an ordinary wait.
        QVERIFY(!c.app().startup()->readFailed());
        QVERIFY(c.stepUntil([&] { return c.app().startup()->readFailed(); }));
        QVERIFY(c.app().gaidmc().isVisible());
        QCOMPARE(c.app().gaidmc().tyuitext(), Channel::unreachableText());
        auto* back = c.window()->findChild<QWidget*>("setuzokumodorubutton");
        auto* retry = c.window()->findChild<QWidget*>("saisoubutton");
        // The pointers are tested first, so a button that was not found fails the check instead of
        // crashing it.
        QVERIFY(back && back->isVisible() && retry && retry->isVisible());
        QCOMPARE(c.window()->findChild<QLabel*>("waittext")->text(), QStringLiteral("サーバーから応答がありませんでした。"));
        test::grabPng(c.window(), "startup-read-failed");
        c.window()->resize(800, 1280);
        test::grabPng(c.window(), "startup-read-failed-tall");
        // Back to the wide size, so that the clicks below act on the same layout as the first
        // picture.
        c.window()->resize(1280, 800);
        c.step(5);
        QCOMPARE(c.app().startup()->stateName(), QStringLiteral("loop")); // nothing acts by itself

        c.app().gaidmc().pressOk();
        test::clickButton(c.window(), "setuzokumodorubutton");
        QCOMPARE(c.app().startup()->stateName(), QStringLiteral("setuzoku"));
        QCOMPARE(c.app().startup()->fields["mainurlx"], QStringLiteral("http://127.0.0.1:9/"));
        QVERIFY(!back->isVisible());
        // Only the address changes. The site keeps its default, and the same client carries on
        // without a restart.
        c.app().startup()->fields.set("mainurlx", server.address());
        c.app().startup()->onConnectPressed(300);
        QVERIFY(c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::stop; }));
    }

    // A start-up read that fails says what happened, on the wait page and
    // in the notice: no answer, an error status, a reply too large or empty,
    // a reply without the site's settings.
    void failedStartupReadSaysWhatHappened_data() {
        using F = test::FaultServer::Fault;
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("notice");
        QTest::newRow("settings, no answer") << "setuyomu" << int(F::close) << StartupScreen::noAnswerText()
                                             << Channel::unreachableText();
        QTest::newRow("settings, HTTP 500") << "setuyomu" << int(F::status500)
                                            << QStringLiteral("サーバーがエラーを返しました（HTTP 500）。")
                                            << Channel::errorStatusText(500);
        QTest::newRow("settings, empty") << "setuyomu" << int(F::empty)
                                         << QStringLiteral("サーバーから空の応答が返りました。") << Channel::emptyReplyText();
        QTest::newRow("settings, endless") << "setuyomu" << int(F::oversized)
                                           << QStringLiteral("サーバーの応答が大きすぎるため、受け取りを中止しました。")
                                           << Channel::tooLargeText();
        QTest::newRow("settings, garbage") << "setuyomu" << int(F::garbage) << StartupScreen::unreadableSettingsText()
                                           << StartupScreen::unreadableSettingsText();
        QTest::newRow("stored login, HTTP 500") << "cyomu" << int(F::status500)
                                                << QStringLiteral("サーバーがエラーを返しました（HTTP 500）。")
                                                << Channel::errorStatusText(500);
        QTest::newRow("stored login, no answer") << "cyomu" << int(F::close) << StartupScreen::noAnswerText()
                                                 << Channel::unreachableText();
    }
    void failedStartupReadSaysWhatHappened() {
        QFETCH(QString, command);
        QFETCH(int, fault);
        QFETCH(QString, page);
        QFETCH(QString, notice);
        TestHome home;
        TestServer server;
        test::FaultServer faults(server.address());
        faults.setFault(command, test::FaultServer::Fault(fault), 1);
        Client c(home, faults.address());
        QVERIFY(c.toConnectionScreen());
        c.app().startup()->onConnectPressed(300);
        QVERIFY(c.stepUntil([&] { return c.app().startup()->readFailed(); }));
        QCOMPARE(c.app().gaidmc().tyuitext(), notice);
        QCOMPARE(c.window()->findChild<QLabel*>("waittext")->text(), page);
    }

    // A wait long enough to notice turns to the wait page. Until then the
    // connection screen stays under the waiting indicator, so that a head
    // office that answers at once leads from it straight to the login form.
    void waitPageOnlyForANoticeableWait() {
        TestHome home;
        TestServer server;
        test::FaultServer faults(server.address());
        faults.setFault("setuyomu", test::FaultServer::Fault::stall, 1);
        Client c(home, faults.address());
        QVERIFY(c.toConnectionScreen());
        auto* indicator = c.window()->findChild<QLabel*>("waitingIndicator");
        ShownAt shown(indicator);
        c.app().startup()->onConnectPressed(300);
        QCOMPARE(c.app().startup()->stateName(), QStringLiteral("loop"));
        QVERIFY(c.window()->connectionPage()->isVisible());
        QVERIFY(indicator->isVisible());
        // Shown in its place, the window's lower right corner, from the start.
        QCOMPARE(shown.places.size(), 1);
        QCOMPARE(shown.places.first().bottomRight(), c.window()->rect().bottomRight() - QPoint(12, 12));
        test::grabPng(c.window(), "startup-short-wait");
        c.window()->resize(800, 1280);
        test::grabPng(c.window(), "startup-short-wait-tall");
        c.window()->resize(1280, 800);
        auto waitText = [&] { return c.window()->findChild<QLabel*>("waittext"); };
        QVERIFY(c.stepUntil([&] { return waitText() && waitText()->isVisible(); }));
        QVERIFY(!c.window()->connectionPage()->isVisible());
        QCOMPARE(waitText()->text(), QStringLiteral("サーバーに接続しています…"));
        test::grabPng(c.window(), "startup-long-wait");
        QVERIFY(!c.app().startup()->readFailed());
        QCOMPARE(c.app().startup()->stateName(), QStringLiteral("loop"));
    }

    // The login form takes its demo hint from the settings while the stored
    // login is on its way. A form made ready for one head office and never
    // shown takes the next one's hint (here none) when the user goes back
    // and connects again.
    void loginFormHintFollowsTheServerItCameFrom() {
        TestHome home;
        TestServer server;
        test::FaultServer faults(server.address());
        faults.setFault("cyomu", test::FaultServer::Fault::status500, 1);
        Client c(home, faults.address());
        QVERIFY(c.toConnectionScreen());
        c.app().startup()->onConnectPressed(300);
        QVERIFY(c.stepUntil([&] { return c.app().startup()->readFailed(); }));
        QCOMPARE(c.app().startup()->stateName(), QStringLiteral("loop3"));
        auto* demo = c.window()->loginPage()->findChild<QLabel*>("hyouziz");
        QCOMPARE(demo->text(), QStringLiteral("IDパスワード共に「lumo」でログインできます。"));
        c.app().gaidmc().pressOk();
        test::clickButton(c.window(), "setuzokumodorubutton");
        QCOMPARE(c.app().startup()->stateName(), QStringLiteral("setuzoku"));
        server.setSetting("useridwa", "");
        c.app().startup()->onConnectPressed(300);
        QVERIFY(c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::stop; }));
        QVERIFY(c.window()->loginPage()->isVisible());
        QCOMPARE(c.app().startup()->fields["hyouziz"], QString());
        QCOMPARE(demo->text(), QString());
        QVERIFY(!demo->isVisible());
    }

    // Each start-up read that fails can be sent again from the wait page and
    // then goes on as if nothing had happened.
    void failedStartupReadIsTriedAgain_data() {
        using F = test::FaultServer::Fault;
        QTest::addColumn<QString>("command");
        // The fault travels as int because a test data column needs a type known to Qt's
        // meta-object system. The test casts it back to the enum.
        QTest::addColumn<int>("fault");
        QTest::newRow("settings") << "setuyomu" << int(F::status500);
        QTest::newRow("stored login") << "cyomu" << int(F::status500);
        // A 200 that holds no settings (a proxy's page, mangled bytes): no
        // login form without the site's access code, which every later
        // request needs.
        QTest::newRow("settings as garbage") << "setuyomu" << int(F::garbage);
    }
    // The client talks to the fault server, which is given the real server's address. The fault is
    // set for one request, so the second try of the same command gets through.
    void failedStartupReadIsTriedAgain() {
        QFETCH(QString, command);
        QFETCH(int, fault);
        TestHome home;
        TestServer server;
        test::FaultServer faults(server.address());
        faults.setFault(command, test::FaultServer::Fault(fault), 1);
        Client c(home, faults.address());
        c.app().begin();
        c.app().startup()->onConnectPressed(300);
        QVERIFY(c.stepUntil([&] { return c.app().startup()->readFailed(); }));
        QVERIFY(c.app().gaidmc().isVisible());
        // Steps without a click: the count must stay at 1, which shows that nothing is sent again
        // until the user asks for it.
        c.step(5);
        QCOMPARE(faults.count(command), 1);
        QVERIFY(c.app().startup()->state() != StartupScreen::State::stop);
        test::clickButton(c.window(), "saisoubutton");
        QVERIFY(c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::stop; }));
        // One click sends the failed command once more, 2 in all, and the failed mark is gone
        // afterwards.
        QCOMPARE(faults.count(command), 2);
        QVERIFY(!c.app().startup()->readFailed());
    }
};

// The tests work on real widgets, so they need the full QApplication this macro creates.
QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
