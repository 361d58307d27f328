/*
 * Checks the helpers that swap characters between half and full width, and the MD5 digest of text.
 * The character helpers share one table whose first column names the function to call. The digest
 * tests also fix which bytes a string is turned into before hashing, because that choice changes
 * the result for characters outside the basic plane.
 */
#include "util/Digest.h"
#include "util/Text.h"

#include <QTest>

using namespace kaden;

class TextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void helpers_data() {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // Ampersand and equals sign separate the pairs of a reply, so text holding them is made
        // full-width. syori widens only the ampersand and narrows digits; syorib widens both signs
        // and the digits. Both turn the long vowel mark and the full-width hyphen into "-".
        QTest::newRow("syori phone") << "syori" << QStringLiteral("０３－１２３４ー５６７８") << "03-1234-5678";
        QTest::newRow("syori amp, keeps =") << "syori" << "a&b=c" << QStringLiteral("a＆b=c");
        QTest::newRow("syori empty") << "syori" << "" << "";
        QTest::newRow("syorib digits full") << "syorib" << "1-2=3&4" << QStringLiteral("１-２＝３＆４");
        QTest::newRow("syorib dashes") << "syorib" << QStringLiteral("ー－") << "--";
        QTest::newRow("syorib empty") << "syorib" << "" << "";
        QTest::newRow("mojiokikae back") << "mojiokikae" << QStringLiteral("q＝1＆r＝2") << "q=1&r=2";
        // The conversion goes one way: signs that are already half-width stay as they are.
        QTest::newRow("mojiokikae keeps half") << "mojiokikae" << "a&b=c" << "a&b=c";
        QTest::newRow("mojiokikae empty") << "mojiokikae" << "" << "";
        QTest::newRow("freeText") << "freeText" << "A&B=C" << QStringLiteral("A＆B＝C");
        // The ideographic space between b and c has to survive; only the ASCII spaces go.
        QTest::newRow("spaces ascii only") << "removeAsciiSpaces" << QStringLiteral(" a b　c ") << QStringLiteral("ab　c");
    }
    void helpers() {
        QFETCH(QString, helper);
        QFETCH(QString, in);
        QFETCH(QString, out);
        QString got;
        if (helper == "syori") got = syori(in);
        else if (helper == "syorib") got = syorib(in);
        else if (helper == "mojiokikae") got = mojiokikae(in);
        else if (helper == "freeText") got = freeText(in);
        else got = removeAsciiSpaces(in);
        QCOMPARE(got, out);
    }

    void digest_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("md5");
        QTest::newRow("empty") << "" << "d41d8cd98f00b204e9800998ecf8427e";
        QTest::newRow("lumo") << "lumo" << QString::fromLatin1(QCryptographicHash::hash("lumo", QCryptographicHash::Md5).toHex());
        QTest::newRow("known") << "password" << "5f933566e6a228758725650790720349";
        // U+1F600 as two surrogates, each written as a three-byte sequence
        // (ED A0 BD, ED B8 80), not as the four-byte UTF-8 form.
        QTest::newRow("surrogate pair") << QString::fromUtf8("\xF0\x9F\x98\x80")
                                        << QString::fromLatin1(QCryptographicHash::hash(QByteArray("\xED\xA0\xBD\xED\xB8\x80"), QCryptographicHash::Md5).toHex());
    }
    void digest() {
        QFETCH(QString, text);
        QFETCH(QString, md5);
        QCOMPARE(md5Hash(text), md5);
        // Sixteen digest bytes give 32 hexadecimal digits, for empty text too.
        QCOMPARE(md5Hash(text).size(), 32);
    }
    void surrogateBytesDifferFromUtf8() {
        const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
        QCOMPARE(codeUnitBytes(smile), QByteArray("\xED\xA0\xBD\xED\xB8\x80"));
        // The same character takes six bytes here and four in UTF-8, so replacing codeUnitBytes
        // with toUtf8 would change such digests.
        QVERIFY(codeUnitBytes(smile) != smile.toUtf8());
    }
};

QTEST_GUILESS_MAIN(TextTest)
#include "TextTest.moc"
