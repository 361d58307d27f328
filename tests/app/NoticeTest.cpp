/*
 * Checks notices at two levels. The first tests drive a NoticeBox alone, calling tick by hand, to
 * check where it is placed and what closes it. The others ask a client's app for a notice, step so
 * that the view follows the box, and then look at the widget in the window: its text, colour,
 * position, response to clicks and accessible name. These clients never log in, so no server is
 * set up.
 */
#include "TestSupport.h"
#include "shell/MainWindowView.h"
#include "app/NoticeView.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kaden;


class NoticeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows pin down one rule for each form. Click goes 30 above the requested height but not
    // above 120: 400 gives 370, and 100 gives 70, raised to 120. Pass-over goes 50 above, with 100
    // as its least: 20 gives -30, so 100. Login-time does the same and also stops at 500: 900
    // gives 850, cut to 500.
    void placement_data() {
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("placed");
        QTest::newRow("click, normal") << int(NoticeBox::Form::click) << 400 << 370;
        QTest::newRow("click, near top") << int(NoticeBox::Form::click) << 100 << 120;
        QTest::newRow("pass-over, normal") << int(NoticeBox::Form::passOver) << 400 << 350;
        QTest::newRow("pass-over, near top") << int(NoticeBox::Form::passOver) << 20 << 100;
        QTest::newRow("login-time, low") << int(NoticeBox::Form::loginTime) << 900 << 500;
        QTest::newRow("login-time, top") << int(NoticeBox::Form::loginTime) << -50 << 100;
        QTest::newRow("login-time, middle") << int(NoticeBox::Form::loginTime) << 300 << 250;
    }
    void placement() {
        QFETCH(int, form);
        QFETCH(int, requested);
        QFETCH(int, placed);
        NoticeBox box("gaidmc", NoticeBox::Form(form));
        box.show("x", 0x006600, requested);
        // The position is set by show itself; no tick is needed first.
        QCOMPARE(box.y(), placed);
        QCOMPARE(box.okLabel(), QStringLiteral("Ｏ　Ｋ"));
    }

    void closing_data() {
        QTest::addColumn<int>("form");
        QTest::addColumn<bool>("closesByItself");
        QTest::addColumn<bool>("closesOnHover");
        QTest::newRow("click") << int(NoticeBox::Form::click) << false << false;
        QTest::newRow("pass-over") << int(NoticeBox::Form::passOver) << true << true;
        QTest::newRow("login-time") << int(NoticeBox::Form::loginTime) << true << true;
    }
    // One box is shown three times, and each show must start it afresh whatever the round before
    // left behind.
    void closing() {
        QFETCH(int, form);
        QFETCH(bool, closesByItself);
        QFETCH(bool, closesOnHover);
        auto run = [](NoticeBox& b, int ticks) { for (int i = 0; i < ticks; ++i) b.tick(); };
        NoticeBox box("b", NoticeBox::Form(form));
        box.show("t", 0xCC0000, 300);
        // The whole display time, the closing movement and one tick to spare: a box that closes by
        // itself is gone by now.
        run(box, NoticeBox::kShowTicks + NoticeBox::kClosingTicks + 1);
        QCOMPARE(box.isVisible(), !closesByItself);
        box.show("t", 0xCC0000, 300);
        box.pointerOnOk();
        // Only the closing time is run here, so a box that goes was sent off by the pointer and
        // did not wait out its display time.
        run(box, NoticeBox::kClosingTicks + 1);
        QCOMPARE(box.isVisible(), !closesOnHover);
        box.show("t", 0xCC0000, 300);
        box.pressOk();
        run(box, NoticeBox::kClosingTicks + 1);
        QVERIFY(!box.isVisible());
        // A closed box must return to its resting height, whichever form it has.
        QCOMPARE(box.y(), NoticeBox::kRestingY);
    }

    void secondCallReplacesAndRestarts() {
        NoticeBox box("b", NoticeBox::Form::click);
        box.show("first", 0xFF3300, 300);
        // Closing starts with the press itself, so the second show arrives in the middle of it and
        // must cancel it.
        box.pressOk();
        QCOMPARE(box.phase(), NoticeBox::Phase::closing);
        box.show("second\rline two", 0x009900, 500);
        QCOMPARE(box.phase(), NoticeBox::Phase::shown);
        QCOMPARE(box.tyuitext(), QStringLiteral("second\rline two"));
        QCOMPARE(box.lines(), QStringList({"second", "line two"}));
        QCOMPARE(box.color(), 0x009900u);
        // The new request is placed by the click rule: 500 less 30.
        QCOMPARE(box.y(), 470);
    }

    void overlayInTheWindow() {
        test::TestHome home;
        test::Client c(home, "http://127.0.0.1:9/");
        c.app().begin();
        c.step();
        // (No field in focus: a notice keeps a focused field in sight.)
        if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
        c.app().gaid(QStringLiteral("一行目\r二行目"), 0xCC0000, 400);
        c.step();
        NoticeView* v = c.window()->gaidView();
        QVERIFY(v->isVisible());
        QCOMPARE(v->parentWidget(), c.window());
        // The app's texts separate lines with a carriage return; the label needs a line feed.
        QCOMPARE(v->textLabel()->text(), QStringLiteral("一行目\n二行目"));
        QVERIFY(v->textLabel()->styleSheet().contains("#cc0000"));
        // The box is still in its login-time form here, so 400 is placed at 350.
        QCOMPARE(v->y(), NoticeBox::place(NoticeBox::Form::loginTime, 400));
        test::grabPng(c.window(), "notice");
        // A press elsewhere leaves a click notice open; its OK closes it.
        c.app().gaidmc().setForm(NoticeBox::Form::click);
        c.app().gaid("x", 0xCC0000, 400);
        QTest::mouseClick(c.window(), Qt::LeftButton, {}, QPoint(5, 5));
        // Long enough for a closing started by mistake to have finished, so still being visible
        // means that the press was ignored.
        c.step(NoticeBox::kClosingTicks + 2);
        QVERIFY(v->isVisible());
        QTest::mouseClick(v->okButton(), Qt::LeftButton);
        c.step(NoticeBox::kClosingTicks + 2);
        QVERIFY(!v->isVisible());
    }

    // A notice is an alert to a screen reader, named by its text (the
    // journey under AT-SPI sees it announced as it appears).
    void announcedAsAlert() {
        test::TestHome home;
        test::Client c(home, "http://127.0.0.1:9/");
        c.app().begin();
        c.step();
        NoticeView* v = c.window()->gaidView();
        c.app().gaid(QStringLiteral("保証書番号を入力してください"), 0xCC0000, 400);
        c.step(3);
        // Fetched once and asked again after the second notice: the name must follow the text and
        // not stay as it was at first.
        QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(v);
        QVERIFY(ai);
        QCOMPARE(ai->role(), QAccessible::AlertMessage);
        QCOMPARE(ai->text(QAccessible::Name), QStringLiteral("保証書番号を入力してください"));
        c.app().gaid(QStringLiteral("七桁の数字を入れてください"), 0xCC0000, 400);
        c.step(3);
        QCOMPARE(ai->text(QAccessible::Name), QStringLiteral("七桁の数字を入れてください"));
    }

    // Shown over the field being typed in, the notice moves to the nearer
    // side of it; the same for what a view keeps clear (a panel's heading).
    void leavesTheFieldInSight_data() {
        QTest::addColumn<int>("fieldY");
        QTest::addColumn<bool>("focused");
        QTest::newRow("focused field under the notice") << 420 << true;
        QTest::newRow("focused field low in the window") << 700 << true;
        QTest::newRow("heading kept clear") << 420 << false;
    }
    void leavesTheFieldInSight() {
        QFETCH(int, fieldY);
        QFETCH(bool, focused);
        test::TestHome home;
        test::Client c(home, "http://127.0.0.1:9/");
        c.app().begin();
        c.step();
        // A plain field laid over the window at a known place, so the test does not depend on the
        // layout of a screen.
        auto* field = new QLineEdit(c.window());
        field->setGeometry(300, fieldY, 300, 40);
        field->show();
        if (focused) {
            c.window()->activateWindow();
            field->setFocus();
            // Lets the window take the focus change in; the next line makes sure that the row
            // really tests a focused field.
            QCoreApplication::processEvents();
            QCOMPARE(QApplication::focusWidget(), field);
        } else {
            field->setProperty("keepClearOfNotices", true);
        }
        // Asked for just above the field, where it would cover it.
        c.app().gaidxmc().setForm(NoticeBox::Form::click);
        // By the click rule the notice would start 20 above the field: for a field at 420 the
        // request is 430 and the top 400, while the field reaches down to 460.
        c.app().gaidx(QStringLiteral("一行目\r二行目"), 0xCC0000, fieldY + 10);
        c.step(2);
        NoticeView* v = c.window()->gaidxView();
        QVERIFY(v->isVisible());
        QVERIFY2(!v->geometry().intersects(field->geometry()), "the notice covers the field");
        // Moving aside must not push the notice out of the window.
        QVERIFY(c.window()->rect().contains(v->geometry()));
        test::grabPng(c.window(), QStringLiteral("notice-clear-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        delete field;
    }
};

QTEST_MAIN(NoticeTest)
#include "NoticeTest.moc"
