// The two sides of a refund claim agree: a claim computed and built by the
// client's refund rules, sent over real HTTP after a real login, is accepted
// by the stand-in (which computes the amounts again on its own) and stored
// field by field as sent.
#include "StoredContracts.h"
#include "TestSupport.h"

#include "HeadOffice.h"
#include "app/Fields.h"
#include "net/Channel.h"
#include "refunds/RefundComputation.h"
#include "refunds/RefundRecord.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace kaden;
using namespace kaden::test;

namespace {

// The contract part of the registration form, filled from the contract record.
const QStringList kContractPart{"tname", "sumai", "denwa", "snenw", "stuki", "sniti", "bikou", "maker",
                                "hinme", "keisi", "seiba", "kinga", "honen", "hokin", "hnitn", "hnitt",
                                "hniti", "hoyuu", "hoyut", "hoyun", "yobia", "yobib"};

} // namespace

// One slot runs the whole path for each row: log in, fetch the lists and the contract, fill the
// form, compute, send, then read the stored row straight from the office's database.
class RefundWireTest : public QObject {
    Q_OBJECT
private slots:
    void claimAcceptedAsComputed_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("costs");
        QTest::newRow("maker repair") << "maker" << QStringList{"10000", "5000", "3000"};
        QTest::newRow("store repair, tax 100.5 rounded up") << "store" << QStringList{"1005", "0", "0"};
        QTest::newRow("tax 0.1 dropped") << "store" << QStringList{"1", "0", "0"};
        QTest::newRow("costs left empty count as 0") << "maker" << QStringList{"777", "", ""};
    }
    void claimAcceptedAsComputed() {
        QFETCH(QString, type);
        QFETCH(QStringList, costs);
        // Home and server are new for each row, so no claim from an earlier row counts here. The
        // client is declared after them and is therefore destroyed first, while both still exist.
        TestHome home;
        TestServer server;
        server.setSetting("year", "2026");
        server.setSetting("mon", "3");
        server.setSetting("mday", "15");
        // The reference points into server. The contract starts with yobif 1, which is why the
        // stored claim must carry number 2.
        HeadOffice& office = server.office();
        // A contract of lumo's still under warranty on 15 March 2026.
        const qint64 contract = office.addContract("velmaron", "lumo",
                                                   storeContract({{"tname", "配線　試験"},
                                                                  {"fkana", "はいせん しけん"},
                                                                  {"bikou", "二階"},
                                                                  {"yobia", "V2024-0001"},
                                                                  {"yobif", "1"},
                                                                  {"yobih", "12000"}}));
        QVERIFY(contract > 0);

        Client client(home, server.address(), false);
        QVERIFY(client.login());
        App& app = client.app();
        Channel ch(&app, LoadFailure::Standard);
        // Sends one request and steps the client until the reply is in. The command has to be
        // begun before fields are added. If postData fails, the wait is skipped and the result is
        // false.
        const auto read = [&](const QString& command, const QString& script, const FormPairs& fields) {
            ch.begin(command);
            for (const auto& [name, value] : fields)
                ch.add(name, value);
            return ch.postData(script) && client.stepUntil([&] { return ch.poll(); });
        };
        const QString ango = app.setuyomu("ango");

        QVERIFY(read("buhinyomu", "kadenkanri8.cgi", {{"ango", ango}}));
        Fields form;
        RefundPicker parts = RefundPicker::parts(RefundReach::registration());
        RefundPicker repairs = RefundPicker::repairs(RefundReach::registration());
        const refund::Lookup reply = [&ch](const QString& k) { return ch.mapyomu(k); };
        // The lookup reads whatever reply the channel holds, so both pickers are filled before the
        // next request goes out on it.
        parts.setFromReply(reply, "total", "zyumoku");
        repairs.setFromReply(reply, "syuuritotal", "syuuri");
        QVERIFY(parts.choose(1, form, false));
        QVERIFY(repairs.choose(2, form, false));

        QVERIFY(read(
            "keiyakukobetuyomu", "kakidashix8.cgi",
            {{"ango", ango}, {"idnowa", QString::number(contract)}, {"nenwa", "2024"}, {"tukiwa", "6"}}));
        // Copied out of the channel because the claim is sent through the same one, and mapyomu is
        // then asked for the claim's reply.
        QHash<QString, QString> record;
        for (const QString& f : {"idnow", "yubin", "fkana", "bikou", "yobic", "yobid", "yobie", "yobif",
                                 "yobih", "kinga", "snenw", "stuki", "hokin", "kanri"})
            record.insert(f, ch.mapyomu(f));
        for (const QString& f : kContractPart)
            form.set(f, ch.mapyomu(f));
        form.set("kanri", record.value("kanri"));
        form.set("sibid", app.idwa);

        RefundComputation computation(RefundReach::registration(),
                                      [&app](const QString& k) { return app.setuyomu(k); });
        // Used twice, for the remaining guarantee and again for the check at registration, so both
        // work from the same figures. 88000 and the contract's yobih of 12000 add up to 100000.
        const GuaranteeSource source{record.value("kinga"), record.value("yobih"), {}, {}, {}, {}};
        form.set("yobihx", computation.remainingGuarantee(source));
        QCOMPARE(form.value("yobihx"), QStringLiteral("88000"));
        // The application date comes from the settings the client holds, not from the computer's
        // clock, so the month rule gives the same result on whatever day the test runs.
        const QString today[] = {app.setuyomu("year"), app.setuyomu("mon"), app.setuyomu("mday")};
        for (const auto& [f, v] : QList<QPair<QString, QString>>{{"hayobim", today[0]},
                                                                 {"hayobin", today[1]},
                                                                 {"hayobio", today[2]},
                                                                 {"hayobi8", "2026"},
                                                                 {"hayobi9", "3"},
                                                                 {"hayobik", "2"},
                                                                 {"hayobii", costs.at(0)},
                                                                 {"hayobij", costs.at(1)},
                                                                 {"hayobi1", costs.at(2)},
                                                                 {"hayobi6", "a=b&c"}})
            form.set(f, v);
        // The costs are already in the form at this point. The test never writes a tax or a total
        // itself; these are left to the computation.
        computation.pressRepairType(type == "maker" ? RepairType::maker : RepairType::store, form);
        QCOMPARE(computation.registerCheck(form, app.setuyomu("year"), app.setuyomu("mon"), source),
                 QString());
        // Has to come before claimPairs, which takes the form's values as they stand; a later
        // change to the form would not be sent.
        RefundComputation::markFreeTexts(form);

        const QHash<QString, QString> member{{"kaishibu", "本店"}, {"kaiyubin", "100-0001"},
                                             {"kaidenwa", "03"},   {"email", "info@lumo.example"},
                                             {"faxno", "03"},      {"pcfax", "0"}};
        const auto pairs = refund::claimPairs({[&form](const QString& k) { return form.value(k); },
                                               [&record](const QString& k) { return record.value(k); },
                                               [&app](const QString& k) { return app.setuyomu(k); },
                                               [&member](const QString& k) { return member.value(k); },
                                               computation.selector().ddottisyuri(), app.kanriname});
        FormPairs fields{{"ango", ango}};
        fields += pairs;
        QVERIFY(read("kaiinharaitouroku", "keisansyori28.cgi", fields));
        QCOMPARE(ch.refusal(), QString());
        // The claim goes out with hayobil empty and the office assigns the number. It is needed to
        // find the row, and an empty one would leave the query below incomplete.
        const QString id = ch.mapyomu("hayobil");
        QVERIFY(!id.isEmpty());

        QSqlQuery q(office.database());
        QVERIFY(q.exec("SELECT * FROM refund_applications WHERE id = " + id) && q.next());
        // The first 59 pairs are the record's fields, and the table's columns carry the same
        // names. hayobil is the one field that may differ from what was sent. Values are compared
        // as text.
        for (int i = 0; i < 59; ++i) {
            const QString name = pairs.at(i).first;
            const QString want = name == QLatin1String("hayobil") ? id : pairs.at(i).second;
            QVERIFY2(q.value(name).toString() == want,
                     qPrintable(name + ": " + q.value(name).toString() + " != " + want));
        }
        // Fixed expectations for what a comparison with the sent pairs alone would miss: had the
        // client computed a wrong number or left "=" and "&" as typed, sent and stored values
        // could still agree.
        QCOMPARE(q.value("hayobif").toString(), QStringLiteral("2"));
        QCOMPARE(q.value("hayobi6").toString(), QStringLiteral("a＝b＆c"));
        QCOMPARE(q.value("hayobig").toString(), repairs.labels().at(2) + QStringLiteral("■"));
        QCOMPARE(q.value("state").toString(), QStringLiteral("pending"));
    }
};

// The client has a window, so this test needs the full application object, unlike the tests of the
// plain rules.
QTEST_MAIN(RefundWireTest)
#include "RefundWireTest.moc"
