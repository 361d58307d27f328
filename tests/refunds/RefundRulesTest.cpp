#include "refunds/RefundRules.h"
#include "refunds/RefundRecord.h"

#include <QTest>

using namespace kaden;
using namespace kaden::refund;

namespace {

using Table = QHash<QString, QString>;

Table table(const QString& text) {
    Table t;
    for (const QString& pair : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Only the first equals sign splits, which lets a value hold more of them: "hayobi7=c=d"
        // gives the name hayobi7 and the value "c=d".
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        t.insert(pair.left(eq), pair.mid(eq + 1));
    }
    return t;
}

// The lambda holds its own copy of the table, so a lookup made from a temporary, as in firstClaim,
// outlives it. A name not in the table reads as a null string, which compares equal to "".
Lookup over(const Table& t) {
    return [t](const QString& k) { return t.value(k); };
}

// Compared character for character with what the rules return, so a change of wording there has to
// be made here too.
const QString kTwoMonths = QStringLiteral("二か月より前の月には登録できません");
const QString kAhead = QStringLiteral("先の月には登録できません");

} // namespace

class RefundRulesTest : public QObject {
    Q_OBJECT
private slots:
    // Server year 2026. "ok" accepted, "two" too far back, "ahead" a later month.
    void monthRule_data() {
        QTest::addColumn<QString>("mon");
        QTest::addColumn<QString>("year");   // application year
        QTest::addColumn<QString>("months"); // application months 1..12, one outcome each
        // 15 March: 1-3 in any year, 11 and 12 only of last year, none too far back.
        QTest::newRow("March, this year") << "3"
                                          << "2026"
                                          << "ok ok ok ahead ahead ahead ahead ahead ahead ahead ahead ahead";
        QTest::newRow("March, last year") << "3"
                                          << "2025"
                                          << "ok ok ok ahead ahead ahead ahead ahead ahead ahead ok ok";
        // Age alone refuses nothing: months 1 to 3 of 2010 pass just as those of 2026 do. The year
        // matters only to months 11 and 12.
        QTest::newRow("March, years ago") << "3"
                                          << "2010"
                                          << "ok ok ok ahead ahead ahead ahead ahead ahead ahead ahead ahead";
        QTest::newRow("January, last year")
            << "1"
            << "2025"
            << "ok ahead ahead ahead ahead ahead ahead ahead ahead ahead ok ok";
        QTest::newRow("January, this year")
            << "1"
            << "2026"
            << "ok ahead ahead ahead ahead ahead ahead ahead ahead ahead ahead ahead";
        // With server month 5 the limit is 5 - 2 = 3: months 1 and 2 lie below it and are too far
        // back, 3 to 5 pass. Months 11 and 12 of last year pass here as well, as they do in
        // January and March.
        QTest::newRow("May, last year") << "5"
                                        << "2025"
                                        << "two two ok ok ok ahead ahead ahead ahead ahead ok ok";
        QTest::newRow("May, this year") << "5"
                                        << "2026"
                                        << "two two ok ok ok ahead ahead ahead ahead ahead ahead ahead";
    }
    void monthRule() {
        QFETCH(QString, mon);
        QFETCH(QString, year);
        QFETCH(QString, months);
        const QStringList want = months.split(QLatin1Char(' '));
        // Guards want.at(m - 1) below: a failed comparison leaves the slot, so a row with too few
        // words never indexes past the list.
        QCOMPARE(want.size(), 12);
        for (int m = 1; m <= 12; ++m) {
            // Application year and month come first, then the server's year and month. All four
            // are strings, so swapped arguments would still compile.
            const QString got = monthRefusal(year, QString::number(m), QStringLiteral("2026"), mon);
            const QString expected = want.at(m - 1) == QLatin1String("ok")    ? QString()
                                     : want.at(m - 1) == QLatin1String("two") ? kTwoMonths
                                                                              : kAhead;
            QVERIFY2(got == expected, qPrintable(QStringLiteral("month %1: %2").arg(m).arg(got)));
        }
    }
    // Zero goes through the same subtraction: with server month 3 the limit is 3 - 2 = 1 and 0
    // lies below it; with month 2 the limit is 0, which 0 is not below, so it is accepted.
    void typedMonthZero() {
        QCOMPARE(monthRefusal("2026", "0", "2026", "3"), kTwoMonths);
        QCOMPARE(monthRefusal("2026", "0", "2026", "2"), QString());
    }

    void repairDate_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("refusal");
        const QString before = QStringLiteral("修理依頼日が購入日の前になってしまいます");
        const QString after = QStringLiteral("保証期限が過ぎています");
        // Purchased 2021-04-01, warranty to 2026-03-31.
        QTest::newRow("on the purchase day") << "2021 4 1"
                                             << "";
        QTest::newRow("the day before purchase") << "2021 3 31" << before;
        // Month 12 and day 31 are both higher than the purchase's 4 and 1, so the year has to
        // decide before month and day are looked at.
        QTest::newRow("a year before, later month") << "2020 12 31" << before;
        QTest::newRow("on the last warranty day") << "2026 3 31"
                                                  << "";
        QTest::newRow("the day after the warranty") << "2026 4 1" << after;
        // The mirror case: month 1 and day 1 are both lower than the warranty's 3 and 31, and the
        // later year alone brings the refusal.
        QTest::newRow("a later year, earlier month") << "2027 1 1" << after;
        // "03" and "031" must count as 3 and 31, which makes this the last warranty day itself.
        QTest::newRow("numbers, not text") << "2026 03 031"
                                           << "";
        QTest::newRow("day 9 before day 10 of the month") << "2021 4 9"
                                                          << "";
    }
    void repairDate() {
        QFETCH(QString, request);
        QFETCH(QString, refusal);
        const QStringList r = request.split(QLatin1Char(' '));
        // The order is repair request, purchase, last warranty day, each as year, month, day. Both
        // end days are still accepted.
        QCOMPARE(repairDateRefusal({r.at(0), r.at(1), r.at(2)}, {"2021", "4", "1"}, {"2026", "3", "31"}),
                 refusal);
    }
    // As text "9" sorts after "10" and this repair would pass; as numbers it lies one day before
    // the purchase.
    void repairDateAgainstLaterPurchaseDay() {
        // Day compared as a number: purchase on the 10th, repair on the 9th.
        QCOMPARE(repairDateRefusal({"2021", "4", "9"}, {"2021", "4", "10"}, {"2026", "3", "31"}),
                 QStringLiteral("修理依頼日が購入日の前になってしまいます"));
    }

    // In the row texts r is the repair date, a the application date, t the repair type and g the
    // repair contents.
    void entries_data() {
        QTest::addColumn<QString>("entries");
        QTest::addColumn<QString>("refusal");
        const QString dates = QStringLiteral("修理依頼日、または払戻し申請月日を確認してください。");
        const QString good = QStringLiteral("r=2026,3,2 a=2026,3,15 t=1 g=基板交換■");
        QTest::newRow("good") << good << "";
        QTest::newRow("repair dates as they start: month and day empty")
            << "r=2026,, a=2026,3,15 t=1 g=x" << dates;
        QTest::newRow("repair year empty") << "r=,3,2 a=2026,3,15 t=1 g=x" << dates;
        QTest::newRow("application month empty") << "r=2026,3,2 a=2026,,15 t=1 g=x" << dates;
        QTest::newRow("no type") << "r=2026,3,2 a=2026,3,15 t= g=x"
                                 << QStringLiteral("メーカー修理か販売店修理を選んでください");
        // "0" is a filled-in type; only an empty one counts as not chosen.
        QTest::newRow("store repair is a type") << "r=2026,3,2 a=2026,3,15 t=0 g=x"
                                                << "";
        QTest::newRow("no repair contents")
            << "r=2026,3,2 a=2026,3,15 t=0 g=" << QStringLiteral("修理内容を記入してください");
        // January against server month 3 sits exactly on the limit, 3 - 2 = 1, and passes.
        QTest::newRow("month rule last") << "r=2026,3,2 a=2026,1,15 t=0 g=x"
                                         << "";
        QTest::newRow("month ahead") << "r=2026,3,2 a=2026,5,15 t=0 g=x" << kAhead;
    }
    void entries() {
        QFETCH(QString, entries);
        QFETCH(QString, refusal);
        const Table t = table(entries);
        // Splitting keeps empty parts, so "2026,," still gives three entries and at(1) and at(2)
        // exist for the rows with empty dates.
        const QStringList r = t.value("r").split(QLatin1Char(','));
        const QStringList a = t.value("a").split(QLatin1Char(','));
        const ClaimEntries e{
            {r.at(0), r.at(1), r.at(2)}, {a.at(0), a.at(1), a.at(2)}, t.value("t"), t.value("g")};
        QCOMPARE(entryRefusal(e, "2026", "3"), refusal);
    }

    // The record travels in this order: the 59 names of the refund record.
    void recordOrder() {
        const QStringList expected{
            "haidnow", "hasibid", "hatnenw", "hattuki", "hatniti", "hatname", "hasumai", "hayubin", "hadenwa",
            "hakanri", "hasnenw", "hastuki", "hasniti", "hafkana", "habikou", "hamaker", "hahinme", "hakeisi",
            "haseiba", "hakinga", "hahonen", "hahokin", "hahnitn", "hahnitt", "hahniti", "hahoyuu", "hahoyut",
            "hahoyun", "hayobia", "hayobib", "hayobic", "hayobid", "hayobie", "hayobif", "hayobig", "hayobih",
            "hayobii", "hayobij", "hayobi1", "hayobi2", "hayobi3", "hayobi4", "hayobi5", "hayobi6", "hayobi7",
            "hayobi8", "hayobi9", "hayobik", "hayobil", "hayobim", "hayobin", "hayobio", "hayobip", "hayobiq",
            "hayobir", "hayobis", "hayobit", "hayobiu", "hayobiv"};
        QCOMPARE(recordFields().size(), 59);
        QCOMPARE(recordFields(), expected);
    }

    // A claim built from a contract with two refunds already (yobif "2").
    // Each name that both the form and the contract hold has a value of its
    // own in each, and the application date differs from the purchase date
    // in every part, so that a value taken from the wrong one shows.
    void claimPairs() {
        const Table contract = table(
            "idnow=77 yubin=100-0001 fkana=やまだ bikou=配送後 yobic=1500 yobid=1000 yobie=2500 yobif=2 "
            "snenw=2009 stuki=5 sniti=4 hokin=4900 tname=契約の名 kinga=1 hnitn=2012 hnitt=11 hniti=28");
        const Table form = table(
            "sibid=lumo tname=山田　太郎 sumai=東京都 denwa=03-1 kanri=ルモ電器 snenw=2014 stuki=6 sniti=3 "
            "maker=東栄電機 hinme=冷蔵庫 keisi=NR-1 seiba=SN1 kinga=100000 honen=8 hokin=5000 "
            "idnow=55 yubin=999-9999 fkana=フォーム yobic=1 yobid=2 yobie=3 yobif=7 "
            "hnitn=2015 hnitt=7 hniti=9 hoyuu=2022 hoyut=6 hoyun=2 yobia=V2014-0001 yobib=二台目 "
            "hayobig=基板=交換&■ hayobih=制御基板■ hayobii=10000 hayobij=5000 hayobi1=3000 hayobi2=18000 "
            "hayobi3=19800 hayobi5=1000 hayobi6=a&b hayobi7=c=d hayobi8=2026 hayobi9=3 hayobik=02 "
            "hayobim=2026 hayobin=3 hayobio=15 hayobip=1800 hayobiq=20800 yobihx=15000 bikou=画面の備考");
        const Table settings = table("year=2026 mon=3 mday=16");
        const Table member =
            table("kaishibu=本店 kaiyubin=100-0002 kaidenwa=0312 email=a@b faxno=03-9 pcfax=1");
        const auto pairs =
            refund::claimPairs({over(form), over(contract), over(settings), over(member), "1", "山本"});

        QStringList names;
        for (const auto& p : pairs)
            names << p.first;
        QCOMPARE(names.mid(0, 59), recordFields());
        QCOMPARE(names.mid(59),
                 (QStringList{"maesnenw",    "maestuki",   "maejyunhkin", "maehokin", "maenen", "imanen",
                              "maemaintesu", "maesubtesu", "kaiyubin",    "kaidenwa", "email",  "faxno",
                              "pcfax",       "logdata",    "idnowa",      "nenwa",    "tukiwa", "nitiwa",
                              "newnenwa",    "newtukiwa",  "newnitiwa"}));
        QHash<QString, QString> v;
        for (const auto& p : pairs)
            v.insert(p.first, p.second);
        const Table expected = table(
            "haidnow=77 hasibid=lumo hatnenw=2026 hattuki=3 hatniti=16 hatname=山田　太郎 hayubin=100-0001 "
            "hakanri=ルモ電器 hafkana=やまだ habikou=配送後 hakinga=100000 hayobic=1500 hayobid=1000 "
            "hayobie=2500 "
            "hayobif=3 hayobig=基板＝交換＆■ hayobih=制御基板■ hayobi4=1 hayobi6=a＆b hayobi7=c＝d "
            "hayobik=02 "
            "hayobil= hayobir= hayobiv= hayobis=本店 hayobit=15000 hayobiu=2026年3月15日 "
            "hasnenw=2014 hastuki=6 hasniti=3 hahnitn=2015 hahnitt=7 hahniti=9 hahokin=5000 "
            "maesnenw=2009 maestuki=5 maejyunhkin=1500 maehokin=4900 maenen=2000 imanen=2020 "
            "maemaintesu=1000 "
            "maesubtesu=2500 kaiyubin=100-0002 pcfax=1 idnowa=77 nenwa=2014 tukiwa=6 nitiwa=3 newnenwa=2026 "
            "newtukiwa=3 newnitiwa=15");
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(v.value(it.key()) == it.value(),
                     qPrintable(it.key() + ": " + v.value(it.key()) + " != " + it.value()));
        QCOMPARE(v.value("logdata"),
                 QStringLiteral("ルモ電器の顧客(山田　太郎)さんの払戻し申請登録【山本】"));
    }

    void firstClaim() {
        // An empty yobif counts as 0, so the first claim gets number 1. The empty lookups also
        // show that claimPairs copes with records that have no fields.
        const auto pairs = refund::claimPairs({over({}), over(table("yobif=")), over({}), over({}), "0", ""});
        QCOMPARE(pairs.at(recordFields().indexOf("hayobif")).second, QStringLiteral("1"));
        QCOMPARE(pairs.at(recordFields().indexOf("hayobi4")).second, QStringLiteral("0"));
    }
};

// The rules need no widgets, so a core application without a display is enough.
QTEST_GUILESS_MAIN(RefundRulesTest)
#include "RefundRulesTest.moc"
