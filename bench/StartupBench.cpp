// bench-startup: the client's start-up against a bare Qt Widgets window
// (bench-bare-window, built with the same flags), both as fresh processes
// under the offscreen platform, in interleaved pairs.
//
//   bench-startup --server PATH [--bare PATH] [--pairs 10]
//
// The runner seeds a demo site into a temporary database, starts the stand-in
// head office on it (127.0.0.1) and then runs, pair by pair, the bare window
// and this program as the client (`--child`), each with a fresh home folder.
// The client is put together as the kaden program puts it (the same library,
// window and catalogue); it presses 接続 when the connection screen has been
// painted, logs in as the demo member when the login form has been painted
// and ends when the main menu has been painted with the head office's two
// message panels and the notice that the login ID is the password over it. Each child prints its times
// from the runner's start of the process (CLOCK_MONOTONIC, handed over in
// KADEN_BENCH_T0_NS) and its peak resident memory at each point.
#include "app/App.h"
#include "app/StartupScreen.h"
#include "menu/ServerMessagePanel.h"
#include "shell/MainWindowView.h"
#include "shell/ScreenCatalog.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

namespace {

double monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

double sinceStart() {
    const char* t0 = std::getenv("KADEN_BENCH_T0_NS");
    return t0 ? (monotonicNs() - std::strtod(t0, nullptr)) / 1e6 : 0.0;
}

long peakKib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Watches the whole application for the first paint of widgets by name; the
// frame holding that paint is flushed when the paint pass ends, so the figure
// is taken at the next turn of the event loop. A point with several widgets
// is reached when each of them has been painted, in any order.
class Milestones : public QObject {
public:
    struct Point {
        QStringList widgets;
        std::function<void()> then;
        double ms = 0;
        long rssKib = 0;
        bool seen = false;
    };
    QList<Point> points;
    int next = 0;

    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint || next >= points.size() || !o->isWidgetType()) return false;
        QStringList& waiting = points[next].widgets;
        if (!waiting.removeOne(o->objectName()) || !waiting.isEmpty()) return false;
        const int i = next++;
        QTimer::singleShot(0, qApp, [this, i] {
            points[i].ms = sinceStart();
            points[i].rssKib = peakKib();
            points[i].seen = true;
            if (points[i].then) points[i].then();
        });
        return false;
    }
};

int runClient(const QString& address, int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kaden"));
    Milestones marks;
    qapp.installEventFilter(&marks);

    kaden::AppEnvironment env;
    env.homeDir = QDir::homePath();
    env.catalog = &kaden::shell::catalog();
    env.settings.load(env.homeDir + QStringLiteral("/kaden/client.ini"));
    env.settings.set(QStringLiteral("defaultServer"), address);
    kaden::App app(std::move(env));
    kaden::MainWindowView window(&app);

    marks.points.append({{QStringLiteral("mainurlx")}, [&] { app.startup()->onConnectPressed(0); }});
    marks.points.append({{QStringLiteral("tomarubx")}, [&] {
                             app.startup()->fields.set(QStringLiteral("tomarubx"), QStringLiteral("lumo"));
                             app.startup()->fields.set(QStringLiteral("passbx"), QStringLiteral("lumo"));
                             app.startup()->onLoginRequested();
                         }});
    marks.points.append({{QStringLiteral("mainmc")}, {}});
    // The head office's first message, closed as the clerk closes it; then its
    // second message and the notice that the demo member's login ID is its
    // password, over the menu.
    marks.points.append({{QStringLiteral("submesmc")}, [&] {
                             const QString shots = qEnvironmentVariable("KADEN_BENCH_SHOTS");
                             if (!shots.isEmpty()) window.grab().save(shots + QStringLiteral("/menu-first-message.png"));
                             kaden::Screen* menu = app.child(QStringLiteral("mainmc"));
                             auto* first = menu ? qobject_cast<kaden::ServerMessagePanel*>(
                                                      menu->child(QStringLiteral("submesmc")))
                                                : nullptr;
                             if (first) first->onOkPressed();
                         }});
    marks.points.append({{QStringLiteral("magomesmc"), QStringLiteral("gaidxmc")}, [&] {
                             // The screen of the last figure, for a look at it.
                             const QString shots = qEnvironmentVariable("KADEN_BENCH_SHOTS");
                             if (!shots.isEmpty()) window.grab().save(shots + QStringLiteral("/menu-with-panels.png"));
                             for (const auto& p : marks.points)
                                 std::printf("%.3f ", p.ms);
                             for (const auto& p : marks.points)
                                 std::printf("%ld ", p.rssKib);
                             std::printf("\n");
                             std::fflush(stdout);
                             QApplication::exit(0);
                         }});
    QTimer::singleShot(30000, &qapp, [] {
        std::fprintf(stderr, "bench-startup: the client did not reach the main menu with its panels up\n");
        QApplication::exit(3);
    });
    window.resize(1280, 800);
    window.show();
    app.begin();
    return qapp.exec();
}

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// One child run in a fresh home folder, with a copy of `from`'s kaden/
// folder when given (a user who has connected before); its figures, empty on
// failure.
QList<double> runChild(const QString& program, const QStringList& args, const QString& from = {}) {
    QTemporaryDir home;
    if (!from.isEmpty()) {
        QDir().mkpath(home.filePath(QStringLiteral("kaden")));
        const QDir kept(from + QStringLiteral("/kaden"));
        for (const QString& f : kept.entryList(QDir::Files))
            QFile::copy(kept.filePath(f), home.filePath(QStringLiteral("kaden/") + f));
    }
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("HOME"), home.path());
    if (!e.contains(QStringLiteral("QT_QPA_PLATFORM"))) e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    e.insert(QStringLiteral("KADEN_BENCH_T0_NS"), QString::number(monotonicNs(), 'f', 0));
    p.setProcessEnvironment(e);
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        std::fprintf(stderr, "bench-startup: %s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return {};
    }
    QList<double> out;
    for (const QByteArray& f : p.readAllStandardOutput().simplified().split(' '))
        out << f.toDouble();
    return out;
}

QString stats(QList<double> v, int decimals = 1) {
    std::sort(v.begin(), v.end());
    if (v.isEmpty()) return QStringLiteral("-");
    const double median = v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
    return QStringLiteral("%1 / %2 / %3").arg(v.first(), 0, 'f', decimals).arg(median, 0, 'f', decimals).arg(v.last(), 0, 'f', decimals);
}

void report(const QList<QList<double>>& bareRuns, const QList<QList<double>>& clientRuns) {
    auto column = [](const QList<QList<double>>& runs, int i, double scale = 1) {
        QList<double> v;
        for (const auto& r : runs)
            v << r.at(i) * scale;
        return v;
    };
    auto ratios = [&](int ci, int bi) {
        QList<double> v;
        for (int i = 0; i < clientRuns.size(); ++i)
            v << clientRuns[i].at(ci) / bareRuns[i].at(bi);
        return v;
    };
    constexpr double mib = 1.0 / 1024;
    QList<double> menuOver, panelsOver;
    for (int i = 0; i < clientRuns.size(); ++i) {
        menuOver << (clientRuns[i].at(7) - bareRuns[i].at(3)) * mib;
        panelsOver << (clientRuns[i].at(9) - bareRuns[i].at(3)) * mib;
    }
    std::printf("| figure | client (min / median / max) | bare window (min / median / max) | ratio (min / median / max) |\n");
    std::printf("|---|---|---|---|\n");
    std::printf("| process start to the connection screen's first frame, ms | %s | %s (first frame) | %s |\n",
                qPrintable(stats(column(clientRuns, 0))), qPrintable(stats(column(bareRuns, 0))),
                qPrintable(stats(ratios(0, 0), 2)));
    std::printf("| start to the login form painted, ms | %s | %s (second page) | %s |\n",
                qPrintable(stats(column(clientRuns, 1))), qPrintable(stats(column(bareRuns, 1))),
                qPrintable(stats(ratios(1, 1), 2)));
    std::printf("| start to the main menu painted, ms | %s | | |\n", qPrintable(stats(column(clientRuns, 2))));
    std::printf("| start to the second message panel and the ID notice painted (the first closed), ms | %s | | |\n",
                qPrintable(stats(column(clientRuns, 4))));
    std::printf("| peak RSS at the connection screen, MiB | %s | %s (first frame) | %s |\n",
                qPrintable(stats(column(clientRuns, 5, mib))), qPrintable(stats(column(bareRuns, 2, mib))),
                qPrintable(stats(ratios(5, 2), 2)));
    std::printf("| peak RSS at the login form, MiB | %s | %s (second page) | %s |\n",
                qPrintable(stats(column(clientRuns, 6, mib))), qPrintable(stats(column(bareRuns, 3, mib))),
                qPrintable(stats(ratios(6, 3), 2)));
    std::printf("| peak RSS at the main menu before its panels, MiB | %s | %s (second page) | %s; over the bare window: %s MiB |\n",
                qPrintable(stats(column(clientRuns, 7, mib))), qPrintable(stats(column(bareRuns, 3, mib))),
                qPrintable(stats(ratios(7, 3), 2)), qPrintable(stats(menuOver)));
    std::printf("| peak RSS at the main menu with both message panels and the ID notice up, MiB | %s | %s (second page) | %s; over the bare window: %s MiB |\n",
                qPrintable(stats(column(clientRuns, 9, mib))), qPrintable(stats(column(bareRuns, 3, mib))),
                qPrintable(stats(ratios(9, 3), 2)), qPrintable(stats(panelsOver)));
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--child") == 0) return runClient(QString::fromLocal8Bit(argv[i + 1]), argc, argv);

    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    const QCommandLineOption server("server", "The kaden-server program.", "PATH");
    const QCommandLineOption bare("bare", "The bare window program (default: beside this one).", "PATH");
    const QCommandLineOption pairs("pairs", "Interleaved pairs of runs.", "N", "10");
    p.addOptions({server, bare, pairs});
    p.process(app);
    if (!p.isSet(server)) {
        std::fprintf(stderr, "bench-startup: --server PATH is needed\n");
        return 1;
    }
    const QString bareProgram =
        p.isSet(bare) ? p.value(bare) : QCoreApplication::applicationDirPath() + QStringLiteral("/bench-bare-window");

    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("site.sqlite"));
    const quint16 port = freePort();
    QProcess office;
    office.setProcessChannelMode(QProcess::MergedChannels);
    office.start(p.value(server), {"--db", db, "--seed-demo", "--port", QString::number(port)});
    QByteArray said;
    QElapsedTimer wait;
    wait.start();
    while (!said.contains("listening") && wait.elapsed() < 60000 && office.state() != QProcess::NotRunning) {
        office.waitForReadyRead(200);
        said += office.readAll();
    }
    if (!said.contains("listening")) {
        std::fprintf(stderr, "bench-startup: the server did not start: %s\n", said.constData());
        return 1;
    }
    const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    const QString self = QCoreApplication::applicationFilePath();

    // One untimed run of each first: the files come into the page cache.
    runChild(bareProgram, {});
    runChild(self, {"--child", address});
    // The kaden/ folder a first start leaves behind (the address file and
    // the cookies), for the starts of a returning user.
    QTemporaryDir returning;
    {
        QProcess first;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("HOME"), returning.path());
        if (!e.contains(QStringLiteral("QT_QPA_PLATFORM"))) e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        first.setProcessEnvironment(e);
        first.start(self, {"--child", address});
        first.waitForFinished(60000);
    }
    for (const bool again : {false, true}) {
        QList<QList<double>> bareRuns, clientRuns;
        for (int i = 0; i < p.value(pairs).toInt(); ++i) {
            const QList<double> b = runChild(bareProgram, {});
            const QList<double> c = runChild(self, {"--child", address}, again ? returning.path() : QString());
            if (b.size() != 4 || c.size() != 10) return 2;
            bareRuns << b;
            clientRuns << c;
        }
        std::printf(again ? "\nA returning user (the kaden/ folder of an earlier start: address file and cookies):\n\n"
                          : "A first start (empty home folder):\n\n");
        report(bareRuns, clientRuns);
    }
    office.terminate();
    office.waitForFinished(10000);
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    const QByteArray load = loadavg.open(QIODevice::ReadOnly) ? loadavg.readAll().split(' ').value(0) : "?";
    std::printf("\n%d pairs each, %d cores, load average %s at the end\n", p.value(pairs).toInt(),
                QThread::idealThreadCount(), load.constData());
    return 0;
}
