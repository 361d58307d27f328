/*
 * Puts messages with chosen end times into the head office's store, logs a client in and steps it,
 * to check when the menu's two message panels show, hold the menu and let it go. The time rule is
 * first checked alone, through isCurrent. The session tests then follow slot 1, which comes up
 * before the menu is idle, and slot 2, which comes up after a pause on the idle menu and can be
 * opened again from a button. They watch the menu's dame, 1 while a panel or the calculator holds
 * the menu and 0 when it is free. Server time and messages are set before the client starts, so
 * that the login meets them.
 */
#include "MenuFixture.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

using namespace kaden;
using namespace kaden::test;
using S = MainMenuScreen::State;
using P = ServerMessagePanel::State;

// Qt Test runs each private slot as a test and feeds it the rows of the slot of the same name
// ending in _data. Every session test builds its own Session, so the command counts are those of
// one login and no row sees another's messages.
class ServerMessageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The end time must be strictly later than the server time: 1800000001 against 1800000000 is
    // current, 1800000000 against itself is not. Text that is no number must lose even against a
    // server time of 0, so a failed load never opens a panel.
    void endTimeAgainstServerTime_data() {
        QTest::addColumn<QString>("uyobip");
        QTest::addColumn<QString>("zikoku");
        QTest::addColumn<bool>("current");
        QTest::newRow("one later") << "1800000001" << "1800000000" << true;
        QTest::newRow("equal") << "1800000000" << "1800000000" << false;
        QTest::newRow("earlier") << "1799999999" << "1800000000" << false;
        QTest::newRow("missing") << "" << "1800000000" << false;
        QTest::newRow("not a number") << "soon" << "1800000000" << false;
        QTest::newRow("load failure text") << "URLをロードできません" << "0" << false;
        // The line break after the last value must not spoil the number: this row is still one
        // second later than the server time.
        QTest::newRow("line break of the last value") << "1800000001\n" << "1800000000" << true;
        // An empty server time does not hide a message; an end time as small as 5 is then still
        // current.
        QTest::newRow("no server time") << "5" << "" << true;
    }
    // isCurrent is static, so the rule is checked without a session, a login or a window.
    void endTimeAgainstServerTime() {
        QFETCH(QString, uyobip);
        QFETCH(QString, zikoku);
        QFETCH(bool, current);
        QCOMPARE(ServerMessagePanel::isCurrent(uyobip, zikoku), current);
    }

    // The first message holds the menu until OK; one that is not current
    // adds no visible step.
    void firstMessageHoldsTheMenu_data() {
        // With posted false there is no row in the store at all, and until and html go unused.
        // That differs from a posted message with empty text, which is shown because its end time
        // alone decides.
        QTest::addColumn<bool>("posted");
        QTest::addColumn<qint64>("until");
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("shown");
        const QString html = QStringLiteral("<u>年末</u>のお知らせ<br>二行目");
        QTest::newRow("end time one later") << true << kZikoku + 1 << html << true;
        QTest::newRow("end time equal") << true << kZikoku << html << false;
        QTest::newRow("ended") << true << kZikoku - 60 << html << false;
        QTest::newRow("none posted") << false << qint64(0) << html << false;
        QTest::newRow("empty but current") << true << kZikoku + 1 << QString() << true;
        // "=" travels as "＝" in replies; the markup must still work.
        QTest::newRow("attributes survive the reply") << true << kZikoku + 1
            << QStringLiteral("<u><font color=\"#cc0000\">年末</font></u>のお知らせ<br>二行目") << true;
        // Bold words are thickened in the regular face, the rest left as it is.
        QTest::newRow("bold words") << true << kZikoku + 1
            << QStringLiteral("<u><b><font color=\"#cc0000\">年末</font></b></u>のお知らせ<br><b>二行目</b>") << true;
    }
    void firstMessageHoldsTheMenu() {
        QFETCH(bool, posted);
        QFETCH(qint64, until);
        QFETCH(QString, html);
        QFETCH(bool, shown);
        Session s;
        // The pinned time keeps kZikoku + 1 exactly one second ahead whenever the test runs. The
        // real clock would make the rows around the limit meaningless.
        s.server.setSetting("zikoku", QString::number(kZikoku));
        clearMessages(s.server);
        if (posted)
            postMessage(s.server, 1, html, until);
        Client& c = s.start();
        ServerMessagePanel* first = s.menu()->submesmc();
        // Attached before the login, so that even a panel that flashed up and closed between two
        // steps would be counted.
        QSignalSpy everShown(first, &Screen::shownChanged);
        QVERIFY(c.login());

        // Here the menu must get to idle with no OK pressed, the panel never shown and dame left
        // at 0.
        if (!shown) {
            QVERIFY(s.menuIn(S::stop));
            QCOMPARE(everShown.count(), 0);
            QCOMPARE(s.menu()->dame, 0);
            return;
        }
        QVERIFY(c.stepUntil([&] { return first->state() == P::seikyu; }));
        ServerMessageView* view = messageView(c, first);
        QVERIFY(view->isVisible());
        QCOMPARE(s.menu()->dame, 1);
        // The menu waits: no ID check, no member read, however long.
        c.step(60);
        QCOMPARE(s.menu()->state(), S::mesmachi);
        QVERIFY(!c.app().gaidxmc().isVisible());
        QCOMPARE(s.server.countCommand("shibukobetu"), 0);
        QCOMPARE(view->area()->font().pointSize(), 14);
        // The empty message has no words to look up; for it only the open panel and its blank area
        // are checked.
        if (!html.isEmpty()) {
            QTextCursor underlined = view->area()->document()->find(QStringLiteral("年末"));
            QVERIFY(!underlined.isNull());
            QVERIFY(underlined.charFormat().fontUnderline());
            if (html.contains("color"))
                QCOMPARE(underlined.charFormat().foreground().color(), QColor(0xcc, 0x00, 0x00));
            QVERIFY(!view->area()->toPlainText().contains(QStringLiteral("＝")));
            QVERIFY(view->area()->toPlainText().contains(QStringLiteral("二行目")));
            // This word stands outside the bold tags in each text, so an outline here would mean
            // that the thickening had spread to its neighbours.
            const QTextCharFormat plain = view->area()->document()->find(QStringLiteral("お知らせ")).charFormat();
            QCOMPARE(plain.textOutline().style(), Qt::NoPen);
            QCOMPARE(plain.fontWeight(), int(QFont::Normal));
            if (html.contains("<b>")) {
                // No bold face: the regular one with an outline of the text's colour.
                const QTextCharFormat red = underlined.charFormat();
                QCOMPARE(red.fontWeight(), int(QFont::Normal));
                QCOMPARE(red.textOutline().style(), Qt::SolidLine);
                QCOMPARE(red.textOutline().color(), QColor(0xcc, 0x00, 0x00));
                // This bold word has no font tag, so its outline must take the palette's text
                // colour, where the one above takes the red of its tag.
                const QTextCharFormat bold = view->area()->document()->find(QStringLiteral("二行目")).charFormat();
                QCOMPARE(bold.fontWeight(), int(QFont::Normal));
                QCOMPARE(bold.textOutline().style(), Qt::SolidLine);
                QCOMPARE(bold.textOutline().color(), view->area()->palette().color(QPalette::Text));
            }
        } else {
            QVERIFY(view->area()->toPlainText().isEmpty());
        }
        grabPng(c.window(), html.isEmpty() ? "menu-message-empty" : "menu-message-first");

        // OK is what lets the menu go on: the member read, counted as 0 during the wait, has
        // happened exactly once by the time the menu is idle.
        QTest::mouseClick(view->okButton(), Qt::LeftButton);
        QVERIFY(s.menuIn(S::stop));
        QVERIFY(!view->isVisible());
        QCOMPARE(s.server.countCommand("shibukobetu"), 1);
        QCOMPARE(first->state(), P::ok);
    }

    // The second message: after its pause, once; then the notice button
    // shows it again as often as asked.
    void secondMessageAfterPauseAndAgainFromItsButton() {
        Session s;
        // Slot 1 stays empty, so the first panel does not stop the menu on its way to idle and
        // only the second one is under test.
        s.server.setSetting("zikoku", QString::number(kZikoku));
        clearMessages(s.server);
        postMessage(s.server, 2, QStringLiteral("新しい保証書の<b>様式</b>"), kZikoku + 100);
        Client& c = s.start();
        ServerMessagePanel* second = s.menu()->magomesmc();
        QVERIFY(s.loginToIdleMenu());

        // The pause is 11 ticks; the step that reached the idle menu gave
        // the panel its first.
        c.step(9);
        // One tick from the login and nine here make ten, one short of the eleven. The idle
        // channel shows that nothing is requested during the pause.
        QCOMPARE(second->state(), P::pause);
        QCOMPARE(second->channel.status(), Channel::Status::idle);
        // The eleventh tick ends the pause, and the panel goes on to fetch its message.
        c.step(1);
        QCOMPARE(second->state(), P::loop);
        QVERIFY(c.stepUntil([&] { return second->state() == P::seikyu; }));
        QCOMPARE(s.server.countCommand("magomesyomu"), 1);

        ServerMessageView* view = messageView(c, second);
        auto* notice = inMenu<QPushButton>(c, "shirasebutton");
        QVERIFY(view->isVisible());
        QVERIFY(view->area()->toPlainText().contains(QStringLiteral("様式")));
        QCOMPARE(s.menu()->dame, 1);
        QVERIFY(!notice->isVisible());

        // Each round closes the panel with OK and opens it again from the button. The second round
        // proves that the button still works after a reopening. dame must follow both ways, 0
        // after OK and 1 after the button.
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(view->okButton(), Qt::LeftButton);
            c.step();
            QCOMPARE(second->state(), P::okmae);
            QVERIFY(!view->isVisible());
            QCOMPARE(s.menu()->dame, 0);
            QVERIFY(notice->isVisible());
            if (round == 0)
                grabPng(c.window(), "menu-notice-button");
            QTest::mouseClick(notice, Qt::LeftButton);
            c.step();
            QCOMPARE(second->state(), P::seikyu);
            QVERIFY(view->isVisible());
            QCOMPARE(s.menu()->dame, 1);
        }
        // Shown again from the button, not read again.
        QCOMPARE(s.server.countCommand("magomesyomu"), 1);
    }

    void secondMessageNotCurrentLeavesNoButton() {
        Session s;
        s.server.setSetting("zikoku", QString::number(kZikoku));
        clearMessages(s.server);
        // The end time equals the server time, so the message is already over.
        postMessage(s.server, 2, QStringLiteral("古いお知らせ"), kZikoku);
        Client& c = s.start();
        ServerMessagePanel* second = s.menu()->magomesmc();
        QSignalSpy everShown(second, &Screen::shownChanged);
        QVERIFY(s.loginToIdleMenu());
        // The panel ends in ok, not in okmae as after an acknowledged message: with nothing to
        // show again, the notice button stays hidden.
        QVERIFY(c.stepUntil([&] { return second->state() == P::ok; }));
        QCOMPARE(everShown.count(), 0);
        QVERIFY(!inMenu<QPushButton>(c, "shirasebutton")->isVisible());
        QCOMPARE(s.menu()->dame, 0);
    }

    // The second message shown and acknowledged while the calculator holds
    // the menu: the menu stays busy, and its list button does nothing.
    void secondPanelLeavesOthersBusyFlagAlone() {
        Session s;
        s.server.setSetting("zikoku", QString::number(kZikoku));
        clearMessages(s.server);
        postMessage(s.server, 2, QStringLiteral("お知らせ"), kZikoku + 100);
        Client& c = s.start();
        MainMenuScreen* menu = s.menu();
        ServerMessagePanel* second = menu->magomesmc();
        QVERIFY(s.loginToIdleMenu());
        // The calculator has to take the menu first, so the panel must still be in its pause when
        // the button is clicked.
        QCOMPARE(second->state(), P::pause);
        test::clickButton(menuView(c), "keisanbutton");
        Screen* calculator = menu->child(QStringLiteral("keisanmc"));
        QVERIFY(calculator && calculator->isActive());
        QCOMPARE(menu->dame, 1);
        QVERIFY(c.stepUntil([&] { return second->state() == P::seikyu; }));
        QVERIFY(messageView(c, second)->isVisible());
        QTest::mouseClick(messageView(c, second)->okButton(), Qt::LeftButton);
        c.step();
        QCOMPARE(second->state(), P::okmae);
        // A panel that simply set dame to 0 on its OK would free the menu under the open
        // calculator and fail here.
        QCOMPARE(menu->dame, 1);
        // On a free menu the list button leads to the go state, as the next test shows, so an
        // unchanged state means that the click was ignored.
        const S before = menu->state();
        test::clickButton(menuView(c), "hyouzibutton");
        c.step(3);
        QCOMPARE(menu->state(), before);
        QVERIFY(calculator->isActive());
    }

    // The other order: the second panel holds the menu, the calculator opens
    // over it (it may while the menu is busy). The panel's OK leaves the
    // menu busy for the calculator; closing the calculator frees it.
    void calculatorOverThePanelKeepsTheMenuBusy() {
        Session s;
        s.server.setSetting("zikoku", QString::number(kZikoku));
        clearMessages(s.server);
        postMessage(s.server, 2, QStringLiteral("お知らせ"), kZikoku + 100);
        Client& c = s.start();
        MainMenuScreen* menu = s.menu();
        ServerMessagePanel* second = menu->magomesmc();
        QVERIFY(s.loginToIdleMenu());
        QVERIFY(c.stepUntil([&] { return second->state() == P::seikyu; }));
        QCOMPARE(menu->dame, 1);
        test::clickButton(menuView(c), "keisanbutton");
        Screen* calculator = menu->child(QStringLiteral("keisanmc"));
        QVERIFY(calculator && calculator->isActive());
        QTest::mouseClick(messageView(c, second)->okButton(), Qt::LeftButton);
        c.step();
        QCOMPARE(second->state(), P::okmae);
        QCOMPARE(menu->dame, 1);
        const S before = menu->state();
        test::clickButton(menuView(c), "hyouzibutton");
        c.step(3);
        QCOMPARE(menu->state(), before);
        // The end button belongs to the calculator's form, so the press waits until that state is
        // reached.
        QVERIFY(c.stepUntil([&] { return calculator->stateName() == QLatin1String("form"); }));
        calculator->fields.userPress(QStringLiteral("owaributton"), 300);
        c.step();
        QVERIFY(!calculator->isActive());
        QCOMPARE(menu->dame, 0);
        // The same click that did nothing above now starts the list, which shows that dame was
        // what held it back.
        test::clickButton(menuView(c), "hyouzibutton");
        QVERIFY(c.stepUntil([&] { return menu->state() == S::go; }));
    }
};

// Supplies main with the application object that the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(ServerMessageTest)
#include "ServerMessageTest.moc"
