// bench-paging: page moves inside a block of the contract list, against the
// first display of the same list (its block read included), in one run.
//
//   bench-paging --server PATH [--rounds 20] [--moves 2000]
//
// The runner seeds a demo site into a temporary database and starts the
// stand-in head office on it (127.0.0.1); then, in this process, it puts the
// client together as the kaden program does (the same library, window and
// catalogue, offscreen), logs in as the demo member and opens the contract
// list. Each round goes back to the search form, shows all contracts (one
// block read: the baseline, from the press to the rows painted) and then
// walks the pages of the block, next to its last page, across into the next
// block and back (a block read each), and back to its first page. A move is
// timed from its press to the turn of the event loop after the rows' paint;
// every request the client sends is counted. After the rounds, `--moves`
// page moves in a row, with the process's resident memory before and after.
#include "app/App.h"
#include "app/StartupScreen.h"
#include "app/ListRowsView.h"
#include "app/NoticeBox.h"
#include "lists/ContractListScreen.h"
#include "lists/ContractListView.h"
#include "menu/MainMenuScreen.h"
#include "net/Transport.h"
#include "shell/MainWindowView.h"
#include "shell/ScreenCatalog.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace kaden;

namespace {

// Counts the requests the client starts.
class CountingTransport : public Transport {
public:
    explicit CountingTransport(Transport* real) : m_real(real) {}
    bool post(const QUrl& url, const FormPairs& pairs, std::function<void(const PostResult&)> done) override {
        ++sent;
        return m_real->post(url, pairs, std::move(done));
    }
    int sent = 0;

private:
    Transport* m_real;
};

double residentMib() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> v = f.readAll().split(' ');
    return v.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Notes the first paint of any widget below `root` after arm().
class PaintWatch : public QObject {
public:
    QWidget* root = nullptr;
    bool armed = false;
    bool painted = false;
    void arm() {
        armed = true;
        painted = false;
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!armed || e->type() != QEvent::Paint || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (w == root || root->isAncestorOf(w)) {
            armed = false;
            painted = true;
        }
        return false;
    }
};

// Runs the event loop until `done` holds; false after `ms`.
bool runUntil(const std::function<bool()>& done, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

QString stats(QList<double> v, int decimals = 3) {
    std::sort(v.begin(), v.end());
    if (v.isEmpty()) return QStringLiteral("-");
    const double median = v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
    return QStringLiteral("%1 / %2 / %3").arg(v.first(), 0, 'f', decimals).arg(median, 0, 'f', decimals).arg(v.last(), 0, 'f', decimals);
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
}

int fail(const char* what) {
    std::fprintf(stderr, "bench-paging: %s\n", what);
    return 2;
}

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kaden"));
    QCommandLineParser p;
    p.addHelpOption();
    const QCommandLineOption server("server", "The kaden-server program.", "PATH");
    const QCommandLineOption roundsOpt("rounds", "Rounds of a first display and a walk through its block.", "N", "20");
    const QCommandLineOption movesOpt("moves", "Page moves in a row for the memory figure.", "N", "2000");
    p.addOptions({server, roundsOpt, movesOpt});
    p.process(qapp);
    if (!p.isSet(server)) return fail("--server PATH is needed");

    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("home/kaden")));
    qputenv("HOME", dir.filePath(QStringLiteral("home")).toLocal8Bit());
    // The demo site without its head-office messages, which would hold the menu up.
    const QString db = dir.filePath(QStringLiteral("site.sqlite"));
    for (const char* slot : {"1", "2"})
        if (QProcess::execute(p.value(server), {"--db", db, "--seed-demo", "--clear-message", slot}) != 0)
            return fail("the demo site could not be made");
    const quint16 port = freePort();
    QProcess office;
    office.setProcessChannelMode(QProcess::MergedChannels);
    office.start(p.value(server), {"--db", db, "--port", QString::number(port)});
    QByteArray said;
    QElapsedTimer wait;
    wait.start();
    while (!said.contains("listening") && wait.elapsed() < 60000 && office.state() != QProcess::NotRunning) {
        office.waitForReadyRead(200);
        said += office.readAll();
    }
    if (!said.contains("listening")) return fail("the server did not start");

    HttpTransport http(dir.filePath(QStringLiteral("home/kaden/cookies.txt")), 30000);
    CountingTransport counting(&http);
    AppEnvironment env;
    env.homeDir = dir.filePath(QStringLiteral("home"));
    env.catalog = &shell::catalog();
    env.transport = &counting;
    env.settings.set(QStringLiteral("defaultServer"), QStringLiteral("http://127.0.0.1:%1/").arg(port));
    App app(std::move(env));
    MainWindowView window(&app);
    window.resize(1280, 800);
    window.show();
    app.begin();

    auto menu = [&] { return qobject_cast<MainMenuScreen*>(app.child(QStringLiteral("mainmc"))); };
    StartupScreen* startup = app.startup();
    using Start = StartupScreen::State;
    if (!runUntil([&] { return startup->state() == Start::setuzoku; })) return fail("no connection screen");
    startup->onConnectPressed(0);
    if (!runUntil([&] { return startup->state() == Start::stop; })) return fail("no login form");
    startup->fields.set(QStringLiteral("tomarubx"), QStringLiteral("lumo"));
    startup->fields.set(QStringLiteral("passbx"), QStringLiteral("lumo"));
    startup->onLoginRequested();
    if (!runUntil([&] { return menu() && menu()->state() == MainMenuScreen::State::stop; })) return fail("no main menu");
    menu()->fields.userPress(QStringLiteral("hyouzibutton"), 300);
    auto list = [&] { return qobject_cast<ContractListScreen*>(menu()->child(QStringLiteral("ichiranmc"))); };
    using State = ContractListScreen::State;
    if (!runUntil([&] { return list() && list()->state() == State::form; })) return fail("no contract list");
    // The notice that the login ID equals the password (the demo member's)
    // is closed, as the clerk closes it.
    for (NoticeBox* box : {&app.gaidmc(), &app.gaidxmc()})
        if (box->isVisible()) box->pressOk();
    if (!runUntil([&] { return !app.gaidmc().isVisible() && !app.gaidxmc().isVisible(); }))
        return fail("a notice stays open");
    auto* view = window.findChild<ContractListView*>();
    if (!view) return fail("no contract list view");
    ListRowsView* rows = view->rows();
    PaintWatch watch;
    watch.root = rows;
    qapp.installEventFilter(&watch);

    // Times fn() (a press) to the turn of the event loop after the rows' paint.
    QElapsedTimer clock;
    auto timed = [&](const std::function<void()>& press, double* ms, int* requests) {
        const int before = counting.sent;
        watch.arm();
        clock.start();
        press();
        if (!runUntil([&] { return watch.painted; })) return false;
        bool turned = false;
        QTimer::singleShot(0, &qapp, [&] { turned = true; });
        runUntil([&] { return turned; });
        *ms = double(clock.nsecsElapsed()) / 1e6;
        *requests = counting.sent - before;
        return runUntil([&] { return list()->state() == State::list; });
    };
    auto button = [&](QWidget* control, const char* name) {
        return control->findChild<QPushButton*>(QLatin1String(name));
    };
    QPushButton* next = button(rows->listsaki(), "tugibutton");
    QPushButton* prev = button(rows->listmae(), "maebotton");
    auto showAll = [&] { list()->fields.userPress(QStringLiteral("mainrirekibutton"), 300); };
    auto toForm = [&] {
        if (list()->state() == State::list) list()->fields.userPress(QStringLiteral("modorubutton"), 300);
        return runUntil([&] { return list()->state() == State::form; });
    };
    // The pages of the first block: next to its last page, once more into the
    // second block (a block read) and back to the first block's last page
    // (another), then back to its first page.
    const int pagesInBlock = 60 / PagedListScreen::pageSize + (60 % PagedListScreen::pageSize ? 1 : 0);
    struct Move {
        QString button;
        bool crosses;
    };
    QList<Move> walk;
    for (int i = 1; i < pagesInBlock; ++i)
        walk.append({QStringLiteral("next"), false});
    walk.append({QStringLiteral("next"), true});
    walk.append({QStringLiteral("prev"), true});
    for (int i = 1; i < pagesInBlock; ++i)
        walk.append({QStringLiteral("prev"), false});
    auto move = [&](const QString& m, double* ms, int* requests) {
        QPushButton* b = m == QLatin1String("next") ? next : prev;
        if (!b->isVisibleTo(&window)) return false;
        return timed([b] { b->click(); }, ms, requests);
    };

    QList<double> firstMs, moveMs, crossMs;
    int firstRequests = 0, moveRequests = 0, crossRequests = 0, firstCount = 0, moveCount = 0, crossCount = 0;
    // One untimed round first.
    for (int round = 0; round <= p.value(roundsOpt).toInt(); ++round) {
        double ms = 0;
        int requests = 0;
        if (!toForm()) return fail("no way back to the form");
        if (!timed(showAll, &ms, &requests)) return fail("the list of all contracts was not shown");
        if (round > 0) {
            firstMs << ms;
            firstRequests += requests;
            ++firstCount;
        }
        for (const Move& m : walk) {
            if (!move(m.button, &ms, &requests)) return fail("a page move was not offered or not shown");
            if (round == 0) continue;
            if (m.crosses) {
                crossMs << ms;
                crossRequests += requests;
                ++crossCount;
            } else {
                moveMs << ms;
                moveRequests += requests;
                ++moveCount;
            }
        }
    }

    // Page moves in a row inside the block, for the memory figure.
    QStringList inside;
    for (const Move& m : walk)
        if (!m.crosses) inside << m.button;
    // Page moves in a row, for the memory figure.
    const int moves = p.value(movesOpt).toInt();
    QList<double> longMs;
    int longRequests = 0;
    const double rssBefore = residentMib();
    for (int i = 0; i < moves; ++i) {
        double ms = 0;
        int requests = 0;
        if (!move(inside.at(i % inside.size()), &ms, &requests)) return fail("a page move was not offered or not shown");
        longMs << ms;
        longRequests += requests;
    }
    const double rssAfter = residentMib();

    office.terminate();
    office.waitForFinished(10000);
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    const QByteArray load = loadavg.open(QIODevice::ReadOnly) ? loadavg.readAll().split(' ').value(0) : "?";

    std::printf("| figure | requests | ms to painted (min / median / max) | vs first display (medians) |\n");
    std::printf("|---|---|---|---|\n");
    std::printf("| first display of all contracts (block read), %d | %.2f a display | %s | 1.00x |\n", firstCount,
                double(firstRequests) / qMax(1, firstCount), qPrintable(stats(firstMs)));
    std::printf("| page move inside the block, %d (interleaved with the first displays) | %d in all | %s | %.3fx |\n",
                moveCount, moveRequests, qPrintable(stats(moveMs)), median(moveMs) / qMax(1e-9, median(firstMs)));
    std::printf("| page move across blocks (from a block's last page into the next, and back), %d (interleaved) | %.2f a move | %s | %.3fx |\n",
                crossCount, double(crossRequests) / qMax(1, crossCount), qPrintable(stats(crossMs)),
                median(crossMs) / qMax(1e-9, median(firstMs)));
    std::printf("| page moves in a row, %d | %d in all | %s | %.3fx |\n", moves, longRequests,
                qPrintable(stats(longMs)), median(longMs) / qMax(1e-9, median(firstMs)));
    std::printf("\nResident memory before / after the %d moves in a row: %.2f / %.2f MiB (%+.2f MiB)\n", moves,
                rssBefore, rssAfter, rssAfter - rssBefore);
    std::printf("%d cores, load average %s at the end\n", QThread::idealThreadCount(), load.constData());
    return 0;
}
