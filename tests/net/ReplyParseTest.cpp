#include "net/FormPairs.h"
#include "net/ReplyMap.h"

#include <QTest>

using namespace kaden;

class ReplyParseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("present");
        QTest::newRow("plain") << "a=1&b=2" << "b" << "2" << true;
        QTest::newRow("two equals keep middle") << "a=1=2&b=x" << "a" << "1" << true;
        QTest::newRow("empty value") << "a=&b=2" << "a" << "" << true;
        QTest::newRow("empty piece adds nothing usable") << "a=1&&b=2" << "" << "" << true;
        QTest::newRow("no equals reads empty") << "flag&b=2" << "flag" << "" << true;
        QTest::newRow("duplicate last wins") << "a=1&a=2" << "a" << "2" << true;
        QTest::newRow("trailing line break kept") << "a=1&b=2\n" << "b" << "2\n" << true;
        QTest::newRow("percent kept") << "a=50%25" << "a" << "50%25" << true;
        QTest::newRow("plus kept") << "a=1+1" << "a" << "1+1" << true;
        QTest::newRow("absent") << "a=1" << "zz" << "" << false;
        QTest::newRow("japanese") << QStringLiteral("name=山田＆子") << "name" << QStringLiteral("山田＆子") << true;
    }
    void parse() {
        QFETCH(QString, reply);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, present);
        const ReplyMap m = parseReply(reply);
        QCOMPARE(m.contains(key), present);
        QCOMPARE(mapLookup(m, key), value);
        QVERIFY(!mapLookup(m, key).isNull());
    }

    void encodeKeepsEveryValueWhole() {
        const FormPairs pairs = {{"a", "x&y=z%+"}, {"b", QStringLiteral("山 田\n")}, {"a", "2"}};
        const QByteArray body = encodeForm(pairs);
        QCOMPARE(body.count('&'), 2);
        QVERIFY(!body.contains('+'));
        QVERIFY(body.startsWith("a=x%26y%3Dz%25%2B&b="));
        QCOMPARE(joinPairs(pairs), QStringLiteral("a=x&y=z%+&b=山 田\n&a=2"));
    }

    void urlFields() {
        const QUrl u = urlWithFields("http://h/k/kakidashi8.cgi", {{"command", "x"}, {"q", "a&b=c%"}});
        QCOMPARE(u.toString(QUrl::FullyEncoded), QStringLiteral("http://h/k/kakidashi8.cgi?command=x&q=a%26b%3Dc%25"));
    }
};

QTEST_GUILESS_MAIN(ReplyParseTest)
#include "ReplyParseTest.moc"
