// The application's own requests on a scripted head office: their fields in
// order, and what a request that cannot even start shows, per screen family.
#include "TestSupport.h"
#include "app/StartupScreen.h"

#include "app/NoticeBox.h"
#include "app/StartPanels.h"
#include "contracts/PostalCodeWatcher.h"
#include "contracts/RegistrationScreen.h"
#include "menu/MainMenuScreen.h"
#include "util/Digest.h"
#include "../contracts/ContractsFixture.h"

#include <QTest>

using namespace kaden;
using namespace kaden::test;

namespace {

QStringList namesOf(const ScriptedTransport::Sent& s) {
    QStringList names;
    for (const auto& p : s.pairs)
        names << p.first;
    return names;
}

// Every notice a box shows, as "text#rrggbb", in order.
struct Shown {
    QStringList seen;
    void watch(NoticeBox& box) {
        QObject::connect(&box, &NoticeBox::changed, [this, &box] {
            const QString now = box.tyuitext() + QLatin1Char('#') +
                                QString::number(box.color(), 16).rightJustified(6, QLatin1Char('0'));
            if (box.isVisible() && !box.tyuitext().isEmpty() && (seen.isEmpty() || seen.last() != now))
                seen << now;
        });
    }
};

// Logs in remembering the login, so that the remember request goes out too.
bool logIn(ScriptedClient& c) {
    c.app().begin();
    StartupScreen& a = *c.app().startup();
    if (!c.stepUntil([&] { return a.state() == StartupScreen::State::setuzoku; })) return false;
    a.onConnectPressed(300);
    if (!c.stepUntil([&] { return a.state() == StartupScreen::State::stop || a.state() == StartupScreen::State::setuzoku; }))
        return false;
    if (a.state() != StartupScreen::State::stop) return true; // the settings never came
    a.nokosumc()->onPlayPressed(); // an0 -> remember
    a.fields.set(QStringLiteral("tomarubx"), QStringLiteral("lumo"));
    a.fields.set(QStringLiteral("passbx"), QStringLiteral("lumo"));
    a.onLoginRequested();
    c.step(90);
    return true;
}

} // namespace

class RequestFamiliesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The settings, password check and remember requests carry their fields
    // in the order the head office reads them.
    void ownRequestsInOrder() {
        TestHome home;
        ScriptedClient c(home);
        QVERIFY(logIn(c));
        const auto& t = c.transport();
        QCOMPARE(t.sentOf(QStringLiteral("setuyomu")).size(), 1);
        const auto settings = t.sentOf(QStringLiteral("setuyomu")).first();
        QCOMPARE(namesOf(settings), (QStringList{"dameda", "command", "pdata", "ango", "end"}));
        QCOMPARE(settings.field(QStringLiteral("pdata")), QStringLiteral("1234"));
        QCOMPARE(settings.field(QStringLiteral("ango")), QStringLiteral("1234"));
        QVERIFY(settings.url.path().endsWith(QLatin1String("/kadenkanri8.cgi")));

        QCOMPARE(t.sentOf(QStringLiteral("subpcheck")).size(), 1);
        const auto check = t.sentOf(QStringLiteral("subpcheck")).first();
        QCOMPARE(namesOf(check), (QStringList{"dameda", "command", "sdata", "ango", "idwa", "end"}));
        QCOMPARE(check.field(QStringLiteral("sdata")), md5Hash(QStringLiteral("lumo")));
        QCOMPARE(check.field(QStringLiteral("ango")), c.app().setuyomu(QStringLiteral("ango")));
        QCOMPARE(check.field(QStringLiteral("idwa")), QStringLiteral("lumo"));

        QCOMPARE(t.sentOf(QStringLiteral("ckaku")).size(), 1);
        const auto remember = t.sentOf(QStringLiteral("ckaku")).first();
        QCOMPARE(namesOf(remember), (QStringList{"dameda", "command", "pass", "tomaru", "end"}));
        QCOMPARE(remember.field(QStringLiteral("pass")), QStringLiteral("lumo"));
        QCOMPARE(remember.field(QStringLiteral("tomaru")), QStringLiteral("lumo"));
        QVERIFY(remember.url.path().endsWith(QLatin1String("/cooke8.cgi")));
    }

    // Each command of a session (start-up, login, menu, message panels,
    // access mail, registration, reward, balance) sends the fields of its
    // Part, in their order, between dameda/command and end: one table.
    void everyCommandSendsItsFields() {
        const QList<QPair<QString, QStringList>> expected = {
            {"setuyomu", {"pdata", "ango"}},
            {"cyomu", {}},
            {"subpcheck", {"sdata", "ango", "idwa"}},
            {"ckaku", {"pass", "tomaru"}},
            {"", {"mailto", "email", "subject", "message", "errormail"}},
            {"shibukobetu", {"ango", "sdata"}},
            {"submesyomu", {}},
            {"magomesyomu", {}},
            {"subkakunintotal", {"userid"}},
            {"mekeryomu", {"ango"}},
            {"hatukeiyaku",
             {"ango", "sibid", "logdata", "henkingaku", "snenw", "stuki", "sniti", "kanri", "kaiyubin", "kaidenwa",
              "email", "faxno", "pcfax", "henkinsuru", "nyukaikin"}},
            {"kobetuzan", {"nendowa", "kaiinidwa"}},
        };
        TestHome home;
        ScriptedClient c(home);
        QVERIFY(logIn(c));
        c.step(60); // the menu's reads and the second message panel's pause
        // A member's first contract: the reward goes with it.
        c.app().setMember(QStringLiteral("hatucheck"), QString());
        auto* reg = findScreen<RegistrationScreen>(c.app(), QStringLiteral("tourokumc"));
        reg->start();
        QVERIFY(c.stepUntil([&] { return reg->state() == RegistrationScreen::State::stopmae; }));
        fillRegistration(*reg, c.app());
        reg->fields.userPress(QStringLiteral("jikkoubutton"), 400);
        QVERIFY(c.stepUntil([&] { return reg->state() == RegistrationScreen::State::owarimae; }));
        reg->fields.userPress(QStringLiteral("syuryoubutton"), 400);
        c.step(5);
        auto* balance = findScreen<Screen>(c.app(), QStringLiteral("seikyumc"));
        QVERIFY(balance);
        balance->start();
        c.step(10);
        QStringList wrong;
        for (const auto& [command, fields] : expected) {
            const auto sent = c.transport().sentOf(command);
            if (sent.isEmpty()) {
                wrong << QStringLiteral("%1: not sent").arg(command);
                continue;
            }
            const QStringList want = QStringList{"dameda", "command"} + fields + QStringList{"end"};
            for (const auto& one : sent)
                if (namesOf(one) != want)
                    wrong << QStringLiteral("%1: %2").arg(command, namesOf(one).join(QLatin1Char(',')));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(" | "))));
    }

    // A request that cannot start: start-up and the postal-code lookup say so
    // in the first box in red, the access mail in the second box, the password
    // check and the message panels show nothing (the login is refused, no
    // message), every other screen says so in the first box in dark red.
    void cannotStart_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("first");  // first box, "" for nothing
        QTest::addColumn<QString>("second"); // second box
        const QString startup = QStringLiteral("URLをロードできません#ff0000");
        QTest::newRow("settings") << "setuyomu" << startup << "";
        QTest::newRow("remember") << "ckaku" << startup << "";
        QTest::newRow("access mail") << "" << "" << startup;
        QTest::newRow("password check") << "subpcheck" << "" << "";
        QTest::newRow("first message") << "submesyomu" << "" << "";
        QTest::newRow("postal-code lookup") << "address" << startup << "";
        QTest::newRow("registration lists") << "mekeryomu" << "URLをロードできません。#cc0000" << "";
    }
    void cannotStart() {
        QFETCH(QString, command);
        QFETCH(QString, first);
        QFETCH(QString, second);
        TestHome home;
        ScriptedClient c(home);
        c.transport().refuseToStart(command);
        Shown one, two;
        one.watch(c.app().gaidmc());
        two.watch(c.app().gaidxmc());
        QVERIFY(logIn(c));
        if (command == QLatin1String("address") || command == QLatin1String("mekeryomu")) {
            auto* reg = findScreen<RegistrationScreen>(c.app(), QStringLiteral("tourokumc"));
            reg->start();
            c.step(10);
            if (command == QLatin1String("address")) {
                QVERIFY(c.stepUntil([&] { return reg->state() == RegistrationScreen::State::stopmae; }));
                reg->fields.userEdit(QStringLiteral("yubin"), QStringLiteral("1000001"));
                reg->ubinmc()->lookUpNow();
                c.step(3);
            }
        }
        QCOMPARE(one.seen, first.isEmpty() ? QStringList{} : QStringList{first});
        // The demo login's ID equals its password: the menu's warning about
        // that is the one other notice of the second box.
        QStringList secondSeen = two.seen;
        secondSeen.removeAll(MainMenuScreen::sameIdWarningText() + QStringLiteral("#cc0000"));
        QCOMPARE(secondSeen, second.isEmpty() ? QStringList{} : QStringList{second});
        if (command == QLatin1String("subpcheck")) {
            // Not sent, so not refused: the form says so, not that the password is wrong.
            QCOMPARE(c.app().startup()->fields.value(QStringLiteral("hyouzix")), QStringLiteral("URLをロードできません"));
            QVERIFY(c.app().startup()->state() != StartupScreen::State::go);
        }
    }
};

QTEST_MAIN(RequestFamiliesTest)
#include "RequestFamiliesTest.moc"
