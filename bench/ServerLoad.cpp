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
//
// Loads go to 127.0.0.1 only and end by themselves.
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
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <algorithm>
#include <cstdio>
#include <memory>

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
QByteArray registration(const QString& certificate) {
    // The dates belong together: a five-year term from 3 June 2026 ends the day before the
    // anniversary, on 2 June 2031. Only yobia differs from call to call, and check() later finds
    // the contracts by it.
    const QList<QPair<QString, QString>> f{
        {"dameda", "0"},       {"command", "keiyakutouroku"}, {"ango", "5678"},      {"idnow", ""},
        {"sibid", "sora"},     {"tname", "山田　太郎"},       {"sumai", "東京都千代田区"}, {"yubin", "100-0001"},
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
    return encode(f);
}

// Port 0 lets the system pick an unused port. The probe socket closes on return, which frees the
// number for the server to bind. Server keeps it, so restarts come back at the same address.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Runs the server program as a child process on one database file and one port. m_process is set
// by start() and cleared by kill() and stop(), so a null pointer means that no server is running.
// The three can be called in turn as often as needed, because path, database and port stay the
// same.
class Server {
public:
    Server(QString program, QString db, quint16 port) : m_program(std::move(program)), m_db(std::move(db)), m_port(port) {}
    // Runs the program once to its end for a maintenance command on the same database, and waits
    // for it for up to two minutes. It uses a process of its own, so m_process is left alone.
    bool admin(const QStringList& args) {
        QProcess p;
        p.start(m_program, QStringList{"--db", m_db} + args);
        return p.waitForFinished(120000) && p.exitCode() == 0;
    }
    // Returns once the child has printed "listening", so callers can send requests straight away.
    // The output is collected in one buffer, since the word may arrive split over two reads. A
    // child that ends early breaks the loop without waiting out the 180 seconds, and what it
    // printed goes into the error message, stderr included because the channels are merged.
    bool start() {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start(m_program, {"--db", m_db, "--port", QString::number(m_port)});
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
    // The child gets no chance to flush or close anything, which is the point of the kill runs.
    // Waiting for its end matters: the next start() needs the port and the database file released.
    void kill() {
        if (!m_process) return;
        m_process->kill(); // SIGKILL
        m_process->waitForFinished(10000);
        m_process.reset();
    }
    // Asks the server to end by SIGTERM so that it can shut down in order, and kills it only after
    // ten seconds without success. The second wait is for that killed case. Callers open the
    // database file themselves after this, so the process has to be gone by then.
    void stop() {
        if (!m_process) return;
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
        // The kernel's line looks like "VmRSS:    20480 kB". Dropping the six characters of the
        // label, trimming and taking the first word leaves 20480.
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }

private:
    QString m_program, m_db;
    quint16 m_port;
    std::unique_ptr<QProcess> m_process;
};

// Drives many clients from one thread. Each client has its own network manager, and so its own
// connections and cookies, and has one registration under way at a time: the handler of a finished
// reply sends the next. The counters and lists need no lock because all handlers run in the event
// loop. The order of use is login(), run(), then drain() before the results are read.
struct Storm {
    QString base;
    QString tag;
    QList<std::shared_ptr<QNetworkAccessManager>> clients;
    QStringList acknowledged;
    QList<double> latencies; // ms, acknowledged requests
    int sent = 0, failed = 0;
    bool running = true;
    int inFlight = 0;

    // Sends one login per client at once and succeeds only when every reply holds "passok=1". It
    // is called again after a server restart with the same clients.
    bool login() {
        int ok = 0, pending = 0;
        QEventLoop loop;
        const QByteArray body = encode({{"dameda", "0"}, {"command", "subpcheck"},
                                        {"sdata", QString::fromLatin1(QCryptographicHash::hash("sora", QCryptographicHash::Md5).toHex())},
                                        {"ango", "5678"}, {"idwa", "sora"}, {"end", "end"}});
        for (auto& c : clients) {
            QNetworkRequest r(QUrl(base + "kadenkanri8.cgi"));
            r.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded; charset=UTF-8");
            QNetworkReply* reply = c->post(r, body);
            ++pending;
            // The loop is the context object of this connection. A reply that comes after the
            // timeout finds the loop destroyed and the handler disconnected, so the lambda cannot
            // touch the local counters it holds by reference.
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
                if (reply->readAll().contains("passok=1")) ++ok;
                reply->deleteLater();
                if (--pending == 0) loop.quit();
            });
        }
        // Ends the wait when a server does not answer. The missing replies leave ok below the
        // number of clients, so login() returns false.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        return ok == clients.size();
    }

    // Sends one registration for client c, and its finished handler calls next(c) again for as
    // long as running is true. This is a chain of events and not a recursion, so the stack does
    // not grow with the length of the load.
    void next(int c) {
        if (!running) return;
        // sent only grows over the life of the storm, server restarts included, so no certificate
        // comes twice: tag B123456, client 3 and 17 requests sent before give "B123456-3-17".
        // check() depends on this when it counts a repeated certificate as a contract stored
        // twice.
        const QString certificate = QStringLiteral("%1-%2-%3").arg(tag).arg(c).arg(sent);
        QNetworkRequest r(QUrl(base + "keisansyori8.cgi"));
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded; charset=UTF-8");
        // Lives on the heap because the reply finishes long after this method has returned. The
        // handler deletes it.
        auto* timer = new QElapsedTimer;
        timer->start();
        QNetworkReply* reply = clients[c]->post(r, registration(certificate));
        ++sent;
        ++inFlight;
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, timer, c, certificate] {
            const QByteArray body = reply->readAll();
            // A contract counts as acknowledged only when the transfer succeeded and the body
            // carries "idnow=" and no "error=". The test has to be strict, since check() demands
            // that everything in the acknowledged list is in the database.
            const bool stored = reply->error() == QNetworkReply::NoError && body.contains("idnow=") &&
                                !body.contains("error=");
            if (stored) {
                acknowledged << certificate;
                latencies << timer->nsecsElapsed() / 1e6;
            } else {
                ++failed;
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

// The baseline of the registration load: one connection committing one
// contract-sized row a transaction into a WAL database beside the server's,
// with synchronous=FULL as the server has it; what the disk allows when every
// record waits for its own commit.
double bareCommitsPerSecond(const QString& dir, int ms) {
    double rate = 0;
    {
        // The inner block makes the connection and its queries go out of scope before
        // removeDatabase(), which Qt requires: a connection must not be in use when it is removed.
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        d.setDatabaseName(dir + QStringLiteral("/bare.sqlite"));
        if (!d.open()) return 0;
        QSqlQuery q(d);
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, body TEXT)"));
        // The whole encoded form serves as the row's text, so the baseline writes about as many
        // bytes as a registration carries.
        const QString body = QString::fromUtf8(registration(QStringLiteral("bare")));
        QSqlQuery insert(d);
        // Prepared once, so the loop times binding, inserting and committing and not the parsing
        // of the statement.
        insert.prepare(QStringLiteral("INSERT INTO t (body) VALUES (?)"));
        int n = 0;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            d.transaction();
            insert.bindValue(0, body);
            insert.exec();
            d.commit();
            ++n;
        }
        rate = n / (t.nsecsElapsed() / 1e9);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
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
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        d.setDatabaseName(db);
        if (!d.open()) return false;
        QSqlQuery q(d);
        // SQLite answers a sound file with the single row "ok", and other text describes damage.
        // Without an answer the verdict is "no answer", which fails the check as well.
        if (integrity) {
            q.exec(QStringLiteral("PRAGMA integrity_check"));
            const QString verdict = q.next() ? q.value(0).toString() : QStringLiteral("no answer");
            std::printf("| integrity check | %s |\n", qPrintable(verdict));
            good = good && verdict == QLatin1String("ok");
        }
        // The tag and the dash limit the count to this run's contracts and leave out those of the
        // demo seed. arg() replaces only %1 and leaves "%%" as it stands; LIKE reads two percent
        // signs like one.
        q.exec(QStringLiteral("SELECT yobia, COUNT(*) FROM contracts WHERE yobia LIKE '%1-%%' GROUP BY yobia").arg(tag));
        QHash<QString, int> stored;
        while (q.next())
            stored.insert(q.value(0).toString(), q.value(1).toInt());
        int missing = 0, twice = 0;
        // value() gives 0 for a certificate that is not in the hash, so an absent contract is
        // counted as missing.
        for (const QString& a : acknowledged)
            if (stored.value(a) == 0) ++missing;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            if (it.value() > 1) ++twice;
        const QSet<QString> ack(acknowledged.cbegin(), acknowledged.cend());
        // Contracts in the database without an acknowledgement are reported but do not fail the
        // check: the server may have committed one and been killed before its answer reached the
        // client.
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

// One write-out page of a year, opened as a page from the client is: a fresh
// connection, the URL signed with the session's page key.
PageTimes openYear(Server& office, QNetworkAccessManager& nam, const QString& key, int year) {
    QList<QPair<QString, QString>> query{{"command", "kaiinkeiyakuen"}, {"nenwa", QString::number(year)},
                                         {"idwa", "sora"}, {"imanen", "2020"}, {"ango", "5678"}};
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The signature is an HMAC-SHA256 over three lines: the login, the time in seconds and the
    // encoded query. It is computed before syomeitoki and syomei join the query, so neither is
    // part of the signed third line; the time is covered by the second.
    const QByteArray text = "sora\n" + QByteArray::number(now) + '\n' + encode(query);
    query.append({"syomeitoki", QString::number(now)});
    query.append({"syomei", QString::fromLatin1(QMessageAuthenticationCode::hash(text, key.toUtf8(),
                                                                                 QCryptographicHash::Sha256).toHex())});
    // Drops kept-alive connections, so each measured time includes setting up a new one.
    nam.clearConnectionCache();
    PageTimes out;
    QElapsedTimer t;
    t.start();
    QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(office.base() + "kakidashi8.cgi?" + encode(query))));
    // Reading each piece as it arrives gives the time of the first byte and keeps a large page
    // from piling up in memory. The references to out and t hold because this function does not
    // return before the reply has finished.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (out.firstMs < 0) out.firstMs = t.nsecsElapsed() / 1e6;
        out.bytes += reply->readAll().size();
    });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    out.bytes += reply->readAll().size();
    out.wholeMs = t.nsecsElapsed() / 1e6;
    reply->deleteLater();
    return out;
}

// Gives "min / median / max" with two decimals, or "-" for an empty list. With an even count the
// median is the upper of the two middle values: index 5 of 10.
QString spread(QList<double> v) {
    std::sort(v.begin(), v.end());
    if (v.isEmpty()) return QStringLiteral("-");
    return QStringLiteral("%1 / %2 / %3")
        .arg(v.first(), 0, 'f', 2)
        .arg(v.at(v.size() / 2), 0, 'f', 2)
        .arg(v.last(), 0, 'f', 2);
}

// The year 2026 of n contracts against the baseline of the year before, which
// holds none (the same page, its head, member check and query, without rows),
// in interleaved pairs.
int writeOut(Server& office, const QString& db, int n, int pairs) {
    QNetworkAccessManager nam;
    // Keeps a proxy set up on the machine out of the way, so that it neither carries nor slows
    // requests to 127.0.0.1.
    nam.setProxy(QNetworkProxy::NoProxy);
    QString key;
    if (!fillYear(office, db, n, nam, &key)) return 1;
    openYear(office, nam, key, 2026); // once untimed: the file into the page cache
    QList<double> first, whole, emptyFirst, emptyWhole, ratio;
    qint64 bytes = 0, emptyBytes = 0;
    // The full and the empty year alternate, so a slow spell of the machine falls on both. The
    // ratio is taken within each pair and spread afterwards, which makes it less sensitive to
    // drift than dividing the two medians.
    for (int run = 0; run < pairs; ++run) {
        const PageTimes big = openYear(office, nam, key, 2026);
        const PageTimes none = openYear(office, nam, key, 2025);
        first << big.firstMs;
        whole << big.wholeMs;
        emptyFirst << none.firstMs;
        emptyWhole << none.wholeMs;
        ratio << big.firstMs / none.firstMs;
        bytes = big.bytes;
        emptyBytes = none.bytes;
    }
    office.stop();
    std::printf("| figure | year of %d contracts (min / median / max) | empty year (min / median / max) | ratio |\n", n);
    std::printf("|---|---|---|---|\n");
    std::printf("| page bytes | %lld | %lld | |\n", bytes, emptyBytes);
    std::printf("| first byte, ms | %s | %s | %s |\n", qPrintable(spread(first)), qPrintable(spread(emptyFirst)),
                qPrintable(spread(ratio)));
    std::printf("| whole page, ms | %s | %s | |\n", qPrintable(spread(whole)), qPrintable(spread(emptyWhole)));
    return bytes > 0 ? 0 : 2;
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
    p.addOptions({server, clients, seconds, kills, writeOutSize, pairs});
    p.process(app);
    if (!p.isSet(server)) {
        std::fprintf(stderr, "bench-server-load: --server PATH is needed\n");
        return 1;
    }
    // Declared before the server object, so it is destroyed after it. On an early return the
    // QProcess destructor ends a running server first, and the directory with the database is
    // removed after that.
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("load.sqlite"));
    Server office(p.value(server), db, freePort());
    // Fills the database and pins the site's date to 15 June 2026, twelve days after the date in
    // registration(). The two must be changed together.
    if (!office.admin({"--seed-demo", "--set", "year=2026", "--set", "mon=6", "--set", "mday=15"})) {
        std::fprintf(stderr, "bench-server-load: cannot make the database\n");
        return 1;
    }
    if (p.value(writeOutSize).toInt() > 0) return writeOut(office, db, p.value(writeOutSize).toInt(), p.value(pairs).toInt());
    Storm storm;
    storm.base = office.base();
    // Six random digits after the B mark this run's certificates, so check() can tell them from
    // other contracts.
    storm.tag = QStringLiteral("B%1").arg(QRandomGenerator::global()->bounded(100000, 999999));
    for (int i = 0; i < p.value(clients).toInt(); ++i) {
        storm.clients.append(std::make_shared<QNetworkAccessManager>());
        storm.clients.last()->setProxy(QNetworkProxy::NoProxy);
    }
    const int killCount = p.value(kills).toInt();
    bool good = true;
    if (killCount == 0) {
        // The baseline is measured before the server starts and again after it has stopped, so the
        // two do not compete for the disk. The mean of both evens out a disk that changes speed
        // during the run.
        const double bareBefore = bareCommitsPerSecond(dir.path(), 5000);
        if (!office.start() || !storm.login()) return 1;
        // The server's memory each second: after the logins, then under load.
        QList<qint64> rss{office.residentKib()};
        QTimer sampler;
        // Fires from the event loop inside storm.run(), so memory is sampled while the load is on.
        // The middle entry of the list then lies near half time.
        QObject::connect(&sampler, &QTimer::timeout, &sampler, [&] { rss << office.residentKib(); });
        sampler.start(1000);
        QElapsedTimer t;
        t.start();
        storm.run(p.value(seconds).toInt() * 1000);
        // Taken before the drain, so waiting for the last replies does not lengthen the measured
        // time.
        const double elapsed = t.nsecsElapsed() / 1e9;
        sampler.stop();
        // The last sample has to come before office.stop(), since residentKib() gives 0 without a
        // process.
        rss << office.residentKib();
        storm.drain(30000);
        office.stop();
        const double bareAfter = bareCommitsPerSecond(dir.path(), 5000);
        const double rate = storm.acknowledged.size() / elapsed;
        const double bare = (bareBefore + bareAfter) / 2;
        // Flat: the second half of the run adds nothing worth a leak.
        const qint64 half = rss.at(rss.size() / 2), peak = *std::max_element(rss.cbegin(), rss.cend());
        std::printf("| clients | %lld |\n| seconds | %.1f |\n| registrations/s | %.0f |\n"
                    "| baseline: bare SQLite commits/s, one row a commit, WAL, synchronous=FULL (before / after) | %.0f / %.0f |\n"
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
            // Between 300 and 1499 ms, so the kills land at different points of the server's work.
            storm.run(300 + int(rng->bounded(1200)));
            storm.running = true; // keep writing while the kill lands
            office.kill();
            storm.running = false;
            // Lets the cut-off requests finish with their errors and be counted as failed, while
            // answers that had already arrived still count as acknowledged. The next round then
            // begins with no old request open.
            storm.drain(10000);
        }
        // The last kill gets a restart too, so the server has opened the file once more after each
        // kill. It is stopped again before check() opens the database.
        if (!office.start()) return 1;
        office.stop();
        std::printf("| kills | %d |\n| requests sent | %d |\n| failed (killed in flight) | %d |\n", killCount,
                    storm.sent, storm.failed);
        good = check(db, storm.acknowledged, storm.tag, true);
    }
    std::printf("%s\n", good ? "PASS" : "FAIL");
    // Exit code 2 means that the load ran but the check failed; 1 is used where the run could not
    // be set up.
    return good ? 0 : 2;
}
