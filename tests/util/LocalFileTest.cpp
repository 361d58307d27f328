/*
 * Checks how small local files are read, split into lines, written and queued for writing, and how
 * the address file is read and written. Each case that touches the disk makes its own temporary
 * folder, so no case depends on another's files. The raw helpers set up and inspect bytes without
 * the functions under test, so a writer's mistake cannot be hidden by its matching reader.
 */
#include "util/AddressFile.h"
#include "util/LocalFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

using namespace kaden;

namespace {
// Makes the parent folder first, since QFile creates only the file itself. A failed QVERIFY
// records the failure but returns from this helper alone, so the calling test carries on.
void writeRaw(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// Gives a marker text when the file cannot be opened, so that a missing file cannot pass for an
// empty one.
QByteArray readRaw(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}
} // namespace

class LocalFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A file larger than the bound is still found, but gives just as many bytes as the bound and
    // is flagged as cut. A bound equal to the size, 10000 here, is not a cut.
    void readStopsAtTheBound() {
        QTemporaryDir dir;
        const QString path = dir.filePath("big.txt");
        writeRaw(path, QByteArray(10000, 'a'));
        const LocalRead cut = readLocalFile(path, 4096);
        QVERIFY(cut.found);
        QVERIFY(cut.cut);
        QCOMPARE(cut.bytes.size(), 4096);
        const LocalRead whole = readLocalFile(path, 10000);
        QVERIFY(whole.found);
        QVERIFY(!whole.cut);
        QCOMPARE(whole.bytes.size(), 10000);
        // A folder where the file should be reads as missing.
        QDir().mkpath(dir.filePath("folder"));
        QVERIFY(!readLocalFile(dir.filePath("folder"), 4096).found);
        QVERIFY(!readLocalFile(dir.filePath("absent"), 4096).found);
    }

    void lines_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("LF and CR LF") << QByteArray("a\r\nb\nc") << false << QList<QByteArray>{"a", "b", "c"};
        // A cut read may have stopped inside a line, so the unfinished half is dropped instead of
        // being passed on as a whole line.
        QTest::newRow("cut last line dropped") << QByteArray("a\nb\nhalf") << true << QList<QByteArray>{"a", "b"};
        QTest::newRow("cut after a line end") << QByteArray("a\nb\n") << true << QList<QByteArray>{"a", "b"};
        QTest::newRow("empty lines kept") << QByteArray("\n\nx\n") << false << QList<QByteArray>{"", "", "x"};
        // One byte over kLocalLineCap drops that line alone; a before it and b after it are still
        // given.
        QTest::newRow("overlong line skipped") << (QByteArray("a\n") + QByteArray(kLocalLineCap + 1, 'x') + "\nb\n")
                                               << false << QList<QByteArray>{"a", "b"};
        QTest::newRow("line at the limit kept") << (QByteArray(kLocalLineCap, 'x') + "\n") << false
                                                << QList<QByteArray>{QByteArray(kLocalLineCap, 'x')};
    }
    void lines() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, cut);
        QFETCH(QList<QByteArray>, lines);
        QCOMPARE(localLines(LocalRead{true, cut, bytes}), lines);
    }

    void writeReplacesWholeOrNotAtAll() {
        QTemporaryDir dir;
        const QString path = dir.filePath("kaden/mainurl.dat");
        QVERIFY(writeLocalFile(path, "first\n"));
        QCOMPARE(readRaw(path), QByteArray("first\n"));
        QVERIFY(writeLocalFile(path, "second\n", true));
        QCOMPARE(readRaw(path), QByteArray("second\n"));
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFileDevice::Permissions());
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.filePath("kaden")).entryList(QDir::Files), QStringList{"mainurl.dat"});

        // Where the folder cannot be made (a file stands in its place), the write fails.
        writeRaw(dir.filePath("blocked"), "not a folder");
        QVERIFY(!writeLocalFile(dir.filePath("blocked/mainurl.dat"), "x"));
        QCOMPARE(readRaw(dir.filePath("blocked")), QByteArray("not a folder"));
    }

    // Writes handed to the writing thread land in the order they were
    // asked for; a read, a direct write and finishLocalWrites() come after
    // them; each outcome is told in the application's thread, and not to an
    // object that has gone.
    void laterWritesKeepTheirOrder() {
        QTemporaryDir dir;
        const QString path = dir.filePath("kaden/cookies.txt");
        QObject context;
        QList<int> told;
        QList<bool> written;
        const auto app = QThread::currentThread();
        for (int i = 1; i <= 40; ++i)
            writeLocalFileLater(path, QByteArray::number(i) + "\n", true, &context, [&, i](bool ok) {
                // A mismatch returns before told grows, so the count of 41 awaited below would not
                // be reached.
                QCOMPARE(QThread::currentThread(), app);
                told << i;
                written << ok;
            });
        // There is no explicit wait here: the read itself has to come after all 40 queued writes,
        // or it would show an earlier number or no file.
        QCOMPARE(readLocalFile(path, 64).bytes, QByteArray("40\n"));
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFileDevice::Permissions());
        writeLocalFileLater(path, "later\n", false);
        QVERIFY(writeLocalFile(path, "direct\n"));
        QCOMPARE(readRaw(path), QByteArray("direct\n"));
        // A write that fails says so; one whose object has gone says nothing.
        writeRaw(dir.filePath("blocked"), "not a folder");
        writeLocalFileLater(dir.filePath("blocked/x"), "x", false, &context, [&](bool ok) {
            told << 0;
            written << ok;
        });
        {
            QObject gone;
            // gone is destroyed at the end of this block, before an event loop has run, so its
            // callback must be dropped. The write itself still has to land.
            writeLocalFileLater(path, "unheard\n", false, &gone, [&](bool) { told << -1; });
        }
        finishLocalWrites();
        QCOMPARE(readRaw(path), QByteArray("unheard\n"));
        QVERIFY(told.isEmpty()); // not before the event loop runs
        // 41 is the 40 numbered writes plus the failed one, told as 0. The processEvents() that
        // follows gives a stray -1 the chance to show up before the lists are compared.
        QTRY_COMPARE(told.size(), 41);
        QCoreApplication::processEvents();
        QList<int> order;
        for (int i = 1; i <= 40; ++i)
            order << i;
        order << 0;
        QCOMPARE(told, order);
        QCOMPARE(written.count(true), 40);
        QCOMPARE(written.last(), false);
    }

    // Writing what the file already holds leaves it untouched (no new file,
    // no wait for the disk); other bytes, or wider permissions where the
    // file is to be the user's only, are written.
    void sameBytesLeaveTheFileAlone() {
        QTemporaryDir dir;
        const QString path = dir.filePath("kaden/cookies.txt");
        const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
        auto stamp = [&] {
            QFile f(path);
            // ReadWrite opens the file without emptying it; WriteOnly alone would truncate it and
            // change the bytes under test.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
        };
        auto untouched = [&] { return QFileInfo(path).lastModified().toUTC() == old; };
        QVERIFY(writeLocalFile(path, "same\n", true));
        stamp();
        QVERIFY(writeLocalFile(path, "same\n", true));
        QVERIFY(untouched());
        QVERIFY(writeLocalFile(path, "same\n")); // owner-only is narrower than asked: fine
        QVERIFY(untouched());

        // Both texts are 5 bytes long, so comparing sizes alone would miss the change.
        QVERIFY(writeLocalFile(path, "Same\n", true)); // same size, other bytes
        QVERIFY(!untouched());
        QCOMPARE(readRaw(path), QByteArray("Same\n"));
        stamp();
        QVERIFY(writeLocalFile(path, "Same\nlonger\n", true));
        QVERIFY(!untouched());

        // Readable by others: rewritten owner-only, though the bytes are the same.
        writeRaw(path, "open\n");
        // Set outright, so that the case does not hang on the umask or on the mode that the
        // earlier owner-only writes left.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        stamp();
        QVERIFY(writeLocalFile(path, "open\n", true));
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFileDevice::Permissions());
        QCOMPARE(readRaw(path), QByteArray("open\n"));
    }

    void addressFileThatIsNotOne_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("read");
        QTest::newRow("ordinary") << QByteArray("https://ho.example.jp/\nabcsite\n") << true;
        // The text before the filler is 26 bytes (22 for the address, 1 line end, 3 for abc), so
        // the content is exactly kAddressFileCap bytes. The next row is 26 bytes over.
        QTest::newRow("at the bound") << (QByteArray("https://ho.example.jp/\nabc") + QByteArray(kAddressFileCap - 26, 'x')) << true;
        QTest::newRow("over the bound") << (QByteArray("https://ho.example.jp/\nabc") + QByteArray(kAddressFileCap, 'x')) << false;
        // 0x82 starts a two-byte Shift_JIS character and a line end is no valid second byte, so
        // the whole file is refused although its address line is plain ASCII.
        QTest::newRow("not Shift_JIS") << QByteArray("https://ho.example.jp/\n\x82\n") << false;
        QTest::newRow("lead byte cut at the end") << QByteArray("https://ho.example.jp/\nab\x93") << false;
    }
    void addressFileThatIsNotOne() {
        QFETCH(QByteArray, content);
        QFETCH(bool, read);
        QTemporaryDir dir;
        writeRaw(dir.filePath("mainurl.dat"), content);
        const auto saved = readAddressFile(dir.filePath("mainurl.dat"));
        QCOMPARE(bool(saved), read);
        if (read)
            QCOMPARE(saved->address, QStringLiteral("https://ho.example.jp/"));
    }

    void addressRoundTrip() {
        QTemporaryDir dir;
        const QString path = dir.filePath("kaden/mainurl.dat");
        QVERIFY(writeAddressFile(path, "https://ho.example.jp/", QStringLiteral("店舗")));
        QCOMPARE(readRaw(path), QByteArray("https://ho.example.jp/\n\x93\x58\x95\xdc\n"));
        const auto saved = readAddressFile(path);
        QVERIFY(saved);
        QCOMPARE(saved->site, QStringLiteral("店舗"));
    }
};

// Provides a QCoreApplication without a GUI; the queued-write case needs its event loop to receive
// the callbacks.
QTEST_GUILESS_MAIN(LocalFileTest)
#include "LocalFileTest.moc"
