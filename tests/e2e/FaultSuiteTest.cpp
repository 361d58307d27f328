// The landed screens against a misbehaving head office: a fault server in
// front of the stand-in passes every request on, except the one command
// under test, which it refuses, answers with 500, cuts short, leaves empty,
// floods or never answers. For each read and each storing command: no
// crash, a notice, nothing acted on that did not arrive, a store never sent
// again by itself, the entries kept, and a way forward.
#include "../contracts/ContractsFixture.h"
#include "../lists/ListFixture.h"
#include "FaultServer.h"

#include "contracts/ContractConfirmationScreen.h"
#include "app/ListRowsView.h"

#include <QTest>

using namespace kaden;
using namespace kaden::test;
using Fault = FaultServer::Fault;

namespace {

const QList<QPair<QString, QString>> kJune = {{"year", "2026"}, {"mon", "6"}, {"mday", "20"}};

// The faults a started request can meet. A stall takes the client's
// time-out, so it runs for one read and one store only.
void addFaultRows(bool withStall) {
    QTest::addColumn<int>("fault");
    QTest::newRow("closed") << int(Fault::close);
    QTest::newRow("HTTP 500") << int(Fault::status500);
    QTest::newRow("cut body") << int(Fault::cutBody);
    QTest::newRow("empty body") << int(Fault::empty);
    QTest::newRow("oversized body") << int(Fault::oversized);
    if (withStall)
        QTest::newRow("no answer") << int(Fault::stall);
}

// The typed entries of the registration form, to compare after a failure.
QHash<QString, QString> entries(const Fields& f) {
    QHash<QString, QString> out;
    for (const char* name : {"yobia", "tname", "fkana", "yubin", "sumai", "denwa", "keisi", "kinga", "hinme", "maker",
                             "snenw", "stuki", "sniti", "honen", "hokin"})
        out.insert(QLatin1String(name), f.value(QLatin1String(name)));
    return out;
}

bool unreachableShown(App& a) {
    return a.gaidmc().isVisible() && a.gaidmc().tyuitext() == Channel::unreachableText();
}

} // namespace

class FaultSuiteTest : public QObject {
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

    // mekeryomu of the registration screen and of the calculator: without
    // the product lists there is no form; the screen closes, the menu is
    // free, and opening it again reads again.
    void productListReadFails_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("fault");
        for (const char* screen : {"tourokumc", "keisanmc"})
            for (const auto& [name, fault] : QList<QPair<const char*, Fault>>{{"closed", Fault::close},
                                                                             {"HTTP 500", Fault::status500},
                                                                             {"cut body", Fault::cutBody},
                                                                             {"empty body", Fault::empty},
                                                                             {"oversized", Fault::oversized}})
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
    void memberReadFails_data() { addFaultRows(true); }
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

    // The list reads: kazuyomu when the list opens, rirekiyomu for a year's
    // list, rirekikensakuyomu for a search, keiyakukobetuyomu for one
    // contract. Each failure leaves the clerk on a screen that works, with
    // the search entries kept, and the same press reads again.
    void listReadsFail_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("fault");
        for (const char* command : {"kazuyomu", "rirekiyomu", "rirekikensakuyomu", "keiyakukobetuyomu"})
            for (const auto& [name, fault] : QList<QPair<const char*, Fault>>{{"closed", Fault::close},
                                                                             {"HTTP 500", Fault::status500},
                                                                             {"cut body", Fault::cutBody},
                                                                             {"empty body", Fault::empty},
                                                                             {"oversized", Fault::oversized}})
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

QTEST_MAIN(FaultSuiteTest)
#include "FaultSuiteTest.moc"
