// The product-list reads and the member read under faults.
#include "FaultSuite.h"

using namespace kaden;
using namespace kaden::test;
using namespace kaden::test::faults;

class FaultReadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // mekeryomu of the registration screen and of the calculator: without
    // the product lists there is no form; the screen closes, the menu is
    // free, and opening it again reads again.
    void productListReadFails_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("fault");
        for (const char* screen : {"tourokumc", "keisanmc"})
            for (const auto& [name, fault] : QList<QPair<const char*, Fault>>{
                     {"closed", Fault::close}, {"HTTP 500", Fault::status500}, {"oversized", Fault::oversized}})
                QTest::addRow("%s %s", screen, name) << QString::fromLatin1(screen) << int(fault);
    }
    void productListReadFails() {
        QFETCH(QString, screen);
        QFETCH(int, fault);
        ContractSession s(kJune);
        FaultServer faults(s.server.address());
        s.client = std::make_unique<Client>(s.home, faults.address());
        QVERIFY(s.login("lumo"));
        faults.setFault("mekeryomu", Fault(fault), 1);
        Screen* child = s.menu()->child(screen);
        QVERIFY(child);
        child->start();
        QVERIFY(s.client->stepUntil([&] { return unreachableShown(s.app()); }));
        QVERIFY(s.client->stepUntil([&] { return !child->isShown(); }));
        QCOMPARE(s.menu()->state(), MainMenuScreen::State::stop);
        QCOMPARE(s.menu()->dame, 0);
        s.closeNotices();
        if (screen == QLatin1String("tourokumc"))
            QVERIFY(s.openRegistration());
        else
            QVERIFY(s.openCalculator());
        QCOMPARE(faults.count("mekeryomu"), 2);
    }

    // shibukobetu after login: no member record, no menu acting on empty
    // member values; the notice and a read-again that works.
    void memberReadFails_data() {
        addReadFaultRows();
        QTest::newRow("no answer") << int(Fault::stall);
    }
    void memberReadFails() {
        QFETCH(int, fault);
        ContractSession s(kJune);
        FaultServer faults(s.server.address());
        faults.setFault("shibukobetu", Fault(fault), 1);
        s.client = std::make_unique<Client>(s.home, faults.address());
        QVERIFY(s.client->login("lumo", "lumo"));
        const auto ok = [&] {
            for (ServerMessagePanel* p : {s.menu()->submesmc(), s.menu()->magomesmc()})
                if (p && p->isShown()) p->onOkPressed();
            return s.menu()->memberReadFailed();
        };
        QVERIFY(s.client->stepUntil(ok));
        QVERIFY(unreachableShown(s.app()));
        QVERIFY(s.app().member("kaiyubin").isEmpty());
        s.client->step(30);
        QCOMPARE(faults.count("shibukobetu"), 1);
        QVERIFY(s.menu()->state() != MainMenuScreen::State::stop);
        s.menu()->onRetryPressed();
        QVERIFY(s.client->stepUntil([&] { return s.menu()->state() == MainMenuScreen::State::stop; }));
        QCOMPARE(faults.count("shibukobetu"), 2);
        QVERIFY(!s.app().member("kaiyubin").isEmpty());
    }
};

QTEST_MAIN(FaultReadTest)
#include "FaultReadTest.moc"
