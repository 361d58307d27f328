/*
 * Checks the leap year rule and the month lengths built on it, using tables of dates. Qt Test
 * calls each _data method first, then runs the method of the same name once per row.
 */
#include "util/Dates.h"

#include <QTest>

using namespace kaden;

class DatesTest : public QObject {
    Q_OBJECT
private slots:
    void isLeapYear_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<bool>("leap");
        QTest::newRow("2024 by four") << 2024 << true;
        QTest::newRow("2023") << 2023 << false;
        // Divisible by 4 and by 100 but not by 400, so not a leap year; 2000 is divisible by 400
        // and is one.
        QTest::newRow("1900 by hundred") << 1900 << false;
        QTest::newRow("2100 by hundred") << 2100 << false;
        QTest::newRow("2000 by four hundred") << 2000 << true;
    }
    void isLeapYear() {
        QFETCH(int, year);
        QFETCH(bool, leap);
        QCOMPARE(kaden::isLeapYear(year), leap);
    }

    void monthLength_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        // The fixed lengths need a single year; only February depends on the leap rule, so it gets
        // four years of its own.
        const int longMonths[] = {1, 3, 5, 7, 8, 10, 12};
        for (int m : longMonths)
            QTest::addRow("month %d", m) << 2023 << m << 31;
        const int shortMonths[] = {4, 6, 9, 11};
        for (int m : shortMonths)
            QTest::addRow("month %d", m) << 2023 << m << 30;
        QTest::newRow("February 2023") << 2023 << 2 << 28;
        QTest::newRow("February 2024") << 2024 << 2 << 29;
        QTest::newRow("February 1900") << 1900 << 2 << 28;
        QTest::newRow("February 2000") << 2000 << 2 << 29;
        // A month outside 1 to 12 has to give 0 days; it must not wrap into a neighbouring year.
        QTest::newRow("month 0") << 2024 << 0 << 0;
        QTest::newRow("month 13") << 2024 << 13 << 0;
    }
    void monthLength() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, days);
        QCOMPARE(kaden::monthLength(year, month), days);
    }
};

QTEST_APPLESS_MAIN(DatesTest)
#include "DatesTest.moc"
