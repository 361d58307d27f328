// The list, search and contract reads of the contract list under faults.
#include "FaultSuite.h"

using namespace kaden;
using namespace kaden::test;
using namespace kaden::test::faults;

class FaultListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The list reads: kazuyomu when the list opens, rirekiyomu for a year's
    // list, rirekikensakuyomu for a search, keiyakukobetuyomu for one
    // contract. Each failure leaves the clerk on a screen that works, with
    // the search entries kept, and the same press reads again.
    void listReadsFail_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("fault");
        for (const char* command : {"kazuyomu", "rirekiyomu", "rirekikensakuyomu", "keiyakukobetuyomu"})
            for (const auto& [name, fault] : QList<QPair<const char*, Fault>>{
                     {"closed", Fault::close}, {"HTTP 500", Fault::status500}, {"oversized", Fault::oversized}})
                QTest::addRow("%s %s", command, name) << QString::fromLatin1(command) << int(fault);
    }
    void listReadsFail() {
        QFETCH(QString, command);
        QFETCH(int, fault);
        ListFixture f;
        FaultServer faults(f.server.address());
        f.client = std::make_unique<Client>(f.home, faults.address(), true);
        f.add({QStringLiteral("障害一郎"), QStringLiteral("V2025-0001"), 2025, 3, 5});
        f.add({QStringLiteral("障害二郎"), QStringLiteral("V2025-0002"), 2025, 3, 6});
        QVERIFY(f.login());
        App& a = f.client->app();
        using S = ContractListScreen::State;

        if (command == QLatin1String("kazuyomu")) {
            faults.setFault(command, Fault(fault), 1);
            QVERIFY(f.openList()); // the form comes, without counts
            QVERIFY(unreachableShown(a));
            QCOMPARE(f.list()->dame, 0);
            QCOMPARE(faults.count(command), 1);
            return;
        }
        QVERIFY(f.openList());
        if (command == QLatin1String("rirekiyomu")) {
            faults.setFault(command, Fault(fault), 1);
            f.press(QStringLiteral("mainrirekibutton"));
            QVERIFY(f.client->stepUntil([&] { return faults.count(command) == 1 && unreachableShown(a); }));
            QVERIFY(f.settle());
            QCOMPARE(f.list()->state(), S::form);
            QCOMPARE(f.list()->dame, 0);
            f.press(QStringLiteral("mainrirekibutton"));
            QVERIFY(f.waitFor(S::list));
            QCOMPARE(faults.count(command), 2);
            return;
        }
        // A name search: typed, sent, failed, the word kept, sent again.
        f.type(QStringLiteral("namaex"), QStringLiteral("障害"));
        if (command == QLatin1String("rirekikensakuyomu")) {
            faults.setFault(command, Fault(fault), 1);
            f.press(QStringLiteral("namaebutton"));
            QVERIFY(f.client->stepUntil([&] { return faults.count(command) == 1 && unreachableShown(a); }));
            QVERIFY(f.settle());
            QCOMPARE(f.list()->state(), S::form);
            QCOMPARE(f.list()->dame, 0);
            QCOMPARE(f.list()->fields.value("namaex"), QStringLiteral("障害"));
            f.press(QStringLiteral("namaebutton"));
            QVERIFY(f.waitFor(S::list));
            QCOMPARE(faults.count(command), 2);
            return;
        }
        f.press(QStringLiteral("namaebutton"));
        QVERIFY(f.waitFor(S::list));
        // One contract: no confirmation form from a reply that never came;
        // the list stays usable, and the same row opens it again.
        faults.setFault(command, Fault(fault), 1);
        auto* kakunin = qobject_cast<ContractConfirmationScreen*>(f.list()->child(QStringLiteral("kakuninmc")));
        QVERIFY(kakunin);
        f.press(f.view()->rows()->row(1)->button("kakuninbutton"));
        QVERIFY(f.client->stepUntil([&] { return faults.count(command) == 1 && unreachableShown(a); }));
        QVERIFY(f.client->stepUntil([&] { return kakunin->idle(); }));
        QVERIFY(f.waitFor(S::list));
        QCOMPARE(f.list()->dame, 0);
        QCOMPARE(kakunin->fields.value("tname"), QString());
        f.press(f.view()->rows()->row(1)->button("kakuninbutton"));
        QVERIFY(f.client->stepUntil([&] { return kakunin->state() == ContractConfirmationScreen::State::form; }));
        QCOMPARE(faults.count(command), 2);
        QVERIFY(kakunin->fields.value("tname").startsWith(QStringLiteral("障害")));
    }
};

QTEST_MAIN(FaultListTest)
#include "FaultListTest.moc"
