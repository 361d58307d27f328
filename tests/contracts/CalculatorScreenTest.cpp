/*
 * Works the fee calculator through its widgets and follows a quote into the registration screen. A
 * quote is a product, a price, a period and the fee computed from them; handing it over closes the
 * calculator, and the registration opens some steps later through the main menu. There the values
 * are either taken, which locks product and period until the contract is registered, or dropped,
 * which leaves an empty form. The tests compare the field values on both screens, the notice text
 * and the menu's dame value, which is 1 while either screen is open.
 */
#include "ContractsFixture.h"

#include <QPushButton>

using namespace kaden;
using namespace kaden::test;

namespace {
// Start values handed to the session, so the tests run on a fixed day. registrationClosed()
// repeats them because it adds two more.
const QList<QPair<QString, QString>> kJune = {{"year", "2026"}, {"mon", "6"}, {"mday", "20"}};

// Goes through the widget, so a disabled button ignores it. Tests that must get past a disabled
// button call userPress() on the screen's fields instead.
void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton);
}

// Holds a reference, so it must not outlive the session. The view is asked for on each call, which
// keeps the helper usable after the calculator is closed and opened again.
struct Calculator {
    ContractSession& s;
    QWidget* view() { return s.calculatorView(); }
    // Null when the view has no child of that name and type; the callers use the result unchecked.
    template <typename W = QWidget> W* widget(const char* name) {
        return view()->findChild<W*>(QLatin1String(name));
    }
    // Product by its list label, price typed, period pressed `presses` times, computed.
    void quote(const QString& product, const QString& price, int presses = 1) {
        // The order matters: choosing a product empties the period and focusing the price empties
        // the fee, so the period comes after the product and the computing last.
        auto* list = widget<QComboBox>("zyumokucombo");
        // findText() matches the whole label, so a limited product must be given with its mark, as
        // in 電子レンジ【★5年】.
        chooseWithKeys(list, list->findText(product));
        auto* kinga = widget<QLineEdit>("kinga");
        kinga->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(kinga, price);
        // From an empty period one press gives 5 years. A second press on a product limited to 5
        // years is refused and leaves the 5.
        for (int i = 0; i < presses; ++i)
            click(widget<QPushButton>("playbutton"));
        click(widget<QPushButton>("keisanbutton"));
    }
};

} // namespace

class CalculatorScreenTest : public QObject {
    Q_OBJECT
private slots:
    // Quote, hand over: the registration screen takes the values, recomputes
    // the split and locks product and period until its done panel.
    void handOverLocksTheRegistration() {
        // Each test has its own session, so no quote or lock carries over from another test.
        ContractSession s(kJune);
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openCalculator());
        Calculator c{s};
        QVERIFY(c.view()->isVisible());
        auto* list = c.widget<QComboBox>("zyumokucombo");
        QCOMPARE(list->itemText(0), QStringLiteral("商品名"));
        // Entry 0 is the list's heading, so a real product must be found above 0; a missing label
        // would give -1.
        QVERIFY(list->findText(QStringLiteral("電子レンジ【★5年】")) > 0);
        QCOMPARE(list->maxVisibleItems(), 16);
        QCOMPARE(s.menu()->dame, 1);
        c.quote(QStringLiteral("冷蔵庫"), QStringLiteral("100000"));
        CalculatorScreen* calc = s.calculator();
        QCOMPARE(calc->fields.value("honen"), QStringLiteral("5"));
        // Five years cost 5 percent here: 100000 gives 5000.
        QCOMPARE(calc->fields.value("hokin"), QStringLiteral("5000"));
        QCOMPARE(calc->fields.value("yobid"), QString()); // the fee alone
        s.closeNotices();
        grabPng(s.client->window(), QStringLiteral("calculator"));

        click(c.widget<QPushButton>("tourokubutton"));
        // The calculator is idle directly after the click, while the registration still needs
        // steps to open.
        QCOMPARE(calc->state(), CalculatorScreen::State::idle);
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::stopmae));
        RegistrationScreen* reg = s.registration();
        // A reference to the live fields, so the later checks through f see the current values.
        const Fields& f = reg->fields;
        QCOMPARE(f.value("kinga"), QStringLiteral("100000"));
        QCOMPARE(f.value("hokin"), QStringLiteral("5000"));
        QCOMPARE(f.value("honen"), QStringLiteral("5"));
        QCOMPARE(f.value("hinme"), QStringLiteral("冷蔵庫"));
        // The calculator left this field empty, so the 1000 shows that the registration worked out
        // the split itself.
        QCOMPARE(f.value("yobid"), QStringLiteral("1000"));
        QCOMPARE(f.value("yobie"), QStringLiteral("1500"));
        QCOMPARE(f.value("mszei"), QStringLiteral("500"));
        QCOMPARE(reg->entry().from, RegistrationEntry::From::calculator);
        // Still 1 and not 2: the menu is held once, although the screen holding it has changed.
        QCOMPARE(s.menu()->dame, 1);
        QVERIFY(reg->fee().locked());

        // Locked: the list and the switch refuse.
        chooseWithKeys(s.widget<QComboBox>("zyumokucombo"), 2);
        // The refusal must also leave the product as it was, which the next check confirms.
        QCOMPARE(s.noticeText(), QStringLiteral("計算機からの代入によりセレクトがロックされています。"));
        QCOMPARE(f.value("hinme"), QStringLiteral("冷蔵庫"));
        click(s.widget<QPushButton>("playbutton"));
        QCOMPARE(s.noticeText(), QStringLiteral("計算機からの代入により切り替ボタンがロックされています。"));
        QCOMPARE(f.value("honen"), QStringLiteral("5"));

        // Registered, the done panel frees them.
        s.fillRegistration();
        QCOMPARE(f.value("hinme"), QStringLiteral("冷蔵庫")); // still locked while filling
        reg->fields.userPress("jikkoubutton", 400);
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::owarimae));
        QVERIFY(!reg->fee().locked());
        // The price typed in the calculator has reached the stored contract.
        QCOMPARE(s.lastContract("lumo").value("kinga"), QStringLiteral("100000"));
        click(s.widget<QPushButton>("tudukebutton2"));
        chooseWithKeys(s.widget<QComboBox>("zyumokucombo"), 2);
        // The entry refused above is accepted now. The label equals the product field only for an
        // entry without a limit mark, since the field holds the name without it.
        QCOMPARE(f.value("hinme"), s.widget<QComboBox>("zyumokucombo")->itemText(2));
        // Taken once: a second opening starts without them.
        QVERIFY(!reg->fee().locked());
    }

    // Cases where the hand-over is refused or the registration does not take it.
    void handOverCases_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("after");  // "" | "focus price" | "other product"
        QTest::addColumn<QString>("notice"); // refusal of the hand-over, "" when it passes
        QTest::addColumn<bool>("taken");     // the registration took the values
        // The base case, which shows that the quote itself is good and that the other rows fail
        // through their one change.
        QTest::newRow("computed") << "100000"
                                  << ""
                                  << "" << true;
        QTest::newRow("price focused empties the fee") << "100000"
                                                       << "focus price"
                                                       << "購入価格と保証料金、どちらかが空白です。" << false;
        // The hand-over looks for a blank price or fee. Here both are still filled, so it passes,
        // and the registration drops the quote for its empty period.
        QTest::newRow("another product empties the period") << "100000"
                                                            << "other product"
                                                            << "" << false;
        // "0" is text and not blank, so the calculator lets it through; the registration is the
        // one that does not take it.
        QTest::newRow("fee 0 is not taken") << "0"
                                            << ""
                                            << "" << false;
    }
    void handOverCases() {
        QFETCH(QString, price);
        QFETCH(QString, after);
        QFETCH(QString, notice);
        QFETCH(bool, taken);
        ContractSession s(kJune);
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openCalculator());
        Calculator c{s};
        c.quote(QStringLiteral("冷蔵庫"), price);
        CalculatorScreen* calc = s.calculator();
        // A click into the price is enough to empty the fee, even when nothing is typed.
        if (after == QLatin1String("focus price")) {
            click(c.widget<QLineEdit>("kinga"));
            QCOMPARE(calc->fields.value("hokin"), QString());
        } else if (after == QLatin1String("other product")) {
            chooseWithKeys(c.widget<QComboBox>("zyumokucombo"), 2);
            QCOMPARE(calc->fields.value("honen"), QString());
            // The fee of the former product stays, which is why this hand-over is not refused.
            QCOMPARE(calc->fields.value("hokin"), QStringLiteral("5000"));
        }
        click(c.widget<QPushButton>("tourokubutton"));
        // A refusal keeps the calculator open, so there is no registration to look at.
        if (!notice.isEmpty()) {
            QCOMPARE(s.noticeText(), notice);
            QCOMPARE(calc->state(), CalculatorScreen::State::form);
            return;
        }
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::stopmae));
        RegistrationScreen* reg = s.registration();
        QCOMPARE(reg->fee().locked(), taken);
        // A quote is taken or dropped as a whole: without the lock the price must be empty too,
        // even for the row that handed over "0".
        QCOMPARE(reg->fields.value("kinga").isEmpty(), !taken);
        QCOMPARE(s.menu()->dame, 1);
    }

    // The calculator's own rules: no price or period, the limit, the product field.
    void calculatorNotices() {
        ContractSession s(kJune);
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openCalculator());
        Calculator c{s};
        // Nothing is chosen yet, so the period switch asks for a product first.
        click(c.widget<QPushButton>("playbutton"));
        QCOMPARE(s.noticeText(), QStringLiteral("購入商品を選んでください。"));
        click(c.widget<QLineEdit>("hinme"));
        QCOMPARE(s.noticeText(), QStringLiteral("商品一覧から選んで下さい。"));
        click(c.widget<QPushButton>("keisanbutton"));
        QCOMPARE(s.noticeText(), QStringLiteral("購入価格と保証期間を確認してください"));
        // The first press sets 5 years and the second is refused. The computing that follows uses
        // the 5 that stayed: 5 percent of 30000 is 1500.
        c.quote(QStringLiteral("電子レンジ【★5年】"), QStringLiteral("30000"), 2);
        QCOMPARE(s.noticeText(), QStringLiteral("電子レンジは\r5年保証のみになります。"));
        QCOMPARE(s.noticeColor(), 0xFF3300u);
        QCOMPARE(s.calculator()->fields.value("honen"), QStringLiteral("5"));
        QCOMPARE(s.calculator()->fields.value("seigenwa"), QStringLiteral("★5年保証"));
        QCOMPARE(s.calculator()->fields.value("hokin"), QStringLiteral("1500"));
    }

    // The 5-year limit holds over openings: the product kept from the last
    // opening keeps its limit, and no quote of 8 years for it reaches a
    // registration, from the switch, the hand-over or the registration itself.
    void limitHoldsOverOpenings() {
        ContractSession s(kJune);
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openCalculator());
        Calculator c{s};
        c.quote(QStringLiteral("電子レンジ【★5年】"), QStringLiteral("30000"));
        click(c.widget<QPushButton>("owaributton"));
        QVERIFY(s.openCalculator());
        // Fetched after the second opening. Product and limit are kept from the first one, while
        // price and fee start empty.
        CalculatorScreen* calc = s.calculator();
        QCOMPARE(calc->fields.value("kinga"), QString());
        QCOMPARE(calc->fields.value("hokin"), QString()); // gone with its price
        QCOMPARE(calc->fields.value("hinme"), QStringLiteral("電子レンジ"));
        QCOMPARE(calc->fields.value("seigenwa"), QStringLiteral("★5年保証"));
        // Typed here and not through quote(), which would choose the product again and so set its
        // limit anew.
        auto* kinga = c.widget<QLineEdit>("kinga");
        kinga->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(kinga, "30000");
        click(c.widget<QPushButton>("playbutton"));
        click(c.widget<QPushButton>("playbutton"));
        QCOMPARE(calc->fields.value("honen"), QStringLiteral("5"));
        QCOMPARE(s.noticeText(), QStringLiteral("電子レンジは\r5年保証のみになります。"));
        // Brings the fee back, so that the next hand-over can be refused for the period and not
        // for a blank fee.
        click(c.widget<QPushButton>("keisanbutton"));

        // An 8 years that got in some other way is not handed over.
        calc->fields.set("honen", "8");
        click(c.widget<QPushButton>("tourokubutton"));
        QCOMPARE(calc->state(), CalculatorScreen::State::form);
        QCOMPARE(s.noticeText(), QStringLiteral("電子レンジは\r5年保証のみになります。"));
        // With the 5 restored and nothing else changed the same quote passes, so the 8 was the
        // reason for the refusal.
        calc->fields.set("honen", "5");
        click(c.widget<QPushButton>("tourokubutton"));
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::stopmae));
        QCOMPARE(s.registration()->fields.value("honen"), QStringLiteral("5"));
        QVERIFY(s.registration()->fee().locked());
        // The registration has to be idle again before the next part can open it.
        s.registration()->fields.userPress("cancelbutton", 400);
        QCOMPARE(s.registration()->state(), RegistrationScreen::State::idle);

        // Nor does the registration take such a quote.
        RegistrationEntry quote{RegistrationEntry::From::calculator,
                                {{"kinga", "30000"}, {"hokin", "2400"}, {"honen", "8"}, {"hinme", "電子レンジ"}}};
        // The quote is put in waiting first; the menu then enters its stop state and opens the
        // registration with it during the following steps.
        s.menu()->openRegistrationWhenIdle(quote.toValues());
        s.menu()->enter(MainMenuScreen::State::stop);
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::stopmae));
        // The form opens all the same, but the price is dropped together with the period.
        QCOMPARE(s.registration()->fields.value("honen"), QString());
        QCOMPARE(s.registration()->fields.value("kinga"), QString());
        QVERIFY(!s.registration()->fee().locked());
    }

    // The registration is open with setuyobie "1" and syokiwa "0"; each closed row changes one of
    // the two.
    void registrationClosed_data() {
        QTest::addColumn<QString>("setuyobie");
        QTest::addColumn<QString>("syokiwa");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("open") << "1"
                              << "0" << true;
        QTest::newRow("set-up not done") << "0"
                                         << "0" << false;
        QTest::newRow("set-up running") << "1"
                                        << "1" << false;
    }
    void registrationClosed() {
        QFETCH(QString, setuyobie);
        QFETCH(QString, syokiwa);
        QFETCH(bool, enabled);
        ContractSession s(
            {{"year", "2026"}, {"mon", "6"}, {"mday", "20"}, {"setuyobie", setuyobie}, {"syokiwa", syokiwa}});
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openCalculator());
        Calculator c{s};
        QCOMPARE(c.widget<QPushButton>("tourokubutton")->isEnabled(), enabled);
        // Computing a fee works whether or not the registration is open; the hand-over alone is
        // closed.
        c.quote(QStringLiteral("冷蔵庫"), QStringLiteral("100000"));
        QCOMPARE(s.calculator()->fields.value("hokin"), QStringLiteral("5000"));
        if (!enabled) {
            // Sent to the fields directly because the disabled button would swallow a click; the
            // screen has to refuse the press itself.
            s.calculator()->fields.userPress("tourokubutton", 400);
            QCOMPARE(s.registration()->state(), RegistrationScreen::State::idle);
        }
    }

    // Ending leaves nothing waiting: a registration opened later starts empty.
    void endLeavesNothingWaiting() {
        ContractSession s(kJune);
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openCalculator());
        Calculator c{s};
        c.quote(QStringLiteral("冷蔵庫"), QStringLiteral("100000"));
        click(c.widget<QPushButton>("owaributton"));
        QCOMPARE(s.calculator()->state(), CalculatorScreen::State::idle);
        QCOMPARE(s.menu()->dame, 0);
        QVERIFY(s.openRegistration());
        QCOMPARE(s.registration()->entry().from, RegistrationEntry::From::plain);
        QCOMPARE(s.registration()->fields.value("kinga"), QString());
        QVERIFY(!s.registration()->fee().locked());
    }
};

QTEST_MAIN(CalculatorScreenTest)
#include "CalculatorScreenTest.moc"
