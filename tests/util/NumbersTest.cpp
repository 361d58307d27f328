/*
 * Checks the conversions between numbers and text, the adding and removing of thousands
 * separators, and the rounding of a year down to its decade. Each _data slot fills a table, and
 * the slot of the same name runs once per row. The cases share no state, so their order does not
 * matter.
 */
#include "util/Numbers.h"

#include <QTest>

using namespace kaden;

class NumbersTest : public QObject {
    Q_OBJECT
private slots:
    void num_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("whole") << "100000" << 100000.0;
        QTest::newRow("fraction") << "0.5" << 0.5;
        QTest::newRow("negative") << "-1000" << -1000.0;
        QTest::newRow("leading zeros") << "007" << 7.0;
        QTest::newRow("letters") << "abc" << 0.0;
        // Grouped text gives 0, not 1 or 1000, so separators have to be removed before the text is
        // converted.
        QTest::newRow("separators are not a number") << "1,000" << 0.0;
        QTest::newRow("full-width digits") << "１２" << 0.0;
        QTest::newRow("infinity") << "inf" << 0.0;
        QTest::newRow("not a number") << "nan" << 0.0;
    }
    void num() {
        QFETCH(QString, text);
        QFETCH(double, value);
        // The slots bear the names of the functions under test, so kaden:: is needed to reach the
        // function and not the slot. QCOMPARE allows doubles a tiny relative difference, which
        // vanishes for an expected 0, so those rows need exactly 0.
        QCOMPARE(kaden::num(text), value);
    }

    void numText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        // -0.0 compares equal to 0.0, yet ordinary formatting can keep its sign and give "-0".
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("whole") << 5000.0 << "5000";
        QTest::newRow("negative") << -1000.0 << "-1000";
        // QString::number() with its default six significant digits would give 1.23457e+13 here.
        QTest::newRow("large stays digits") << 12345678901234.0 << "12345678901234";
        QTest::newRow("fraction kept") << 2.5 << "2.5";
        // Past the exact range of a double: still digits, never "5e+18".
        QTest::newRow("twenty digits") << 12345678901234567890.0 << "12345678901234567168";
        // 5e18 still fits a signed 64-bit integer, while the twenty-digit value above does not.
        QTest::newRow("beyond 2^53") << 5e18 << "5000000000000000000";
        QTest::newRow("negative beyond 2^53") << -1e17 << "-100000000000000000";
        QTest::newRow("small fraction") << 0.125 << "0.125";
    }
    void numText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(kaden::numText(value), text);
    }

    void withThousands_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("three digits") << "999"
                                      << "999";
        QTest::newRow("four digits") << "1000"
                                     << "1,000";
        QTest::newRow("seven digits") << "1234567"
                                      << "1,234,567";
        QTest::newRow("six digits") << "100000"
                                    << "100,000";
        QTest::newRow("negative") << "-1234567"
                                  << "-1,234,567";
        // The sign does not count as a digit; grouping by length alone would give "-,123".
        QTest::newRow("negative short") << "-123"
                                        << "-123";
        QTest::newRow("already grouped") << "1,234,567"
                                         << "1,234,567";
        // Commas are placed afresh from the digits 12345, wherever the old one stood.
        QTest::newRow("grouped then edited") << "1,2345"
                                             << "12,345";
    }
    void withThousands() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(kaden::withThousands(in), out);
    }

    void withoutThousands_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("grouped") << "1,234,567"
                                 << "1234567";
        QTest::newRow("plain") << "100"
                               << "100";
        QTest::newRow("stray commas") << ",1,,2,"
                                      << "12";
    }
    void withoutThousands() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(kaden::withoutThousands(in), out);
    }

    void decade_data() {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("out");
        QTest::newRow("2025") << "2025"
                              << "2020";
        QTest::newRow("2020") << "2020"
                              << "2020";
        QTest::newRow("2019") << "2019"
                              << "2010";
        // No year stays empty text and does not become "0".
        QTest::newRow("empty") << ""
                               << "";
    }
    void decade() {
        QFETCH(QString, year);
        QFETCH(QString, out);
        QCOMPARE(kaden::decade(year), out);
    }
};

// Runs without an application object, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(NumbersTest)
#include "NumbersTest.moc"
