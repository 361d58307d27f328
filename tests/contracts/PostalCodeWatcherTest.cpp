/*
 * Drives the postal-code lookup through real widgets and checks both ends of it: what reaches the
 * address service and what the form shows afterwards. A typing test logs in, opens the
 * registration form, types into the field and then steps the client by hand, since lookups of
 * typed text happen at passes that are kPassTicks apart. Requests are counted over the whole
 * session, so later checks in a test build on the earlier counts. The text clean-up is also tested
 * alone, through a static call that needs no session.
 */
#include "ContractsFixture.h"

#include <QPushButton>

using namespace kaden;
using namespace kaden::test;

namespace {
const QList<QPair<QString, QString>> kJune = {{"year", "2026"}, {"mon", "6"}, {"mday", "20"}};
}

// Qt Test runs each private slot as a test, and one with a matching _data slot once per row. Every
// test that needs a session creates its own, so its request count starts at zero.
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
