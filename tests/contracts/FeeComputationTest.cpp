/*
 * Tests the fee computation shared by three screens, without opening any of them: settings, form
 * fields and server replies are small string tables, and notices go to a recording callback. A
 * test picks a reach (registration, confirmation or calculator), opens the computation, which
 * takes in part of the settings, then runs one or more actions that write into the field table,
 * and compares the fields afterwards. The reach decides which fields are written, how a price is
 * read and which notices appear, so many cases are repeated per reach. Where products matter, they
 * are loaded before a choice is made.
 */
#include "contracts/FeeComputation.h"

#include <QTest>

using namespace kaden;

namespace {

using Table = QHash<QString, QString>;

// "a=1 b=2" -> {a: 1, b: 2}; "a=" gives an empty value.
Table table(const QString& text) {
    // Pairs are separated by spaces, so a value cannot contain one. When a key is given twice the
    // later value wins.
    Table t;
    for (const QString& pair : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Only the first equals sign divides the pair. Every pair needs one: without it indexOf
        // gives -1 and the whole word becomes both key and value.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        t.insert(pair.left(eq), pair.mid(eq + 1));
    }
    return t;
}

// The settings of the worked example, 5 and 8 years.
const QString kExample = QStringLiteral(
    "setuyobia=5 ginmeihyouzi=1 sinasu=2 setuyobic=0.5 setuyobib=7 youbicheck1=1.5 youbicheck2=3 "
    "setuyobid=1 syouhizei=1 syouhizeiritu=10 maetime=0");

// An override with an empty value, such as "syouhizei=", replaces the example's value with an
// empty string; it does not fall back to the example.
Table withOverrides(const QString& overrides) {
    Table t = table(kExample);
    const Table o = table(overrides);
    for (auto it = o.begin(); it != o.end(); ++it)
        t.insert(it.key(), it.value());
    return t;
}

// Records notices in the order given; texts and colours grow together, so equal positions belong
// to the same notice. The sink keeps a pointer to this object, which must outlive every call made
// through it.
struct Notices {
    QStringList texts;
    QList<quint32> colours;
    NoticeSink sink() {
        return [this](const QString& t, quint32 c) {
            texts.append(t);
            colours.append(c);
        };
    }
};

// A name that matches neither comparison gives the registration reach, so a misspelt name in a row
// would quietly test the wrong screen.
const FeeReach& reachNamed(const QString& name) {
    if (name == QLatin1String("confirmation")) return FeeReach::confirmation();
    if (name == QLatin1String("calculator")) return FeeReach::calculator();
    return FeeReach::registration();
}

} // namespace

class FeeComputationTest : public QObject {
    Q_OBJECT
private slots:
    // One computation over a settings table and a form; "" in an expected
    // column means the field must keep the value it had before ("keep").
    void computeShares_data() {
        // The expected column lists only the fields worth checking in that row; others may change
        // unnoticed. A field that must stay untouched is given a marker such as "keep" in the form
        // and expected to hold it still.
        QTest::addColumn<QString>("reach");
        QTest::addColumn<QString>("settings"); // overrides of the example settings
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("expected");

        // With a price of 100,000 the fee is 5 % = 5000. yobid is 1 % = 1000, and yobie is 2 % +
        // 0.5 % = 2500, of which yobi6 repeats the 0.5 % part, 500. yobic is the rest: 5000 - 1000
        // - 2500 = 1500. The taxes are 10 % of the fee and of yobie.
        QTest::newRow("worked example, 5 years")
            << "registration"
            << ""
            << "kinga=100,000 honen=5"
            << "hokin=5000 yobid=1000 yobie=2500 yobi6=500 yobic=1500 mszei=500 sszei=250";
        // Eight years uses the second set of rates: fee 7 %, yobid 1.5 %, yobie 3 % + 1 %, yobi6 1
        // %. The rest is again 1500, from 7000 - 1500 - 4000.
        QTest::newRow("worked example, 8 years")
            << "registration"
            << ""
            << "kinga=100,000 honen=8"
            << "hokin=7000 yobid=1500 yobie=4000 yobi6=1000 yobic=1500 mszei=700 sszei=400";
        // 5 % of 10,010 is 500.5, exactly halfway, so this price separates the two modes: maetime
        // 1 gives 501 and, in the next row, 0 gives 500.
        QTest::newRow("10,010 yen rounded half up") << "registration"
                                                    << "maetime=1"
                                                    << "kinga=10,010 honen=5"
                                                    << "hokin=501";
        QTest::newRow("10,010 yen truncated") << "registration"
                                              << "maetime=0"
                                              << "kinga=10,010 honen=5"
                                              << "hokin=500";
        QTest::newRow("10,010 yen, an unknown mode truncates") << "registration"
                                                               << "maetime=2"
                                                               << "kinga=10,010 honen=5"
                                                               << "hokin=500";
        // The two rates are added before the amount is cut to whole yen: 1,100 x 1 % = 11. Each
        // half alone is 5.5, so adding separately cut amounts would give 10 here and 12 in the
        // rounded row below. yobi6 on its own is 5 or 6.
        QTest::newRow("1,100 yen, 0.5 + 0.5, truncated") << "registration"
                                                         << "sinasu=0.5 setuyobic=0.5 maetime=0"
                                                         << "kinga=1,100 honen=5"
                                                         << "yobie=11 yobi6=5";
        QTest::newRow("1,100 yen, 0.5 + 0.5, rounded") << "registration"
                                                       << "sinasu=0.5 setuyobic=0.5 maetime=1"
                                                       << "kinga=1,100 honen=5"
                                                       << "yobie=11 yobi6=6";
        // 100 x 57 / 100 is 57; taking 57 / 100 first gives 56.99999999999999.
        QTest::newRow("product formed before the division") << "registration"
                                                            << "setuyobia=57"
                                                            << "kinga=100 honen=5"
                                                            << "hokin=57";
        // Shares may add up to more than the fee. 5000 - 3000 - 3000 is written as -1000; it is
        // not held at zero.
        QTest::newRow("negative net premium") << "registration"
                                              << "setuyobia=5 ginmeihyouzi=3 sinasu=3 setuyobic=0"
                                              << "kinga=100,000 honen=5"
                                              << "hokin=5000 yobid=3000 yobie=3000 yobi6=0 yobic=-1000";
        // Only the whole part of the tax rate is used: 5000 x 8 % = 400, where 8.5 % would give
        // 425.
        QTest::newRow("tax rate 8.5 counts as 8") << "registration"
                                                  << "syouhizeiritu=8.5"
                                                  << "kinga=100,000 honen=5"
                                                  << "mszei=400 sszei=200";
        // The form starts with 9 in both tax fields, so this proves that switching taxes off
        // writes "0" over old amounts and does not just skip the step.
        QTest::newRow("taxes off") << "registration"
                                   << "syouhizei=0"
                                   << "kinga=100,000 honen=5 mszei=9 sszei=9"
                                   << "hokin=5000 mszei=0 sszei=0";
        QTest::newRow("taxes off when the flag is not exactly 1") << "registration"
                                                                  << "syouhizei="
                                                                  << "kinga=100,000 honen=5"
                                                                  << "mszei=0 sszei=0";
        // The tax is rounded by the same mode as the fee: 10 % of 501 is 50.1, which becomes 50.
        QTest::newRow("tax rounded by the mode") << "registration"
                                                 << "syouhizeiritu=10 setuyobia=5 maetime=1"
                                                 << "kinga=10,010 honen=5"
                                                 << "hokin=501 mszei=50";
        QTest::newRow("own-store rate 0 gives 0") << "registration"
                                                  << "setuyobic=0"
                                                  << "kinga=100,000 honen=5"
                                                  << "yobie=2000 yobi6=0";
        // An empty rate counts as zero, so the shares are written as "0" and the whole fee of 5000
        // stays in yobic.
        QTest::newRow("empty commission rates count as 0") << "registration"
                                                           << "ginmeihyouzi= sinasu= setuyobic="
                                                           << "kinga=100,000 honen=5"
                                                           << "hokin=5000 yobid=0 yobie=0 yobi6=0 yobic=5000";
        // Without a period no rate can be chosen, so the fee and shares keep their contents. The
        // taxes are still computed, from what the fields hold: 10 % of 1000 and of 300.
        QTest::newRow("no period: amounts kept, taxes from the fields")
            << "registration"
            << ""
            << "kinga=100,000 honen= hokin=1000 yobid=1 yobie=300 yobi6=2 yobic=3"
            << "hokin=1000 yobid=1 yobie=300 yobi6=2 yobic=3 mszei=100 sszei=30";
        // A period other than 5 or 8 is treated like none. The empty yobie counts as 0 when its
        // tax is taken.
        QTest::newRow("period 3: amounts kept") << "registration"
                                                << ""
                                                << "kinga=100,000 honen=3 hokin=1000 yobie="
                                                << "hokin=1000 mszei=100 sszei=0";
        // An empty price does not stop this computation: it counts as 0 and overwrites the
        // amounts. The check for a missing price belongs to computeByHand.
        QTest::newRow("empty price computes 0") << "registration"
                                                << ""
                                                << "kinga= honen=5"
                                                << "hokin=0 yobic=0 mszei=0";

        // On opening, this reach has its own-store flag at 0, so yobie is the plain 2 % = 2000 and
        // the rest rises to 5000 - 1000 - 2000 = 2000. yobi6 is not written under this reach.
        QTest::newRow("confirmation: own-store flag 0 leaves the own-store rate out")
            << "confirmation"
            << ""
            << "kinga=100000 honen=5 yobi6=keep"
            << "hokin=5000 yobid=1000 yobie=2000 yobic=2000 mszei=500 sszei=200 yobi6=keep";
        // The thousands comma is accepted under registration but not here: "100,000" fails to read
        // as a number and counts as 0. Callers with this reach must pass the bare digits.
        QTest::newRow("confirmation: grouped price is not a number there") << "confirmation"
                                                                           << ""
                                                                           << "kinga=100,000 honen=5"
                                                                           << "hokin=0";

        // The calculator writes no shares and no taxes, so the marked fields keep their text.
        QTest::newRow("calculator: the fee alone") << "calculator"
                                                   << ""
                                                   << "kinga=100000 honen=5 yobid=keep mszei=keep"
                                                   << "hokin=5000 yobid=keep mszei=keep";
        QTest::newRow("calculator: 8 years") << "calculator"
                                             << ""
                                             << "kinga=100000 honen=8"
                                             << "hokin=7000";
        QTest::newRow("calculator: rounding mode") << "calculator"
                                                   << "maetime=1"
                                                   << "kinga=10010 honen=5"
                                                   << "hokin=501";
    }
    void computeShares() {
        QFETCH(QString, reach);
        QFETCH(QString, settings);
        QFETCH(QString, form);
        QFETCH(QString, expected);
        const Table s = withOverrides(settings);
        // The lambda holds the settings table by reference, so the table has to live as long as
        // the computation.
        FeeComputation fee(reachNamed(reach), [&s](const QString& k) { return s.value(k); });
        // Opening comes before computing because the commission rates and the rounding mode are
        // taken from the settings at this point.
        fee.open();
        Table fields = table(form);
        // FieldAccess::of lets the computation read and write this table directly, so the results
        // are found in it afterwards.
        fee.computeShares(FieldAccess::of(fields));
        const Table want = table(expected);
        // A field that was never written reads as an empty string here and fails against an
        // expected amount, with both values in the message.
        for (auto it = want.begin(); it != want.end(); ++it)
            QVERIFY2(fields.value(it.key()) == it.value(),
                     qPrintable(it.key() + ": " + fields.value(it.key()) + " != " + it.value()));
    }

    void confirmationWithOwnStoreFlag() {
        const Table s = table(kExample);
        FeeComputation fee(FeeReach::confirmation(), [&s](const QString& k) { return s.value(k); });
        fee.open();
        QCOMPARE(fee.ownStoreFlag(), QStringLiteral("0"));
        // Setting the flag after opening is enough for the next computation: yobie takes in the
        // own-store rate, 100000 x (2 + 0.5) % = 2500. yobi6 is still not created.
        fee.setOwnStoreFlag(QStringLiteral("1")); // the contract's yobi1
        Table fields = table("kinga=100000 honen=5");
        fee.computeShares(FieldAccess::of(fields));
        QCOMPARE(fields.value("yobie"), QStringLiteral("2500"));
        QVERIFY(!fields.contains("yobi6"));
    }

    // Commission and own-store rates and the rounding mode come from the
    // opening; fee rates and the tax settings from the moment of computing.
    void ratesReadWhenTheyShouldBe() {
        Table s = table(kExample);
        FeeComputation fee(FeeReach::registration(), [&s](const QString& k) { return s.value(k); });
        fee.open();
        // The computation sees this change because its lambda refers to the same table. Every
        // setting that matters gets a new value, so each result below shows whether the old or the
        // new one was used.
        s = withOverrides("ginmeihyouzi=9 sinasu=9 setuyobic=9 maetime=1 setuyobia=6 syouhizeiritu=8");
        Table fields = table("kinga=10,010 honen=5");
        fee.computeShares(FieldAccess::of(fields));
        QCOMPARE(fields.value("hokin"), QStringLiteral("600")); // 600.6 truncated: mode of the opening
        QCOMPARE(fields.value("yobid"), QStringLiteral("100")); // 1 %
        QCOMPARE(fields.value("yobie"), QStringLiteral("250")); // 2.5 %
        QCOMPARE(fields.value("yobi6"), QStringLiteral("50"));  // 0.5 %
        QCOMPARE(fields.value("mszei"), QStringLiteral("48"));  // 8 % now
        // A second opening picks up the new rates and mode: 600.6 is now rounded to 601, and yobid
        // becomes 9 % of 10,010 = 900.9, rounded to 901.
        fee.open();
        fee.computeShares(FieldAccess::of(fields));
        QCOMPARE(fields.value("hokin"), QStringLiteral("601"));
        QCOMPARE(fields.value("yobid"), QStringLiteral("901"));
    }

    void yobi9_data() {
        QTest::addColumn<QString>("mszei");
        QTest::addColumn<QString>("sszei");
        QTest::addColumn<QString>("yobi9");
        QTest::newRow("worked example") << "500"
                                        << "250"
                                        << "500,250";
        QTest::newRow("taxes off") << "0"
                                   << "0"
                                   << "0,0";
    }
    void yobi9() {
        QFETCH(QString, mszei);
        QFETCH(QString, sszei);
        QFETCH(QString, yobi9);
        QCOMPARE(FeeComputation::yobi9(mszei, sszei), yobi9);
        // Joining and splitting must undo each other, with mszei first and sszei second. Swapping
        // the order in just one of the two functions would fail on "500,250".
        if (!yobi9.isEmpty()) QCOMPARE(FeeComputation::splitYobi9(yobi9), std::make_pair(mszei, sszei));
    }
    // With nothing stored, the split still gives two zeros, so callers get numbers and not empty
    // strings.
    void splitEmptyYobi9() {
        QCOMPARE(FeeComputation::splitYobi9(QString()),
                 std::make_pair(QStringLiteral("0"), QStringLiteral("0")));
    }

    // Registration and the calculator refuse a missing price or period with a notice. Confirmation
    // stays silent and leaves the fee as it was.
    void computeByHand_data() {
        QTest::addColumn<QString>("reach");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("hokin");
        QTest::addColumn<QString>("notice");
        const QString refused = QStringLiteral("購入価格と保証期間を確認してください");
        QTest::newRow("registration computes") << "registration"
                                               << "kinga=100,000 honen=5"
                                               << "5000"
                                               << "";
        QTest::newRow("registration without period") << "registration"
                                                     << "kinga=100,000 honen="
                                                     << "old" << refused;
        QTest::newRow("registration without price") << "registration"
                                                    << "kinga= honen=5"
                                                    << "old" << refused;
        QTest::newRow("calculator without period") << "calculator"
                                                   << "kinga=100000 honen="
                                                   << "old" << refused;
        QTest::newRow("calculator computes") << "calculator"
                                             << "kinga=100000 honen=8"
                                             << "7000"
                                             << "";
        QTest::newRow("confirmation without price does nothing") << "confirmation"
                                                                 << "kinga= honen=5"
                                                                 << "old"
                                                                 << "";
        QTest::newRow("confirmation without period keeps the fee") << "confirmation"
                                                                   << "kinga=100000 honen="
                                                                   << "old"
                                                                   << "";
    }
    void computeByHand() {
        QFETCH(QString, reach);
        QFETCH(QString, form);
        QFETCH(QString, hokin);
        QFETCH(QString, notice);
        const Table s = table(kExample);
        FeeComputation fee(reachNamed(reach), [&s](const QString& k) { return s.value(k); });
        fee.open();
        Table fields = table(form);
        // "old" can never be the result of a computation, so finding it afterwards proves that the
        // fee was not written.
        fields.insert("hokin", "old");
        Notices n;
        fee.computeByHand(FieldAccess::of(fields), n.sink());
        QCOMPARE(fields.value("hokin"), hokin);
        QCOMPARE(n.texts, notice.isEmpty() ? QStringList() : QStringList{notice});
        // Taking the first colour is possible because the comparison above has already ended the
        // test unless exactly one notice came. The u suffix gives the literal the unsigned type of
        // the recorded colours.
        if (!notice.isEmpty()) QCOMPARE(n.colours.first(), 0xFF3300u);
    }

    // The fee is recomputed only when the reach supports it, no work is in progress and the fee
    // field is not empty. The return value says whether that happened.
    void onFeeEnter_data() {
        QTest::addColumn<QString>("reach");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("hokin");
        QTest::addColumn<bool>("computed");
        QTest::newRow("registration") << "registration" << false << "1" << true;
        QTest::newRow("confirmation") << "confirmation" << false << "1" << true;
        QTest::newRow("busy") << "registration" << true << "1" << false;
        QTest::newRow("empty fee") << "registration" << false << "" << false;
        QTest::newRow("calculator has none") << "calculator" << false << "1" << false;
    }
    void onFeeEnter() {
        QFETCH(QString, reach);
        QFETCH(bool, busy);
        QFETCH(QString, hokin);
        QFETCH(bool, computed);
        const Table s = table(kExample);
        FeeComputation fee(reachNamed(reach), [&s](const QString& k) { return s.value(k); });
        fee.open();
        Table fields = table("kinga=100000 honen=5");
        // A typed fee of "1" is only a trigger: the computation replaces it with 5000. In the rows
        // that refuse, the typed text must survive.
        fields.insert("hokin", hokin);
        QCOMPARE(fee.onFeeEnter(FieldAccess::of(fields), busy), computed);
        QCOMPARE(fields.value("hokin"), computed ? QStringLiteral("5000") : hokin);
    }

    void productList() {
        // zumokutotal tells how many numbered entries follow, and zhosoku set to 1 marks a product
        // limited to five years. The third product has no such entry and must count as unlimited.
        const Table reply = table("zumokutotal=3 zyumoku1=冷蔵庫 zhosoku1=0 zyumoku2=テレビ zhosoku2=1 "
                                  "zyumoku3=洗濯機");
        const auto mapyomu = [&reply](const QString& k) { return reply.value(k); };
        FeeComputation reg(FeeReach::registration(), [](const QString&) { return QString(); });
        reg.setProducts(mapyomu);
        // The header takes position 0, so a list index equals the number in the reply: index 2 is
        // zyumoku2. The limit mark is added to the label only and is worded differently for the
        // calculator.
        QCOMPARE(reg.productLabels(), (QStringList{"商品名", "冷蔵庫", "テレビ【★5年制限】", "洗濯機"}));
        FeeComputation calc(FeeReach::calculator(), [](const QString&) { return QString(); });
        calc.setProducts(mapyomu);
        QCOMPARE(calc.productLabels(), (QStringList{"商品名", "冷蔵庫", "テレビ【★5年】", "洗濯機"}));
        // Before any product is chosen the limit flag reads "0", even though the list contains a
        // limited product.
        QCOMPARE(calc.seigencheck(), QStringLiteral("0"));
    }

    // Product choice then presses of the period switch; after every step
    // the period, the fee and the notices given.
    void productAndPeriod_data() {
        QTest::addColumn<QString>("reach");
        QTest::addColumn<QString>("form");        // before the steps
        QTest::addColumn<QStringList>("steps");   // "choose N", "press", "press busy", "lock"
        QTest::addColumn<QStringList>("honen");   // after each step
        QTest::addColumn<QStringList>("notices"); // "text#rgb" in order

        // The form has no price, so the presses change the period without computing a fee, and the
        // rows can look at the switch alone.
        const QString form = QStringLiteral("snenw=2024 hnitn=2024 hnitt=6 hniti=15");
        QTest::newRow("registration: none, 5, 8, 5")
            << "registration" << form << QStringList{"choose 1", "press", "press", "press"}
            << QStringList{"", "5", "8", "5"} << QStringList{};
        // The first press sets 5 without a word. Each further press would move to 8, is held at 5
        // and gives the notice again, hence two notices for three presses.
        QTest::newRow("registration: limited product stays at 5")
            << "registration" << form << QStringList{"choose 2", "press", "press", "press"}
            << QStringList{"", "5", "5", "5"}
            << QStringList{"テレビは\r5年保証のみになっています。#009900",
                           "テレビは\r5年保証のみになっています。#009900"};
        // Choosing another product starts the switch from the beginning: after 8 the period is
        // emptied, and the next press gives 5 and not the step that would follow 8.
        QTest::newRow("registration: product change empties the period and restarts the switch")
            << "registration" << form << QStringList{"choose 1", "press", "press", "choose 3", "press"}
            << QStringList{"", "5", "8", "", "5"} << QStringList{};
        // Choosing the header, index 0, keeps both the period and the product; treating it as a
        // product would empty the 5.
        QTest::newRow("registration: header does nothing")
            << "registration" << form << QStringList{"choose 1", "press", "choose 0"}
            << QStringList{"", "5", "5"} << QStringList{};
        QTest::newRow("registration: no product")
            << "registration" << form << QStringList{"press"} << QStringList{""}
            << QStringList{"先に商品名を選んでください#009900"};
        // The year is judged by its length: "202" has three characters, so the press is refused
        // and the period stays empty.
        QTest::newRow("registration: application year not four characters")
            << "registration"
            << "snenw=202 hnitn=2024" << QStringList{"choose 1", "press"} << QStringList{"", ""}
            << QStringList{"申込み年が正しくないようです。#009900"};
        QTest::newRow("registration: busy ignores the switch and the list")
            << "registration" << form << QStringList{"choose 1", "press busy", "choose busy 3"}
            << QStringList{"", "", ""} << QStringList{};
        // The form has an empty year and no product is chosen, either of which would bring its own
        // notice. The lock notices appear instead, in different colours for the switch and the
        // list.
        QTest::newRow("registration: lock comes before every other check")
            << "registration"
            << "snenw=" << QStringList{"lock", "press", "choose 1"} << QStringList{"", "", ""}
            << QStringList{"計算機からの代入により切り替ボタンがロックされています。#009900",
                           "計算機からの代入によりセレクトがロックされています。#ff3300"};

        QTest::newRow("calculator: none, 5, 8, 5") << "calculator"
                                                   << "" << QStringList{"choose 1", "press", "press", "press"}
                                                   << QStringList{"", "5", "8", "5"} << QStringList{};
        // The same hold at 5 years as in registration, but with the calculator's own wording and
        // colour. Two presses give one notice, because the first one is allowed.
        QTest::newRow("calculator: limited product")
            << "calculator"
            << "" << QStringList{"choose 2", "press", "press"} << QStringList{"", "5", "5"}
            << QStringList{"テレビは\r5年保証のみになります。#ff3300"};
        QTest::newRow("calculator: no product") << "calculator"
                                                << "" << QStringList{"press"} << QStringList{""}
                                                << QStringList{"購入商品を選んでください。#ff3300"};
        // The calculator ignores the lock and the busy flag and asks for no year, so the press
        // reaches 5 under conditions that stop registration.
        QTest::newRow("calculator: no busy flag, no lock, no year check")
            << "calculator"
            << "snenw=" << QStringList{"lock", "choose busy 1", "press busy"} << QStringList{"", "", "5"}
            << QStringList{};
    }
    void productAndPeriod() {
        QFETCH(QString, reach);
        QFETCH(QString, form);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, honen);
        QFETCH(QStringList, notices);
        const Table s = table(kExample);
        FeeComputation fee(reachNamed(reach), [&s](const QString& k) { return s.value(k); });
        fee.open();
        const Table reply = table("zumokutotal=3 zyumoku1=冷蔵庫 zhosoku1=0 zyumoku2=テレビ zhosoku2=1 "
                                  "zyumoku3=洗濯機 zhosoku3=0");
        fee.setProducts([&reply](const QString& k) { return reply.value(k); });
        Table fields = table(form);
        const FieldAccess f = FieldAccess::of(fields);
        // Puts the period into its starting state before the first step, as the rows count their
        // presses from there.
        fee.resetPeriod(f);
        QStringList got;
        const NoticeSink sink = [&got](const QString& t, quint32 c) {
            // Hexadecimal output drops leading zeros, so 0x009900 would read "9900"; padding to
            // six digits makes it match the rows.
            got.append(t + QLatin1Char('#') + QString::number(c, 16).rightJustified(6, QLatin1Char('0')));
        };
        for (int i = 0; i < steps.size(); ++i) {
            // "busy" may stand anywhere after the verb, but a product number must be the last
            // word, because that is the one converted.
            const QStringList w = steps.at(i).split(QLatin1Char(' '));
            const bool busy = w.contains(QStringLiteral("busy"));
            if (w.first() == QLatin1String("choose"))
                fee.chooseProduct(w.last().toInt(), f, busy, sink);
            else if (w.first() == QLatin1String("press"))
                fee.pressPeriod(f, busy, sink);
            else if (w.first() == QLatin1String("lock"))
                fee.setLocked(true);
            // The period is checked after each step, so the honen list needs one entry per step,
            // with an empty string where no period is set. Notices are compared once at the end,
            // in order.
            QVERIFY2(fields.value("honen") == honen.at(i),
                     qPrintable(steps.at(i) + " -> " + fields.value("honen")));
        }
        QCOMPARE(got, notices);
    }

    void productChoiceFields() {
        const Table reply = table("zumokutotal=2 zyumoku1=冷蔵庫 zhosoku1=0 zyumoku2=テレビ zhosoku2=1");
        FeeComputation fee(FeeReach::registration(), [](const QString&) { return QString(); });
        fee.open();
        fee.setProducts([&reply](const QString& k) { return reply.value(k); });
        Table fields = table("honen=8 hokin=7000");
        const FieldAccess f = FieldAccess::of(fields);
        // QFAIL returns only from this lambda: the test is marked as failed, but the code that
        // gave the notice carries on.
        const NoticeSink none = [](const QString&, quint32) { QFAIL("no notice expected"); };
        fee.chooseProduct(2, f, false, none);
        QCOMPARE(fields.value("hinme"), QStringLiteral("テレビ")); // without the list mark
        QCOMPARE(fields.value("seigenwa"), QStringLiteral("★5年保証"));
        QCOMPARE(fee.seigencheck(), QStringLiteral("1"));
        // The old 8 years may not be allowed for the new product, so the choice empties the period
        // and sets the switch back to none.
        QCOMPARE(fields.value("honen"), QString());
        QCOMPARE(fields.value("hokin"), QStringLiteral("7000")); // the fee stays until recomputed
        QCOMPARE(fee.period(), FeeComputation::Period::none);
        // Going back to an unlimited product must clear both traces of the limit, the text shown
        // in the form and the flag.
        fee.chooseProduct(1, f, false, none);
        QCOMPARE(fields.value("seigenwa"), QStringLiteral("- -"));
        QCOMPARE(fee.seigencheck(), QStringLiteral("0"));
    }

    // A step of the registration switch sets the end year and, with a price,
    // computes the fee split and the end date.
    void registrationStepComputes() {
        const Table s = table(kExample);
        FeeComputation fee(FeeReach::registration(), [&s](const QString& k) { return s.value(k); });
        fee.open();
        const Table reply = table("zumokutotal=1 zyumoku1=冷蔵庫 zhosoku1=0");
        fee.setProducts([&reply](const QString& k) { return reply.value(k); });
        Table fields = table("snenw=2024 hnitn=2024 hnitt=6 hniti=15");
        const FieldAccess f = FieldAccess::of(fields);
        const NoticeSink none = [](const QString&, quint32) { QFAIL("no notice expected"); };
        fee.chooseProduct(1, f, false, none);
        fee.pressPeriod(f, false, none);
        // The end year is set by the press itself, 2024 + 5, even before a price is known. The end
        // month and day wait until the fee can be computed.
        QCOMPARE(fields.value("hoyuu"), QStringLiteral("2029"));
        QVERIFY(!fields.contains("hokin")); // no price: nothing computed
        QVERIFY(!fields.contains("hoyun"));
        fields.insert("kinga", "100,000");
        // With a price present the same press does everything: it moves on to 8 years, computes 7
        // % of 100,000 and its 10 % tax, then sets the end to the day before 15 June 2032. The fee
        // has to come first, since the end date is not computed while the fee is empty.
        fee.pressPeriod(f, false, none);
        QCOMPARE(fields.value("honen"), QStringLiteral("8"));
        QCOMPARE(fields.value("hokin"), QStringLiteral("7000"));
        QCOMPARE(fields.value("mszei"), QStringLiteral("700"));
        QCOMPARE(fields.value("hoyuu"), QStringLiteral("2032"));
        QCOMPARE(fields.value("hoyut"), QStringLiteral("6"));
        QCOMPARE(fields.value("hoyun"), QStringLiteral("14"));
    }

    // The calculator's steps empty the fee; the product choice keeps it.
    void calculatorStepEmptiesFee() {
        const Table s = table(kExample);
        FeeComputation fee(FeeReach::calculator(), [&s](const QString& k) { return s.value(k); });
        fee.open();
        const Table reply = table("zumokutotal=2 zyumoku1=冷蔵庫 zhosoku1=0 zyumoku2=テレビ zhosoku2=0");
        fee.setProducts([&reply](const QString& k) { return reply.value(k); });
        Table fields = table("kinga=100000 honen=8");
        const FieldAccess f = FieldAccess::of(fields);
        const NoticeSink none = [](const QString&, quint32) { QFAIL("no notice expected"); };
        // The form arrives with 8 in the period field; resetting empties it so that the field and
        // the switch start from the same state.
        fee.resetPeriod(f);
        QCOMPARE(fields.value("honen"), QString()); // the initial state empties the period
        fee.chooseProduct(1, f, false, none);
        fee.pressPeriod(f, false, none);
        fee.computeByHand(f, none);
        QCOMPARE(fields.value("hokin"), QStringLiteral("5000"));
        // A new product empties the period but leaves the fee of the previous one on display until
        // the next press.
        fee.chooseProduct(2, f, false, none);
        QCOMPARE(fields.value("hokin"), QStringLiteral("5000"));
        QCOMPARE(fields.value("honen"), QString());
        // The press sets a new period, so the fee shown no longer belongs to it and is emptied.
        // Unlike registration, the calculator does not compute it again until asked.
        fee.pressPeriod(f, false, none);
        QCOMPARE(fields.value("hokin"), QString());
        QVERIFY(!fields.contains("hoyuu")); // the calculator has no end date
    }

    // The last day is the one before the anniversary of the start. A start on the 1st therefore
    // has to step back into the previous month and needs that month's length, which most of these
    // rows are about.
    void computeEndDate_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("end");
        QTest::newRow("mid month") << "2024-6-15"
                                   << "5"
                                   << "2029-6-14";
        QTest::newRow("1 March into a common year") << "2024-3-1"
                                                    << "5"
                                                    << "2029-2-28";
        QTest::newRow("1 March into a leap year") << "2023-3-1"
                                                  << "5"
                                                  << "2028-2-29";
        // Stepping back from 1 January also changes the year: 2024 + 8 is 2032, but the end is 31
        // December 2031.
        QTest::newRow("1 January") << "2024-1-1"
                                   << "8"
                                   << "2031-12-31";
        QTest::newRow("1 May ends on the 30th") << "2024-5-1"
                                                << "5"
                                                << "2029-4-30";
        QTest::newRow("1 August ends on the 31st") << "2024-8-1"
                                                   << "8"
                                                   << "2032-7-31";
        // 1900 divides by 4 and by 100 but not by 400, so its February has 28 days. 2000 in the
        // next row divides by 400 and has 29.
        QTest::newRow("century is not leap") << "1892-3-1"
                                             << "8"
                                             << "1900-2-28";
        QTest::newRow("four hundred is leap") << "1995-3-1"
                                              << "5"
                                              << "2000-2-29";
    }
    void computeEndDate() {
        QFETCH(QString, start);
        QFETCH(QString, period);
        QFETCH(QString, end);
        const QStringList s = start.split(QLatin1Char('-'));
        // The price and the fee play no part in the date itself, but both must be filled or
        // nothing is computed. Month and day are written without leading zeros.
        Table fields{{"kinga", "100,000"}, {"honen", period}, {"hokin", "5000"},
                     {"hnitn", s[0]},      {"hnitt", s[1]},   {"hniti", s[2]}};
        FeeComputation::computeEndDate(FieldAccess::of(fields));
        QCOMPARE(fields.value("hoyuu") + "-" + fields.value("hoyut") + "-" + fields.value("hoyun"), end);
    }

    // One row for each input, so that every one of the six is shown to be required on its own.
    void computeEndDateNeedsEverything_data() {
        QTest::addColumn<QString>("missing");
        for (const char* name : {"kinga", "honen", "hokin", "hnitn", "hnitt", "hniti"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void computeEndDateNeedsEverything() {
        QFETCH(QString, missing);
        Table fields{{"kinga", "100,000"}, {"honen", "5"}, {"hokin", "5000"},
                     {"hnitn", "2024"},    {"hnitt", "6"}, {"hniti", "15"},
                     {"hoyuu", "x"},       {"hoyut", "y"}, {"hoyun", "z"}};
        // Empties just the field under test; the other five stay valid, so only this one can be
        // the reason for doing nothing.
        fields.insert(missing, QString());
        FeeComputation::computeEndDate(FieldAccess::of(fields));
        // The end fields start as x, y and z and must all survive: with an input missing, none of
        // the three may be written or emptied.
        QCOMPARE(fields.value("hoyuu") + fields.value("hoyut") + fields.value("hoyun"),
                 QStringLiteral("xyz"));
    }
};

// Runs without an application object, which works as long as the fee code stays free of widgets
// and event handling.
QTEST_APPLESS_MAIN(FeeComputationTest)
#include "FeeComputationTest.moc"
