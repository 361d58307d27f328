#include "TestSupport.h"
#include "shell/MainWindowView.h"
#include "app/NoticeView.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace kaden;

class NoticeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
    void closing() {
        QFETCH(int, form);
        QFETCH(bool, closesByItself);
        QFETCH(bool, closesOnHover);
        auto run = [](NoticeBox& b, int ticks) { for (int i = 0; i < ticks; ++i) b.tick(); };
        NoticeBox box("b", NoticeBox::Form(form));
        box.show("t", 0xCC0000, 300);
        run(box, NoticeBox::kShowTicks + NoticeBox::kClosingTicks + 1);
        QCOMPARE(box.isVisible(), !closesByItself);
        box.show("t", 0xCC0000, 300);
        box.pointerOnOk();
        run(box, NoticeBox::kClosingTicks + 1);
        QCOMPARE(box.isVisible(), !closesOnHover);
        box.show("t", 0xCC0000, 300);
        box.pressOk();
        run(box, NoticeBox::kClosingTicks + 1);
        QVERIFY(!box.isVisible());
        QCOMPARE(box.y(), NoticeBox::kRestingY);
    }

    void secondCallReplacesAndRestarts() {
        NoticeBox box("b", NoticeBox::Form::click);
        box.show("first", 0xFF3300, 300);
        box.pressOk();
        QCOMPARE(box.phase(), NoticeBox::Phase::closing);
        box.show("second\rline two", 0x009900, 500);
        QCOMPARE(box.phase(), NoticeBox::Phase::shown);
        QCOMPARE(box.tyuitext(), QStringLiteral("second\rline two"));
        QCOMPARE(box.lines(), QStringList({"second", "line two"}));
        QCOMPARE(box.color(), 0x009900u);
        QCOMPARE(box.y(), 470);
    }

    void overlayInTheWindow() {
        test::TestHome home;
        test::Client c(home, "http://127.0.0.1:9/");
        c.app().begin();
        c.step();
        c.app().gaid(QStringLiteral("一行目\r二行目"), 0xCC0000, 400);
        c.step();
        NoticeView* v = c.window()->gaidView();
        QVERIFY(v->isVisible());
        QCOMPARE(v->parentWidget(), c.window());
        QCOMPARE(v->textLabel()->text(), QStringLiteral("一行目\n二行目"));
        QVERIFY(v->textLabel()->styleSheet().contains("#cc0000"));
        QCOMPARE(v->y(), NoticeBox::place(NoticeBox::Form::loginTime, 400));
        test::grabPng(c.window(), "notice");
        // A press elsewhere leaves a click notice open; its OK closes it.
        c.app().gaidmc().setForm(NoticeBox::Form::click);
        c.app().gaid("x", 0xCC0000, 400);
        QTest::mouseClick(c.window(), Qt::LeftButton, {}, QPoint(5, 5));
        c.step(NoticeBox::kClosingTicks + 2);
        QVERIFY(v->isVisible());
        QTest::mouseClick(v->okButton(), Qt::LeftButton);
        c.step(NoticeBox::kClosingTicks + 2);
        QVERIFY(!v->isVisible());
    }
};

QTEST_MAIN(NoticeTest)
#include "NoticeTest.moc"
