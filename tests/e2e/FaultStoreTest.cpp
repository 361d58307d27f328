// Storing commands and the postal-code lookup of the registration screen under faults.
#include "FaultSuite.h"

using namespace kaden;
using namespace kaden::test;
using namespace kaden::test::faults;

class FaultStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // keiyakutouroku: the outcome is unknown, so the form comes back with
    // every entry, the notice says where to check, and nothing is sent
    // again until the clerk presses the button.
    void contractStoreFails_data() { addFaultRows(true); }
    void contractStoreFails() {
        QFETCH(int, fault);
        ContractSession s(kJune);
        FaultServer faults(s.server.address());
        s.client = std::make_unique<Client>(s.home, faults.address());
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openRegistration());
        s.fillRegistration();
        RegistrationScreen* reg = s.registration();
        // The postal-code lookup fills the address from the typed code; the
        // clerk then completes it.
        QVERIFY(s.client->stepUntil([&] { return faults.count("zip8.php") == 1 && !reg->ubinmc()->channel.waiting(); }));
        s.client->step(5);
        reg->fields.userEdit("sumai", QStringLiteral("東京都渋谷区渋谷2-2"));
        const auto typed = entries(reg->fields);
        QVERIFY(!typed.value("hokin").isEmpty());
        const int stored = s.contractCount("lumo");

        faults.setFault("keiyakutouroku", Fault(fault));
        reg->fields.userPress("jikkoubutton", 400);
        QVERIFY(s.client->stepUntil([&] { return faults.count("keiyakutouroku") == 1; }));
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::stopmae));
        QVERIFY(s.app().gaidmc().isVisible());
        QVERIFY2(s.noticeText().startsWith(QStringLiteral("登録できたかどうか確かめられませんでした。")),
                 qPrintable(s.noticeText()));
        QCOMPARE(entries(reg->fields), typed);
        QCOMPARE(reg->dame, 0);
        s.client->step(60);
        QCOMPARE(faults.count("keiyakutouroku"), 1); // never resent by itself
        QCOMPARE(reg->state(), RegistrationScreen::State::stopmae);
        QCOMPARE(s.contractCount("lumo"), stored);

        // The way forward: the clerk sends it again, and it is stored once.
        faults.clearFaults();
        reg->fields.userPress("jikkoubutton", 400);
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::owarimae));
        QCOMPARE(faults.count("keiyakutouroku"), 2);
        QCOMPARE(s.contractCount("lumo"), stored + 1);
    }

    // hatukeiyaku after a stored first contract: the contract stands, the
    // reward is said not done, and it is not sent again by itself.
    void rewardStoreFails_data() { addFaultRows(false); }
    void rewardStoreFails() {
        QFETCH(int, fault);
        ContractSession s(kJune);
        FaultServer faults(s.server.address());
        s.client = std::make_unique<Client>(s.home, faults.address());
        QVERIFY(s.login("sora"));
        QVERIFY(s.openRegistration());
        s.fillRegistration();
        faults.setFault("hatukeiyaku", Fault(fault));
        s.registration()->fields.userPress("jikkoubutton", 400);
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::owarimae));
        QCOMPARE(s.noticeText(), QStringLiteral("契約申込み登録は無事に終了しました\r報奨金の払戻し処理はできませんでした。"));
        s.client->step(60);
        QCOMPARE(faults.count("keiyakutouroku"), 1);
        QCOMPARE(faults.count("hatukeiyaku"), 1);
        QCOMPARE(s.contractCount("sora"), 1);
        QVERIFY(s.app().member("hatucheck") != QLatin1String("1")); // asked again with the next contract
    }

    // The postal-code lookup: the typed address stays, the lookup is not
    // repeated by itself, and the button asks again.
    void postalLookupFails_data() { addReadFaultRows(); }
    void postalLookupFails() {
        QFETCH(int, fault);
        ContractSession s(kJune);
        FaultServer faults(s.server.address());
        s.client = std::make_unique<Client>(s.home, faults.address());
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openRegistration());
        RegistrationScreen* reg = s.registration();
        faults.setFault("zip8.php", Fault(fault), 1);
        reg->fields.userEdit("sumai", QStringLiteral("渋谷二丁目 手入力"));
        reg->fields.userEdit("yubin", QStringLiteral("150-0002"));
        QVERIFY(s.client->stepUntil([&] { return faults.count("zip8.php") == 1 && unreachableShown(s.app()); }));
        s.client->step(PostalCodeWatcher::kPassTicks * 3);
        QCOMPARE(faults.count("zip8.php"), 1);
        QCOMPARE(reg->fields.value("sumai"), QStringLiteral("渋谷二丁目 手入力"));
        QCOMPARE(reg->state(), RegistrationScreen::State::stopmae);
        s.closeNotices();
        QTest::mouseClick(s.widget<QPushButton>("yubinkakuninbutton"), Qt::LeftButton);
        QVERIFY(s.client->stepUntil([&] { return reg->fields.value("sumai") == QStringLiteral("東京都渋谷区渋谷"); }));
        QCOMPARE(faults.count("zip8.php"), 2);
    }
};

QTEST_MAIN(FaultStoreTest)
#include "FaultStoreTest.moc"
