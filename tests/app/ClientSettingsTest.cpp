/*
 * Checks how ClientSettings reads ini text, how it copes with a file larger than its bound and how
 * it turns the reply bound into a number. Qt Test pairs a slot with the one of the same name
 * ending in _data and runs it once per row there. Each run makes a new ClientSettings, so no row
 * sees values set by another.
 */
#include "app/ClientSettings.h"
#include "util/LocalFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kaden;

class ClientSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void iniLines_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QByteArray("helpHost=http://h.example.jp/\n") << "helpHost" << "http://h.example.jp/";
        // Keys under [General] carry no section prefix, unlike those under [x] in the next row.
        // This row also covers CR LF line ends.
        QTest::newRow("General section") << QByteArray("[General]\r\nplatformTag=Pad\r\n") << "platformTag" << "Pad";
        QTest::newRow("other section prefixes") << QByteArray("[x]\nplatformTag=Pad\n") << "x/platformTag" << "Pad";
        QTest::newRow("quoted with escapes") << QByteArray("platformTag=\"a\\\"b\\\\c\"\n") << "platformTag" << "a\"b\\c";
        // QSettings would split such an unquoted value into a list; here it has to stay one
        // string.
        QTest::newRow("comma stays text") << QByteArray("noticeMailTo=a@x.jp, b@x.jp\n") << "noticeMailTo" << "a@x.jp, b@x.jp";
        QTest::newRow("spaces around") << QByteArray("  accessCode  =  4321  \n") << "accessCode" << "4321";
        QTest::newRow("junk lines skipped") << QByteArray("\x01\x02\n=nokey\n;accessCode=9\n#x=y\nno equals\naccessCode=7\n")
                                            << "accessCode" << "7";
        // The line has no "=", so nothing is set and the built-in default must come back.
        QTest::newRow("default kept") << QByteArray("garbage\n") << "accessCode" << "1234";
    }
    void iniLines() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, key);
        QFETCH(QString, value);
        ClientSettings s;
        s.parse(ini);
        QCOMPARE(s.value(key), value);
    }

    // Only the first part of a huge file is read; a line cut by the bound is dropped.
    void hugeFileIsReadToItsBound() {
        QTemporaryDir dir;
        const QString path = dir.filePath("client.ini");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("platformTag=Pad\n");
        // The line before takes 16 bytes and this one 65508 + 3, which ends at byte 65527 of
        // 65536. Of the next line only 9 bytes, "accessCod", fall within the bound. Changing the
        // first line means changing the 16 here.
        f.write(QByteArray(kSettingsFileCap - 16 - 12, 'z') + "=1\n"); // ends just below the bound
        f.write("accessCode=99999999999\n"); // crosses it
        // Closing flushes what QFile still buffers; load() opens the path anew and could otherwise
        // find a shorter file.
        f.close();
        ClientSettings s;
        s.load(path);
        QCOMPARE(s.platformTag(), QStringLiteral("Pad"));
        QCOMPARE(s.accessCode(), QStringLiteral("1234"));
    }

    void replyBound_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("bytes");
        // The null string marks the row in which the setting is never made.
        QTest::newRow("default") << QString() << ClientSettings::kDefaultMaxReplyBytes;
        QTest::newRow("set") << "100000" << qint64(100000);
        QTest::newRow("not a number") << "lots" << ClientSettings::kDefaultMaxReplyBytes;
        QTest::newRow("zero") << "0" << ClientSettings::kDefaultMaxReplyBytes;
    }
    void replyBound() {
        QFETCH(QString, text);
        QFETCH(qint64, bytes);
        ClientSettings s;
        // isNull() and not isEmpty(), so that a row with "" would still call set().
        if (!text.isNull())
            s.set("maxReplyBytes", text);
        QCOMPARE(s.maxReplyBytes(), bytes);
    }
};

QTEST_GUILESS_MAIN(ClientSettingsTest)
#include "ClientSettingsTest.moc"
