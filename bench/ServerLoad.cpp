// bench-server-load: many stores registering contracts at once against a
// kaden-server started by this program (a separate process), over real HTTP.
//
//   bench-server-load --server PATH [--clients 50] [--seconds 60]
//       every client logs in and registers contracts one after the other for
//       the given time; prints requests/s, p50/p99 and checks that every
//       acknowledged contract is stored exactly once.
//   bench-server-load --server PATH --write-out 45000
//       one member's year of that many contracts opened as a write-out page:
//       time to the first byte of the page and to its end.
//   bench-server-load --server PATH --kills 20 [--clients 16]
//       the same write storm, the server killed with SIGKILL at a random
//       moment and started again, `kills` times; then the database's
//       integrity check and every acknowledged contract present once.
//   bench-server-load --server PATH --commit-groups [--rounds 3] [--clients 50]
//       registrations/s on SQLite (synchronous=FULL) with each store committed
//       on its own worker, and with the stores waiting for the disk committed
//       together, in alternating runs of the same length.
//   bench-server-load --server PATH --postgresql [--rounds 2] [--clients 50]
//       the same load against 1, 2 and 4 server processes on one PostgreSQL
//       database (a server this program starts in a temporary folder), the
//       clients spread over the processes.
//   bench-server-load --server PATH --postgresql --kill-one [--clients 50]
//       two processes, the first killed half way through the storm; its
//       clients go on at the second; every acknowledged contract stored once.
//
// Loads go to 127.0.0.1 only and end by themselves.
#include "TestPostgres.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QMap>
#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "Contracts.h"
#include "Store.h"

namespace {

// Builds a form body in which names and values are UTF-8 and then percent-encoded, so an "&" or
// "=" inside a value cannot be taken for a separator: "500,75" goes out as "500%2C75". Pairs keep
// the order of the list. openYear signs this very text, so the encoding must be the same in the
// signed text and in the URL.
QByteArray encode(const QList<QPair<QString, QString>>& fields) {
    QByteArray out;
    for (const auto& f : fields) {
        if (!out.isEmpty()) out += '&';
        out += f.first.toUtf8().toPercentEncoding() + '=' + f.second.toUtf8().toPercentEncoding();
    }
    return out;
}

// A contract of the demo shop "sora" inside the pinned site date's window.
QList<QPair<QString, QString>> registrationFields(const QString& certificate,
                                                  const QString& member = QStringLiteral("sora")) {
    return {
        {"dameda", "0"},       {"command", "keiyakutouroku"}, {"ango", "5678"},      {"idnow", ""},
        {"sibid", member},     {"tname", "山田　太郎"},       {"sumai", "東京都千代田区"}, {"yubin", "100-0001"},
        {"denwa", "03-1234-5678"}, {"kanri", "そら電気"},     {"snenw", "2026"},     {"stuki", "6"},
        {"sniti", "3"},        {"fkana", "やまだ"},           {"bikou", ""},         {"maker", "東栄電機"},
        {"hinme", "冷蔵庫"},   {"keisi", "NR-F1"},            {"seiba", "SN"},       {"kinga", "100000"},
        {"honen", "5"},        {"hokin", "5000"},             {"hnitn", "2026"},     {"hnitt", "6"},
        {"hniti", "3"},        {"hoyuu", "2031"},             {"hoyut", "6"},        {"hoyun", "2"},
        {"yobia", certificate}, {"yobib", ""},                {"yobic", "5000"},     {"yobid", "1250"},
        {"yobie", "750"},      {"yobif", "0"},                {"yobig", ""},         {"yobih", "0"},
        {"yobii", ""},         {"yobij", "0"},                {"yobi1", "1"},        {"yobi2", ""},
        {"yobi3", ""},         {"yobi4", ""},                 {"yobi5", "1"},        {"yobi6", "3000"},
        {"yobi7", "0"},        {"yobi8", ""},                 {"yobi9", "500,75"},   {"imanen", "2020"},
        {"hatucheck", ""},     {"logdata", "負荷"},           {"end", "end"}};
}

QByteArray registration(const QString& certificate, const QString& member = QStringLiteral("sora")) {
    return encode(registrationFields(certificate, member));
}

// Port 0 lets the system pick an unused port. The probe socket closes on return, which frees the
// number for the server to bind. Server keeps it, so restarts come back at the same address.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class Server {
public:
    Server(QString program, QString db, quint16 port, int workers = 8, QStringList extra = {})
        : m_program(std::move(program)), m_db(std::move(db)), m_port(port), m_workers(workers),
          m_extra(std::move(extra)) {}
    bool admin(const QStringList& args) {
        QProcess p;
        p.start(m_program, QStringList{"--db", m_db} + args);
        return p.waitForFinished(120000) && p.exitCode() == 0;
    }
    bool start() {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start(m_program, QStringList{"--db", m_db, "--port", QString::number(m_port), "--workers",
                                                QString::number(m_workers)} +
                                        m_extra);
        QElapsedTimer t;
        t.start();
        QByteArray out;
        while (t.elapsed() < 180000) {
            m_process->waitForReadyRead(200);
            out += m_process->readAll();
            if (out.contains("listening")) return true;
            if (m_process->state() == QProcess::NotRunning) break;
        }
        std::fprintf(stderr, "server did not start: %s\n", out.constData());
        return false;
    }
    void kill() {
        if (!m_process) return;
        m_process->kill(); // SIGKILL
        m_process->waitForFinished(10000);
        m_process.reset();
    }
    void stop() {
        if (!m_process) return;
        // What the server said under the load, where asked for.
        if (qEnvironmentVariableIsSet("BENCH_SERVER_LOG"))
            std::fprintf(stderr, "%s", m_process->readAll().constData());
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) m_process->kill();
        m_process->waitForFinished(5000);
        m_process.reset();
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/kaden/velmaron/").arg(m_port); }
    // The server's resident memory now, in KiB (0 when it is not running).
    qint64 residentKib() const {
        if (!m_process) return 0;
        QFile f(QStringLiteral("/proc/%1/status").arg(m_process->processId()));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }

private:
    QString m_program, m_db;
    quint16 m_port;
    int m_workers;
    QStringList m_extra;
    std::unique_ptr<QProcess> m_process;
};

struct Storm {
    QString base;
    QStringList members; // when set, client c logs in as members[c % size] (password: the login ID)
    QString memberOf(int c) const { return members.isEmpty() ? QStringLiteral("sora") : members.at(c % members.size()); }
    QStringList bases; // when set, client c goes to bases[c % size]
    QString baseOf(int c) const {
        return bases.isEmpty() ? base : bases.at((c + moved.value(c)) % bases.size());
    }
    // With several servers: a client whose request failed goes on at the next one.
    bool failover = false;
    QHash<int, int> moved;
    QString tag;
    QList<std::shared_ptr<QNetworkAccessManager>> clients;
    QStringList acknowledged;
    QList<double> latencies; // ms, acknowledged requests
    int sent = 0, failed = 0;
    bool running = true;
    int inFlight = 0;

    bool login() {
        int ok = 0, pending = 0;
        QEventLoop loop;
        for (int i = 0; i < clients.size(); ++i) {
            auto& c = clients[i];
            const QString member = memberOf(i);
            const QByteArray body = encode(
                {{"dameda", "0"}, {"command", "subpcheck"},
                 {"sdata", QString::fromLatin1(QCryptographicHash::hash(member.toUtf8(), QCryptographicHash::Md5).toHex())},
                 {"ango", "5678"}, {"idwa", member}, {"end", "end"}});
            QNetworkRequest r(QUrl(baseOf(i) + "kadenkanri8.cgi"));
            r.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded; charset=UTF-8");
            QNetworkReply* reply = c->post(r, body);
            ++pending;
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
                const QByteArray answer = reply->readAll();
                if (answer.contains("passok=1")) ++ok;
                else std::fprintf(stderr, "login refused: %s %s\n", answer.constData(), qPrintable(reply->errorString()));
                reply->deleteLater();
                if (--pending == 0) loop.quit();
            });
        }
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        return ok == clients.size();
    }

    void next(int c) {
        if (!running) return;
        const QString certificate = QStringLiteral("%1-%2-%3").arg(tag).arg(c).arg(sent);
        QNetworkRequest r(QUrl(baseOf(c) + "keisansyori8.cgi"));
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded; charset=UTF-8");
        auto* timer = new QElapsedTimer;
        timer->start();
        QNetworkReply* reply = clients[c]->post(r, registration(certificate, memberOf(c)));
        ++sent;
        ++inFlight;
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, timer, c, certificate] {
            const QByteArray body = reply->readAll();
            const bool stored = reply->error() == QNetworkReply::NoError && body.contains("idnow=") &&
                                !body.contains("error=");
            if (stored) {
                acknowledged << certificate;
                latencies << timer->nsecsElapsed() / 1e6;
            } else {
                ++failed;
                if (failover) moved[c] += 1;
            }
            delete timer;
            reply->deleteLater();
            --inFlight;
            if (running) next(c);
        });
    }

    // Starts one request per client and lets the event loop turn for the given time. On return up
    // to one request per client is still under way; clearing running stops their handlers from
    // sending more, and drain() collects them.
    void run(int ms) {
        running = true;
        for (int c = 0; c < clients.size(); ++c)
            next(c);
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        running = false;
    }
    // Keeps the event loop turning until the open replies have been handled or the time is up.
    // running must be false by now, otherwise each finished reply would start a new request and
    // inFlight would not fall to zero.
    void drain(int ms) {
        QElapsedTimer t;
        t.start();
        while (inFlight > 0 && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

// The baseline of the registration load: the statements a registration runs
// in the stand-in (the certificate's duplicate check, the contract with its
// search keys, indexes and token counts, the member's first-contract mark and
// the activity log), each registration one transaction with its commit, on one
// connection to a copy of the server's database (WAL, synchronous=FULL, as
// the stand-in has it), without HTTP, sessions or the router; what the disk
// and the statements allow when every record waits for its own commit.
double bareRegistrationsPerSecond(const QString& db, const QString& tag, int ms) {
    Store store(db);
    QString error;
    if (!store.open(&error)) {
        std::fprintf(stderr, "bench-server-load: baseline: %s\n", qPrintable(error));
        return 0;
    }
    const QString site = QStringLiteral("velmaron");
    const qint64 member =
        store.scalar(QStringLiteral("SELECT id FROM members WHERE site = ? AND userid = 'sora'"), {site}).toLongLong();
    const QDate today(2026, 6, 15);
    int n = 0;
    QElapsedTimer t;
    t.start();
    try {
        while (t.elapsed() < ms) {
            const QString certificate = QStringLiteral("%1-%2").arg(tag).arg(n);
            QMap<QString, QString> values;
            for (const auto& [name, value] : registrationFields(certificate))
                values.insert(name, value);
            store.writeTransaction([&] {
                QSqlQuery same = store.exec(
                    QStringLiteral("SELECT id, member_id FROM contracts WHERE site = ? AND yobia = ? LIMIT 1"),
                    {site, certificate});
                if (same.next()) throw StoreError{QStringLiteral("stored twice")};
                contracts::insert(store, site, member, values, today);
                store.exec(QStringLiteral("UPDATE members SET uyobil = '1' WHERE id = ?"), {member});
                store.log(site, member, QStringLiteral("keiyakutouroku"), values.value(QStringLiteral("logdata")));
            });
            ++n;
        }
    } catch (const StoreError& e) {
        std::fprintf(stderr, "bench-server-load: baseline: %s\n", qPrintable(e.message));
        return 0;
    }
    const double rate = n / (t.nsecsElapsed() / 1e9);
    store.closeThreadConnection();
    return rate;
}

// Takes the list by value, because sorting must not reorder the caller's data. The index is p
// times the size, rounded down: of 10 values, p = 0.5 picks index 5, the sixth smallest. The min
// keeps p = 1 inside the list.
double percentile(QList<double> v, double p) {
    if (v.isEmpty()) return 0;
    std::sort(v.begin(), v.end());
    return v.at(std::min<qsizetype>(v.size() - 1, qsizetype(p * v.size())));
}

// Every acknowledged contract stored exactly once; returns false otherwise.
bool check(const QString& db, const QStringList& acknowledged, const QString& tag, bool integrity) {
    bool good = true;
    {
        QSqlDatabase d;
        if (db.startsWith(QLatin1String("postgresql://"))) {
            const QUrl url(db);
            d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("check"));
            d.setHostName(url.host());
            d.setPort(url.port());
            d.setUserName(url.userName());
            d.setDatabaseName(url.path().mid(1));
        } else {
            d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            d.setDatabaseName(db);
        }
        if (!d.open()) return false;
        QSqlQuery q(d);
        if (integrity) {
            q.exec(QStringLiteral("PRAGMA integrity_check"));
            const QString verdict = q.next() ? q.value(0).toString() : QStringLiteral("no answer");
            std::printf("| integrity check | %s |\n", qPrintable(verdict));
            good = good && verdict == QLatin1String("ok");
        }
        q.exec(QStringLiteral("SELECT yobia, COUNT(*) FROM contracts WHERE yobia LIKE '%1-%%' GROUP BY yobia").arg(tag));
        QHash<QString, int> stored;
        while (q.next())
            stored.insert(q.value(0).toString(), q.value(1).toInt());
        int missing = 0, twice = 0;
        for (const QString& a : acknowledged)
            if (stored.value(a) == 0) ++missing;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            if (it.value() > 1) ++twice;
        const QSet<QString> ack(acknowledged.cbegin(), acknowledged.cend());
        int unacknowledged = 0;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            if (!ack.contains(it.key())) ++unacknowledged;
        std::printf("| acknowledged | %lld |\n| stored | %lld |\n| acknowledged but missing | %d |\n"
                    "| stored more than once | %d |\n| stored, outcome unknown to the client | %d |\n",
                    qlonglong(acknowledged.size()), qlonglong(stored.size()), missing, twice, unacknowledged);
        good = good && missing == 0 && twice == 0;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return good;
}

// The year 2026 of "sora" made `n` contracts long: one registered over HTTP,
// copied in SQL (the server indexes the copies when it opens the file).
bool fillYear(Server& office, const QString& db, int n, QNetworkAccessManager& nam, QString* pageKey) {
    Storm one;
    one.base = office.base();
    one.tag = QStringLiteral("W");
    // The caller owns nam, so the shared pointer gets a deleter that does nothing. Without it, the
    // end of this function would delete a manager the caller goes on using.
    one.clients.append(std::shared_ptr<QNetworkAccessManager>(&nam, [](QNetworkAccessManager*) {}));
    if (!office.start() || !one.login()) return false;
    one.running = false;
    {
        QNetworkRequest r(QUrl(office.base() + "keisansyori8.cgi"));
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded; charset=UTF-8");
        QNetworkReply* reply = nam.post(r, registration(QStringLiteral("W-1")));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
    }
    // The server is stopped before the rows are written straight into its file, and the start
    // further down makes it open the file with the copies in it.
    office.stop();
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        d.setDatabaseName(db);
        if (!d.open()) return false;
        QSqlQuery q(d);
        // Reads the column list from the database itself, so new columns are copied without a
        // change here. id and skey are left out, so the copies take the table's defaults for them
        // and do not repeat those of W-1.
        q.exec(QStringLiteral("SELECT group_concat(name) FROM pragma_table_info('contracts') WHERE name NOT IN ('id', 'skey')"));
        const QString cols = q.next() ? q.value(0).toString() : QString();
        // k yields the numbers 1 to n - 1, and joining them with the one row W-1 gives that many
        // copies: for n = 45000 it inserts 44,999, which makes 45,000 with the original. %2 stands
        // in both column lists, and one arg() call fills both.
        const bool ok = q.exec(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1)"
                                              " INSERT INTO contracts (%2) SELECT %2 FROM contracts, k WHERE yobia = 'W-1'")
                                   .arg(n - 1)
                                   .arg(cols));
        if (!ok) std::fprintf(stderr, "fill failed\n");
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    if (!office.start()) return false;
    // A fresh login for the page key of a live session.
    const QByteArray body = encode({{"dameda", "0"}, {"command", "subpcheck"},
                                    {"sdata", QString::fromLatin1(QCryptographicHash::hash("sora", QCryptographicHash::Md5).toHex())},
                                    {"ango", "5678"}, {"idwa", "sora"}, {"end", "end"}});
    QNetworkRequest r(QUrl(office.base() + "kadenkanri8.cgi"));
    r.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded; charset=UTF-8");
    QNetworkReply* reply = nam.post(r, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // The login answer is a list of name=value pairs joined by "&". The 11 characters cut off are
    // "syomeikagi=", and the rest is the key openYear signs with.
    for (const QByteArray& pair : reply->readAll().split('&'))
        if (pair.startsWith("syomeikagi=")) *pageKey = QString::fromUtf8(pair.mid(11));
    reply->deleteLater();
    return true;
}

// firstMs stays at -1 until the first piece of the body arrives, which is how openYear tells the
// first readyRead from later ones.
struct PageTimes {
    double firstMs = -1, wholeMs = 0;
    qint64 bytes = 0;
};

// One GET on a fresh connection, timed to its first byte and to its end;
// the body kept in `keep` when given.
PageTimes get(QNetworkAccessManager& nam, const QUrl& url, QByteArray* keep = nullptr) {
    nam.clearConnectionCache();
    PageTimes out;
    QElapsedTimer t;
    t.start();
    QNetworkReply* reply = nam.get(QNetworkRequest(url));
    auto take = [&] {
        const QByteArray piece = reply->readAll();
        out.bytes += piece.size();
        if (keep) *keep += piece;
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (out.firstMs < 0) out.firstMs = t.nsecsElapsed() / 1e6;
        take();
    });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    take();
    out.wholeMs = t.nsecsElapsed() / 1e6;
    reply->deleteLater();
    return out;
}

// One write-out page of a year, opened as a page from the client is: a fresh
// connection, the URL signed with the session's page key.
PageTimes openYear(Server& office, QNetworkAccessManager& nam, const QString& key, int year, QByteArray* keep = nullptr) {
    QList<QPair<QString, QString>> query{{"command", "kaiinkeiyakuen"}, {"nenwa", QString::number(year)},
                                         {"idwa", "sora"}, {"imanen", "2020"}, {"ango", "5678"}};
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QByteArray text = "sora\n" + QByteArray::number(now) + '\n' + encode(query);
    query.append({"syomeitoki", QString::number(now)});
    query.append({"syomei", QString::fromLatin1(QMessageAuthenticationCode::hash(text, key.toUtf8(),
                                                                                 QCryptographicHash::Sha256).toHex())});
    return get(nam, QUrl(office.base() + "kakidashi8.cgi?" + encode(query)), keep);
}

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 0)
                                       : QStringLiteral("?");
}

struct Run {
    double rate = 0;
    double p50 = 0, p99 = 0;
    int failed = 0;
    bool good = false;
    QString load;
};

// One storm of `ms` against the processes, which are started for it and
// stopped after it; every acknowledged contract checked in the database.
Run storm(QList<Server*> processes, const QString& db, int clientCount, int ms, const QStringList& members = {}) {
    Run out;
    Storm storm;
    storm.members = members;
    storm.tag = QStringLiteral("R%1").arg(QRandomGenerator::global()->bounded(100000, 999999));
    for (Server* s : processes) {
        if (!s->start()) return out;
        storm.bases << s->base();
    }
    for (int i = 0; i < clientCount; ++i) {
        storm.clients.append(std::make_shared<QNetworkAccessManager>());
        storm.clients.last()->setProxy(QNetworkProxy::NoProxy);
    }
    if (!storm.login()) {
        for (Server* s : processes)
            s->stop();
        return out;
    }
    QElapsedTimer t;
    t.start();
    storm.run(ms);
    const double elapsed = t.nsecsElapsed() / 1e9;
    storm.drain(30000);
    out.load = loadAverage();
    for (Server* s : processes)
        s->stop();
    out.rate = storm.acknowledged.size() / elapsed;
    out.p50 = percentile(storm.latencies, 0.5);
    out.p99 = percentile(storm.latencies, 0.99);
    out.failed = storm.failed;
    out.good = check(db, storm.acknowledged, storm.tag, false);
    return out;
}

QString spread(QList<double> v);

// Alternating runs with each store committed on its worker (--commit-group 0)
// and with the stores waiting committed together (the default).
int commitGroups(const QString& program, const QString& db, int clients, int seconds, int rounds) {
    QList<double> before, after, ratios;
    bool good = true;
    std::printf("| round | each store its own commit: registrations/s | p50 / p99 ms | load | grouped: registrations/s"
                " | p50 / p99 ms | load | grouped over each-alone |\n|---|---|---|---|---|---|---|---|\n");
    for (int r = 0; r < rounds; ++r) {
        Server alone(program, db, freePort(), 8, {"--commit-group", "0"});
        Server grouped(program, db, freePort());
        const Run a = storm({&alone}, db, clients, seconds * 1000);
        const Run g = storm({&grouped}, db, clients, seconds * 1000);
        good = good && a.good && g.good;
        before << a.rate;
        after << g.rate;
        ratios << (a.rate > 0 ? g.rate / a.rate : 0);
        std::printf("| %d | %.0f | %.1f / %.1f | %s | %.0f | %.1f / %.1f | %s | %.2f |\n", r + 1, a.rate, a.p50, a.p99,
                    qPrintable(a.load), g.rate, g.p50, g.p99, qPrintable(g.load), ratios.last());
        std::fflush(stdout);
    }
    std::printf("\nmin / median / max: each alone %s, grouped %s, ratio %s registrations/s\n", qPrintable(spread(before)),
                qPrintable(spread(after)), qPrintable(spread(ratios)));
    std::printf("%s\n", good ? "PASS (every acknowledged contract stored once)" : "FAIL");
    return good ? 0 : 2;
}

// 1, 2 and 4 server processes on one PostgreSQL database.
int postgresProcesses(const QString& program, int clients, int seconds, int rounds) {
    TestPostgres pg; // durable: fsync and synchronous commits as a head office has them
    QString error;
    if (!pg.start(&error)) {
        std::fprintf(stderr, "bench-server-load: %s\n", qPrintable(error));
        return 1;
    }
    const QString db = pg.createDatabase();
    Server admin(program, db, 0);
    if (!admin.admin({"--seed-demo", "--set", "year=2026", "--set", "mon=6", "--set", "mday=15"})) {
        std::fprintf(stderr, "bench-server-load: cannot make the database\n");
        return 1;
    }
    // A store of its own per client, as at a head office of many stores: the
    // registrations of one member all write its few rows (counts, flag, keys
    // of the day), which serializable transactions take in turn.
    QStringList members;
    for (int i = 0; i < clients; ++i) {
        members << QStringLiteral("store%1").arg(i + 1);
        if (!admin.admin({"--site", "velmaron", "--add-member", members.last(), "--password", members.last(), "--number",
                          QString::number(5000 + i), "--name", members.last()})) {
            std::fprintf(stderr, "bench-server-load: cannot add the members\n");
            return 1;
        }
    }
    bool good = true;
    QMap<int, QList<double>> rates;
    std::printf("| round | processes | registrations/s | p50 / p99 ms | failed | load |\n|---|---|---|---|---|---|\n");
    for (int r = 0; r < rounds; ++r)
        for (int n : {1, 2, 4}) {
            std::vector<std::unique_ptr<Server>> servers;
            QList<Server*> list;
            for (int i = 0; i < n; ++i) {
                servers.push_back(std::make_unique<Server>(program, db, freePort()));
                list << servers.back().get();
            }
            const Run run = storm(list, db, clients, seconds * 1000, members);
            good = good && run.good;
            rates[n] << run.rate;
            std::printf("| %d | %d | %.0f | %.1f / %.1f | %d | %s |\n", r + 1, n, run.rate, run.p50, run.p99, run.failed,
                        qPrintable(run.load));
            std::fflush(stdout);
        }
    for (auto it = rates.cbegin(); it != rates.cend(); ++it)
        std::printf("%d processes: min / median / max %s registrations/s; over 1 process (medians) %.2f\n", it.key(),
                    qPrintable(spread(it.value())), spread(it.value()).section(" / ", 1, 1).toDouble() /
                                                        qMax(1.0, spread(rates.value(1)).section(" / ", 1, 1).toDouble()));
    std::printf("%s\n", good ? "PASS (every acknowledged contract stored once)" : "FAIL");
    return good ? 0 : 2;
}

// Two server processes on one PostgreSQL database; one killed (SIGKILL) half
// way through the storm, its clients going on at the other with the sessions
// they have.
int postgresKill(const QString& program, int clients, int seconds) {
    TestPostgres pg;
    QString error;
    if (!pg.start(&error)) {
        std::fprintf(stderr, "bench-server-load: %s\n", qPrintable(error));
        return 1;
    }
    const QString db = pg.createDatabase();
    Server admin(program, db, 0);
    if (!admin.admin({"--seed-demo", "--set", "year=2026", "--set", "mon=6", "--set", "mday=15"})) return 1;
    QStringList members;
    for (int i = 0; i < clients; ++i) {
        members << QStringLiteral("store%1").arg(i + 1);
        if (!admin.admin({"--site", "velmaron", "--add-member", members.last(), "--password", members.last(), "--number",
                          QString::number(5000 + i), "--name", members.last()}))
            return 1;
    }
    Server first(program, db, freePort()), second(program, db, freePort());
    if (!first.start() || !second.start()) return 1;
    Storm storm;
    storm.tag = QStringLiteral("K%1").arg(QRandomGenerator::global()->bounded(100000, 999999));
    storm.bases = {first.base(), second.base()};
    storm.members = members;
    storm.failover = true;
    for (int i = 0; i < clients; ++i) {
        storm.clients.append(std::make_shared<QNetworkAccessManager>());
        storm.clients.last()->setProxy(QNetworkProxy::NoProxy);
    }
    if (!storm.login()) return 1;
    storm.run(seconds * 500);
    const qsizetype before = storm.acknowledged.size();
    storm.running = true; // writing on while the kill lands
    first.kill();
    storm.run(seconds * 500);
    storm.drain(30000);
    second.stop();
    std::printf("| processes | 2, the first killed half way |\n| acknowledged before the kill | %lld |\n"
                "| acknowledged after it (all by the second) | %lld |\n| failed (in flight at the first) | %d |\n",
                qlonglong(before), qlonglong(storm.acknowledged.size() - before), storm.failed);
    const bool good = check(db, storm.acknowledged, storm.tag, false) && storm.acknowledged.size() > before;
    std::printf("%s\n", good ? "PASS (every acknowledged contract stored once, the clients went on)" : "FAIL");
    return good ? 0 : 2;
}

QString spread(QList<double> v) {
    std::sort(v.begin(), v.end());
    if (v.isEmpty()) return QStringLiteral("-");
    const double median = v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
    return QStringLiteral("%1 / %2 / %3")
        .arg(v.first(), 0, 'f', 2)
        .arg(median, 0, 'f', 2)
        .arg(v.last(), 0, 'f', 2);
}

// A bare HTTP server (bench-bare-http beside this program) answering every
// request with the bytes of `body`; its port, 0 when it did not start.
quint16 startBare(QProcess& bare, const QString& bodyFile, int threads) {
    bare.setProcessChannelMode(QProcess::MergedChannels);
    const quint16 port = freePort();
    bare.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench-bare-http"),
               {"--port", QString::number(port), "--body-file", bodyFile, "--threads", QString::number(threads)});
    QByteArray said;
    QElapsedTimer t;
    t.start();
    while (!said.contains("listening") && t.elapsed() < 10000 && bare.state() != QProcess::NotRunning) {
        bare.waitForReadyRead(100);
        said += bare.readAll();
    }
    return said.contains("listening") ? port : 0;
}

// The year 2026 of n contracts in interleaved turns with two baselines: the
// year before, which holds none (the same page, its head, member check and
// query, without rows), for the first byte; and a bare HTTP server sending the
// same bytes as the whole page, for the whole page.
int writeOut(Server& office, const QString& db, int n, int pairs, int threads) {
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    QString key;
    if (!fillYear(office, db, n, nam, &key)) return 1;
    QByteArray page;
    openYear(office, nam, key, 2026, &page); // once untimed: the file into the page cache
    QTemporaryDir dir;
    const QString pageFile = dir.filePath(QStringLiteral("page.html"));
    {
        QFile f(pageFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(page) != page.size()) return 1;
    }
    QProcess bare;
    const quint16 barePort = startBare(bare, pageFile, threads);
    if (barePort == 0) {
        std::fprintf(stderr, "bench-server-load: the bare server did not start\n");
        return 1;
    }
    const QUrl bareUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(barePort));
    get(nam, bareUrl);
    QList<double> first, whole, emptyFirst, emptyWhole, bareFirst, bareWhole, firstRatio, wholeRatio;
    qint64 bytes = 0, emptyBytes = 0, bareBytes = 0;
    for (int run = 0; run < pairs; ++run) {
        const PageTimes big = openYear(office, nam, key, 2026);
        const PageTimes plain = get(nam, bareUrl);
        const PageTimes none = openYear(office, nam, key, 2025);
        first << big.firstMs;
        whole << big.wholeMs;
        emptyFirst << none.firstMs;
        emptyWhole << none.wholeMs;
        bareFirst << plain.firstMs;
        bareWhole << plain.wholeMs;
        firstRatio << big.firstMs / none.firstMs;
        wholeRatio << big.wholeMs / plain.wholeMs;
        bytes = big.bytes;
        emptyBytes = none.bytes;
        bareBytes = plain.bytes;
    }
    bare.kill();
    bare.waitForFinished(5000);
    office.stop();
    std::printf("| figure | year of %d contracts (min / median / max) | baseline (min / median / max) | ratio (min / median / max) |\n", n);
    std::printf("|---|---|---|---|\n");
    std::printf("| page bytes | %lld | empty year %lld; bare server %lld | |\n", bytes, emptyBytes, bareBytes);
    std::printf("| first byte, ms | %s | %s (the empty year's page) | %s |\n", qPrintable(spread(first)),
                qPrintable(spread(emptyFirst)), qPrintable(spread(firstRatio)));
    std::printf("| whole page, ms | %s | %s (a bare server with %d threads sending the same bytes) | %s |\n",
                qPrintable(spread(whole)), qPrintable(spread(bareWhole)), threads, qPrintable(spread(wholeRatio)));
    std::printf("| empty year's whole page, ms | %s | | |\n", qPrintable(spread(emptyWhole)));
    return bytes > 0 && bytes == bareBytes ? 0 : 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    const QCommandLineOption server("server", "The kaden-server program.", "PATH");
    const QCommandLineOption clients("clients", "Clients writing at once.", "N", "50");
    const QCommandLineOption seconds("seconds", "Length of the load.", "S", "60");
    const QCommandLineOption kills("kills", "Kill the server this many times during the storm.", "N", "0");
    const QCommandLineOption writeOutSize("write-out", "Time a write-out page of a year of N contracts.", "N", "0");
    const QCommandLineOption pairs("pairs", "Write-out: interleaved pairs of page openings.", "N", "10");
    const QCommandLineOption workers("workers", "The server's worker threads (and the bare server's).", "N", "8");
    p.addOptions({server, clients, seconds, kills, writeOutSize, pairs, workers});
    const QCommandLineOption groups("commit-groups", "Registrations/s with and without grouped commits (SQLite).");
    const QCommandLineOption postgres("postgresql", "Registrations/s with 1, 2 and 4 processes on PostgreSQL.");
    const QCommandLineOption rounds("rounds", "Runs of each kind.", "N", "3");
    const QCommandLineOption killOne("kill-one", "PostgreSQL: two processes, one killed during the storm.");
    p.addOptions({groups, postgres, rounds, killOne});
    p.process(app);
    if (!p.isSet(server)) {
        std::fprintf(stderr, "bench-server-load: --server PATH is needed\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("load.sqlite"));
    Server office(p.value(server), db, freePort(), qMax(1, p.value(workers).toInt()));
    if (!office.admin({"--seed-demo", "--set", "year=2026", "--set", "mon=6", "--set", "mday=15"})) {
        std::fprintf(stderr, "bench-server-load: cannot make the database\n");
        return 1;
    }
    if (p.isSet(groups))
        return commitGroups(p.value(server), db, p.value(clients).toInt(), p.value(seconds).toInt(),
                            p.value(rounds).toInt());
    if (p.isSet(postgres) && p.isSet(killOne))
        return postgresKill(p.value(server), p.value(clients).toInt(), p.value(seconds).toInt());
    if (p.isSet(postgres))
        return postgresProcesses(p.value(server), p.value(clients).toInt(), p.value(seconds).toInt(),
                                 p.value(rounds).toInt());
    if (p.value(writeOutSize).toInt() > 0) return writeOut(office, db, p.value(writeOutSize).toInt(), p.value(pairs).toInt(),
                                                           qMax(1, p.value(workers).toInt()));
    Storm storm;
    storm.base = office.base();
    storm.tag = QStringLiteral("B%1").arg(QRandomGenerator::global()->bounded(100000, 999999));
    for (int i = 0; i < p.value(clients).toInt(); ++i) {
        storm.clients.append(std::make_shared<QNetworkAccessManager>());
        storm.clients.last()->setProxy(QNetworkProxy::NoProxy);
    }
    const int killCount = p.value(kills).toInt();
    bool good = true;
    if (killCount == 0) {
        // The baseline works on a copy of the seeded database, so that the
        // server's file holds only what the clients stored.
        const QString bareDb = dir.filePath(QStringLiteral("bare.sqlite"));
        if (!QFile::copy(db, bareDb)) return 1;
        const double bareBefore = bareRegistrationsPerSecond(bareDb, storm.tag + QStringLiteral("b"), 5000);
        if (!office.start() || !storm.login()) return 1;
        // The server's memory each second: after the logins, then under load.
        QList<qint64> rss{office.residentKib()};
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, &sampler, [&] { rss << office.residentKib(); });
        sampler.start(1000);
        QElapsedTimer t;
        t.start();
        storm.run(p.value(seconds).toInt() * 1000);
        const double elapsed = t.nsecsElapsed() / 1e9;
        sampler.stop();
        rss << office.residentKib();
        storm.drain(30000);
        office.stop();
        const double bareAfter = bareRegistrationsPerSecond(bareDb, storm.tag + QStringLiteral("a"), 5000);
        const double rate = storm.acknowledged.size() / elapsed;
        const double bare = (bareBefore + bareAfter) / 2;
        // Flat: the second half of the run adds nothing worth a leak.
        const qint64 half = rss.at(rss.size() / 2), peak = *std::max_element(rss.cbegin(), rss.cend());
        std::printf("| clients | %lld |\n| seconds | %.1f |\n| registrations/s | %.0f |\n"
                    "| baseline: a registration's own statements, one transaction and commit each, one connection, WAL, synchronous=FULL, registrations/s (before / after) | %.0f / %.0f |\n"
                    "| registrations/s over the baseline | %.2f |\n| p50 | %.2f ms |\n"
                    "| p99 | %.2f ms |\n| failed requests | %d |\n",
                    qlonglong(storm.clients.size()), elapsed, rate, bareBefore, bareAfter, bare > 0 ? rate / bare : 0,
                    percentile(storm.latencies, 0.5), percentile(storm.latencies, 0.99), storm.failed);
        std::printf("| server RSS after the logins / at half time / at the end / peak | %.1f / %.1f / %.1f / %.1f MiB |\n"
                    "| server RSS growth over the second half | %.1f MiB |\n",
                    rss.first() / 1024.0, half / 1024.0, rss.last() / 1024.0, peak / 1024.0,
                    (rss.last() - half) / 1024.0);
        good = check(db, storm.acknowledged, storm.tag, false);
    } else {
        auto* rng = QRandomGenerator::global();
        for (int k = 0; k < killCount; ++k) {
            if (!office.start() || !storm.login()) return 1;
            storm.run(300 + int(rng->bounded(1200)));
            storm.running = true; // keep writing while the kill lands
            office.kill();
            storm.running = false;
            storm.drain(10000);
        }
        if (!office.start()) return 1;
        office.stop();
        std::printf("| kills | %d |\n| requests sent | %d |\n| failed (killed in flight) | %d |\n", killCount,
                    storm.sent, storm.failed);
        good = check(db, storm.acknowledged, storm.tag, true);
    }
    std::printf("%s\n", good ? "PASS" : "FAIL");
    return good ? 0 : 2;
}
