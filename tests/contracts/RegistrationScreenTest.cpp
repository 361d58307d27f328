/*
 * Drives the registration form through its real widgets against a head office that answers and
 * keeps what it stores. In these tests a ContractSession is set up with a calendar, a member logs
 * in, the registration is opened, and the form is filled by keystrokes, by clicks or by
 * fillRegistration(). Nothing moves on its own between the steps: a press starts the work, and
 * stepping the client until an expected state or value lets requests and watchers run. Results are
 * then read on both sides, from the screen's fields, notices and widgets, and from the requests
 * received and contracts stored by the head office.
 */
#include "app/NoticeView.h"
#include "ContractsFixture.h"

#include "contracts/ContractRules.h"

#include "contracts/YearWatcher.h"
#include "app/QuestionPanel.h"
#include "app/QuestionView.h"
#include <QPushButton>

using namespace kaden;
using namespace kaden::test;

namespace {

// The calendar of these tests: 20 June 2026.
const QList<QPair<QString, QString>> kJune = {{"year", "2026"}, {"mon", "6"}, {"mday", "20"}};

// Sends a left-button press and release to the widget itself, so the view's own wiring is tested
// too. Calls to fields.userPress() elsewhere in the class enter at the screen's fields and pass
// the widget by.
void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton);
}

} // namespace

// The slots share no state, since each builds its own session. Contract counts for sora are
// compared as plain numbers, which needs a session where that member starts without any contract;
// counts for lumo are compared with a number taken earlier in the same test.
class RegistrationScreenTest : public QObject {
    Q_OBJECT
private slots:
    // A clerk types a whole contract with the keyboard and the lists, the
    // head office stores it, and every field lands where it belongs.
    void typedRegistrationIsStored() {
        // sora must be a member whose first contract is still to come. The second line of the
        // success notice, the single hatukeiyaku request and the final count of 2 all depend on
        // that.
        ContractSession s(kJune);
        QVERIFY(s.login("sora"));
        QVERIFY(s.openRegistration());
        RegistrationView* view = s.registrationView();
        QVERIFY(view && view->isVisible());
        RegistrationScreen* reg = s.registration();
        // A reference to the screen's live fields and not a snapshot, so each f.value() below
        // reads what the form holds at that moment.
        const Fields& f = reg->fields;

        // Tab order from the certificate number on.
        auto* yobia = s.widget<QLineEdit>("yobia");
        // From here on the text goes to whatever widget has the focus, so a change in the tab
        // order sends it to the wrong field. The objectName() checks along the way show where the
        // walk went off.
        yobia->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(yobia, "A-123,b");
        QTest::keyClick(yobia, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("tname"));
        typeText(QApplication::focusWidget(), QStringLiteral("山田太郎"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        typeText(QApplication::focusWidget(), QStringLiteral("ヤマダタロウ"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("yubin"));
        QTest::keyClicks(QApplication::focusWidget(), "100-0001");
        // The postal table fills the address without a press.
        QVERIFY(
            s.client->stepUntil([&] { return f.value("sumai") == QStringLiteral("東京都千代田区千代田"); }));
        // The Tab comes after the lookup has filled sumai. Typing there earlier would race with
        // the answer, which writes the same field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("sumai"));
        // A line edit entered with Tab has its whole text selected, so the next key would replace
        // the address that was filled in. End drops the selection and puts the cursor behind the
        // text, and the house number is appended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        // The & and = are the characters that separate the fields of a request and their values.
        // They come out as the full-width ＆ and ＝ after sending, in the form as well as in the
        // stored record, so the address can't break the request apart.
        QTest::keyClicks(QApplication::focusWidget(), "1-1 A&B=C");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), "03-1234-5678x"); // the x is refused
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), "2F");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        typeText(QApplication::focusWidget(), QStringLiteral("配達済み"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("hinme"));

        // Product and maker from their lists.
        auto* products = s.widget<QComboBox>("zyumokucombo");
        QCOMPARE(products->itemText(0), QStringLiteral("商品名"));
        QCOMPARE(products->maxVisibleItems(), 20);
        // findText() gives -1 for a missing entry, and row 0 is the heading 商品名. Asking for more
        // than 0 rules out both.
        const int fridge = products->findText(QStringLiteral("冷蔵庫"));
        QVERIFY(fridge > 0);
        QCOMPARE(products->findText(QStringLiteral("電子レンジ【★5年制限】")) > 0, true);
        chooseWithKeys(products, fridge);
        QCOMPARE(f.value("hinme"), QStringLiteral("冷蔵庫"));
        QCOMPARE(f.value("seigenwa"), QStringLiteral("- -"));
        auto* makers = s.widget<QComboBox>("zyumokucombob");
        QCOMPARE(makers->itemText(0), QStringLiteral("メーカー"));
        // The maker's name is read from row 2 of the list here and again for the stored record, so
        // the test holds whichever maker stands in that row.
        chooseWithKeys(makers, 2);
        QCOMPARE(f.value("maker"), makers->itemText(2));

        // hinme and maker were filled from their lists and not by tabbing through them, so the
        // keyboard walk is picked up again by hand at the next typed field.
        s.widget<QLineEdit>("keisi")->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(QApplication::focusWidget(), "NR-F500");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), "SN0001");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("kinga"));
        QTest::keyClicks(QApplication::focusWidget(), "1234567");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The thousands separators appear in the widget once the field is left. They belong to the
        // display: the stored record further down holds 1234567.
        QCOMPARE(s.widget<QLineEdit>("kinga")->text(), QStringLiteral("1,234,567"));

        // The date defaults of 20 June, then the day from its list.
        QCOMPARE(f.value("snenw"), QStringLiteral("2026"));
        QCOMPARE(f.value("stuki"), QStringLiteral("6"));
        QCOMPARE(f.value("hoyut"), QStringLiteral("6"));
        // The years 2026 down to 2005 are 22 entries, and the heading row makes 23.
        QCOMPARE(s.widget<QComboBox>("nencombob")->count(), 2026 - 2005 + 2);
        // Row numbers equal days because row 0 is the heading. This one choice has to reach both
        // the start day hniti, checked next, and the application day sniti, which had no default
        // and is found as 15 in the request and the record.
        chooseWithKeys(s.widget<QComboBox>("niticomboa"), 15);
        QCOMPARE(f.value("hniti"), QStringLiteral("15"));

        // Period switch: 5 years computes the split and the end date.
        click(s.widget<QPushButton>("playbutton"));
        QCOMPARE(f.value("honen"), QStringLiteral("5"));
        QCOMPARE(f.value("hokin"), QStringLiteral("61728"));
        // The cover ends on the day before the anniversary: a start on 2026-6-15 and 5 years give
        // 2031-6-14, not 2031-6-15.
        QCOMPARE(f.value("hoyuu") + "-" + f.value("hoyut") + "-" + f.value("hoyun"),
                 QStringLiteral("2031-6-14"));
        // Pressing the calculation button after the period switch must leave the amounts as they
        // are; the stored record is checked against the same 61728. Notices are closed before the
        // picture is taken so that they don't lie over the form.
        click(s.widget<QPushButton>("keisanbutton"));
        s.closeNotices();
        grabPng(s.client->window(), QStringLiteral("registration-filled"));

        click(s.widget<QPushButton>("jikkoubutton"));
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::owarimae));
        // The first line reports the contract and the part after \r the reward. The second line is
        // there only because this was the member's first contract; the next registration in this
        // test ends with the first line alone.
        QCOMPARE(
            s.noticeText(),
            QStringLiteral("契約申込み登録は無事に終了しました\r★同時に報奨金の払戻し処理も行いました。"));
        // Green stands for success. Refusals in this class are checked for 0xCC0000, and hints
        // that an entry is lacking for 0xFF3300.
        QCOMPARE(s.noticeColor(), 0x009900u);
        QVERIFY(view->donePanel()->isVisible());
        s.closeNotices();
        QCOMPARE(f.value("daresore"), QStringLiteral("そら電気"));
        grabPng(s.client->window(), QStringLiteral("registration-done"));

        // The address shows what was sent.
        QCOMPARE(f.value("sumai"), QStringLiteral("東京都千代田区千代田1-1 A＆B＝C"));

        // The request: the record in its order, the application date in places 3 to 5.
        const QList<ReceivedRequest> sent = s.received(QStringLiteral("keiyakutouroku"));
        QCOMPARE(sent.size(), 1);
        // The names are collected in the order they arrived and compared as a list, so a field
        // that is missing, doubled or moved fails the test just as a wrong name does.
        QStringList names;
        for (const auto& [n, v] : sent.first().fields)
            names.append(n);
        QStringList expectedNames{"dameda", "command", "ango"};
        // Where the record has tnenw, ttuki and tniti, the request carries the application date
        // under the names snenw, stuki and sniti. The other record fields keep their name and
        // place.
        for (const QString& n : contract::recordFields())
            expectedNames.append(n == "tnenw"   ? "snenw"
                                 : n == "ttuki" ? "stuki"
                                 : n == "tniti" ? "sniti"
                                                : n);
        // After the record come the member's own values, the log text and the request key
        // uketukeid. The key stays directly before end.
        expectedNames << "kaiyubin"
                      << "kaidenwa"
                      << "kaiyomi"
                      << "kaishibu"
                      << "email"
                      << "faxno"
                      << "ginwa"
                      << "pcfax"
                      << "imanen"
                      << "hatucheck"
                      << "logdata"
                      << "uketukeid"
                      << "end";
        QCOMPARE(names, expectedNames);
        // Three opening fields and two record fields stand before the date, so places 3 to 5 of
        // the record are indexes 5 to 7 here.
        QCOMPARE(sent.first().fields.at(5).second, QStringLiteral("2026"));
        QCOMPARE(sent.first().fields.at(6).second, QStringLiteral("6"));
        QCOMPARE(sent.first().fields.at(7).second, QStringLiteral("15"));
        QCOMPARE(ContractSession::field(sent.first(), "imanen"), QStringLiteral("2020"));
        // This is the member's postal code from the session. It differs from the customer's
        // 100-0001 typed above, so a mix-up of the two would show.
        QCOMPARE(ContractSession::field(sent.first(), "kaiyubin"), QStringLiteral("530-0001"));
        QCOMPARE(ContractSession::field(sent.first(), "logdata"),
                 QStringLiteral("そら電気の顧客(山田太郎)さんの契約申込み【会員登録】"));

        // The stored record, field by field.
        const QHash<QString, QString> row = s.lastContract(QStringLiteral("sora"));
        // tniti is 20, the session's calendar day, although the request carried 15 in that place:
        // the head office dates the record itself, and the chosen day survives in sniti. The three
        // shares add up to the fee: yobic 30863, yobid 12346 and yobie 18519 make 61728, so a
        // change to the rounding of one share has to be balanced in another.
        const QList<QPair<QString, QString>> expected = {{"sibid", "sora"},
                                                         {"tnenw", "2026"},
                                                         {"ttuki", "6"},
                                                         {"tniti", "20"},
                                                         {"tname", "山田太郎"},
                                                         {"sumai", "東京都千代田区千代田1-1 A＆B＝C"},
                                                         {"yubin", "100-0001"},
                                                         {"denwa", "03-1234-5678"},
                                                         {"kanri", "そら電気"},
                                                         {"snenw", "2026"},
                                                         {"stuki", "6"},
                                                         {"sniti", "15"},
                                                         {"fkana", "ヤマダタロウ"},
                                                         {"bikou", "配達済み"},
                                                         {"maker", makers->itemText(2)},
                                                         {"hinme", "冷蔵庫"},
                                                         {"keisi", "NR-F500"},
                                                         {"seiba", "SN0001"},
                                                         {"kinga", "1234567"},
                                                         {"honen", "5"},
                                                         {"hokin", "61728"},
                                                         {"hnitn", "2026"},
                                                         {"hnitt", "6"},
                                                         {"hniti", "15"},
                                                         {"hoyuu", "2031"},
                                                         {"hoyut", "6"},
                                                         {"hoyun", "14"},
                                                         {"yobia", "A-123,b"},
                                                         {"yobib", "2F"},
                                                         {"yobic", "30863"},
                                                         {"yobid", "12346"},
                                                         {"yobie", "18519"},
                                                         {"yobif", "0"},
                                                         {"yobig", ""},
                                                         {"yobih", "0"},
                                                         {"yobii", ""},
                                                         {"yobij", "0"},
                                                         {"yobi1", "1"},
                                                         {"yobi2", ""},
                                                         {"yobi3", ""},
                                                         {"yobi4", ""},
                                                         {"yobi5", "1"},
                                                         {"yobi6", "6173"},
                                                         {"yobi7", "0"},
                                                         {"yobi8", ""},
                                                         {"yobi9", "6173,1852"}};
        // Values are looked up by name, so the order of the table doesn't matter. A field the
        // record lacks reads as an empty string, the same as one stored empty.
        for (const auto& [name, value] : expected)
            QVERIFY2(row.value(name) == value, qPrintable(name + ": " + row.value(name) + " != " + value));
        // The contract number is given out by the head office, so the test asks only that there is
        // one.
        QCOMPARE(row.value("idnow").isEmpty(), false);

        // The first contract earned the reward: both commands, once.
        const QList<ReceivedRequest> reward = s.received(QStringLiteral("hatukeiyaku"));
        QCOMPARE(reward.size(), 1);
        QCOMPARE(ContractSession::field(reward.first(), "henkinsuru"), QStringLiteral("1"));
        QCOMPARE(ContractSession::field(reward.first(), "henkingaku"), QStringLiteral("3000"));
        QCOMPARE(ContractSession::field(reward.first(), "nyukaikin"), QStringLiteral("10000"));
        QCOMPARE(ContractSession::field(reward.first(), "logdata"),
                 QStringLiteral("そら電気さんの初回登録の報酬処理【そら電気】"));
        QStringList rewardNames;
        for (const auto& [n, v] : reward.first().fields)
            rewardNames.append(n);
        // Compared in order like the contract's names. Unlike the contract, the reward request
        // carries no uketukeid.
        QCOMPARE(rewardNames, (QStringList{"dameda", "command", "ango", "sibid", "logdata", "henkingaku",
                                           "snenw", "stuki", "sniti", "kanri", "kaiyubin", "kaidenwa",
                                           "email", "faxno", "pcfax", "henkinsuru", "nyukaikin", "end"}));
        // The client now remembers that the reward was dealt with. With this at 1 the second
        // contract below sends no hatukeiyaku request.
        QCOMPARE(s.app().member("hatucheck"), QStringLiteral("1"));

        // The next contract for the same customer sends only the contract.
        click(s.widget<QPushButton>("tudukebutton2"));
        QCOMPARE(reg->state(), RegistrationScreen::State::stopmae);
        QVERIFY(!view->donePanel()->isVisible());
        // fillRegistration() enters certificate W-1001 while the contract above was stored under
        // A-123,b. No stored contract has the same certificate, so no duplicate question comes
        // between the press and the done panel.
        s.fillRegistration();
        reg->fields.userPress(QStringLiteral("jikkoubutton"), 400);
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::owarimae));
        QCOMPARE(s.noticeText(), QStringLiteral("契約申込み登録は無事に終了しました"));
        // The session counts requests from its start: two contracts were sent by now, but still
        // only the one reward.
        QCOMPARE(s.received(QStringLiteral("keiyakutouroku")).size(), 2);
        QCOMPARE(s.received(QStringLiteral("hatukeiyaku")).size(), 1);
        QCOMPARE(s.contractCount(QStringLiteral("sora")), 2);
    }

    // The done panel's two continue buttons empty exactly their fields.
    void donePanelButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("emptied");
        QTest::addColumn<QStringList>("kept");
        // These fields belong to the appliance and its cover, and both buttons empty them. The
        // start year hnitn is among them while the application year snenw is not, so after the
        // same-customer button the two years differ until a start is chosen again.
        const QStringList product{"bikou", "maker", "hinme", "keisi",    "seiba", "kinga", "honen",
                                  "hokin", "hnitn", "hniti", "hoyuu",    "hoyun", "yobia", "yobib",
                                  "yobic", "yobid", "yobie", "seigenwa", "yobi6", "sniti"};
        QTest::newRow("same customer") << "tudukebutton2" << product + QStringList{"mszei", "sszei"}
                                       << QStringList{"tname", "sumai", "yubin", "denwa", "fkana", "snenw",
                                                      "stuki", "hnitt", "hoyut", "kanri", "sibid"};
        // Besides the customer, the year and month fields that the other button keeps are emptied
        // here. Only the member's own kanri and sibid stay, since they don't change from one
        // customer to the next.
        QTest::newRow("new customer")
            << "tudukebutton" << product + QStringList{"tname", "sumai", "yubin", "denwa", "fkana",
                                                       "snenw", "stuki", "hnitt", "hoyut", "mszei", "sszei"}
            << QStringList{"kanri", "sibid"};
    }
    void donePanelButtons() {
        QFETCH(QString, button);
        QFETCH(QStringList, emptied);
        QFETCH(QStringList, kept);
        ContractSession s(kJune);
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openRegistration());
        RegistrationScreen* reg = s.registration();
        // The standard filling is completed with a note, a serial number and a value for yobib,
        // because the check before the button press wants every listed field to hold something.
        s.fillRegistration();
        reg->fields.userEdit("bikou", "メモ");
        reg->fields.userEdit("seiba", "S1");
        reg->fields.userEdit("yobib", "x");
        reg->fields.userPress("jikkoubutton", 400);
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::owarimae));
        // Without this check a field that had been empty all along would count as emptied by the
        // button, and the test would prove nothing for it.
        for (const QString& name : emptied + kept)
            QVERIFY2(!reg->fields.value(name).isEmpty(), qPrintable(name + " was empty before"));
        // The button works at once: the state and the fields are read straight after the click,
        // with no step of the client between.
        QTest::mouseClick(s.widget<QPushButton>(button.toLatin1()), Qt::LeftButton);
        QCOMPARE(reg->state(), RegistrationScreen::State::stopmae);
        QCOMPARE(reg->dame, 0);
        for (const QString& name : emptied)
            QVERIFY2(reg->fields.value(name).isEmpty(),
                     qPrintable(name + " kept " + reg->fields.value(name)));
        for (const QString& name : kept)
            QVERIFY2(!reg->fields.value(name).isEmpty(), qPrintable(name + " was emptied"));
        // The list has to return to its heading row together with hinme. Otherwise it would go on
        // showing a product that the form no longer holds.
        QCOMPARE(s.widget<QComboBox>("zyumokucombo")->currentIndex(), 0);
    }

    // The checks stop at the first that fails, with its notice, and nothing is sent.
    // A head office that refuses the contract is never reported as success:
    // the form comes back with every entry, and no reward is asked for.
    void refusedRegistrationKeepsTheForm() {
        ContractSession s(kJune);
        QVERIFY(s.login("sora"));
        QVERIFY(s.openRegistration());
        RegistrationScreen* reg = s.registration();
        s.fillRegistration();
        // A single blank gets past the form's own check, which stops only an empty name, and is
        // then refused by the head office. An empty string would end in the form's notice with
        // nothing sent.
        reg->fields.set("tname", " "); // the head office wants a name
        reg->fields.userPress("jikkoubutton", 400);
        // stopmae is also the state before the press, so waiting for the state alone could end
        // before anything was sent. The received request has to be part of the condition.
        QVERIFY(s.client->stepUntil([&] {
            return s.received("keiyakutouroku").size() == 1 &&
                   reg->state() == RegistrationScreen::State::stopmae;
        }));
        QVERIFY2(s.noticeText().contains(QStringLiteral("お客様名がありません")), qPrintable(s.noticeText()));
        QVERIFY(!s.noticeText().contains(QStringLiteral("無事に終了")));
        // With dame back at 0 the form is no longer held, so the corrected contract below can be
        // sent from the same form.
        QCOMPARE(reg->dame, 0);
        QCOMPARE(reg->fields.value("yobia"), QStringLiteral("W-1001"));
        QCOMPARE(reg->fields.value("kinga"), QStringLiteral("100000"));
        QCOMPARE(s.received("hatukeiyaku").size(), 0);
        QCOMPARE(s.contractCount("sora"), 0);
        // Corrected, it goes through.
        reg->fields.userEdit("tname", QStringLiteral("佐藤花子"));
        reg->fields.userPress("jikkoubutton", 400);
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::owarimae));
        QCOMPARE(s.contractCount("sora"), 1);
    }

    // The same certificate again: before sending, the clerk sees the stored
    // contract (number, customer, date) and goes back, or registers anyway,
    // which the head office refuses with the number it stored it under; the
    // form stays. Another certificate for the same maker, model and serial
    // number is asked about too, and registered anyway it is stored.
    void sameCertificateAgainShowsTheStoredNumber() {
        ContractSession s(kJune);
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openRegistration());
        RegistrationScreen* reg = s.registration();
        s.fillRegistration();
        // The duplicate check also compares maker, model and serial number. SN-9 gives this
        // contract a serial number that the later rounds can match.
        reg->fields.userEdit("seiba", QStringLiteral("SN-9"));
        reg->fields.userPress("jikkoubutton", 400);
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::owarimae));
        QVERIFY(!reg->tyoufukumc()->isShown());
        // The number is read from the head office's record and then compared with the done panel,
        // so the panel can't pass with a number of its own making.
        const QString idnow = s.lastContract("lumo").value("idnow");
        QVERIFY(!idnow.isEmpty());
        // The done panel says which contract was stored.
        QCOMPARE(s.widget<QLineEdit>("idnow")->text(), idnow);
        QVERIFY(s.widget<QLineEdit>("idnow")->isVisible());
        // The form under the panel takes no focus and no keys.
        s.client->window()->activateWindow();
        auto* seiba = s.widget<QLineEdit>("seiba");
        const QString typed = reg->fields.value("seiba");
        QVERIFY(!seiba->isEnabled());
        QTest::keyClicks(seiba, "X");
        QCOMPARE(reg->fields.value("seiba"), typed);
        // Tab walks the panel and the notice over it, never the form under
        // the panel nor the menu under the registration.
        QWidget* done = s.registrationView()->donePanel();
        // Twelve Tabs in a row, each sent to the widget that has the focus at that moment. A null
        // focus widget fails the test, which is why the window is activated beforehand.
        for (int i = 0; i < 12; ++i) {
            QWidget* now = QApplication::focusWidget();
            QVERIFY2(now, "no focus");
            // The notice isn't part of the done panel, so isAncestorOf() alone would reject a
            // focus inside it. The walk up the parents finds out whether the focus lies in a
            // NoticeView.
            bool inNotice = false;
            for (QWidget* a = now; a; a = a->parentWidget())
                inNotice = inNotice || qobject_cast<NoticeView*>(a);
            QVERIFY2(done->isAncestorOf(now) || inNotice, qPrintable(now->objectName()));
            QTest::keyClick(now, Qt::Key_Tab);
        }
        // The count is taken after the first contract was stored. The refused second try must
        // leave it unchanged, and the other certificate must raise it by one.
        const int stored = s.contractCount("lumo");
        reg->fields.userPress("syuryoubutton", 400);
        QVERIFY(s.openRegistration());
        s.fillRegistration();
        reg->fields.userEdit("seiba", QStringLiteral("SN-9"));
        QTest::mouseClick(s.widget<QPushButton>("jikkoubutton"), Qt::LeftButton);
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::tyoufuku));
        // The view is looked up once and used again for the later questions, so it has to stay the
        // same object while the question closes and opens.
        auto* question = s.client->window()->findChild<QuestionView*>(QStringLiteral("tyoufukumc"));
        QVERIFY(question && question->isVisible());
        // The date in the text is the application date of the filled form, 10 June, and not the
        // session's 20 June.
        const QString named =
            QStringLiteral("契約番号 %1　佐藤花子 様　2026年6月10日申込（保証書番号が同じ）").arg(idnow);
        // The stored contract matches by certificate and by appliance, but it is listed once, with
        // the certificate as the reason.
        QCOMPARE(reg->tyoufukumc()->fields.value("syousai"), named);
        s.closeNotices();
        test::grabPng(s.client->window(), "registration-duplicate-1280x800");
        // The window is turned to portrait for the second picture and set back afterwards, so the
        // following clicks and pictures have the usual size. The pictures are saved only; nothing
        // is compared with them here.
        s.client->window()->resize(800, 1280);
        test::grabPng(s.client->window(), "registration-duplicate-800x1280");
        s.client->window()->resize(1280, 800);
        // Back to the form: nothing sent, the entries as they were.
        QTest::mouseClick(question->findChild<QPushButton*>("nobutton"), Qt::LeftButton);
        QCOMPARE(reg->state(), RegistrationScreen::State::stopmae);
        // The one request is that of the first contract. Going back from the question has added
        // none.
        QCOMPARE(s.received("keiyakutouroku").size(), 1);
        QCOMPARE(reg->fields.value("yobia"), QStringLiteral("W-1001"));

        // Registered anyway: the head office still keeps a certificate once.
        QTest::mouseClick(s.widget<QPushButton>("jikkoubutton"), Qt::LeftButton);
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::tyoufuku));
        QTest::mouseClick(question->findChild<QPushButton*>("yesbutton"), Qt::LeftButton);
        // The form is in stopmae both before the question and after the refusal, so the second
        // received request has to be awaited as well.
        QVERIFY(s.client->stepUntil([&] {
            return s.received("keiyakutouroku").size() == 2 && reg->state() == RegistrationScreen::State::stopmae;
        }));
        QCOMPARE(s.noticeText(), QStringLiteral("契約申込みは登録されませんでした。\rこの保証書番号は登録済みです（契約番号 %1）").arg(idnow));
        QCOMPARE(s.noticeColor(), 0xCC0000u);
        QCOMPARE(s.contractCount("lumo"), stored);
        QCOMPARE(reg->fields.value("yobia"), QStringLiteral("W-1001"));
        QCOMPARE(reg->fields.value("tname"), QStringLiteral("佐藤花子"));
        test::grabPng(s.client->window(), "registration-same-certificate");

        // Another certificate, the same appliance: asked, and stored when the clerk says so.
        reg->fields.userEdit("yobia", QStringLiteral("W-2002"));
        // With a new certificate number only maker, model and serial number still match, and the
        // reason in the question changes accordingly.
        QTest::mouseClick(s.widget<QPushButton>("jikkoubutton"), Qt::LeftButton);
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::tyoufuku));
        QCOMPARE(reg->tyoufukumc()->fields.value("syousai"),
                 QStringLiteral("契約番号 %1　佐藤花子 様　2026年6月10日申込（メーカー・型式・製造番号が同じ）").arg(idnow));
        // The key goes to the question as a whole and not to one of its buttons. The first answer
        // is to register, as the stored contract shows.
        QTest::keyClick(question, Qt::Key_Return); // Enter gives the first answer
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::owarimae));
        QCOMPARE(s.contractCount("lumo"), stored + 1);
        QCOMPARE(s.lastContract("lumo").value("yobia"), QStringLiteral("W-2002"));
    }

    // A second press while the contract is on its way registers nothing more.
    void secondPressWhileSending() {
        ContractSession s(kJune);
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openRegistration());
        RegistrationScreen* reg = s.registration();
        s.fillRegistration();
        const int before = s.contractCount("lumo");
        // There is no step of the client between the two presses, so the second arrives while the
        // first is still being worked on.
        reg->fields.userPress("jikkoubutton", 400);
        reg->fields.userPress("jikkoubutton", 400);
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::owarimae));
        // A third press, now with the contract stored and the done panel open. The five steps that
        // follow give a wrongly started request time to arrive before the requests are counted.
        reg->fields.userPress("jikkoubutton", 400);
        s.client->step(5);
        QCOMPARE(s.received("keiyakutouroku").size(), 1);
        QCOMPARE(s.contractCount("lumo"), before + 1);
    }

    // Date defaults of the form from the server calendar.
    void dateDefaults_data() {
        QTest::addColumn<QString>("mon");
        QTest::addColumn<QString>("mday");
        QTest::addColumn<QString>("year");  // snenw, hnitn
        QTest::addColumn<QString>("month"); // stuki, hnitt, hoyut
        // Early in a month the month stays open, and early in January the year as well: day 5 of
        // month 1 gives neither, day 9 of month 6 gives only the year, day 20 gives both. The rows
        // leave open on which day between 9 and 20 this changes.
        QTest::newRow("5 January") << "1"
                                   << "5"
                                   << ""
                                   << "";
        QTest::newRow("20 January") << "1"
                                    << "20"
                                    << "2026"
                                    << "1";
        QTest::newRow("9 June") << "6"
                                << "9"
                                << "2026"
                                << "";
    }
    void dateDefaults() {
        QFETCH(QString, mon);
        QFETCH(QString, mday);
        QFETCH(QString, year);
        QFETCH(QString, month);
        ContractSession s({{"year", "2026"}, {"mon", mon}, {"mday", mday}});
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openRegistration());
        const Fields& f = s.registration()->fields;
        QCOMPARE(f.value("snenw"), year);
        QCOMPARE(f.value("hnitn"), year);
        QCOMPARE(f.value("stuki"), month);
        QCOMPARE(f.value("hnitt"), month);
        QCOMPARE(f.value("hoyut"), month);
        // The application day gets no default in any of the rows; the clerk has to choose it.
        QCOMPARE(f.value("sniti"), QString());
        QCOMPARE(f.items("nencombob").value(1), QStringLiteral("2026"));
        QCOMPARE(f.items("nencombob").last(), QStringLiteral("2005"));
        // 31 days and the heading row. The list has this length for June too, which has only 30
        // days.
        QCOMPARE(f.items("niticomboa").size(), 32);
        QCOMPARE(s.menu()->dame, 1); // the menu is held while the form is open
    }

    // A contract row's direct entry: the customer is taken, its postal code
    // is not looked up, and closing goes back to the list.
    void directEntry() {
        ContractSession s(kJune);
        QVERIFY(s.login("lumo"));
        // The postal code and the address don't belong together: the table gives 東京都渋谷区渋谷 for
        // 150-0002, not an address in Yokohama. An unwanted lookup would therefore overwrite the
        // address visibly.
        const Values customer = {{"tname", QStringLiteral("高橋一郎")},
                                 {"sumai", QStringLiteral("神奈川県横浜市西区高島1-1")},
                                 {"denwa", QStringLiteral("045-000-1111")},
                                 {"yubin", QStringLiteral("150-0002")},
                                 {"fkana", QStringLiteral("タカハシイチロウ")}};
        // As the contract list's row asks for it when it closes.
        s.menu()->openRegistrationWhenIdle(RegistrationEntry{RegistrationEntry::From::contractRow, customer}.toValues());
        // The request to open waits in the menu until the menu is idle. Entering stop brings it
        // there, and the following steps open the form.
        s.menu()->enter(MainMenuScreen::State::stop);
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::stopmae));
        RegistrationScreen* reg = s.registration();
        for (const char* f : {"tname", "sumai", "denwa", "yubin", "fkana"})
            QCOMPARE(reg->fields.value(f), customer.value(f));
        QCOMPARE(reg->entry().from, RegistrationEntry::From::contractRow);
        // The watcher rests: the handed-over address stays, even when the
        // code is changed, until the clerk asks for a lookup.
        QCOMPARE(reg->ubinmc()->state(), PostalCodeWatcher::State::idle);
        // Three passes are enough for a running watcher to notice the code. The same wait after
        // the change of code shows that it still rests, and no address request has gone out.
        s.client->step(PostalCodeWatcher::kPassTicks * 3);
        reg->fields.userEdit("yubin", QStringLiteral("100-0001"));
        s.client->step(PostalCodeWatcher::kPassTicks * 3);
        QCOMPARE(s.received("address").size(), 0);
        QCOMPARE(reg->fields.value("sumai"), customer.value("sumai"));
        reg->fields.userPress("yubinkakuninbutton", 400);
        QVERIFY(s.client->stepUntil([&] { return reg->fields.value("sumai") == QStringLiteral("東京都千代田区千代田"); }));
        // Asked once, it watches again.
        reg->fields.userEdit("yubin", QStringLiteral("150-0002"));
        QVERIFY(s.client->stepUntil([&] { return reg->fields.value("sumai") == QStringLiteral("東京都渋谷区渋谷"); }));
        // One lookup came from the button and one from the watcher, which the button had set going
        // again.
        QCOMPARE(s.received("address").size(), 2);
        reg->fields.userPress("cancelbutton", 400);
        QCOMPARE(reg->state(), RegistrationScreen::State::idle);
        // The menu goes on to go because the form was opened from a contract row. After a cancel
        // in a form opened from the menu it stays in stop.
        QCOMPARE(s.menu()->state(), MainMenuScreen::State::go);
    }

    // Cancel releases the menu and leaves it where it was.
    void cancelReleasesTheMenu() {
        ContractSession s(kJune);
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openRegistration());
        RegistrationScreen* reg = s.registration();
        QTest::mouseClick(s.widget<QPushButton>("cancelbutton"), Qt::LeftButton);
        QCOMPARE(reg->state(), RegistrationScreen::State::idle);
        QVERIFY(!s.registrationView()->isVisible());
        // The open form holds the menu with dame at 1, so closing has to bring it back to 0 or the
        // menu would stay blocked.
        QCOMPARE(s.menu()->dame, 0);
        QCOMPARE(s.menu()->state(), MainMenuScreen::State::stop);
        QCOMPARE(s.received("keiyakutouroku").size(), 0);
    }

    // A typed application year carries the start year along, and the end
    // year and period must be chosen again.
    void yearWatcher() {
        ContractSession s(kJune);
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openRegistration());
        RegistrationScreen* reg = s.registration();
        s.fillRegistration();
        QCOMPARE(reg->fields.value("honen"), QStringLiteral("5"));
        auto* snenw = s.widget<QLineEdit>("snenw");
        snenw->setFocus(Qt::MouseFocusReason);
        // The field takes four characters and already holds a year. Without the selection the
        // typed digits would find no room.
        snenw->selectAll();
        QTest::keyClicks(snenw, "2025");
        // The pointer's leaving is delivered by hand, since keystrokes alone don't move the mouse.
        // sendEvent() works at once and doesn't take the event over, so it can live on the stack.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(snenw, &leave);
        s.client->step(YearWatcher::kCycleTicks);
        QCOMPARE(reg->fields.value("hnitn"), QStringLiteral("2025"));
        // The end year and the period were worked out from the old start year, so they are emptied
        // when the new year is carried along, not kept with a wrong span.
        QCOMPARE(reg->fields.value("hoyuu"), QString());
        QCOMPARE(reg->fields.value("honen"), QString());
        // It rests after the sixth cycle that finds the years agreeing.
        s.client->step(YearWatcher::kCycleTicks * 4);
        QCOMPARE(reg->checkmc()->state(), YearWatcher::State::cycle);
        s.client->step(YearWatcher::kCycleTicks);
        QCOMPARE(reg->checkmc()->state(), YearWatcher::State::idle);
        QCOMPARE(reg->checkmc()->count(), 0);
    }

    // A value other than 0 in either of the two settings is enough to show the panel, a fraction
    // such as 0.5 included, so the setting must not be cut down to a whole number.
    void ownStorePanel_data() {
        QTest::addColumn<QString>("five");
        QTest::addColumn<QString>("eight");
        QTest::addColumn<bool>("shown");
        QTest::newRow("both 0") << "0"
                                << "0" << false;
        QTest::newRow("5 years paid") << "0.5"
                                      << "0" << true;
        QTest::newRow("8 years paid") << "0"
                                      << "1" << true;
    }
    void ownStorePanel() {
        QFETCH(QString, five);
        QFETCH(QString, eight);
        QFETCH(bool, shown);
        ContractSession s(
            {{"year", "2026"}, {"mon", "6"}, {"mday", "20"}, {"setuyobic", five}, {"setuyobid", eight}});
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openRegistration());
        QCOMPARE(s.widget<QLineEdit>("yobi6")->isVisible(), shown);
        // The cover is the reverse of the panel: while it lies over the panel, yobi6 can't be
        // seen.
        QCOMPARE(s.registration()->ownStorePanelCovers(), !shown);
    }

    void customerSearch_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("starts");
        QTest::newRow("no key") << "" << false;
        // Each of the four keys has to start the search by itself, with the other three left
        // empty.
        for (const char* key : {"tname", "fkana", "yubin", "denwa"})
            QTest::newRow(key) << QString::fromLatin1(key) << true;
    }
    void customerSearch() {
        QFETCH(QString, key);
        QFETCH(bool, starts);
        ContractSession s(kJune);
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openRegistration());
        RegistrationScreen* reg = s.registration();
        if (!key.isEmpty()) reg->fields.userEdit(key, QStringLiteral("03"));
        int asked = 0;
        // Counting the signal shows more than whether it came: a press that asked twice would fail
        // as well.
        connect(reg, &RegistrationScreen::customerSearchRequested, this, [&asked] { ++asked; });
        QTest::mouseClick(s.widget<QPushButton>("kensakubutton"), Qt::LeftButton);
        QCOMPARE(asked, starts ? 1 : 0);
        if (!starts) {
            QCOMPARE(s.noticeText(),
                     QStringLiteral("名前、読み、電話番号、郵便番号のいずれかを入力してください。"));
            QCOMPARE(s.noticeColor(), 0xFF3300u);
        } else {
            // child() is checked for null before it is used, so a registration without the search
            // fails with a message and doesn't crash the run.
            Screen* search = reg->child(QStringLiteral("kensakumc"));
            QVERIFY2(search, "the registration has no customer search");
            QVERIFY(search->isActive());
        }
    }

    // The map search rewrites the address and opens the map with it.
    void mapSearch() {
        ContractSession s(kJune);
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openRegistration());
        RegistrationScreen* reg = s.registration();
        reg->fields.userEdit("sumai", QStringLiteral("東京都渋谷区渋谷2-21"));
        QTest::mouseClick(s.widget<QPushButton>("tizubutton"), Qt::LeftButton);
        // Digits become full-width and the hyphen stays: 2-21 turns into ２-２１. The changed address
        // also stays in the form.
        QCOMPARE(reg->fields.value("sumai"), QStringLiteral("東京都渋谷区渋谷２-２１"));
        QCOMPARE(s.client->browser().opened.size(), 1);
        // The address is compared in its percent-encoded UTF-8 form, so the URL has to be written
        // out fully encoded as well; a decoded one would not contain that text.
        const QString url = s.client->browser().opened.first().toString(QUrl::FullyEncoded);
        QVERIFY2(url.contains(QString::fromLatin1(
                     QStringLiteral("東京都渋谷区渋谷２-２１").toUtf8().toPercentEncoding())),
                 qPrintable(url));
    }

    // Presses on the list-filled fields while empty point at the lists;
    // Enter in the fee field recomputes.
    void fieldPressesAndFeeEnter() {
        ContractSession s(kJune);
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openRegistration());
        RegistrationScreen* reg = s.registration();
        // These clicks have to come before the form is filled, as the hint is given only while the
        // field is empty.
        QTest::mouseClick(s.widget<QLineEdit>("hinme"), Qt::LeftButton);
        QCOMPARE(s.noticeText(), QStringLiteral("商品一覧から選んで下さい。"));
        QTest::mouseClick(s.widget<QLineEdit>("maker"), Qt::LeftButton);
        QCOMPARE(s.noticeText(), QStringLiteral("メーカーの一覧から選んで下さい。"));
        s.fillRegistration();
        auto* hokin = s.widget<QLineEdit>("hokin");
        hokin->setFocus(Qt::MouseFocusReason);
        hokin->selectAll();
        QTest::keyClicks(hokin, "1");
        QCOMPARE(reg->fields.value("hokin"), QStringLiteral("1"));
        QTest::keyClick(hokin, Qt::Key_Return);
        // The typed 1 stands until Enter, which works the fee out again from the price: 5 percent
        // of 100000 is 5000.
        QCOMPARE(reg->fields.value("hokin"), QStringLiteral("5000"));
    }

    // What the form shows a clerk: tab order, colours, input method, lengths, list rows.
    void formRules() {
        ContractSession s(kJune);
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openRegistration());
        const QStringList tabOrder{"yobia", "tname", "fkana", "yubin", "sumai", "denwa", "yobib",
                                   "bikou", "hinme", "maker", "keisi", "seiba", "kinga"};
        QWidget* w = s.widget("yobia");
        // The focus chain also runs through widgets that Tab skips, such as those without a tab
        // policy, so these are passed over before the name is compared. The chain is a ring, and
        // the inner loop ends because the fields themselves accept Tab.
        for (int i = 1; i < tabOrder.size(); ++i) {
            w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus))
                w = w->nextInFocusChain();
            QCOMPARE(w->objectName(), tabOrder.at(i));
        }
        // The same six fields have the input method switched off below, so this colour marks for
        // the clerk where plain characters are typed.
        for (const char* name : {"yubin", "denwa", "keisi", "seiba", "kinga", "yobia"})
            QVERIFY2(s.widget(name)->styleSheet().contains("#dfffff"), name);
        // The second colour marks the fields that lists, defaults or the calculation fill.
        for (const char* name : {"snenw", "stuki", "sniti", "hinme", "maker", "hnitn", "hnitt", "hniti",
                                 "hoyuu", "hoyut", "hoyun", "honen", "hokin", "yobic", "yobid", "yobie"})
            QVERIFY2(s.widget(name)->styleSheet().contains("#e7ffe6"), name);
        for (const char* name : {"yobia", "yubin", "denwa", "keisi", "seiba", "kinga"})
            QVERIFY2(!s.widget(name)->testAttribute(Qt::WA_InputMethodEnabled), name);
        QVERIFY(s.widget("tname")->testAttribute(Qt::WA_InputMethodEnabled));
        // Room for a postal code with its hyphen, as in 100-0001, and for a year of four digits.
        QCOMPARE(s.widget<QLineEdit>("yubin")->maxLength(), 8);
        QCOMPARE(s.widget<QLineEdit>("snenw")->maxLength(), 4);
        // The most rows a list shows before it scrolls. The day list has 32 entries and shows 10
        // at a time.
        const QList<QPair<const char*, int>> rows{{"nencombob", 12},
                                                  {"tukicomboa", 8},
                                                  {"niticomboa", 10},
                                                  {"zyumokucombo", 20},
                                                  {"zyumokucombob", 20}};
        for (const auto& [name, n] : rows)
            QCOMPARE(s.widget<QComboBox>(name)->maxVisibleItems(), n);
        // Letters stay out of the certificate number's neighbours, commas and hyphens in.
        auto* yobia = s.widget<QLineEdit>("yobia");
        yobia->setFocus(Qt::TabFocusReason);
        // Letters, digits, the hyphen and the comma are taken; the blank and the # are dropped as
        // they are typed.
        QTest::keyClicks(yobia, "Ab-1,2 #");
        QCOMPARE(yobia->text(), QStringLiteral("Ab-1,2"));
    }

    // A refused reward is not reported as paid; the contract itself is stored
    // and the next registration asks for the reward again.
    void refusedReward() {
        ContractSession s(kJune);
        QVERIFY(s.login("sora"));
        QVERIFY(s.openRegistration());
        RegistrationScreen* reg = s.registration();
        s.fillRegistration();
        reg->fields.userPress("jikkoubutton", 400);
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::owarimae));
        QCOMPARE(s.received("hatukeiyaku").size(), 1);
        // The menu forgets that the reward was processed; the head office does not.
        s.app().setMember("hatucheck", QStringLiteral("0"));
        // The done panel is closed and the form opened afresh. With hatucheck set back to 0 the
        // next contract is treated as a first one and asks for the reward once more.
        reg->fields.userPress("syuryoubutton", 400);
        QVERIFY(s.openRegistration());
        s.fillRegistration();
        reg->fields.userEdit("yobia", QStringLiteral("W-1002"));
        reg->fields.userPress("jikkoubutton", 400);
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::owarimae));
        QCOMPARE(s.received("hatukeiyaku").size(), 2);
        // Both contracts are stored. The refusal concerns the reward only, so the form still ends
        // in owarimae and the notice alone tells the difference.
        QCOMPARE(s.contractCount("sora"), 2);
        QVERIFY2(s.noticeText().contains(QStringLiteral("報奨金の払戻し処理はできませんでした")),
                 qPrintable(s.noticeText()));
        QVERIFY(!s.noticeText().contains(QStringLiteral("行いました")));
        QCOMPARE(s.noticeColor(), 0xCC0000u);
        // The value stays at 0 after a refusal, whereas a reward that went through sets it to 1.
        // That is what makes the next registration ask again.
        QCOMPARE(s.app().member("hatucheck"), QStringLiteral("0"));
    }
};

// Makes a main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(RegistrationScreenTest)
#include "RegistrationScreenTest.moc"
