/*
 * Checks the rules behind the balance screen as plain functions, without a window or a server: the
 * year to open on, the heading and the no-data line, the twelve month rows, and the fields of the
 * two requests. Text goes in and text comes out, so a reply can be played by a hash and the
 * results compared directly.
 */
#include "balance/BalanceRules.h"

#include <QHash>
#include <QTest>

using namespace kaden::balance;

class BalanceRulesTest : public QObject {
    Q_OBJECT
private slots:
    // The server's year is 2027 throughout. Up to 19 January the answer is the year before, 2026;
    // from the 20th on it is 2027. The rows for 1 February, 10 November and 10 December have a day
    // below 20, so a rule that looked at the day alone would fail on them.
    void defaultYear_data() {
        QTest::addColumn<QString>("mon");
        QTest::addColumn<QString>("mday");
        QTest::addColumn<QString>("year");
        QTest::newRow("1 January") << "1"
                                   << "1"
                                   << "2026";
        QTest::newRow("19 January") << "1"
                                    << "19"
                                    << "2026";
        QTest::newRow("20 January") << "1"
                                    << "20"
                                    << "2027";
        QTest::newRow("31 January") << "1"
                                    << "31"
                                    << "2027";
        QTest::newRow("1 February") << "2"
                                    << "1"
                                    << "2027";
        QTest::newRow("10 December") << "12"
                                     << "10"
                                     << "2027";
        QTest::newRow("10 November") << "11"
                                     << "10"
                                     << "2027";
    }
    void defaultYear() {
        QFETCH(QString, mon);
        QFETCH(QString, mday);
        QFETCH(QString, year);
        // The full name is needed, since this test method has the same name and hides the
        // function.
        QCOMPARE(kaden::balance::defaultYear("2027", mon, mday), year);
    }

    // Only a total of "1" counts as data; "0", an empty value and "2" all bring the no-data line.
    // With data that line is empty.
    void lines_data() {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("second");
        QTest::newRow("data") << "1"
                              << "";
        QTest::newRow("no data") << "0"
                                 << "2024年の残高データは存在しませんでした。";
        QTest::newRow("total missing") << ""
                                       << "2024年の残高データは存在しませんでした。";
        QTest::newRow("total other than 1") << "2"
                                            << "2024年の残高データは存在しませんでした。";
    }
    void lines() {
        QFETCH(QString, total);
        QFETCH(QString, second);
        QCOMPARE(heading("2024"), QString("2024の残高データ"));
        QCOMPARE(noDataLine("2024", hasData(total)), second);
    }

    // A key is a name followed by the month number without padding, such as zanda1 or zanda12.
    // Month 2 has only one of its three values and month 7 none.
    void monthRows() {
        const QHash<QString, QString> reply{{"zseiku1", "3"},  {"zanda1", "0"},       {"zanyobi1", "12345"},
                                            {"zseiku3", "12"}, {"zanda3", "1234567"}, {"zanyobi3", "1234567"},
                                            {"zseiku12", "1"}, {"zanda12", "-20000"}, {"zanyobi12", "-20000"},
                                            {"zanda2", "999"}};
        // The rows are fetched through a lookup function. QHash::value returns an empty string for
        // an unknown key, which is how an absent value reaches the rule.
        const QList<MonthRow> rows =
            kaden::balance::monthRows([&](const QString& k) { return reply.value(k); });
        QCOMPARE(rows.size(), 12);
        // Twelve rows come back in month order however few months the reply holds. Index n is
        // month n + 1.
        for (int n = 0; n < 12; ++n)
            QCOMPARE(rows.at(n).no, QString::number(n + 1));
        QCOMPARE(rows.at(0).kaisu, QString("3"));
        // "0" stays "0", while an absent value stays empty; the two must not be mixed up.
        QCOMPARE(rows.at(0).zankin, QString("0"));
        QCOMPARE(rows.at(0).seikyu, QString("12,345"));
        QCOMPARE(rows.at(1).kaisu, QString());
        QCOMPARE(rows.at(1).zankin, QString("999"));
        QCOMPARE(rows.at(1).seikyu, QString());
        QCOMPARE(rows.at(2).zankin, QString("1,234,567"));
        QCOMPARE(rows.at(2).seikyu, QString("1,234,567"));
        // The sign is not counted as a digit: -20000 becomes -20,000.
        QCOMPARE(rows.at(11).zankin, QString("-20,000"));
        QCOMPARE(rows.at(11).seikyu, QString("-20,000"));
        QCOMPARE(rows.at(6).kaisu, QString());
    }

    void requestFields() {
        const Pairs read = readFields("2025", "lumo");
        QCOMPARE(read, (Pairs{{"nendowa", "2025"}, {"kaiinidwa", "lumo"}}));
        // The month goes in as a number and comes out as the text "11". Unlike the read, this list
        // carries its own command and access code.
        const Pairs page = statementFields("2025", 11, "5678", "lumo", "ルモ電器 本店");
        QCOMPARE(page, (Pairs{{"command", "meisaihyouzi"},
                              {"nendowa", "2025"},
                              {"tukiwa", "11"},
                              {"ango", "5678"},
                              {"idwa", "lumo"},
                              {"namewa", "ルモ電器 本店"}}));
    }
};

// No widgets are involved, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(BalanceRulesTest)
#include "BalanceRulesTest.moc"
