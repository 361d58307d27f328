/*
 * Checks how the persistent cookie jar reads a possibly damaged file and when it writes one back.
 * The parsing rows hand raw bytes to parseCookieFile with a fixed clock and compare only cookie
 * names. The other tests go through PersistentCookieJar on a temporary folder: setting a cookie
 * only marks a change, saveIfChanged starts the write, and a failure comes back later through the
 * setSaveFailed callback.
 */
#include "net/CookieJar.h"
#include "util/LocalFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kaden;

namespace {
// A fixed clock keeps the expiry verdicts independent of the day the test runs. It lies eight days
// before kGood expires on 1 January 2027, so that cookie still counts as live.
const QDateTime kNow = QDateTime(QDate(2026, 12, 24), QTime(12, 0), Qt::UTC);
const QByteArray kGood = "kadenclient=abc123; expires=Fri, 01-Jan-2027 00:00:00 GMT; domain=127.0.0.1; path=/";

QStringList names(const QList<QNetworkCookie>& cookies) {
    QStringList out;
    for (const auto& c : cookies)
        out << QString::fromUtf8(c.name());
    return out;
}
} // namespace

class CookieFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void damagedLinesAreSkipped_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("one good line") << kGood + "\n" << false << QStringList{"kadenclient"};
        QTest::newRow("expired dropped")
            << kGood + "\nold=1; expires=Mon, 01-Jan-2024 00:00:00 GMT; domain=127.0.0.1; path=/\n" << false
            << QStringList{"kadenclient"};
        QTest::newRow("junk around it") << "\x01\x02\xff\n=\n;;;\n" + kGood + "\n\n" << false << QStringList{"kadenclient"};
        // The first line is longer than the line cap and must go as a whole. kGood follows without
        // a line end and is still kept, because cut is false and the text therefore ends where the
        // file does.
        QTest::newRow("overlong line") << QByteArray(kLocalLineCap + 10, 'z') + "=1\n" + kGood << false
                                       << QStringList{"kadenclient"};
        // With cut true the last line is a fragment, so it is dropped although its name and value
        // are complete. Its expiry date is not.
        QTest::newRow("cut in the second line") << kGood + "\nother=2; expires=Fri, 01-Ja" << true
                                                << QStringList{"kadenclient"};
        // The length is given because the bytes start with a zero, where a plain C string would
        // end.
        QTest::newRow("binary only") << QByteArray("\0\0\0\xfe\xfe", 5) << false << QStringList{};
    }
    void damagedLinesAreSkipped() {
        QFETCH(QByteArray, text);
        QFETCH(bool, cut);
        QFETCH(QStringList, kept);
        QCOMPARE(names(parseCookieFile(text, cut, kNow)), kept);
    }

    // A huge cookie file (here 40 MB of junk behind the real cookie) is read
    // only up to its bound: the real cookie stays, the rest is never looked at.
    void hugeFileKeepsItsFirstCookie() {
        QTemporaryDir dir;
        const QString path = dir.filePath("cookies.txt");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("kadenclient=abc123; expires=Fri, 01-Jan-2100 00:00:00 GMT; domain=127.0.0.1; path=/\n");
            const QByteArray junk = QByteArray(1000, 'j') + "=x\n";
            for (int i = 0; i < 40000; ++i)
                f.write(junk);
        }
        PersistentCookieJar jar(path);
        const auto cookies = jar.cookies();
        QVERIFY(!cookies.isEmpty());
        QCOMPARE(cookies.first().name(), QByteArray("kadenclient"));
        // A junk line takes 1003 bytes, so even if each one became a cookie, no more than the cap
        // divided by 1000 could fit.
        QVERIFY(cookies.size() <= kCookieFileCap / 1000);
    }

    void saveFailureIsReported() {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("kaden"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        PersistentCookieJar jar(dir.filePath("kaden/cookies.txt"));
        int failures = 0;
        jar.setSaveFailed([&] { ++failures; });
        QNetworkCookie c("kadenclient", "abc");
        c.setExpirationDate(kNow.addYears(10));
        QVERIFY(jar.setCookiesFromUrl({c}, QUrl("http://127.0.0.1/")));
        QCOMPARE(failures, 0); // not written yet
        // True means that there was a change to write, not that the write succeeded.
        QVERIFY(jar.saveIfChanged());
        QTRY_COMPARE(failures, 1); // told once the writing thread has tried
        QVERIFY(!jar.saveIfChanged()); // nothing left to write
        QCOMPARE(failures, 1);
    }

    // A change is written whole, once, by the first of: the transport's
    // call when a request's body is out, the jar's own timer, the jar going
    // away.
    void changeIsWrittenOnce_data() {
        QTest::addColumn<QString>("by");
        QTest::newRow("request out") << "request";
        QTest::newRow("timer") << "timer";
        QTest::newRow("going away") << "destroyed";
    }
    void changeIsWrittenOnce() {
        QFETCH(QString, by);
        QTemporaryDir dir;
        const QString path = dir.filePath("kaden/cookies.txt");
        auto jar = std::make_unique<PersistentCookieJar>(path);
        QNetworkCookie first("kadenclient", "abc"), second("kadenother", "def");
        first.setExpirationDate(QDateTime::currentDateTimeUtc().addYears(10));
        second.setExpirationDate(first.expirationDate());
        QVERIFY(jar->setCookiesFromUrl({first}, QUrl("http://127.0.0.1/")));
        QVERIFY(jar->setCookiesFromUrl({second}, QUrl("http://127.0.0.1/")));
        // Neither change may reach the disk by itself yet, or the rows below could not tell which
        // trigger wrote the file.
        QVERIFY(!QFile::exists(path));
        QVERIFY(jar->hasUnsavedChange());
        if (by == "request")
            QVERIFY(jar->saveIfChanged());
        else if (by == "timer")
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 5000);
        else
            jar.reset();
        // In the "going away" row the pointer is null after reset.
        if (jar) {
            QVERIFY(!jar->hasUnsavedChange());
            QVERIFY(!jar->saveIfChanged());
        }
        // A second jar reads the file afresh. Both names must be there, in the order they were
        // set.
        PersistentCookieJar reread(path);
        QCOMPARE(names(reread.cookies()), QStringList({"kadenclient", "kadenother"}));
    }
};

QTEST_GUILESS_MAIN(CookieFileTest)
#include "CookieFileTest.moc"
