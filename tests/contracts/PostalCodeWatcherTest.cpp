#include "ContractsFixture.h"
#include "HoldingTransport.h"

#include "Contracts.h"
#include "Store.h"
#include "app/ListRowsView.h"
#include "lists/CustomerSearchScreen.h"
#include "lists/CustomerSearchView.h"

#include <QPushButton>

using namespace kaden;
using namespace kaden::test;

namespace {
const QList<QPair<QString, QString>> kJune = {{"year", "2026"}, {"mon", "6"}, {"mday", "20"}};

// The late answer's moments: the address the clerk typed before the code, the
// service's answer for the code (100-0001), and what the clerk may put in
// its place meanwhile.
const QString kTyped = QStringLiteral("東京都千代田区千代田1-1");
const QString kFound = QStringLiteral("東京都千代田区千代田");
const QString kRetyped = QStringLiteral("東京都千代田区丸の内1-1");
const QString kOtherCodeFound = QStringLiteral("東京都渋谷区渋谷"); // 150-0002
// Customers of lumo's, stored earlier, for the customer search to find:
// another one, and the one whose address and code the clerk has typed.
struct StoredCustomer {
    const char* tname;
    const char* yubin;
    QString sumai;
};
const StoredCustomer kAnother{"郵便花子", "530-0001", QStringLiteral("大阪府大阪市北区梅田1-1")};
const StoredCustomer kSame{"郵便太郎", "100-0001", kTyped};
} // namespace

class PostalCodeWatcherTest : public QObject {
    Q_OBJECT
private slots:
    // Typed into the postal-code field while the watcher watches; no button.
    void typedCode_data() {
        // The values in each row must follow this column order, and QFETCH finds them again by
        // name and type.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("asked");   // ubangou sent, "" for no request
        QTest::addColumn<QString>("message"); // shown beside the field
        QTest::addColumn<QString>("sumai");   // afterwards; the field held "前の住所"
        // Expected for the eight-digit row alone; six digits are also the wrong length but bring
        // no message.
        const QString tooLong = QStringLiteral("七桁の数字を入れてください");
        QTest::newRow("with hyphen") << "100-0001"
                                     << "1000001"
                                     << ""
                                     << "東京都千代田区千代田";
        QTest::newRow("digits only") << "1500002"
                                     << "1500002"
                                     << ""
                                     << "東京都渋谷区渋谷";
        QTest::newRow("six digits wait") << "123456"
                                         << ""
                                         << ""
                                         << "前の住所";
        // All eight digits are in the field before the client is stepped, so the first seven of
        // them are not looked up on the way.
        QTest::newRow("eight digits") << "12345678"
                                      << "" << tooLong << "前の住所";
        // Eight typed characters become seven once one hyphen is gone, and that is enough to send.
        // The length is judged after the clean-up, and a remaining hyphen does not stop the
        // request.
        QTest::newRow("only the first hyphen goes") << "12-3-456"
                                                    << "123-456"
                                                    << ""
                                                    << "前の住所";
        QTest::newRow("unknown code keeps the address") << "9999999"
                                                        << "9999999"
                                                        << ""
                                                        << "前の住所";
    }
    void typedCode() {
        QFETCH(QString, typed);
        QFETCH(QString, asked);
        QFETCH(QString, message);
        QFETCH(QString, sumai);
        ContractSession s(kJune);
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openRegistration());
        RegistrationScreen* reg = s.registration();
        // A known old address makes an untouched field distinguishable from one that was filled or
        // cleared.
        reg->fields.userEdit("sumai", QStringLiteral("前の住所"));
        auto* yubin = s.widget<QLineEdit>("yubin");
        yubin->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(yubin, typed);
        if (asked.isEmpty()) {
            // Absence can't be waited for, so three passes go by in which a wrong request would
            // have shown up.
            s.client->step(PostalCodeWatcher::kPassTicks * 3);
            QCOMPARE(s.received("address").size(), 0);
        } else {
            // The count alone could be met while the reply is still outstanding; the return to
            // loop shows that the watcher has finished with it before the address is compared.
            QVERIFY(s.client->stepUntil([&] {
                return s.received("address").size() == 1 &&
                       reg->ubinmc()->state() == PostalCodeWatcher::State::loop;
            }));
            const ReceivedRequest r = s.received("address").first();
            // The pairs are compared as a list, so their order and the lack of extra fields count
            // too.
            QCOMPARE(r.fields, (QList<QPair<QString, QString>>{
                                   {"topdata", "0"}, {"command", "address"}, {"ubangou", asked}}));
            QCOMPARE(r.path.endsWith(QStringLiteral("/zip/zip8.php")), true);
        }
        QCOMPARE(reg->fields.value("sumai"), sumai);
        QCOMPARE(reg->fields.value(PostalCodeWatcher::messageField()), message);
        QCOMPARE(s.widget<QLabel>("yubinmes")->text(), message);
        // The clean-up affects only the code that is sent: the field keeps its hyphens as typed.
        QCOMPARE(reg->fields.value("yubin"), typed);
    }

    // Six digits do nothing; the seventh looks up at the next pass.
    void seventhDigit() {
        ContractSession s(kJune);
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openRegistration());
        RegistrationScreen* reg = s.registration();
        auto* yubin = s.widget<QLineEdit>("yubin");
        yubin->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(yubin, "100000");
        s.client->step(PostalCodeWatcher::kPassTicks * 2);
        QCOMPARE(s.received("address").size(), 0);
        QTest::keyClicks(yubin, "1");
        QVERIFY(s.client->stepUntil(
            [&] { return reg->fields.value("sumai") == QStringLiteral("東京都千代田区千代田"); }));
        // One request in total shows that the six-digit stage sent nothing late.
        QCOMPARE(s.received("address").size(), 1);
    }

    // The watcher keeps watching for as long as the form is shown, however
    // long the clerk takes before typing the postal code, and asks the
    // service once per new code, not once per pass; the button and Enter
    // look up at once, also an unchanged code.
    void watchesWhileShown() {
        ContractSession s(kJune);
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openRegistration());
        RegistrationScreen* reg = s.registration();
        PostalCodeWatcher* w = reg->ubinmc();
        w->start(); // count the passes from here
        s.client->step(PostalCodeWatcher::kPassTicks * 30);
        // The count rises by one per pass up to 30 and is 0 one pass later, so a round takes 31
        // passes. The 70 passes further down cover more than two rounds.
        QCOMPARE(w->idleCount(), 30);
        s.client->step(PostalCodeWatcher::kPassTicks);
        QCOMPARE(w->idleCount(), 0); // counted afresh, still watching
        s.client->step(PostalCodeWatcher::kPassTicks * 70);
        QCOMPARE(w->state(), PostalCodeWatcher::State::loop);
        QCOMPARE(s.received("address").size(), 0);

        auto* yubin = s.widget<QLineEdit>("yubin");
        yubin->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(yubin, "100-0001");
        QVERIFY(s.client->stepUntil(
            [&] { return reg->fields.value("sumai") == QStringLiteral("東京都千代田区千代田"); }));
        // Forty passes exceed one round of 31, so starting the count afresh must not make the same
        // code look new.
        s.client->step(PostalCodeWatcher::kPassTicks * 40);
        QCOMPARE(s.received("address").size(), 1);
        QCOMPARE(w->state(), PostalCodeWatcher::State::loop);

        // Without emptying the address the wait below would succeed at once on the old text,
        // before the button had any effect.
        reg->fields.userEdit("sumai", QString());
        QTest::mouseClick(s.widget<QPushButton>("yubinkakuninbutton"), Qt::LeftButton);
        QVERIFY(s.client->stepUntil(
            [&] { return reg->fields.value("sumai") == QStringLiteral("東京都千代田区千代田"); }));
        QCOMPARE(s.received("address").size(), 2);

        // Enter with the same code asks again.
        reg->fields.userEdit("sumai", QString());
        QTest::keyClick(yubin, Qt::Key_Return);
        QVERIFY(s.client->stepUntil(
            [&] { return reg->fields.value("sumai") == QStringLiteral("東京都千代田区千代田"); }));
        QCOMPARE(s.received("address").size(), 3);

        // Nothing to look up: the button does nothing.
        reg->fields.userEdit("yubin", QString());
        QTest::mouseClick(s.widget<QPushButton>("yubinkakuninbutton"), Qt::LeftButton);
        // The count stays at the three requests made so far: one typed, one by button, one by
        // Enter.
        s.client->step(3);
        QCOMPARE(s.received("address").size(), 3);
    }

    // The answer to a lookup lands after the clerk has moved on (the row's
    // name says how): it fills the address only of the form it was asked
    // for, with the code and the address it held then; otherwise it is
    // dropped and the form keeps what it shows.
    //   shown:  the address on the form once the answer is in (the form
    //           opened again after a close);
    //   stored: the address of the contract stored last; a form still open
    //           is registered with F9 at the end ("" for none stored);
    //   next:   the address the watcher finds afterwards for a code typed
    //           meanwhile ("" for none);
    //   asked:  lookups sent in all.
    void lateAnswer_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("next");
        QTest::addColumn<int>("asked");
        QTest::newRow("on time") << kFound << kFound << "" << 1;
        QTest::newRow("address typed over") << kRetyped << kRetyped << "" << 1;
        QTest::newRow("another code typed") << kTyped << kOtherCodeFound << kOtherCodeFound << 2;
        QTest::newRow("code emptied") << kTyped << kTyped << "" << 1;
        QTest::newRow("another customer picked") << kAnother.sumai << kAnother.sumai << "" << 1;
        QTest::newRow("the same customer picked") << kTyped << kTyped << "" << 1;
        QTest::newRow("F9, duplicate check out") << kTyped << kTyped << "" << 1;
        QTest::newRow("F9, contract out") << kTyped << kTyped << "" << 1;
        // The form under a contract on its way is not looked up again.
        QTest::newRow("F9, contract out, button") << kTyped << kTyped << "" << 1;
        QTest::newRow("done panel") << kTyped << kTyped << "" << 1;
        QTest::newRow("same customer") << kTyped << kTyped << "" << 1;
        QTest::newRow("new customer") << "" << kTyped << "" << 1;
        QTest::newRow("ended, opened again") << "" << kTyped << "" << 1;
        QTest::newRow("cancelled, opened again") << "" << "" << "" << 1;
    }
    void lateAnswer() {
        const QString moment = QString::fromUtf8(QTest::currentDataTag());
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QFETCH(QString, next);
        QFETCH(int, asked);
        HoldingTransport net; // outlives the session's client
        ContractSession s(kJune);
        s.transport = &net;
        {
            QSqlQuery q(s.server.office().database());
            q.exec(QStringLiteral("SELECT id FROM members WHERE userid = 'lumo'"));
            QVERIFY(q.next());
            int n = 0;
            for (const StoredCustomer& c : {kAnother, kSame}) {
                const QString i = QString::number(++n);
                contracts::insert(s.server.office().store(), QStringLiteral("velmaron"), q.value(0).toLongLong(),
                                  {{"sibid", "lumo"}, {"tname", QString::fromUtf8(c.tname)}, {"sumai", c.sumai},
                                   {"yubin", c.yubin}, {"denwa", "06-0000-000" + i}, {"fkana", "ユウビン"},
                                   {"snenw", "2025"}, {"stuki", "4"}, {"sniti", "10"}, {"yobia", "P-53" + i},
                                   {"maker", "東栄電機"}, {"hinme", "冷蔵庫"}, {"keisi", "GR-" + i}, {"kinga", "100000"},
                                   {"honen", "5"}},
                                  QDate(2025, 4, 11));
            }
        }
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openRegistration());
        RegistrationScreen* reg = s.registration();
        const int storedBefore = s.contractCount("lumo");
        // The whole contract with the address typed by hand; the postal code last.
        s.fillRegistration();
        reg->fields.set("yubin", QString());
        QVERIFY(s.typeOver("tourokumc", "sumai", kTyped));
        net.hold("address");
        auto* yubin = s.widget<QLineEdit>("yubin");
        QVERIFY(Session::click(yubin));
        QTest::keyClicks(yubin, "100-0001");
        QVERIFY(s.client->stepUntil([&] { return net.arrived("address") == 1; }));
        QCOMPARE(reg->ubinmc()->state(), PostalCodeWatcher::State::loop2);
        QCOMPARE(reg->fields.value("sumai"), kTyped);

        const auto pressF9 = [&] {
            QWidget* w = QApplication::focusWidget();
            if (!w || !s.registrationView()->isAncestorOf(w)) w = s.widget("tname");
            QTest::keyClick(w, Qt::Key_F9);
        };
        const auto registered = [&] {
            pressF9();
            return s.stepUntilRegistrationIn(RegistrationScreen::State::owarimae);
        };
        bool sent = false; // the form went with F9 before the answer
        const bool reopened = moment.endsWith("opened again");
        if (moment == "address typed over") {
            QVERIFY(s.typeOver("tourokumc", "sumai", kRetyped));
        } else if (moment == "another code typed") {
            QVERIFY(s.typeOver("tourokumc", "yubin", "150-0002"));
        } else if (moment == "code emptied") {
            QVERIFY(s.typeOver("tourokumc", "yubin", ""));
        } else if (moment.endsWith("customer picked")) {
            const StoredCustomer& c = moment.startsWith("another") ? kAnother : kSame;
            QVERIFY(s.typeOver("tourokumc", "tname", QString::fromUtf8(c.tname)));
            QVERIFY(Session::click(s.widget("kensakubutton")));
            auto* search = static_cast<CustomerSearchScreen*>(reg->child(CustomerSearchScreen::instance()));
            QVERIFY(s.client->stepUntil([&] { return search->state() == CustomerSearchScreen::State::form; }));
            auto* view = s.client->window()->findChild<CustomerSearchView*>();
            QVERIFY(Session::click(view->findChild<QPushButton*>("namaebutton")));
            QVERIFY(s.client->stepUntil([&] { return search->state() == CustomerSearchScreen::State::list; }));
            QVERIFY(Session::click(view->rows()->row(1)->button("directbutton")));
            QCOMPARE(reg->fields.value("sumai"), c.sumai);
            QCOMPARE(reg->fields.value("yubin"), QString::fromUtf8(c.yubin));
        } else if (moment == "F9, duplicate check out") {
            net.hold("tyoufukuyomu");
            pressF9();
            QVERIFY(s.client->stepUntil([&] { return net.arrived("tyoufukuyomu") == 1; }));
            QCOMPARE(reg->state(), RegistrationScreen::State::tyoufukuloop);
            sent = true;
        } else if (moment.startsWith("F9, contract out")) {
            net.hold("keiyakutouroku");
            pressF9();
            QVERIFY(s.client->stepUntil([&] { return net.arrived("keiyakutouroku") == 1; }));
            QCOMPARE(reg->state(), RegistrationScreen::State::loop2);
            if (moment.endsWith("button")) {
                // The button is not there to be pressed; a press that comes
                // anyway looks nothing up.
                QVERIFY(!s.widget("yubinkakuninbutton")->isEnabled());
                reg->fields.userPress("yubinkakuninbutton", 400);
                QTest::keyClick(s.widget("yubin"), Qt::Key_Return);
            }
            sent = true;
        } else if (moment != "on time" && moment != "cancelled, opened again") {
            QVERIFY(registered());
            sent = true;
            s.closeNotices();
            if (moment == "same customer") {
                QVERIFY(Session::click(s.widget("tudukebutton2")));
            } else if (moment == "new customer") {
                QVERIFY(Session::click(s.widget("tudukebutton")));
            } else if (moment == "ended, opened again") {
                QVERIFY(Session::click(s.widget("syuryoubutton")));
                QVERIFY(s.openRegistration());
            }
        }
        if (moment == "cancelled, opened again") {
            QVERIFY(Session::click(s.widget("cancelbutton")));
            QCOMPARE(reg->state(), RegistrationScreen::State::idle);
            QVERIFY(s.openRegistration());
        }

        // The answer lands.
        net.release("address");
        s.client->step(2);
        QCOMPARE(reg->fields.value("sumai"), shown);
        QCOMPARE(s.widget<QLineEdit>("sumai")->text(), shown); // what the clerk sees
        net.release("tyoufukuyomu");
        net.release("keiyakutouroku");
        if (sent && reg->state() != RegistrationScreen::State::stopmae) {
            QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::owarimae));
            QCOMPARE(reg->fields.value("sumai"), shown);
        }
        if (!next.isEmpty())
            QVERIFY(s.client->stepUntil([&] { return reg->fields.value("sumai") == next; }));

        // What is stored is what the clerk had on the form.
        if (!sent && !reopened) QVERIFY(registered());
        QCOMPARE(s.contractCount("lumo"), storedBefore + (stored.isEmpty() ? 0 : 1));
        if (!stored.isEmpty()) QCOMPARE(s.lastContract("lumo").value("sumai"), stored);
        QCOMPARE(net.posted("address"), asked);
    }

    // A lookup left behind that then fails says nothing: only a clerk still
    // waiting for the address hears of it. (A stray "could not connect"
    // over a done panel reads as a contract that did not go.)
    void droppedLookupFails_data() {
        QTest::addColumn<bool>("told");
        QTest::newRow("waited for") << true;
        QTest::newRow("F9, contract out") << false;
        QTest::newRow("done panel") << false;
        QTest::newRow("cancelled") << false;
    }
    void droppedLookupFails() {
        const QString moment = QString::fromUtf8(QTest::currentDataTag());
        QFETCH(bool, told);
        HoldingTransport net; // outlives the session's client
        ContractSession s(kJune);
        s.transport = &net;
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openRegistration());
        RegistrationScreen* reg = s.registration();
        s.fillRegistration();
        reg->fields.set("yubin", QString());
        net.hold("address");
        auto* yubin = s.widget<QLineEdit>("yubin");
        QVERIFY(Session::click(yubin));
        QTest::keyClicks(yubin, "100-0001");
        QVERIFY(s.client->stepUntil([&] { return net.arrived("address") == 1; }));
        QVERIFY(reg->ubinmc()->channel.waiting());

        if (moment == "F9, contract out") {
            net.hold("keiyakutouroku");
            QTest::keyClick(s.widget("tname"), Qt::Key_F9);
            QVERIFY(s.client->stepUntil([&] { return net.arrived("keiyakutouroku") == 1; }));
        } else if (moment == "done panel") {
            QTest::keyClick(s.widget("tname"), Qt::Key_F9);
            QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::owarimae));
        } else if (moment == "cancelled") {
            QVERIFY(Session::click(s.widget("cancelbutton")));
            QCOMPARE(reg->state(), RegistrationScreen::State::idle);
        }
        s.closeNotices();
        // Nothing waits for a lookup left behind: no busy text for it.
        QCOMPARE(reg->ubinmc()->channel.waiting(), told);

        net.fail("address");
        net.release("keiyakutouroku");
        s.client->step(3);
        QCOMPARE(s.noticeText().startsWith(Channel::unreachableText().left(8)), told);
        if (moment.startsWith("F9")) {
            QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::owarimae));
            QVERIFY(!s.noticeText().startsWith(Channel::unreachableText().left(8)));
        }
    }

    void codeOf_data() {
        QTest::addColumn<QString>("yubin");
        QTest::addColumn<QString>("code");
        QTest::newRow("hyphen") << "123-4567"
                                << "1234567";
        QTest::newRow("two hyphens") << "12-3-456"
                                     << "123-456";
        QTest::newRow("space") << "123 4567"
                               << "1234567";
        QTest::newRow("full-width space") << "123　4567"
                                          << "1234567";
        // One hyphen, one space and one full-width space are removed, the first of each: the
        // second plain space stays, giving "1234 5".
        QTest::newRow("one of each") << "1-2 3　4 5"
                                     << "1234 5";
    }
    void codeOf() {
        QFETCH(QString, yubin);
        QFETCH(QString, code);
        QCOMPARE(PostalCodeWatcher::codeOf(yubin), code);
    }
};

// Supplies main() and the application object that the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(PostalCodeWatcherTest)
#include "PostalCodeWatcherTest.moc"
