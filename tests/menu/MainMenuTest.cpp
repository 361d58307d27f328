#include "MenuFixture.h"
#include "app/HandOvers.h"

#include "app/NoticeView.h"
#include "menu/MenuPanels.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QUrlQuery>

using namespace kaden;
using namespace kaden::test;
using S = MainMenuScreen::State;

namespace {

// Gives the first field of that name. A missing field comes back as a marker text, so that a
// failed comparison tells it from a field sent empty.
QString field(const ReceivedRequest& r, const QString& name) {
    for (const auto& [n, v] : r.fields)
        if (n == name)
            return v;
    return QStringLiteral("<absent>");
}

// The write-out page last opened in the browser: its command and year.
QPair<QString, QString> lastWriteOut(Client& c) {
    // With no page opened, or when the last one is another page such as the help, the result is a
    // pair of empty strings. It describes the last page only, so a test that must prove a new page
    // was opened also compares the count.
    if (c.browser().opened.isEmpty())
        return {};
    const QUrl u = c.browser().opened.last();
    if (!u.path().endsWith(QLatin1String("/kakidashi8.cgi")))
        return {};
    const QUrlQuery q(u);
    return {q.queryItemValue(QStringLiteral("command")), q.queryItemValue(QStringLiteral("nenwa"))};
}

QString labelText(Client& c, const QString& name) { return inMenu<QLabel>(c, name)->text(); }

QStringList comboItems(QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Lets a pass-over notice (the ID warning) go, so it hides nothing.
void dismissSecondNotice(Client& c) {
    // Pressed only while the notice is up, as it may have closed by itself. The steps that follow
    // give it time to leave the screen.
    if (c.app().gaidxmc().isVisible())
        c.app().gaidxmc().pressOk();
    c.stepUntil([&] { return !c.app().gaidxmc().isVisible(); });
}

// The rows shared by the button tests: what pressing each button does.
void buttonRows() {
    // Both the idle and the busy test read these rows through pressButton. The effect text also
    // chooses the check: one ending in "mc" is taken as the name of a child screen.
    QTest::addColumn<QString>("button");
    // A child's instance name, "list", "exit", "help", or "writeout:" + the page's command.
    QTest::addColumn<QString>("effect");
    // Looked at only when the menu is busy; on an idle menu each row must take effect.
    QTest::addColumn<bool>("whileBusy");
    QTest::newRow("registration") << "tourokubutton" << "tourokumc" << false;
    QTest::newRow("contract list") << "hyouzibutton" << "list" << false;
    QTest::newRow("contract write-out") << "idbetukeibutton" << "writeout:kaiinkeiyakuen" << false;
    QTest::newRow("refund write-out") << "harimodoshibutton" << "writeout:kaiinharaimodo" << false;
    QTest::newRow("balance") << "zandakabutton" << "seikyumc" << false;
    QTest::newRow("member data") << "passhen" << "kobetumc" << false;
    QTest::newRow("exit") << "cancelbuttonx" << "exit" << false;
    QTest::newRow("calculator") << "keisanbutton" << "keisanmc" << true;
    QTest::newRow("help") << "tukaikatabutton" << "help" << true;
}

} // namespace

class MainMenuTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void idleMenuShowsSiteMemberServerAndCount() {
        Session s;
        clearMessages(s.server);
        // Three of lumo's contracts are not yet confirmed by the head office.
        s.server.office().store().exec(QStringLiteral("UPDATE contracts SET yobi5 = '0'"));
        s.server.office().store().exec(QStringLiteral(
            "UPDATE contracts SET yobi5 = '1' WHERE id IN (SELECT c.id FROM contracts c JOIN members m ON m.id = c.member_id"
            " WHERE m.userid = 'lumo' ORDER BY c.id LIMIT 3)"));
        s.server.setSetting("maintitle", QStringLiteral("テスト長期保証＆会員"));
        Client& c = s.start();
        QVERIFY(s.loginToIdleMenu());
        // The count comes with a request of its own, which may still be under way when the menu is
        // already idle. Reading the label before the panel is done could find it unfilled.
        QVERIFY(c.stepUntil([&] { return s.menu()->misuumc()->state() == UnmatchedCountPanel::State::done; }));

        QCOMPARE(labelText(c, "maintitle"), QStringLiteral("テスト長期保証＆会員"));
        QCOMPARE(labelText(c, "namedawax"), QStringLiteral("ルモ電器 本店"));
        QCOMPARE(labelText(c, "mainurlwa"), s.server.address());
        QCOMPARE(labelText(c, "hmisuu"), QStringLiteral("3"));
        QVERIFY(menuView(c)->unmatchedBadge()->isVisible());
        QCOMPARE(s.menu()->dame, 0);

        // One request for the whole login: the count is not asked for twice.
        const auto counts = s.received("subkakunintotal");
        QCOMPARE(counts.size(), 1);
        QCOMPARE(counts.first().script, QStringLiteral("kakidashix8.cgi"));
        QCOMPARE(field(counts.first(), "userid"), QStringLiteral("lumo"));
    }

    // The member record as the menu keeps it for the other screens.
    void memberReadKeepsTheMemberFields() {
        Session s;
        clearMessages(s.server);
        Client& c = s.start();
        QVERIFY(s.loginToIdleMenu());
        MainMenuScreen* m = s.menu();

        // A single read has to fill both the menu's own fields and the record kept by the app,
        // which are compared below.
        const auto reads = s.received("shibukobetu");
        QCOMPARE(reads.size(), 1);
        QCOMPARE(reads.first().script, QStringLiteral("kadenkanri8.cgi"));
        QCOMPARE(field(reads.first(), "ango"), QStringLiteral("5678"));
        QCOMPARE(field(reads.first(), "sdata"), QStringLiteral("1001"));

        QCOMPARE(m->iddawa, QStringLiteral("lumo"));
        QCOMPARE(m->kaiinidwa, QStringLiteral("lumo"));
        QCOMPARE(m->namedawa, QStringLiteral("ルモ電器 本店"));
        QCOMPARE(m->ango, QStringLiteral("5678"));
        QCOMPARE(c.app().member("kaiyubin"), QStringLiteral("100-0001"));
        QCOMPARE(c.app().member("kaidenwa"), QStringLiteral("0312345678"));
        QCOMPARE(c.app().member("ginwa"), QStringLiteral("2"));
        QCOMPARE(c.app().member("pcfax"), QStringLiteral("0"));
        QCOMPARE(c.app().member("faxno"), QStringLiteral("03-1234-5679"));
        QCOMPARE(c.app().member("email"), QStringLiteral("info@lumo.example"));
        QCOMPARE(c.app().member("hatucheck"), QStringLiteral("1"));
        QCOMPARE(c.app().member("kaiyomi"), QStringLiteral("るもでんき"));
        QCOMPARE(c.app().member("kaishibu"), QStringLiteral("本店"));
        // The expected number is worked out from 09:00 local time on the machine running the test,
        // so it holds in whatever time zone that is.
        QCOMPARE(c.app().member("uyobi6"), QString::number(QDateTime(QDate(2005, 4, 1), QTime(9, 0)).toSecsSinceEpoch()));
        // The product names of the list's search come from the same reply.
        QCOMPARE(c.app().memberRecord("syumeitotal"), QStringLiteral("12"));
        QCOMPARE(c.app().memberRecord("syoumei1"), QStringLiteral("冷蔵庫"));

        // Read again (as after a member data change): the new values are taken.
        QVERIFY(members::setField(s.server.office().store(), members::idByLogin(s.server.office().store(), "velmaron", "lumo"),
                                  "uyobil", "0"));
        m->enter(S::myomi);
        // Entering myomi makes the menu busy at once, before any step. It is free again only when
        // the reply has brought it to stop.
        QCOMPARE(m->dame, 1);
        QVERIFY(s.menuIn(S::stop));
        QCOMPARE(c.app().member("hatucheck"), QStringLiteral("0"));
        QCOMPARE(m->dame, 0);
    }

    // Without the member record the menu does not open its functions: it
    // says why, stays busy, and reads again on request.
    void refusedMemberReadKeepsTheMenuWaiting() {
        Session s;
        clearMessages(s.server);
        Client& c = s.start();
        // Taken before login so that the test has a screen to watch, and can tell that the press
        // below did not start it.
        Screen* registration = childOrProbe(s.menu(), "tourokumc");
        QVERIFY(c.login());
        MainMenuScreen* m = s.menu();
        QCOMPARE(m->state(), S::mesmachi);
        // The moment matters: login has passed with the old code, and the member read has not gone
        // out yet. The client therefore sends 5678 to a server that now wants 9999, and only that
        // read is refused.
        s.server.setSetting("ango", "9999"); // the head office changed its code since start-up
        QVERIFY(c.stepUntil([&] { return m->memberReadFailed(); }));
        // The failure leaves the menu in loop with dame still 1, so its functions stay shut while
        // the retry button is on view.
        QCOMPARE(m->state(), S::loop);
        QCOMPARE(m->dame, 1);
        QVERIFY(c.app().gaidmc().isVisible());
        QVERIFY(!c.app().gaidmc().tyuitext().isEmpty());
        QCOMPARE(c.app().gaidmc().color(), quint32(0xCC0000));
        auto* retry = inMenu<QPushButton>(c, "saiyomibutton");
        QVERIFY(retry->isVisible());
        test::clickButton(menuView(c), "tourokubutton");
        QVERIFY(!registration->isActive());

        // The client still holds 5678. Setting the server back to it makes the same request
        // succeed on the second try, with no new start or login.
        s.server.setSetting("ango", "5678");
        test::clickButton(menuView(c), "saiyomibutton");
        QVERIFY(s.menuIn(S::stop));
        QCOMPARE(c.app().member("kaiyubin"), QStringLiteral("100-0001"));
        QCOMPARE(m->dame, 0);
        QVERIFY(!retry->isVisible());
        // One refused read and one good one: the menu does not repeat the read by itself.
        QCOMPARE(s.server.countCommand("shibukobetu"), 2);
    }

    // The warning comes once per menu entry, after the first message.
    void sameIdAndPasswordWarning_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("warned");
        QTest::newRow("same") << "lumo" << "lumo" << true;
        QTest::newRow("different") << "kaito" << "kaito77" << false;
    }
    void sameIdAndPasswordWarning() {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(bool, warned);
        Session s;
        s.server.setSetting("zikoku", QString::number(kZikoku));
        clearMessages(s.server);
        // Message 1 holds the menu at its first panel until OK is pressed, which gives the test a
        // point at which the warning must not have come yet.
        postMessage(s.server, 1, QStringLiteral("本部からの連絡"), kZikoku + 1);
        // The row with a differing password needs an account of its own; its ID kaito and password
        // kaito77 are not equal.
        members::create(s.server.office().store(), "velmaron", {"1003", "kaito", "kaito77", "かいと電機", "", {}});
        Client& c = s.start();
        QVERIFY(c.login(id, password));
        ServerMessagePanel* first = s.menu()->submesmc();
        QVERIFY(c.stepUntil([&] { return first->state() == ServerMessagePanel::State::seikyu; }));
        // Some further steps with the message still up, so that a warning that comes too early
        // would be seen.
        c.step(10);
        QVERIFY(!c.app().gaidxmc().isVisible());

        // The warning is a pass-over notice: it may close by itself (or under
        // the pointer) before the member read is in, so what was shown is
        // recorded as it is shown.
        int shownCount = 0;
        QString shownText;
        quint32 shownColour = 0;
        bool viewShown = false;
        NoticeBox& box = c.app().gaidxmc();
        // The signal fires on phase changes of other kinds too, so only the shown phase is
        // counted. Text, colour and view are copied at that moment, because they may be gone when
        // the menu is idle.
        const auto watch = connect(&box, &NoticeBox::changed, this, [&] {
            if (box.phase() != NoticeBox::Phase::shown)
                return;
            ++shownCount;
            shownText = box.tyuitext();
            shownColour = box.color();
            viewShown = c.window()->gaidxView()->isVisible();
        });
        QTest::mouseClick(messageView(c, first)->okButton(), Qt::LeftButton);
        QVERIFY(s.menuIn(S::stop));
        // The handler writes into local variables of this function and must not outlive them. From
        // here on the notice is checked directly.
        disconnect(watch);
        // Counting shows more than a flag would: a warning given twice in one entry fails as well.
        QCOMPARE(shownCount, warned ? 1 : 0);
        if (warned) {
            QCOMPARE(shownText, MainMenuScreen::sameIdWarningText());
            QCOMPARE(shownColour, quint32(0xCC0000));
            QVERIFY(viewShown);
        }

        // Read again within the same menu entry: no second warning.
        dismissSecondNotice(c);
        // Repeats only the member read. The ID and password are still the same, so silence here
        // shows that the warning is tied to the menu entry and not to the read.
        s.menu()->enter(S::myomi);
        QVERIFY(s.menuIn(S::stop));
        c.step(3);
        QVERIFY(!c.app().gaidxmc().isVisible());
    }

    // Registration closes while the year-change set-up is not done, and a
    // pending direct entry waits with it; refunds close by their own flag.
    void closedFunctions_data() {
        QTest::addColumn<QString>("setuyobie");
        QTest::addColumn<QString>("syokiwa");
        QTest::addColumn<QString>("setuyobiy");
        QTest::addColumn<bool>("registrationOpen");
        QTest::addColumn<bool>("refundsOpen");
        QTest::newRow("all open") << "1" << "0" << "1" << true << true;
        // The flags work apart from each other: setuyobie "0" or syokiwa "1" shuts registration
        // and leaves refunds open, while setuyobiy "0" shuts refunds alone.
        QTest::newRow("set-up not done") << "0" << "0" << "1" << false << true;
        QTest::newRow("set-up flag empty") << "" << "0" << "1" << false << true;
        QTest::newRow("set-up running") << "1" << "1" << "1" << false << true;
        QTest::newRow("refunds closed") << "1" << "0" << "0" << true << false;
        QTest::newRow("refunds flag empty") << "1" << "" << "" << true << false;
    }
    void closedFunctions() {
        QFETCH(QString, setuyobie);
        QFETCH(QString, syokiwa);
        QFETCH(QString, setuyobiy);
        QFETCH(bool, registrationOpen);
        QFETCH(bool, refundsOpen);
        Session s;
        clearMessages(s.server);
        // Set before the client starts, so that it finds these values when it reads its settings.
        s.server.setSetting("setuyobie", setuyobie);
        s.server.setSetting("syokiwa", syokiwa);
        s.server.setSetting("setuyobiy", setuyobiy);
        Client& c = s.start();
        Screen* registration = childOrProbe(s.menu(), "tourokumc");
        QVERIFY(c.login());
        // A contract row asked for a registration with its customer.
        s.menu()->openRegistrationWhenIdle(RegistrationEntry{RegistrationEntry::From::contractRow}.toValues());
        QVERIFY(s.menuIn(S::stop));

        auto* registerButton = inMenu<QPushButton>(c, "tourokubutton");
        QCOMPARE(registerButton->isEnabled(), registrationOpen);
        QCOMPARE(inMenu<QPushButton>(c, "haraikakuninbutton")->isEnabled(), refundsOpen);
        // No button has been pressed yet: if registration is active here, the kept request has
        // opened it.
        QCOMPARE(registration->isActive(), registrationOpen);
        // The text is compared as well, since the same notice box also serves other messages and
        // being visible proves little.
        const bool noticeShown =
            c.app().gaidmc().isVisible() && c.app().gaidmc().tyuitext() == MainMenuScreen::registrationClosedText();
        QCOMPARE(noticeShown, !registrationOpen);
        if (!registrationOpen) {
            QCOMPARE(c.app().gaidmc().color(), quint32(0x006600));
            QVERIFY(menuView(c)->tileDescription("tourokubutton")->text().contains(QStringLiteral("受付停止中")));
            // Neither a click nor a press that reaches the model opens it.
            QTest::mouseClick(registerButton, Qt::LeftButton);
            s.menu()->fields.userPress("tourokubutton", 300);
            c.step();
            QVERIFY(!registration->isActive());
            dismissSecondNotice(c);
            grabPng(c.window(), "menu-registration-closed");
        }
    }

    void yearSelector_data() {
        // The latest year and startnen bound the list: 2026 and 2024 give the caption and then
        // 2026, 2025, 2024, newest first.
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("startnen");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("first year of the scheme") << "2026" << "2026" << QStringList{"年", "2026"};
        QTest::newRow("three years") << "2026" << "2024" << QStringList{"年", "2026", "2025", "2024"};
    }
    void yearSelector() {
        QFETCH(QString, year);
        QFETCH(QString, startnen);
        QFETCH(QStringList, items);
        Session s;
        clearMessages(s.server);
        s.server.setSetting("year", year);
        s.server.setSetting("startnen", startnen);
        Client& c = s.start();
        QVERIFY(s.loginToIdleMenu());
        MainMenuScreen* m = s.menu();
        auto* box = inMenu<QComboBox>(c, "nencombob");
        QCOMPARE(comboItems(box), items);
        QCOMPARE(box->maxVisibleItems(), 8);
        // The box rests on its caption, item 0, while nendo already holds the current year, so a
        // write-out works without a choice being made.
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(m->nendo, year);
        QCOMPARE(labelText(c, "nendo"), year);

        // The user steps through the list with the keyboard.
        box->setFocus();
        // End goes to the last item. With three years that is index 3, the year 2024; with one
        // year it is index 1, the year 2026.
        QTest::keyClick(box, Qt::Key_End);
        QCOMPARE(box->currentIndex(), items.size() - 1);
        QCOMPARE(m->nendo, items.last());
        QCOMPARE(labelText(c, "nendo"), items.last());
        // Back to the caption: the year stays as chosen.
        QTest::keyClick(box, Qt::Key_Home);
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(m->nendo, items.last());

        // The write-out hands on the chosen year.
        test::clickButton(menuView(c), "idbetukeibutton");
        QCOMPARE(m->nendawa, items.last());
        QCOMPARE(lastWriteOut(c), qMakePair(QStringLiteral("kaiinkeiyakuen"), items.last()));

        // Back to the idle menu: the year chosen before is forgotten.
        m->enter(S::stop);
        QCOMPARE(m->nendo, year);
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(comboItems(box), items);
    }

    void writeOutButtonsHandOnCommandAndYear_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("command");
        QTest::newRow("contracts") << "idbetukeibutton" << "kaiinkeiyakuen";
        QTest::newRow("refunds") << "harimodoshibutton" << "kaiinharaimodo";
    }
    void writeOutButtonsHandOnCommandAndYear() {
        QFETCH(QString, button);
        QFETCH(QString, command);
        Session s;
        clearMessages(s.server);
        s.server.setSetting("year", "2026");
        s.server.setSetting("startnen", "2020");
        Client& c = s.start();
        QVERIFY(s.loginToIdleMenu());
        MainMenuScreen* m = s.menu();
        // Item 0 is the caption, so 1 is 2026, 2 is 2025 and 3 is 2024. The startnen of 2020 makes
        // the list long enough.
        m->fields.userChoose("nencombob", 3); // 2024
        test::clickButton(menuView(c), button);
        QCOMPARE(m->commandb, command);
        QCOMPARE(m->nendawa, QStringLiteral("2024"));
        QCOMPARE(lastWriteOut(c), qMakePair(command, QStringLiteral("2024")));
    }

    // The two tests share rows and checks and differ only in whether the menu is made busy first.
    void buttonsStartTheirScreens_data() { buttonRows(); }
    void buttonsStartTheirScreens() { pressButton(false); }
    // While the module loads, every button but the calculator and help
    // does nothing.
    void guardedButtonsWhileBusy_data() { buttonRows(); }
    void guardedButtonsWhileBusy() { pressButton(true); }

    void moduleButtonMakesTheMenuBusyUntilTheModuleAnswers() {
        Session s;
        clearMessages(s.server);
        Client& c = s.start();
        QVERIFY(s.loginToIdleMenu());
        MainMenuScreen* m = s.menu();
        // The spy counts the requests and leaves the window's own loader connected.
        QSignalSpy wanted(m, &MainMenuScreen::moduleRequested);
        auto* loading = inMenu<QLabel>(c, "nowlodingmc");
        QVERIFY(!loading->isVisible());

        test::clickButton(menuView(c), "haraikakuninbutton");
        QCOMPARE(wanted.count(), 1);
        QCOMPARE(wanted.first().first().toString(), QStringLiteral("subharaikakuninmc"));
        QCOMPARE(m->dame, 1);
        QVERIFY(loading->isVisible());
        // A second press while busy asks for nothing more; the year stays.
        test::clickButton(menuView(c), "haraikakuninbutton");
        // Item 2 is not the current year, so nendo would change if the choice were taken while the
        // menu is busy.
        m->fields.userChoose("nencombob", 2);
        QCOMPARE(wanted.count(), 1);
        QCOMPARE(m->nendo, m->year);

        // Takes away the loading label only. The menu stays locked behind the open module, so the
        // label and dame must not be treated as one condition.
        m->lodhingstop(); // the module's list is ready
        QVERIFY(!loading->isVisible());
        QCOMPARE(m->dame, 1); // until the module closes
    }

    // Without a loader for the module the button does not strand the menu.
    void moduleButtonWithoutLoaderLeavesTheMenuFree() {
        Session s;
        clearMessages(s.server);
        Client& c = s.start();
        QVERIFY(s.loginToIdleMenu());
        dismissSecondNotice(c);
        MainMenuScreen* m = s.menu();
        // The window's loader listens; take it away, as in a build without it.
        QObject::disconnect(m, &MainMenuScreen::moduleRequested, nullptr, nullptr);
        QVERIFY(inMenu<QPushButton>(c, "haraikakuninbutton")->isEnabled());
        test::clickButton(menuView(c), "haraikakuninbutton");
        c.step();
        // With no listener nothing would ever end the busy state, so the menu must not enter it.
        QCOMPARE(m->dame, 0);
        QVERIFY(!inMenu<QLabel>(c, "nowlodingmc")->isVisible());
        // Opening the list is the practical proof that the menu still takes presses.
        test::clickButton(menuView(c), "hyouzibutton");
        c.step();
        QCOMPARE(m->state(), S::go);
    }

    void screenshots() {
        Session s;
        s.server.setSetting("zikoku", QString::number(kZikoku));
        clearMessages(s.server);
        // Message 2 belongs to the second panel and does not keep the menu from becoming idle, so
        // login can finish first and the panel is closed afterwards.
        postMessage(s.server, 2, QStringLiteral("新しい保証書の様式をご利用ください。"), kZikoku + 1);
        Client& c = s.start();
        QVERIFY(s.loginToIdleMenu());
        ServerMessagePanel* second = s.menu()->magomesmc();
        QVERIFY(c.stepUntil([&] { return second->state() == ServerMessagePanel::State::seikyu; }));
        QTest::mouseClick(messageView(c, second)->okButton(), Qt::LeftButton);
        // The count and the notice are settled before the picture is taken, so that it does not
        // depend on timing.
        QVERIFY(c.stepUntil([&] { return s.menu()->misuumc()->state() == UnmatchedCountPanel::State::done; }));
        dismissSecondNotice(c);

        QVERIFY(menuView(c)->wideLayout());
        grabPng(c.window(), "menu-1280x800");
        c.window()->resize(800, 1280);
        // The layout follows the new size only when events are handled, so it is checked after a
        // step.
        c.step();
        QVERIFY(!menuView(c)->wideLayout());
        // Every tile and the write-out controls stay inside the window.
        for (const char* name : {"tourokubutton", "passhen", "harimodoshibutton", "cancelbuttonx"}) {
            QWidget* w = inMenu(c, name);
            // The button's corner is turned into window coordinates and joined with its size;
            // contains() then fails if any edge reaches outside the window.
            const QRect r(w->mapTo(c.window(), QPoint(0, 0)), w->size());
            QVERIFY2(c.window()->rect().contains(r), name);
        }
        grabPng(c.window(), "menu-800x1280");
    }

private:
    // Works on the current row of whichever test called it, as QFETCH reads the running test's
    // data. A failed check returns from this helper, which is the last thing the callers do.
    void pressButton(bool busy) {
        QFETCH(QString, button);
        QFETCH(QString, effect);
        QFETCH(bool, whileBusy);
        Session s;
        clearMessages(s.server);
        Client& c = s.start();
        MainMenuScreen* m = s.menu();
        Screen* list = childOrProbe(m, MainMenuScreen::kContractList);
        const bool writeOut = effect.startsWith("writeout:");
        Screen* target = effect.endsWith("mc") ? childOrProbe(m, effect) : nullptr;
        QVERIFY(s.loginToIdleMenu());
        dismissSecondNotice(c);
        // A loader listening makes the module button hold the menu.
        QSignalSpy loader(m, &MainMenuScreen::moduleRequested);
        // The module button is the way to make the menu busy: dame stays at 1 because nothing
        // answers the request during this test.
        if (busy)
            test::clickButton(menuView(c), "haraikakuninbutton");
        // Counted after the busy press and before the tested one, so only the button of the row
        // can change it.
        const int opened = c.browser().opened.size();

        test::clickButton(menuView(c), button);
        c.step();
        // On an idle menu this is true for each row. On a busy one it is true only for the
        // calculator and the help.
        const bool acts = !busy || whileBusy;
        if (target)
            QCOMPARE(target->isActive(), acts);
        if (effect == "list") {
            // A refused press must leave the menu resting in stop, not merely keep the list
            // closed.
            QCOMPARE(m->state(), acts ? S::go : S::stop);
            QCOMPARE(list->isActive(), acts);
        } else {
            // For the other buttons the list must stay shut, which catches a press that reaches
            // the wrong screen.
            QVERIFY(!list->isActive());
        }
        if (effect == "exit")
            QCOMPARE(c.app().exited(), acts);
        if (effect == "help" && acts) {
            QCOMPARE(c.browser().opened.size(), opened + 1);
            QCOMPARE(c.browser().opened.last().toString(), s.server.address() + "kaden/subhelpair.html");
        } else if (writeOut && acts) {
            QCOMPARE(c.browser().opened.size(), opened + 1);
            // "writeout:" has nine characters, so mid(9) turns "writeout:kaiinkeiyakuen" into
            // "kaiinkeiyakuen".
            QCOMPARE(lastWriteOut(c).first, effect.mid(9));
            // No year has been chosen in this test, so the page has to carry the menu's current
            // one.
            QCOMPARE(lastWriteOut(c).second, m->year);
        } else {
            // Covers the screens, the exit and the presses refused while busy: none of them may
            // open a page.
            QCOMPARE(c.browser().opened.size(), opened);
        }
    }
};

// Supplies a main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(MainMenuTest)
#include "MainMenuTest.moc"
