/*
 * Checks the money side of a repair refund: the computation, the refusals before it and before
 * registering, the remaining guarantee, and the pickers that fill the text fields. Tests write
 * form fields and settings as "key=value" text, which table() turns into a hash. A
 * RefundComputation gets a reach, which stands for one of three screens, and a lookup function for
 * settings; it reads the costs from a Fields form and writes its results back into the same form.
 * Expected values are compared as exact text, so the format of a number counts as much as its
 * amount.
 */
#include "refunds/RefundComputation.h"
#include "app/Fields.h"

#include <QTest>

using namespace kaden;

namespace {

using Table = QHash<QString, QString>;

// "a=1 b=2" -> {a: 1, b: 2}; "a=" gives an empty value.
Table table(const QString& text) {
    // Only the first "=" splits a pair, so "hayobig=A=B&C" gives the value "A=B&C". A space ends a
    // pair, which means values cannot contain one, and a repeated key keeps its last value.
    Table t;
    for (const QString& pair : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        t.insert(pair.left(eq), pair.mid(eq + 1));
    }
    return t;
}

// Fields that the text does not name keep their value, so a second call can lay a row's overrides
// over a complete form. The hash has no fixed order, so nothing may depend on which field is set
// first.
void fill(Fields& form, const QString& text) {
    const Table t = table(text);
    for (auto it = t.begin(); it != t.end(); ++it)
        form.set(it.key(), it.value());
}

// The demo site's refund settings.
const QString kSettings =
    QStringLiteral("syouhizei=1 syouhizeiritu=10 maetime=0 zenzituseigen=1000 csvmainsaki=500");

// An override such as "csvmainsaki=" keeps the key with an empty value. That is how the rows for
// an absent setting are made.
Table settingsWith(const QString& overrides) {
    Table t = table(kSettings);
    const Table o = table(overrides);
    for (auto it = o.begin(); it != o.end(); ++it)
        t.insert(it.key(), it.value());
    return t;
}

// A name not listed here means that no type is chosen, so a misspelt row would run as "none"
// instead of failing here.
RepairType typeNamed(const QString& name) {
    if (name == QLatin1String("maker")) return RepairType::maker;
    if (name == QLatin1String("store")) return RepairType::store;
    return RepairType::none;
}

const RefundReach& reachNamed(const QString& name) {
    if (name == QLatin1String("detail")) return RefundReach::detail();
    if (name == QLatin1String("application")) return RefundReach::applicationDetail();
    return RefundReach::registration();
}

// Every expected field of "a=1 b=2" holds its value in the form.
QString mismatch(const Fields& form, const QString& expected) {
    // Reports only the first field that differs, and an empty result means a match. Fields missing
    // from the expected text are not looked at, so a row proves only what it lists.
    const Table want = table(expected);
    for (auto it = want.begin(); it != want.end(); ++it)
        if (form.value(it.key()) != it.value())
            return it.key() + QStringLiteral(": ") + form.value(it.key()) + QStringLiteral(" != ") +
                   it.value();
    return QString();
}

} // namespace

class RefundComputationTest : public QObject {
    Q_OBJECT
private slots:
    void keisan_data() {
        QTest::addColumn<QString>("settings"); // overrides of kSettings
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("expected");
        const QString costs = QStringLiteral("hayobii=10000 hayobij=5000 hayobi1=3000");

        // hayobi2 is the sum of the costs, 10000 + 5000 + 3000 = 18000. The 10 percent tax goes to
        // hayobip as 1800, and hayobi3 is the taxed total, 19800. The fee in hayobi5 comes from
        // zenzituseigen for a maker repair and from csvmainsaki for a store repair; hayobiq adds
        // it to the total, here 19800 + 1000 = 20800.
        QTest::newRow("maker repair")
            << ""
            << "maker" << costs << "hayobi2=18000 hayobip=1800 hayobi5=1000 hayobiq=20800 hayobi3=19800";
        QTest::newRow("store repair")
            << ""
            << "store" << costs << "hayobi2=18000 hayobip=1800 hayobi5=500 hayobiq=20300 hayobi3=19800";
        QTest::newRow("tax off") << "syouhizei=0"
                                 << "maker" << costs << "hayobip=0 hayobi3=18000 hayobiq=19000";
        QTest::newRow("tax off unless exactly 1") << "syouhizei=2"
                                                  << "store" << costs << "hayobip=0 hayobi3=18000";
        // Ten percent of 1005 is 100.5, right on the half. Mode 1 rounds it up to 101, so the
        // total is 1106 and, with the store fee of 500, 1606. The next two rows cut the same 100.5
        // down to 100.
        QTest::newRow("1005 half up") << "maetime=1"
                                      << "store"
                                      << "hayobii=1005 hayobij=0 hayobi1=0"
                                      << "hayobi2=1005 hayobip=101 hayobi3=1106 hayobiq=1606";
        QTest::newRow("1005 down") << "maetime=0"
                                   << "store"
                                   << "hayobii=1005 hayobij=0 hayobi1=0"
                                   << "hayobip=100 hayobi3=1105";
        QTest::newRow("1005 down for any other mode") << "maetime=2"
                                                      << "store"
                                                      << "hayobii=5 hayobij=1000 hayobi1=0"
                                                      << "hayobip=100";
        QTest::newRow("all zero") << ""
                                  << "maker"
                                  << "hayobii=0 hayobij=0 hayobi1=0"
                                  << "hayobi2=0 hayobip=0 hayobi3=0 hayobi5=1000 hayobiq=1000";
        QTest::newRow("empty costs count as 0") << ""
                                                << "store"
                                                << "hayobii= hayobij=200 hayobi1="
                                                << "hayobi2=200 hayobip=20 hayobi3=220";
        // The four computed fields are results only: whatever stands in them beforehand must not
        // enter the sums.
        QTest::newRow("typed computed fields are overwritten")
            << ""
            << "store" << costs + " hayobi2=1 hayobip=2 hayobiq=3 hayobi3=4"
            << "hayobi2=18000 hayobip=1800 hayobiq=20300 hayobi3=19800";
        // Without a type neither fee setting is used. The 700 already in the form stays and still
        // counts: 19800 + 700 = 20500.
        QTest::newRow("no type: the fee stays as it is") << ""
                                                         << "none" << costs + " hayobi5=700"
                                                         << "hayobi5=700 hayobiq=20500 hayobi3=19800";
        QTest::newRow("fee setting copied as text") << "zenzituseigen=1200"
                                                    << "maker" << costs << "hayobi5=1200 hayobiq=21000";
        // An empty setting must become the digit 0 in the form, not an empty field, and the total
        // with the fee then equals the plain total.
        QTest::newRow("absent fee setting gives 0")
            << "csvmainsaki="
            << "store" << costs << "hayobi5=0 hayobiq=19800 hayobi3=19800";
        QTest::newRow("absent tax rate gives no tax") << "syouhizeiritu="
                                                      << "store" << costs << "hayobip=0 hayobi3=18000";
        // A cost that reached its field past the field's rules is sent as
        // the yen it was computed with, not as it was set.
        QTest::newRow("full-width digits count and are sent as digits")
            << ""
            << "store" << QStringLiteral("hayobii=１２０００ hayobij=0 hayobi1=0")
            << "hayobii=12000 hayobi2=12000 hayobip=1200 hayobi3=13200";
        // Text with a stray letter counts as 0 as a whole, not as the 12 it starts with. The field
        // is rewritten to 0 so that the costs sent add up to the sum sent, 0 + 100 + 0 = 100.
        QTest::newRow("a cost that is no number is sent as the 0 it counted for")
            << ""
            << "store" << "hayobii=12a hayobij=100 hayobi1=0"
            << "hayobii=0 hayobij=100 hayobi2=100";
        // Twenty nines do not fit in 64 bits, and the nearest double is exactly 1 followed by
        // twenty zeros. The expected text is that value in plain digits. Tax is off, so both sums
        // are the same.
        QTest::newRow("twenty-digit costs compute in digits, never in exponent form")
            << "syouhizei=0"
            << "store" << "hayobii=99999999999999999999 hayobij=0 hayobi1=0"
            << "hayobi2=100000000000000000000 hayobi3=100000000000000000000";
        // Eight percent of 1234 is 98.72, which mode 0 cuts to 98, and 1234 + 98 = 1332.
        QTest::newRow("rate 8") << "syouhizeiritu=8"
                                << "store"
                                << "hayobii=1234 hayobij=0 hayobi1=0"
                                << "hayobip=98 hayobi3=1332";
    }
    void keisan() {
        QFETCH(QString, settings);
        QFETCH(QString, type);
        QFETCH(QString, form);
        QFETCH(QString, expected);
        const Table s = settingsWith(settings);
        // The lookup holds a reference to s, so the table has to outlive the computation. A key
        // that is not in the table yields an empty string.
        RefundComputation c(RefundReach::registration(), [&s](const QString& k) { return s.value(k); });
        // Pressing on the selector itself only sets the type and has no form to work on.
        // pressRepairType is the call that also recomputes.
        c.selector().press(typeNamed(type));
        Fields f;
        fill(f, form);
        c.keisan(f);
        const QString bad = mismatch(f, expected);
        QVERIFY2(bad.isEmpty(), qPrintable(bad));
    }

    // Settings are read at every computation, not kept from an opening.
    void settingsReadEachTime() {
        Table s = table(kSettings);
        RefundComputation c(RefundReach::detail(), [&s](const QString& k) { return s.value(k); });
        c.showStoredRepairType("1");
        Fields f;
        fill(f, "hayobii=1005 hayobij=0 hayobi1=0");
        c.keisan(f);
        QCOMPARE(f.value("hayobip"), QStringLiteral("100"));
        // The lookup refers to this same table, so the new contents reach the existing computation
        // without any further call. The tax of 100.5 now rounds up to 101, and the maker fee
        // follows to 900.
        s = settingsWith("maetime=1 zenzituseigen=900");
        c.keisan(f);
        QCOMPARE(f.value("hayobip"), QStringLiteral("101"));
        QCOMPARE(f.value("hayobi5"), QStringLiteral("900"));
    }

    void tesukeisan_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("computed");
        // This text ends with a full stop, while the one registerCheck gives for a missing type
        // has none. Both are compared exactly, so the two must not be merged into one constant.
        const QString noType = QStringLiteral("メーカー修理か販売店修理を選んでください。");
        const QString noCost = QStringLiteral("修理費用を代入してください");
        QTest::newRow("computes") << "maker"
                                  << "hayobii=1 hayobij=2 hayobi1=3"
                                  << "" << true;
        // A cost of 0 is an entry like any other. Only an empty field counts as missing.
        QTest::newRow("zero costs compute") << "store"
                                            << "hayobii=0 hayobij=0 hayobi1=0"
                                            << "" << true;
        QTest::newRow("empty parts cost") << "maker"
                                          << "hayobii= hayobij=2 hayobi1=3" << noCost << false;
        QTest::newRow("empty technical fee") << "maker"
                                             << "hayobii=1 hayobij= hayobi1=3" << noCost << false;
        QTest::newRow("empty travel cost") << "store"
                                           << "hayobii=1 hayobij=2 hayobi1=" << noCost << false;
        QTest::newRow("no type, costs filled") << "none"
                                               << "hayobii=1 hayobij=2 hayobi1=3" << noType << false;
        // With both faults present the missing type is reported, which fixes the order of the two
        // checks.
        QTest::newRow("no type comes first") << "none"
                                             << "hayobii= hayobij= hayobi1=" << noType << false;
    }
    void tesukeisan() {
        QFETCH(QString, type);
        QFETCH(QString, form);
        QFETCH(QString, refusal);
        QFETCH(bool, computed);
        const Table s = table(kSettings);
        RefundComputation c(RefundReach::registration(), [&s](const QString& k) { return s.value(k); });
        c.selector().press(typeNamed(type));
        Fields f;
        // The word "old" marks the five result fields. A computation leaves digits there, so any
        // field still reading "old" was not written, and a refusal must leave all five that way.
        fill(f, form + " hayobi2=old hayobip=old hayobi5=old hayobiq=old hayobi3=old");
        QCOMPARE(c.tesukeisan(f), refusal);
        QCOMPARE(f.value("hayobi3") != QLatin1String("old"), computed);
        if (!computed)
            QVERIFY(mismatch(f, "hayobi2=old hayobip=old hayobi5=old hayobiq=old hayobi3=old").isEmpty());
    }

    // Selectable form: a choice recomputes when all three costs are in, and
    // switching changes only the fee and the total with the fee.
    void selectableRepairType() {
        const Table s = table(kSettings);
        RefundComputation c(RefundReach::registration(), [&s](const QString& k) { return s.value(k); });
        QVERIFY(c.selector().selectable());
        QCOMPARE(c.selector().ddottisyuri(), QString());
        Fields f;
        // The third cost is empty, so the first press below stores the type but must not compute.
        fill(f, "hayobii=10000 hayobij=5000 hayobi1=");
        c.pressRepairType(RepairType::maker, f);
        QCOMPARE(c.selector().ddottisyuri(), QStringLiteral("1"));
        QCOMPARE(f.value("hayobi3"), QString()); // a cost is missing: nothing computed
        f.set("hayobi1", "3000");
        // Pressing the type that is already chosen keeps it chosen and computes again, now that
        // the last cost is in.
        c.pressRepairType(RepairType::maker, f);
        QVERIFY(mismatch(f, "hayobi5=1000 hayobiq=20800 hayobi3=19800").isEmpty());
        // The change of type swaps the fee of 1000 for 500, so hayobiq drops from 20800 to 20300.
        // Sum, tax and total do not depend on the type.
        c.pressRepairType(RepairType::store, f);
        QCOMPARE(c.selector().ddottisyuri(), QStringLiteral("0"));
        QVERIFY(mismatch(f, "hayobi5=500 hayobiq=20300 hayobi3=19800 hayobi2=18000 hayobip=1800").isEmpty());
        const auto buttons = c.selector().buttons();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons.at(0).label, QStringLiteral("メーカー修理"));
        QCOMPARE(buttons.at(1).label, QStringLiteral("販売店修理"));
        QVERIFY(!buttons.at(0).chosen && buttons.at(1).chosen && buttons.at(0).active);
        c.selector().reset();
        QCOMPARE(c.selector().ddottisyuri(), QString());
    }

    // Only the stored value "1" means a maker repair; everything else, an empty value included, is
    // taken as a store repair. The fee column shows which setting that choice leads to.
    void displayRepairType_data() {
        QTest::addColumn<QString>("hayobi4");
        QTest::addColumn<QString>("ddottisyuri");
        QTest::addColumn<QString>("fee");
        QTest::newRow("maker") << "1"
                               << "1"
                               << "1000";
        QTest::newRow("store") << "0"
                               << "0"
                               << "500";
        QTest::newRow("empty is a store repair") << ""
                                                 << "0"
                                                 << "500";
        QTest::newRow("anything else is a store repair") << "2"
                                                         << "0"
                                                         << "500";
    }
    // Display form: follows the stored claim, no computing on showing, the
    // buttons do nothing; the compute button then uses the stored type's fee.
    void displayRepairType() {
        QFETCH(QString, hayobi4);
        QFETCH(QString, ddottisyuri);
        QFETCH(QString, fee);
        const Table s = table(kSettings);
        RefundComputation c(RefundReach::detail(), [&s](const QString& k) { return s.value(k); });
        Fields f;
        // 777 and 1 are values the computation would never give for these costs, so they reveal
        // any computing that happens while the claim is merely shown.
        fill(f, "hayobii=10000 hayobij=5000 hayobi1=3000 hayobi5=777 hayobi3=1");
        c.showStoredRepairType(hayobi4);
        QCOMPARE(c.selector().ddottisyuri(), ddottisyuri);
        QCOMPARE(f.value("hayobi3"), QStringLiteral("1"));
        // The press uses the opposite of the stored type, because a press that wrongly took effect
        // with the same type would go unnoticed in the selector.
        const RepairType other = ddottisyuri == QLatin1String("1") ? RepairType::store : RepairType::maker;
        c.pressRepairType(other, f);
        QCOMPARE(c.selector().ddottisyuri(), ddottisyuri);
        QCOMPARE(f.value("hayobi3"), QStringLiteral("1"));
        for (const auto& b : c.selector().buttons())
            QVERIFY(!b.active);
        // An empty refusal means that the amounts were computed, and the 777 has given way to the
        // fee of the stored type.
        QCOMPARE(c.tesukeisan(f), QString());
        QCOMPARE(f.value("hayobi5"), fee);
        QCOMPARE(RepairTypeSelector::repairText(hayobi4), ddottisyuri == QLatin1String("1")
                                                              ? QStringLiteral("メーカー修理")
                                                              : QStringLiteral("販売店修理"));
    }

    // The remaining guarantee of each screen, from the same source values.
    void remainingGuarantee_data() {
        // Each screen uses its own subset of the six source values. In the first rows the unused
        // ones hold small numbers such as 1 to 4, so that reading a wrong one shifts the result.
        QTest::addColumn<QString>("reach");
        QTest::addColumn<QString>("kinga");
        QTest::addColumn<QString>("yobih");
        QTest::addColumn<QString>("hakinga");
        QTest::addColumn<QString>("hayobi3");
        QTest::addColumn<QString>("ruikeimodoshi");
        QTest::addColumn<QString>("hayobit");
        QTest::addColumn<QString>("remaining");
        // Registration takes the refunded sum from the limit: kinga 100000 less yobih 85000 leaves
        // 15000. In the next row the empty yobih counts as 0.
        QTest::newRow("registration: 85,000 refunded") << "registration"
                                                       << "100000"
                                                       << "85000"
                                                       << "1"
                                                       << "2"
                                                       << "3"
                                                       << "4"
                                                       << "15000";
        QTest::newRow("registration: none refunded yet") << "registration"
                                                         << "100000"
                                                         << ""
                                                         << ""
                                                         << ""
                                                         << ""
                                                         << ""
                                                         << "100000";
        // The detail screen starts from hakinga, subtracts ruikeimodoshi and adds hayobi3 back:
        // 100000 - 90000 + 19800 = 29800. Without the last step a stored claim would count against
        // its own limit.
        QTest::newRow("detail: the claim's own amount given back") << "detail"
                                                                   << "1"
                                                                   << "2"
                                                                   << "100000"
                                                                   << "19800"
                                                                   << "90000"
                                                                   << "4"
                                                                   << "29800";
        // The refunded total consists of this claim alone, so the two cancel out, 50000 - 12000 +
        // 12000, and the full limit is left.
        QTest::newRow("detail: the only claim") << "detail"
                                                << ""
                                                << ""
                                                << "50000"
                                                << "12000"
                                                << "12000"
                                                << ""
                                                << "50000";
        // The application screen shows hayobit as it was filed and computes nothing. The
        // registration rule would give 1000 here and the detail rule 20800, so the 15000 can come
        // from neither.
        QTest::newRow("application: as filed") << "application"
                                               << "100000"
                                               << "99000"
                                               << "100000"
                                               << "19800"
                                               << "99000"
                                               << "15000"
                                               << "15000";
    }
    void remainingGuarantee() {
        QFETCH(QString, reach);
        GuaranteeSource g;
        QFETCH(QString, kinga);
        QFETCH(QString, yobih);
        QFETCH(QString, hakinga);
        QFETCH(QString, hayobi3);
        QFETCH(QString, ruikeimodoshi);
        QFETCH(QString, hayobit);
        QFETCH(QString, remaining);
        // The values are assigned by position and are all strings, so a swapped pair would still
        // compile. Keep this order in step with the members of GuaranteeSource.
        g = {kinga, yobih, hakinga, hayobi3, ruikeimodoshi, hayobit};
        // The settings lookup returns nothing, since the remaining guarantee must come from the
        // source values alone.
        RefundComputation c(reachNamed(reach), [](const QString&) { return QString(); });
        QCOMPARE(c.remainingGuarantee(g), remaining);
    }

    void guaranteeRefusal_data() {
        QTest::addColumn<QString>("hayobi3");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<QString>("refusal");
        const QString check = QStringLiteral("保証適用額を確認してください");
        const QString over = QStringLiteral("保証可能限度金額を越えています");
        // The limit is inclusive: a claim of exactly the remaining 15000 passes, and 15001 is
        // refused.
        QTest::newRow("equal to the remaining guarantee") << "15000"
                                                          << "15000"
                                                          << "";
        QTest::newRow("one yen over") << "15001"
                                      << "15000" << over;
        QTest::newRow("19800 of 15000") << "19800"
                                        << "15000" << over;
        // Zero lies within the limit and is refused all the same, with the request to check the
        // amount instead of the message about the limit.
        QTest::newRow("zero") << "0"
                              << "15000" << check;
        QTest::newRow("zero with nothing left: the amount first") << "0"
                                                                  << "0" << check;
        QTest::newRow("one yen") << "1"
                                 << "1"
                                 << "";
    }
    void guaranteeRefusal() {
        QFETCH(QString, hayobi3);
        QFETCH(QString, remaining);
        QFETCH(QString, refusal);
        QCOMPARE(RefundComputation::guaranteeRefusal(hayobi3, remaining), refusal);
    }

    // The register button: its checks in order on one filled-in claim; each
    // row breaks one thing.
    void registerCheck_data() {
        // The rows fix this order: empty dates, repair type, repair contents, a month ahead of the
        // server's, repair date against purchase and warranty, and last the amount against the
        // guarantee. Rows with two faults expect the message of the earlier check, so moving a
        // check changes what the user is told.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("form"); // overrides of the good claim
        QTest::addColumn<QString>("yobih");
        QTest::addColumn<QString>("refusal");
        const QString dates = QStringLiteral("修理依頼日、または払戻し申請月日を確認してください。");
        QTest::newRow("good claim") << "maker"
                                    << ""
                                    << "0"
                                    << "";
        QTest::newRow("repair month left empty") << "maker"
                                                 << "hayobi9="
                                                 << "0" << dates;
        QTest::newRow("repair day left empty") << "maker"
                                               << "hayobik="
                                               << "0" << dates;
        QTest::newRow("application day empty") << "maker"
                                               << "hayobio="
                                               << "0" << dates;
        // Two faults at once: the empty repair year is reported before the missing type. The next
        // row pairs the missing type with empty contents in the same way.
        QTest::newRow("empty date before no type") << "none"
                                                   << "hayobi8="
                                                   << "0" << dates;
        QTest::newRow("no type") << "none"
                                 << "hayobig="
                                 << "0" << QStringLiteral("メーカー修理か販売店修理を選んでください");
        QTest::newRow("no repair contents") << "store"
                                            << "hayobig="
                                            << "0" << QStringLiteral("修理内容を記入してください");
        QTest::newRow("month ahead") << "store"
                                     << "hayobin=4 hayobio=1"
                                     << "0" << QStringLiteral("先の月には登録できません");
        // A repair in 2010 also lies before the purchase, but the month ahead is reported first.
        QTest::newRow("month rule before the dates") << "store"
                                                     << "hayobin=4 hayobi8=2010"
                                                     << "0" << QStringLiteral("先の月には登録できません");
        // The purchase day itself, 15 June 2024, is accepted, and the day before is not. The end
        // of the warranty works the same way: 31 March 2026 passes and 1 April does not.
        QTest::newRow("repaired on the purchase day") << "store"
                                                      << "hayobi8=2024 hayobi9=6 hayobik=15"
                                                      << "0"
                                                      << "";
        QTest::newRow("repaired the day before purchase")
            << "store"
            << "hayobi8=2024 hayobi9=6 hayobik=14"
            << "0" << QStringLiteral("修理依頼日が購入日の前になってしまいます");
        QTest::newRow("repaired on the last warranty day") << "store"
                                                           << "hayobi8=2026 hayobi9=3 hayobik=31"
                                                           << "0"
                                                           << "";
        QTest::newRow("repaired after the warranty") << "store"
                                                     << "hayobi8=2026 hayobi9=4 hayobik=1"
                                                     << "0" << QStringLiteral("保証期限が過ぎています");
        // With 99999 refunded only one yen is left, so the claim of 19800 is over the limit as
        // well. The expired warranty is reported first.
        QTest::newRow("dates before the guarantee") << "store"
                                                    << "hayobi8=2026 hayobi9=4 hayobik=1"
                                                    << "99999" << QStringLiteral("保証期限が過ぎています");
        QTest::newRow("85,000 refunded, 19800 claimed")
            << "maker"
            << ""
            << "85000" << QStringLiteral("保証可能限度金額を越えています");
        // The costs add up to 13636 and the tax is 1363.6, rounded to 1364 in mode 1. The total is
        // exactly the 15000 that is left, so the claim just passes.
        QTest::newRow("85,000 refunded, 15000 claimed") << "maker"
                                                        << "hayobii=7000 hayobij=3000 hayobi1=3636"
                                                        << "85000"
                                                        << "";
        QTest::newRow("all costs zero") << "maker"
                                        << "hayobii=0 hayobij=0 hayobi1=0"
                                        << "0" << QStringLiteral("保証適用額を確認してください");
    }
    void registerCheck() {
        QFETCH(QString, type);
        QFETCH(QString, form);
        QFETCH(QString, yobih);
        QFETCH(QString, refusal);
        // Mode 1 rounds the tax half up, which the row with exactly 15000 yen relies on; cutting
        // would give 14999.
        const Table s = settingsWith("maetime=1");
        RefundComputation c(RefundReach::registration(), [&s](const QString& k) { return s.value(k); });
        c.selector().press(typeNamed(type));
        Fields f;
        // Warranty 2024-06-15 to 2026-03-31; server date 15 March 2026.
        fill(f, "hnitn=2024 hnitt=6 hniti=15 hoyuu=2026 hoyut=3 hoyun=31 "
                "hayobi8=2026 hayobi9=3 hayobik=2 hayobim=2026 hayobin=3 hayobio=15 hayobig=基板交換■ "
                "hayobii=10000 hayobij=5000 hayobi1=3000 hayobi2=0 hayobi3=0");
        // The row's overrides go in last so that they replace fields of the complete claim above.
        fill(f, form);
        // Only the server's year and month are passed, no day. That is why a repair dated 31 March
        // passes although the claim is filed on the 15th. Of the guarantee values just the first
        // two matter on this screen.
        QCOMPARE(c.registerCheck(f, "2026", "3", {"100000", yobih, {}, {}, {}, {}}), refusal);
        // The amounts are computed once the entry checks pass.
        const bool entriesPassed = refusal.isEmpty() || refusal.startsWith(QStringLiteral("修理依頼日が")) ||
                                   refusal.startsWith(QStringLiteral("保証"));
        // hayobi2 starts as 0, so another value shows that the computation ran. It runs before the
        // repair date is compared with purchase and warranty, so those refusals leave computed
        // amounts in the form. With all costs zero the computed sum is 0 as well and shows
        // nothing, hence the exception.
        QCOMPARE(f.value("hayobi2") != QLatin1String("0"), entriesPassed && !form.contains("hayobii=0"));
    }

    void pickers() {
        Fields f;
        RefundPicker parts = RefundPicker::parts(RefundReach::registration());
        // Entries are numbered from 1 and their count stands under a key of its own. One reply
        // serves both pickers, which differ only in the key names they are given.
        const Table reply =
            table("total=2 zyumoku1=制御基板 zyumoku2=駆動モーター syuuritotal=1 syuuri1=基板交換");
        const auto mapyomu = [&reply](const QString& k) { return reply.value(k); };
        parts.setFromReply(mapyomu, "total", "zyumoku");
        // Row 0 is the heading and not an entry, so the two parts from the reply become rows 1 and
        // 2.
        QCOMPARE(parts.labels(), (QStringList{"部品名", "制御基板", "駆動モーター"}));
        QCOMPARE(parts.rows(), 12);
        QCOMPARE(RefundPicker::parts(RefundReach::detail()).rows(), 20);
        QCOMPARE(RefundPicker::parts(RefundReach::applicationDetail()).rows(), 20);
        f.set("hayobih", "手書き");
        // Choosing appends to the field and never replaces it, so typed text stays and the same
        // part can be entered twice. Each entry is closed with "■", with no separator between the
        // typed text and the first one.
        QVERIFY(parts.choose(2, f, false));
        QVERIFY(parts.choose(2, f, false));
        // The heading, a row past the last entry, and a valid row with the last argument true are
        // all refused, and the comparison below shows that none of them changed the field.
        QVERIFY(!parts.choose(0, f, false));
        QVERIFY(!parts.choose(3, f, false));
        QVERIFY(!parts.choose(1, f, true));
        QCOMPARE(f.value("hayobih"), QStringLiteral("手書き駆動モーター■駆動モーター■"));

        RefundPicker repairs = RefundPicker::repairs(RefundReach::registration());
        repairs.setFromReply(mapyomu, "syuuritotal", "syuuri");
        QCOMPARE(repairs.labels(), (QStringList{"修理内容", "基板交換"}));
        QCOMPARE(repairs.rows(), 20);
        QVERIFY(repairs.choose(1, f, false));
        QCOMPARE(f.value("hayobig"), QStringLiteral("基板交換■"));

        RefundPicker none = RefundPicker::repairs(RefundReach::registration());
        // An empty count is taken as no entries, which leaves the heading alone.
        none.setFromReply([](const QString&) { return QString(); }, "syuuritotal", "syuuri");
        QCOMPARE(none.labels(), QStringList{"修理内容"});
        QVERIFY(RefundReach::registration().repairContentPicker);
        QVERIFY(!RefundReach::detail().repairContentPicker);
        QVERIFY(!RefundReach::applicationDetail().repairContentPicker);
    }

    // On screen "=" becomes "＝" and "&" stays; the request sends both full-width.
    void freeTexts() {
        Fields f;
        // The value of hayobi7 is a single "=", since the pair splits at the first one. hayobii is
        // a cost and not a free text, so its "1=2" has to come through unchanged.
        fill(f, "hayobig=A=B&C hayobih=x=y hayobi6=1&2 hayobi7== hayobii=1=2");
        RefundComputation::markFreeTexts(f);
        QVERIFY(mismatch(f, "hayobig=A＝B&C hayobih=x＝y hayobi6=1&2 hayobii=1=2").isEmpty());
        QCOMPARE(f.value("hayobi7"), QStringLiteral("＝"));
    }
};

QTEST_GUILESS_MAIN(RefundComputationTest)
#include "RefundComputationTest.moc"
