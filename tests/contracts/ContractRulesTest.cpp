/*
 * Checks the contract date rules and the year list as plain functions: strings go in, strings come
 * back, and no screen or application object takes part. Each table of rows feeds the test slot of
 * the same name, which passes a fixed current year of 2026 and a first year of 2015 where the rule
 * asks for them. Results therefore do not depend on the day the tests run. An expected empty
 * string means "accepted" for the date window, and "leave the field blank" for the defaults.
 */
#include "app/DatePickers.h"
#include "contracts/ContractRules.h"

#include <QTest>

using namespace kaden;

// Qt Test runs a slot ending in _data first, then its partner once per row. The name and type in
// each QFETCH must match an addColumn call exactly, or the fetch fails at run time and not at
// compile time.
class ContractRulesTest : public QObject {
    Q_OBJECT
private slots:
    // Current year 2026, scheme started 2015.
    void dateWindow_data() {
        QTest::addColumn<QString>("mon");   // current month
        QTest::addColumn<QString>("snenw"); // application year
        QTest::addColumn<QString>("stuki"); // application month
        QTest::addColumn<QString>("hnitn"); // warranty start year
        // The whole message expected back, or an empty string when the dates are accepted.
        QTest::addColumn<QString>("refusal");
        // The four messages are compared character for character, so a change of wording in the
        // rules has to be made here too.
        const QString before = QStringLiteral("申込み、または保証開始年度を確認してください。");
        const QString twoYears = QStringLiteral("二年前の登録はできません。");
        const QString twoMonths = QStringLiteral("二か月より前の月には登録できません");
        const QString later = QStringLiteral("先の月には登録できません");

        // In January the two months before lie in the previous year, so months 12 and 11 of 2025
        // must pass although both numbers are greater than the current month, 1.
        QTest::newRow("January: 20 December of last year") << "1"
                                                           << "2025"
                                                           << "12"
                                                           << "2025"
                                                           << "";
        QTest::newRow("January: November of last year") << "1"
                                                        << "2025"
                                                        << "11"
                                                        << "2025"
                                                        << "";
        // Three months back from January is refused with the text for a later month, not with the
        // two-month text: 10 is greater than 1, and it falls outside the pair 11 and 12 let
        // through above.
        QTest::newRow("January: October of last year") << "1"
                                                       << "2025"
                                                       << "10"
                                                       << "2025" << later;
        QTest::newRow("January: this January") << "1"
                                               << "2026"
                                               << "1"
                                               << "2026"
                                               << "";
        // The January exception belongs to last year's dates. The same month 12 with application
        // year 2026 lies ahead and is refused.
        QTest::newRow("January: December of this year") << "1"
                                                        << "2026"
                                                        << "12"
                                                        << "2026" << later;
        // The oldest month still accepted: 6 - 4 is exactly two. The next row, with 6 - 3 = 3, is
        // the first one refused.
        QTest::newRow("June: April") << "6"
                                     << "2026"
                                     << "4"
                                     << "2026"
                                     << "";
        QTest::newRow("June: March") << "6"
                                     << "2026"
                                     << "3"
                                     << "2026" << twoMonths;
        QTest::newRow("June: July") << "6"
                                    << "2026"
                                    << "7"
                                    << "2026" << later;
        QTest::newRow("June: May of last year, month rules ignore the year") << "6"
                                                                             << "2025"
                                                                             << "5"
                                                                             << "2025"
                                                                             << "";
        QTest::newRow("June: March of last year") << "6"
                                                  << "2025"
                                                  << "3"
                                                  << "2025" << twoMonths;
        QTest::newRow("June: December of last year is later") << "6"
                                                              << "2025"
                                                              << "12"
                                                              << "2025"
                                                              << "";
        QTest::newRow("start year two years back, application this year") << "6"
                                                                          << "2026"
                                                                          << "6"
                                                                          << "2024" << twoYears;
        // Either year being 2024 is enough for this refusal. Here the application year 2025 would
        // pass alone, and in the next row the start year 2026 would.
        QTest::newRow("start year two years back, application last year") << "6"
                                                                          << "2025"
                                                                          << "6"
                                                                          << "2024" << twoYears;
        QTest::newRow("application two years back") << "6"
                                                    << "2024"
                                                    << "6"
                                                    << "2026" << twoYears;
        QTest::newRow("application before the scheme") << "6"
                                                       << "2014"
                                                       << "6"
                                                       << "2026" << before;
        // 2014 is also more than two years back, so both year rules apply to it. Expecting the
        // first-year message fixes the order: the comparison with 2015 has to come before the
        // two-year one.
        QTest::newRow("start before the scheme, checked first") << "6"
                                                                << "2026"
                                                                << "6"
                                                                << "2014" << before;
        // No upper limit is set on the years: 2027 passes as long as the month is not past the
        // current one. With month 7 the next row is refused by the month rule alone.
        QTest::newRow("a future year with this month") << "6"
                                                       << "2027"
                                                       << "6"
                                                       << "2027"
                                                       << "";
        QTest::newRow("a future year with a later month") << "6"
                                                          << "2027"
                                                          << "7"
                                                          << "2027" << later;
    }
    void dateWindow() {
        QFETCH(QString, mon);
        QFETCH(QString, snenw);
        QFETCH(QString, stuki);
        QFETCH(QString, hnitn);
        QFETCH(QString, refusal);
        // The arguments are the application year and month and the start year, then the current
        // year, the current month and the first year. All are strings, so the compiler cannot
        // notice two of them being swapped.
        QCOMPARE(contract::dateWindowRefusal(snenw, stuki, hnitn, "2026", mon, "2015"), refusal);
    }

    void henkinsuru_data() {
        QTest::addColumn<QString>("setuyobiz");
        // Declared as qint64 because QFETCH asks for that exact type; the rows wrap their numbers
        // in qint64() for the same reason.
        QTest::addColumn<qint64>("daysAgo");
        QTest::addColumn<QString>("henkinsuru");
        QTest::newRow("30 days: 20 days ago") << "30" << qint64(20) << "1";
        QTest::newRow("30 days: 40 days ago") << "30" << qint64(40) << "0";
        // The limit itself is already outside: 20 days gives "1", while exactly 30 days gives "0".
        // A comparison that included the limit would pass the two rows above and fail here.
        QTest::newRow("30 days: exactly 30 days ago") << "30" << qint64(30) << "0";
        // A limit of 0 or an empty one means no limit, so even 4000 days gives "1". Read as a
        // plain number of days, 0 would refuse everything.
        QTest::newRow("0: always") << "0" << qint64(4000) << "1";
        QTest::newRow("empty: always") << "" << qint64(4000) << "1";
    }
    void henkinsuru() {
        QFETCH(QString, setuyobiz);
        QFETCH(qint64, daysAgo);
        QFETCH(QString, henkinsuru);
        const qint64 zikoku = 1766448000; // a server time in seconds
        // Both times are passed as decimal text in seconds, and a day is 86400 of them. For 20
        // days the second time is 1766448000 - 1728000 = 1764720000.
        QCOMPARE(contract::henkinsuru(setuyobiz, QString::number(zikoku),
                                      QString::number(zikoku - daysAgo * 86400)),
                 henkinsuru);
    }

    // The year and the month are filled in by separate rules, so a row can expect one without the
    // other. Rows sit on both sides of each turning point: day 15 for the year in January, day 10
    // for the month.
    void dateDefaults_data() {
        QTest::addColumn<QString>("mon");
        QTest::addColumn<QString>("mday");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::newRow("5 January") << "1"
                                   << "5"
                                   << ""
                                   << "";
        // From the 10th the month is offered, but in January the year stays blank through the
        // 14th. On the 15th both are filled.
        QTest::newRow("14 January") << "1"
                                    << "14"
                                    << ""
                                    << "1";
        QTest::newRow("15 January") << "1"
                                    << "15"
                                    << "2026"
                                    << "1";
        QTest::newRow("20 January") << "1"
                                    << "20"
                                    << "2026"
                                    << "1";
        // Outside January the year is offered even early in the month; only the month waits for
        // the 10th.
        QTest::newRow("9 June") << "6"
                                << "9"
                                << "2026"
                                << "";
        QTest::newRow("10 June") << "6"
                                 << "10"
                                 << "2026"
                                 << "6";
        QTest::newRow("5 November") << "11"
                                    << "5"
                                    << "2026"
                                    << "";
    }
    void dateDefaults() {
        QFETCH(QString, mon);
        QFETCH(QString, mday);
        QFETCH(QString, year);
        QFETCH(QString, month);
        const contract::DateDefaults d = contract::dateDefaults("2026", mon, mday);
        QCOMPARE(d.year, year);
        QCOMPARE(d.month, month);
    }

    void yearsDown() {
        // Both ends belong to the list, newest first, and equal ends give one entry. The extra
        // parentheses keep the commas inside the braces from being read as further arguments of
        // the QCOMPARE macro.
        QCOMPARE(pickers::yearsDown("2026", "2024"), (QStringList{"2026", "2025", "2024"}));
        QCOMPARE(pickers::yearsDown("2026", "2026"), QStringList{"2026"});
    }
};

// No application object is created, so code under test here must not come to need an event loop or
// widgets.
QTEST_APPLESS_MAIN(ContractRulesTest)
#include "ContractRulesTest.moc"
