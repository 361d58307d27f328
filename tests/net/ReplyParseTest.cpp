/*
 * Checks how a reply text is split into a map, and how field pairs become a request body, a page
 * address and a signature. The parse test runs once for each row of parse_data, which gives it a
 * reply, a key and the value to find. The encoding tests use values that hold the separators
 * themselves, so a missed escape would show up as an extra or cut field. The tests share no state
 * and work on fixed input, the signing time included.
 */
#include "net/FormPairs.h"
#include "net/PageSigner.h"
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
        // The piece between the two ampersands is stored under an empty key with an empty value,
        // so contains is true for it.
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
        // An empty and a null QString compare equal, so the line above can't tell them apart. An
        // absent key too must read as empty but not null.
        QVERIFY(!mapLookup(m, key).isNull());
    }

    void encodeKeepsEveryValueWhole() {
        const FormPairs pairs = {{"a", "x&y=z%+"}, {"b", QStringLiteral("山 田\n")}, {"a", "2"}};
        const QByteArray body = encodeForm(pairs);
        // Three pairs need two separators; a third ampersand would mean that the one inside the
        // first value went out unescaped.
        QCOMPARE(body.count('&'), 2);
        QVERIFY(!body.contains('+'));
        QVERIFY(body.startsWith("a=x%26y%3Dz%25%2B&b="));
        QCOMPARE(joinPairs(pairs), QStringLiteral("a=x&y=z%+&b=山 田\n&a=2"));
    }

    void urlFields() {
        const QUrl u = urlWithFields("http://h/k/kakidashi8.cgi", {{"command", "x"}, {"q", "a&b=c%"}});
        QCOMPARE(u.toString(QUrl::FullyEncoded), QStringLiteral("http://h/k/kakidashi8.cgi?command=x&q=a%26b%3Dc%25"));
    }

    // The page signature, worked out apart from this code: HMAC-SHA256 over
    // login ID, time stamp and the encoded fields. Without a key the page
    // address is left as it was, for a head office that hands out none.
    void pageSignature() {
        const FormPairs fields = {{"command", "kaiinkeiyakuen"}, {"idwa", "lumo"}, {"namaewa", QStringLiteral("ルモ&電器 本店")}};
        const FormPairs out = PageSigner::sign(fields, "lumo", "k3y", 1700000000);
        QCOMPARE(out.size(), fields.size() + 2);
        QCOMPARE(out.mid(0, fields.size()), fields);
        // The time stamp and the signature follow the three fields, so they sit at 3 and 4.
        QCOMPARE(out.at(3), (QPair<QString, QString>{"syomeitoki", "1700000000"}));
        QCOMPARE(out.at(4), (QPair<QString, QString>{"syomei", "72b46d2b6470dbbcd5906d28bd8245b0eb58c0c07016a1efc8c4ef25711a5d98"}));
        QVERIFY(PageSigner::sign(fields, "lumo", "k3y", 1700000001).at(4) != out.at(4));
        QVERIFY(PageSigner::sign(fields, "sora", "k3y", 1700000000).at(4) != out.at(4));
        QCOMPARE(PageSigner::sign(fields, "lumo", QString(), 1700000000), fields);
    }
};

QTEST_GUILESS_MAIN(ReplyParseTest)
#include "ReplyParseTest.moc"
