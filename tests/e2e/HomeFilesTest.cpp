// The files the client keeps in its home folder (kaden/mainurl.dat,
// cookies.txt, window.ini, client.ini, the drafts), each through the part of
// the client that reads or writes it:
// - a link at a file's name is never followed: a write replaces the link
//   with the client's own file and leaves what it pointed at (a file, a
//   pipe, a device node) as it was; a read takes nothing through it;
// - damaged files and folders (unreadable, not writable) read as missing and
//   fail to write, with the client told, and nothing hangs. Permissions do not
//   hold for root: run as root, these cases run again in a child process as
//   an unprivileged user.
// The targets of the links are made in the test's own temporary folder.
#include "TestSupport.h"

#include "app/ClientSettings.h"
#include "app/FormDraft.h"
#include "app/QuestionPanel.h"
#include "app/StartupScreen.h"
#include "contracts/RegistrationScreen.h"
#include "net/CookieJar.h"
#include "shell/WindowPlacement.h"
#include "util/AddressFile.h"
#include "util/LocalFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace kaden;
using namespace kaden::test;

namespace {

const QString kScreen = QStringLiteral("offscreen 1280x800");

// One client run on a scripted head office, logged in only where a file
// needs it (the drafts belong to a member's form).
struct Run {
    TestHome home;
    std::unique_ptr<ScriptedClient> client;
    ScriptedClient& scripted() {
        if (!client)
            client = std::make_unique<ScriptedClient>(home);
        return *client;
    }
    RegistrationScreen* registration() {
        ScriptedClient& c = scripted();
        if (c.app().startup()->state() != StartupScreen::State::go && !c.login()) {
            qWarning("login failed in %s", c.app().startup()->stateName().toLatin1().constData());
            return nullptr;
        }
        auto* r = findScreen<RegistrationScreen>(c.app(), QStringLiteral("tourokumc"));
        if (r->state() == RegistrationScreen::State::idle) {
            r->start();
            if (!c.stepUntil([r] { return r->state() == RegistrationScreen::State::stopmae; })) {
                qWarning("registration stopped in %s: %s", r->stateName().toLatin1().constData(), qPrintable(c.app().gaidmc().tyuitext()));
                return nullptr;
            }
        }
        return r;
    }
    QString draftKey() { return scripted().app().mainurl + QLatin1Char('\n') + scripted().app().idnowa; }
    bool toldNotWritten() { return scripted().app().gaidmc().tyuitext() == App::localFileNotWrittenText(); }
};

// A file of the home folder and the part of the client behind it.
struct HomeFile {
    const char* name;
    // Where it is, in this run (the draft's name comes from its form).
    std::function<QString(Run&)> path;
    // What the file would hold to be taken up on reading.
    QByteArray content;
    // Reads the file as the client does; true when what it holds was taken up.
    std::function<bool(Run&)> read;
    // Writes the file as the client does; true when the client counts it as
    // written. The bytes written are the client's own.
    std::function<bool(Run&)> write;
};

const QList<HomeFile>& homeFiles() {
    static const QList<HomeFile> files = {
        {"mainurl.dat", [](Run& r) { return r.home.file("kaden/mainurl.dat"); },
         "https://linked.example.jp/\nlinked\n",
         [](Run& r) {
             r.client.reset(); // read at the start of a run
             ScriptedClient& c = r.scripted();
             c.app().begin();
             if (!c.stepUntil([&] { return c.app().startup()->state() == StartupScreen::State::setuzoku; }))
                 return true;
             return c.app().startup()->fields.value(QStringLiteral("mainidx")) == QLatin1String("linked");
         },
         [](Run& r) {
             App& a = r.scripted().app();
             a.mainurlxx = QStringLiteral("https://ho.example.jp/");
             a.mainidxx = QStringLiteral("ownsite");
             a.kakuurl();
             finishLocalWrites();
             r.scripted().step(2);
             return !r.toldNotWritten();
         }},
        {"cookies.txt", [](Run& r) { return r.home.file("kaden/cookies.txt"); },
         "linked=1; expires=Fri, 01-Jan-2100 00:00:00 GMT; domain=ho.example.jp; path=/\n",
         [](Run& r) { return !PersistentCookieJar(r.home.file("kaden/cookies.txt")).cookies().isEmpty(); },
         [](Run& r) {
             bool failed = false;
             {
                 PersistentCookieJar jar(r.home.file("kaden/cookies.txt"));
                 QObject context;
                 jar.setSaveFailed([&] { failed = true; });
                 QNetworkCookie c("own", "2");
                 c.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(30));
                 jar.setCookiesFromUrl({c}, QUrl(QStringLiteral("https://ho.example.jp/kaden/")));
                 jar.saveIfChanged();
                 finishLocalWrites();
                 QCoreApplication::processEvents();
             }
             return !failed;
         }},
        {"window.ini", [](Run& r) { return r.home.file("kaden/window.ini"); },
         "1,2,800,600 offscreen 1280x800\n",
         [](Run& r) { return WindowMemory(r.home.file("kaden/window.ini")).recall(kScreen).has_value(); },
         [](Run& r) {
             return WindowMemory(r.home.file("kaden/window.ini")).remember(kScreen, QRect(10, 20, 900, 700));
         }},
        {"client.ini", [](Run& r) { return r.home.file("kaden/client.ini"); },
         "defaultServer=https://linked.example.jp/\n",
         [](Run& r) {
             ClientSettings s;
             s.load(r.home.file("kaden/client.ini"));
             return s.defaultServer() == QLatin1String("https://linked.example.jp/");
         },
         nullptr},
        {"draft",
         [](Run& r) {
             RegistrationScreen* reg = r.registration();
             return reg ? reg->draft()->path() : QString();
         },
         QByteArray(),
         [](Run& r) {
             FormDraft* d = r.registration()->draft();
             d->stop();
             d->begin(r.draftKey());
             return d->state() == FormDraft::State::asking;
         },
         [](Run& r) {
             RegistrationScreen* reg = r.registration();
             FormDraft* d = reg->draft();
             if (d->state() == FormDraft::State::asking)
                 Q_EMIT d->question()->answered(true);
             reg->fields.userEdit(QStringLiteral("tname"), QStringLiteral("鈴木一郎"));
             r.scripted().stepUntil([&] { return !d->pending(); });
             r.scripted().step(2);
             return d->writes() > 0 && !r.toldNotWritten();
         }},
    };
    return files;
}

const HomeFile& homeFile(const QString& name) {
    for (const HomeFile& f : homeFiles())
        if (QLatin1String(f.name) == name)
            return f;
    qFatal("no home file %s", qPrintable(name));
}

// The draft a form would take up, for its key.
QByteArray draftContent(Run& r) {
    return QStringLiteral(R"({"key":"%1","form":"tourokumc","fields":{"tname":"linked"},"lists":{},"extra":{}})")
        .arg(QString(r.draftKey()).replace(QLatin1Char('\n'), QStringLiteral("\\n")))
        .toUtf8();
}
QByteArray contentOf(const HomeFile& f, Run& r) { return f.content.isEmpty() ? draftContent(r) : f.content; }

bool isRoot() { return ::geteuid() == 0; }

struct stat statOf(const QString& path, bool follow = false) {
    struct stat st {};
    const QByteArray p = QFile::encodeName(path);
    if ((follow ? ::stat(p.constData(), &st) : ::lstat(p.constData(), &st)) != 0)
        st.st_mode = 0;
    return st;
}

void writeRaw(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

QByteArray readRaw(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// What a link points at, made in the test's own folder.
enum class Target { file, fifo, device };

// Makes the target; false (with a reason) where this user cannot.
bool makeTarget(Target t, const QString& path, const QByteArray& content, QString* why) {
    const QByteArray p = QFile::encodeName(path);
    switch (t) {
    case Target::file: {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    }
    case Target::fifo:
        return ::mkfifo(p.constData(), 0600) == 0;
    case Target::device:
        // The numbers of the null device, made here, in the test's folder.
        if (!isRoot()) {
            *why = QStringLiteral("a device node is made only as root (mknod)");
            return false;
        }
        return ::mknod(p.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    }
    return false;
}

// The target is as it was made.
QString targetChange(Target t, const QString& path, const QByteArray& content) {
    const struct stat st = statOf(path);
    switch (t) {
    case Target::file:
        if (!S_ISREG(st.st_mode)) return QStringLiteral("the linked file was replaced");
        if (readRaw(path) != content) return QStringLiteral("the linked file was written: ") + readRaw(path);
        return {};
    case Target::fifo:
        return S_ISFIFO(st.st_mode) ? QString() : QStringLiteral("the linked pipe was replaced");
    case Target::device:
        return S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3) ? QString()
                                                                  : QStringLiteral("the linked device was replaced");
    }
    return {};
}

// A damage to a file or to its folder.
enum class Damage { unreadableFile, unreadableFolder, readOnlyFolder };

} // namespace

class HomeFilesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void linksAreNeverWrittenThrough_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Target>("target");
        for (const HomeFile& f : homeFiles()) {
            if (!f.write) continue;
            QTest::addRow("%s to a file", f.name) << QString::fromLatin1(f.name) << Target::file;
            QTest::addRow("%s to a pipe", f.name) << QString::fromLatin1(f.name) << Target::fifo;
            QTest::addRow("%s to a device", f.name) << QString::fromLatin1(f.name) << Target::device;
        }
    }
    void linksAreNeverWrittenThrough() {
        QFETCH(QString, file);
        QFETCH(Target, target);
        const HomeFile& f = homeFile(file);
        Run run;
        QTemporaryDir elsewhere;
        const QString targetPath = elsewhere.filePath("target");
        const QByteArray victim = "not the client's\n";
        QString why;
        if (!makeTarget(target, targetPath, victim, &why))
            QSKIP(qPrintable(why.isEmpty() ? QStringLiteral("target not made") : why));
        const QString path = f.path(run);
        QVERIFY(!path.isEmpty());
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(QFile::link(targetPath, path));

        QVERIFY2(f.write(run), "the client did not count the file as written");
        const struct stat st = statOf(path);
        QVERIFY2(S_ISREG(st.st_mode), "a link (or nothing) stands where the client's file should");
        QVERIFY(readRaw(path) != victim);
        QVERIFY(!readRaw(path).isEmpty());
        const QString change = targetChange(target, targetPath, victim);
        QVERIFY2(change.isEmpty(), qPrintable(change));
        // Nothing left beside it.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QFileInfo(path).fileName()});
    }

    void linksAreNeverReadThrough_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Target>("target");
        for (const HomeFile& f : homeFiles()) {
            QTest::addRow("%s to a file", f.name) << QString::fromLatin1(f.name) << Target::file;
            QTest::addRow("%s to a pipe", f.name) << QString::fromLatin1(f.name) << Target::fifo;
        }
    }
    void linksAreNeverReadThrough() {
        QFETCH(QString, file);
        QFETCH(Target, target);
        const HomeFile& f = homeFile(file);
        Run run;
        QTemporaryDir elsewhere;
        const QString targetPath = elsewhere.filePath("target");
        const QString path = f.path(run);
        QString why;
        QVERIFY(makeTarget(target, targetPath, contentOf(f, run), &why));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // The same bytes in the file itself are taken up: the reader works.
        writeRaw(path, contentOf(f, run));
        QVERIFY2(f.read(run), "the file itself was not read");
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(targetPath, path));
        // A pipe without a writer would hold a read for ever.
        QVERIFY2(!f.read(run), "read through the link");
    }

    void damagedFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("writable");
        for (const HomeFile& f : homeFiles()) {
            const QString name = QString::fromLatin1(f.name);
            // An unreadable file of the user's own is replaced whole.
            QTest::addRow("%s unreadable", f.name) << name << Damage::unreadableFile << false << true;
            QTest::addRow("%s in an unreadable folder", f.name) << name << Damage::unreadableFolder << false << false;
            // The drafts' folder is the client's alone, made owner-only at
            // each write; the kaden folder is the user's.
            QTest::addRow("%s in a read-only folder", f.name)
                << name << Damage::readOnlyFolder << true << (name == QLatin1String("draft"));
        }
    }
    void damagedFiles() {
        if (isRoot() && qEnvironmentVariableIsEmpty("KADEN_UNPRIVILEGED")) {
            // As root every permission is granted: the same rows, in a child
            // process as the unprivileged user "nobody".
            if (QTest::currentDataTag() != homeFiles().first().name + QStringLiteral(" unreadable"))
                QSKIP("the rows run as an unprivileged user in the first row's child process");
            runUnprivileged(QStringLiteral("damagedFiles"));
            return;
        }
        QFETCH(QString, file);
        QFETCH(Damage, damage);
        QFETCH(bool, readable);
        QFETCH(bool, writable);
        const HomeFile& f = homeFile(file);
        Run run;
        const QString path = f.path(run);
        const QString folder = QFileInfo(path).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        writeRaw(path, contentOf(f, run));
        const QFileDevice::Permissions all = QFile::permissions(folder);
        switch (damage) {
        case Damage::unreadableFile:
            QVERIFY(QFile::setPermissions(path, {}));
            break;
        case Damage::unreadableFolder:
            QVERIFY(QFile::setPermissions(folder, {}));
            break;
        case Damage::readOnlyFolder:
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            break;
        }
        auto restore = qScopeGuard([&] {
            QFile::setPermissions(folder, all);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        });
        QCOMPARE(f.read(run), readable);
        if (f.write)
            QCOMPARE(f.write(run), writable);
    }

private:
    // Runs the test function again as "nobody" and fails with its output
    // when it fails there.
    void runUnprivileged(const QString& function) {
        const QString binary = QCoreApplication::applicationFilePath();
        if (::access("/usr/bin/setpriv", X_OK) != 0)
            QSKIP("setpriv is missing: the damaged-file rows cannot run as an unprivileged user");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KADEN_UNPRIVILEGED"), QStringLiteral("1"));
        env.insert(QStringLiteral("HOME"), QDir::tempPath());
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(QDir::tempPath());
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("/usr/bin/setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                     QStringLiteral("--"), binary, function});
        QVERIFY(child.waitForFinished(600000));
        const QByteArray out = child.readAll();
        // The user could not reach the test binary (a build tree under a
        // folder closed to others): nothing ran.
        if (child.exitCode() == 126 || child.exitCode() == 127 || out.contains("Permission denied"))
            QSKIP(qPrintable(QStringLiteral("the test binary cannot be run as nobody: ") + QString::fromLocal8Bit(out)));
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            QFAIL(out.constData());
        QVERIFY2(out.contains("Totals:") && !out.contains("FAIL!"), out.constData());
        qInfo("as nobody: %s", out.mid(out.lastIndexOf("Totals:")).trimmed().constData());
    }
};

QTEST_MAIN(HomeFilesTest)
#include "HomeFilesTest.moc"
