// What one client cannot do to the head office: keep memory with refused or
// recorded requests, hold connections open, take every connection, or see
// its records half stored when many clients write at once.
#include "ServerClient.h"
#include "FormCodec.h"
#include "HttpFrontend.h"
#include "Store.h"

#include <QScopeGuard>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <cerrno>
#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const QString kKanri = QStringLiteral("kadenkanri8.cgi");
const QString kKeisan = QStringLiteral("keisansyori8.cgi");
const QString kList = QStringLiteral("kakidashix8.cgi");

// Present only in sanitizer builds, which hold freed blocks in a quarantine
// before reuse: memory read and dropped would otherwise count as kept.
extern "C" void __sanitizer_purge_allocator() __attribute__((weak));

// Resident memory after handing freed memory back, so that what is left is
// what the process still holds.
qint64 residentBytes() {
    if (__sanitizer_purge_allocator) __sanitizer_purge_allocator();
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

quint16 port(HeadOffice& office) {
    return quint16(QUrl(office.baseAddress()).port());
}

// A bare TCP peer, for what a well-behaved HTTP client never does.
class Peer {
public:
    explicit Peer(HeadOffice& office, bool wait = true) {
        // Taken as it comes: a closed socket has nothing left to read.
        QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket, [this] { m_received += m_socket.readAll(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port(office));
        if (wait) m_socket.waitForConnected(5000);
    }
    QTcpSocket& socket() { return m_socket; }
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray& bytes) { m_socket.write(bytes); }
    // Everything the server sent until it closed the connection (bounded).
    QByteArray untilClosed(int maxMs = 20000) {
        QElapsedTimer t;
        t.start();
        while (m_socket.state() != QAbstractSocket::UnconnectedState && t.elapsed() < maxMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return m_received;
    }
    // Waits until `n` answers have arrived (bounded); returns all bytes so far.
    QByteArray untilAnswers(int n, int maxMs = 20000) {
        QElapsedTimer t;
        t.start();
        while (m_received.count("HTTP/1.1 ") < n && t.elapsed() < maxMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return m_received;
    }
    bool closed() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

QByteArray post(const QString& path, const QByteArray& body, const QByteArray& extra = {}) {
    return "POST /" + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra +
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

const QByteArray kSettingsBody = "dameda=0&command=setuyomu&pdata=1234&ango=1234&end=end";

bool waitFor(const std::function<bool()>& condition, int maxMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < maxMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

QMap<QString, QString> contract(int n) {
    return {{"idnow", ""},       {"sibid", "sora"},        {"tname", "山田　太郎"},  {"sumai", "東京都千代田区"},
            {"yubin", "100-0001"}, {"denwa", "03-1234-5678"}, {"kanri", "そら電気"}, {"snenw", "2026"},
            {"stuki", "6"},        {"sniti", "3"},          {"fkana", "やまだ"},     {"bikou", ""},
            {"maker", "東栄電機"}, {"hinme", "冷蔵庫"},     {"keisi", "NR-F1"},      {"seiba", "SN"},
            {"kinga", "100000"},   {"honen", "5"},          {"hokin", "5000"},       {"hnitn", "2026"},
            {"hnitt", "6"},        {"hniti", "3"},          {"hoyuu", "2031"},       {"hoyut", "6"},
            {"hoyun", "2"},        {"yobia", QStringLiteral("LOAD-%1").arg(n)},      {"yobib", ""},
            {"yobic", "5000"},     {"yobid", "1250"},       {"yobie", "750"},        {"yobif", "0"},
            {"yobig", ""},         {"yobih", "0"},          {"yobii", ""},           {"yobij", "0"},
            {"yobi1", "1"},        {"yobi2", ""},           {"yobi3", ""},           {"yobi4", ""},
            {"yobi5", "1"},        {"yobi6", "3000"},       {"yobi7", "0"},          {"yobi8", ""},
            {"yobi9", "500,75"}};
}

Fields registration(int n) {
    Fields f{{"ango", "5678"}};
    const auto c = contract(n);
    for (auto it = c.begin(); it != c.end(); ++it)
        f.append(qMakePair(it.key(), it.value()));
    f += Fields{{"imanen", "2020"}, {"hatucheck", ""}, {"logdata", "負荷"}};
    return f;
}

int count(HeadOffice& office, const QString& sql) {
    QSqlQuery q(office.database());
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}
} // namespace

class TestServerLimits : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void refusedBodiesAreNotKept();
    void oversizedHeaderIsRefused();
    void manyPairsAreRefusedBeforeDecoding_data();
    void manyPairsAreRefusedBeforeDecoding();
    void requestsAreKeptOnlyWhenAsked();
    void quietConnectionsAreClosed_data();
    void quietConnectionsAreClosed();
    void floodIsRefusedWhileAClientIsAnswered();
    void oneConnectionCarriesManyRequests();
    void halfClosedRequestIsAnswered_data();
    void halfClosedRequestIsAnswered();
    void headerFloodLeavesDescriptors_data();
    void headerFloodLeavesDescriptors();
    void filesAreForTheOwnerAndCommitsWaitForTheDisk();
    void concurrentWritersStoreEveryRecordOnce();
    void waitingWritersCommitTogetherAndFailAlone();
    void longWriteOutIsWrittenWhileItIsMade();
    void piecesLeaveWhileTheRestIsMade();
};

void TestServerLimits::refusedBodiesAreNotKept() {
    TestOffice office;
    qint64 before = 0;
    // Bodies far over the limit, sent whole: the server answers before it
    // reads them and keeps none of it. Memory is compared after the first
    // few, once the allocator (and a sanitizer's quarantine) has settled.
    constexpr qint64 kBody = 40 * 1024 * 1024;
    const QByteArray piece(1024 * 1024, 'a');
    for (int i = 0; i < 24; ++i) {
        if (i == 8) before = residentBytes();
        Peer peer(*office.office);
        QVERIFY(peer.connected());
        peer.send("POST /kaden/velmaron/cooke8.cgi HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                  QByteArray::number(kBody + 11) + "\r\n\r\ndameda=0&x=");
        QVERIFY(peer.socket().waitForBytesWritten(5000));
        // Straight to the socket from one buffer, so that this side keeps nothing either.
        const int fd = int(peer.socket().socketDescriptor());
        for (qint64 sent = 0; sent < kBody && !peer.closed();) {
            const ssize_t n = ::send(fd, piece.constData(), size_t(qMin<qint64>(piece.size(), kBody - sent)),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) sent += n;
            else if (errno == EAGAIN || errno == EWOULDBLOCK) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            else break;
        }
        const QByteArray reply = peer.untilClosed();
        QVERIFY2(reply.startsWith("HTTP/1.1 413"), reply.left(200).constData());
        QVERIFY(reply.endsWith("error=" + QStringLiteral("入力が長すぎます").toUtf8()));
    }
    // 640 MB went past after the first reading; a generous bound that still
    // catches a fifth of it kept.
    const qint64 grown = residentBytes() - before;
    QVERIFY2(grown < 120 * 1024 * 1024, qPrintable(QStringLiteral("grew %1 MB").arg(grown >> 20)));
    // The server still answers.
    ServerClient client(*office.office);
    QCOMPARE(client.postRaw("kaden/velmaron/" + kKanri, kSettingsBody).status, 200);
}

void TestServerLimits::oversizedHeaderIsRefused() {
    TestOffice office;
    const qint64 before = residentBytes();
    QList<std::shared_ptr<Peer>> peers;
    // Header lines that never end, several at once.
    const QByteArray line = "GET /kaden/subhelpair.html HTTP/1.1\r\nX-Long: " + QByteArray(8 * 1024 * 1024, 'b');
    for (int i = 0; i < 8; ++i) {
        peers.append(std::make_shared<Peer>(*office.office));
        peers.last()->send(line);
    }
    for (auto& p : peers) {
        const QByteArray reply = p->untilClosed();
        QVERIFY2(reply.startsWith("HTTP/1.1 431"), reply.left(200).constData());
    }
    const qint64 grown = residentBytes() - before;
    QVERIFY2(grown < 120 * 1024 * 1024, qPrintable(QStringLiteral("grew %1 MB").arg(grown >> 20)));
}

void TestServerLimits::manyPairsAreRefusedBeforeDecoding_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("padding"); // between the command's fields and end=end
    QTest::addColumn<bool>("taken");
    QTest::newRow("as many pairs as allowed") << "kaden/velmaron/" + kKanri
                                              << QByteArray("&p=1").repeated(kMaxFormPairs - 5) << true;
    QTest::newRow("one pair more") << "kaden/velmaron/" + kKanri << QByteArray("&p=1").repeated(kMaxFormPairs - 4)
                                   << false;
    QTest::newRow("half a megabyte of empty pairs") << "kaden/velmaron/" + kKanri
                                                    << QByteArray(500 * 1024, '&') << false;
    QTest::newRow("to the mail script") << "kaden/tomail8.cgi" << QByteArray(500 * 1024, '&') << false;
}

void TestServerLimits::manyPairsAreRefusedBeforeDecoding() {
    QFETCH(QString, path);
    QFETCH(QByteArray, padding);
    QFETCH(bool, taken);
    TestOffice office;
    office->recordRequests(1);
    ServerClient client(*office.office);
    const QByteArray body = "dameda=0&command=setuyomu&pdata=1234&ango=1234" + padding + "&end=end";
    const auto a = client.postRaw(path, body);
    if (taken) {
        QCOMPARE(a.status, 200);
        QCOMPARE(a["ango"], QString("5678"));
        return;
    }
    QCOMPARE(a.status, 413);
    QCOMPARE(a["error"], QStringLiteral("入力が長すぎます"));
    // Refused before a pair was decoded.
    const auto kept = office->received();
    QCOMPARE(kept.size(), 1);
    QVERIFY(kept.first().fields.isEmpty());
}

void TestServerLimits::requestsAreKeptOnlyWhenAsked() {
    QTemporaryDir dir;
    HeadOffice office(dir.filePath("plain.sqlite"));
    QVERIFY(office.open());
    office.seedDemo();
    QVERIFY(office.listen() != 0);
    ServerClient client(office);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(client.postRaw("kaden/velmaron/" + kKanri, kSettingsBody).status, 200);
    QCOMPARE(office.received().size(), 0);
    // A test that asks gets the last few, and no more.
    office.recordRequests(3);
    for (int i = 0; i < 5; ++i)
        client.command(kKanri, i == 4 ? "submesyomu" : "setuyomu", {{"pdata", "1234"}, {"ango", "1234"}});
    const auto kept = office.received();
    QCOMPARE(kept.size(), 3);
    QCOMPARE(kept.last().command, QString("submesyomu"));
}

void TestServerLimits::quietConnectionsAreClosed_data() {
    QTest::addColumn<QByteArray>("first");   // sent at once
    QTest::addColumn<QByteArray>("drip");    // then one byte at a time, while the connection is open
    QTest::addColumn<QByteArray>("status");  // what the server says before it closes ("" for nothing)
    QTest::newRow("connected, nothing sent") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("after an answered request")
        << post("kaden/velmaron/kadenkanri8.cgi", kSettingsBody) << QByteArray() << QByteArray("200");
    QTest::newRow("header one byte at a time")
        << QByteArray("POST /kaden/velmaron/kadenkanri8.cgi HTTP/1.1\r\n") << QByteArray(4000, 'h')
        << QByteArray("408");
    QTest::newRow("body cut short") << post("kaden/velmaron/kadenkanri8.cgi", kSettingsBody).chopped(10)
                                    << QByteArray() << QByteArray("408");
}

void TestServerLimits::quietConnectionsAreClosed() {
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, drip);
    QFETCH(QByteArray, status);
    TestOffice office(true);
    // A server of its own with short limits (the shared one keeps the defaults).
    HeadOffice quick(office.dbPath());
    HttpLimits limits;
    limits.idleMs = 300;
    limits.requestMs = 600;
    quick.setLimits(limits);
    QVERIFY(quick.open());
    QVERIFY(quick.listen() != 0);
    Peer peer(quick);
    QVERIFY(peer.connected());
    peer.send(first);
    for (qsizetype i = 0; i < drip.size() && !peer.closed(); ++i) {
        peer.send(drip.mid(i, 1));
        QTest::qWait(20);
    }
    const QByteArray reply = peer.untilClosed();
    QVERIFY(peer.closed());
    if (status.isEmpty()) QCOMPARE(reply, QByteArray());
    else QVERIFY2(reply.startsWith("HTTP/1.1 " + status), reply.left(200).constData());
    QCOMPARE(reply.count("HTTP/1.1 "), status.isEmpty() ? 0 : 1);
    QVERIFY(waitFor([&] { return quick.openConnections() == 0; }));
}

void TestServerLimits::floodIsRefusedWhileAClientIsAnswered() {
    TestOffice office(true);
    HeadOffice capped(office.dbPath());
    HttpLimits limits;
    limits.maxConnections = 24;
    capped.setLimits(limits);
    QVERIFY(capped.open());
    QVERIFY(capped.listen() != 0);
    // Bare connections, far more than the cap, none of them sending anything.
    QList<std::shared_ptr<Peer>> flood;
    for (int i = 0; i < 100; ++i)
        flood.append(std::make_shared<Peer>(capped, false));
    QVERIFY(waitFor([&] {
        int closed = 0;
        for (auto& p : flood)
            closed += p->closed() ? 1 : 0;
        return closed >= 100 - 24;
    }));
    QVERIFY(capped.openConnections() <= 24);
    // The connections dropped were told why.
    int refused = 0;
    for (auto& p : flood)
        if (p->closed()) refused += p->untilClosed(0).startsWith("HTTP/1.1 503") ? 1 : 0;
    QVERIFY2(refused >= 100 - 24, qPrintable(QString::number(refused)));
    // A store's client still gets its answer.
    ServerClient client(capped);
    const auto a = client.postRaw("kaden/velmaron/" + kKanri, kSettingsBody);
    QCOMPARE(a.status, 200);
    QVERIFY2(a.map.contains("ango"), a.body.constData());
    QVERIFY(capped.openConnections() <= 24);
}

void TestServerLimits::oneConnectionCarriesManyRequests() {
    TestOffice office;
    Peer peer(*office.office);
    // Three requests in one write; the answers come back whole and in order.
    const QByteArray three = post("kaden/velmaron/kadenkanri8.cgi", kSettingsBody) +
                             post("kaden/velmaron/kadenkanri8.cgi", "dameda=0&command=nosuch&end=end") +
                             "GET /kaden/subhelpair.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    peer.send(three);
    const QByteArray all = peer.untilClosed();
    QCOMPARE(all.count("HTTP/1.1 200 OK"), 3);
    const qsizetype settings = all.indexOf("ango=");
    const qsizetype refusal = all.indexOf("error=" + QStringLiteral("不明なコマンドです").toUtf8());
    const qsizetype help = all.indexOf("<!DOCTYPE html>");
    QVERIFY(settings > 0 && settings < refusal && refusal < help);
    QVERIFY(all.contains("Connection: close"));
    // A body sent in chunks is refused: clients of this server send the length.
    Peer chunked(*office.office);
    chunked.send("POST /kaden/velmaron/kadenkanri8.cgi HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
    QVERIFY(chunked.untilClosed().startsWith("HTTP/1.1 411"));
}

// A client that sends its request whole and then shuts its sending side
// still gets every answer.
void TestServerLimits::halfClosedRequestIsAnswered_data() {
    QTest::addColumn<QByteArray>("requests");
    QTest::addColumn<int>("answers");
    QTest::newRow("a command") << post("kaden/velmaron/kadenkanri8.cgi", kSettingsBody) << 1;
    QTest::newRow("a page") << QByteArray("GET /kaden/subhelpair.html HTTP/1.1\r\nHost: x\r\n\r\n") << 1;
    QTest::newRow("two in one write") << post("kaden/velmaron/kadenkanri8.cgi", kSettingsBody).repeated(2) << 2;
}

void TestServerLimits::halfClosedRequestIsAnswered() {
    QFETCH(QByteArray, requests);
    QFETCH(int, answers);
    TestOffice office;
    Peer peer(*office.office);
    QVERIFY(peer.connected());
    peer.send(requests);
    QVERIFY(peer.socket().waitForBytesWritten(5000));
    QCOMPARE(::shutdown(int(peer.socket().socketDescriptor()), SHUT_WR), 0);
    const QByteArray reply = peer.untilClosed();
    QCOMPARE(reply.count("HTTP/1.1 200 "), answers);
}

// Thousands of connections that each sent part of a header, against a
// server whose file limit is the common 1,024: new clients are answered and
// the server keeps descriptors to spare. The soft limit is raised to the hard
// one at start.
void TestServerLimits::headerFloodLeavesDescriptors_data() {
    QTest::addColumn<QString>("ulimit");
    QTest::addColumn<bool>("raised"); // the soft limit ends at the hard one, above 1,024
    QTest::newRow("soft limit 1024") << "-Sn 1024" << true;
    QTest::newRow("hard limit 1024") << "-n 1024" << false;
}

void TestServerLimits::headerFloodLeavesDescriptors() {
    QFETCH(QString, ulimit);
    QFETCH(bool, raised);
    if (onPostgreSQL()) QSKIP("the front end alone, on SQLite");
    // This side holds every connection of the flood.
    rlimit files{};
    QVERIFY(getrlimit(RLIMIT_NOFILE, &files) == 0);
    if (files.rlim_max != RLIM_INFINITY && files.rlim_max < 3200)
        QSKIP("the flood needs more descriptors than this machine lets a process have");
    files.rlim_cur = files.rlim_max;
    QVERIFY(setrlimit(RLIMIT_NOFILE, &files) == 0);
    QTemporaryDir dir;
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start("sh", {"-c", "ulimit " + ulimit + " && exec \"$0\" --db \"$1\" --seed-demo --port 0", KADEN_SERVER,
                        dir.filePath("flood.sqlite")});
    QVERIFY(server.waitForStarted(10000));
    QByteArray out;
    QVERIFY2(waitFor([&] { return (out += server.readAll()).contains("listening on"); }, 60000), out.constData());
    const QRegularExpressionMatch m = QRegularExpression(":(\\d+)/").match(QString::fromLatin1(out));
    QVERIFY(m.hasMatch());
    const quint16 serverPort = quint16(m.captured(1).toUInt());
    const QString proc = QStringLiteral("/proc/%1/").arg(server.processId());
    auto softLimit = [&] {
        QFile f(proc + "limits");
        if (!f.open(QIODevice::ReadOnly)) return qint64(-1);
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("Max open files")) return line.simplified().split(' ').at(3).toLongLong();
        return qint64(-1);
    };
    QCOMPARE(softLimit() > 1024, raised);

    std::vector<int> flood;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(serverPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const QByteArray part = "POST /kaden/velmaron/kadenkanri8.cgi HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-";
    for (int i = 0; i < 3000; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        flood.push_back(fd);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
            (void)::send(fd, part.constData(), size_t(part.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    // A store's client is answered all the same.
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/kaden/velmaron/kadenkanri8.cgi").arg(serverPort)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QNetworkReply* reply = nam.post(request, kSettingsBody);
    QVERIFY(waitFor([&] { return reply->isFinished(); }));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QVERIFY(reply->readAll().contains("ango=5678"));
    delete reply;
    const qint64 held = QDir(proc + "fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size();
    QVERIFY2(held < softLimit() - 32, qPrintable(QString::number(held)));
    for (int fd : flood)
        ::close(fd);
    server.kill();
    QVERIFY(server.waitForFinished(10000));
}

void TestServerLimits::filesAreForTheOwnerAndCommitsWaitForTheDisk() {
    if (onPostgreSQL()) QSKIP("the files and the synchronous setting of an SQLite database");
    TestOffice office;
    ServerClient client(*office.office);
    const Fields mail{{"dameda", "0"}, {"command", ""}, {"mailto", "access-notice@kaden-hosyou.example.jp"},
                      {"subject", "s"}, {"message", "m"}, {"end", "end"}};
    client.postRaw("kaden/tomail8.cgi", ServerClient::encode(mail));
    for (const QString& path : {office.dbPath(), office.dbPath() + "-wal", office->mailLogPath()}) {
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QCOMPARE(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // 2 is FULL: a commit is on the disk before the record is acknowledged.
    QCOMPARE(count(*office.office, "PRAGMA synchronous"), 2);
}

void TestServerLimits::concurrentWritersStoreEveryRecordOnce() {
    TestOffice office;
    office->setSetting("velmaron", "year", "2026");
    office->setSetting("velmaron", "mon", "6");
    office->setSetting("velmaron", "mday", "15");
    const int before = count(*office.office, "SELECT COUNT(*) FROM contracts");
    // Eight stores at once, each registering and reading its list in turn:
    // readers and writers meet on every worker.
    constexpr int kClients = 8, kEach = 12;
    QList<std::shared_ptr<ServerClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.append(std::make_shared<ServerClient>(*office.office));
        QVERIFY(clients.last()->login("sora", "sora"));
    }
    QList<QNetworkReply*> pending;
    QStringList acknowledged;
    int failures = 0, sent = 0;
    const auto request = [&](int c, int n) {
        const bool store = n % 2 == 0;
        Fields all{{"dameda", "0"}, {"command", store ? "keiyakutouroku" : "rirekiyomu"}};
        all += store ? registration(c * 1000 + n)
                     : Fields{{"ango", "5678"}, {"idnowa", "sora"}, {"tannen", "2026"}, {"mainkankaku", "60"}};
        all.append(qMakePair(QStringLiteral("end"), QStringLiteral("end")));
        QNetworkRequest r(QUrl(office->baseAddress() + clients[c]->sitePath(store ? kKeisan : kList)));
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QNetworkReply* reply = clients[c]->network().post(r, ServerClient::encode(all));
        ++sent;
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, store, c, n] {
            const QString body = QString::fromUtf8(reply->readAll());
            if (reply->error() != QNetworkReply::NoError || body.contains("error=")) ++failures;
            else if (store) acknowledged << QStringLiteral("LOAD-%1").arg(c * 1000 + n);
            pending.removeOne(reply);
            reply->deleteLater();
        });
        pending.append(reply);
    };
    for (int n = 0; n < kEach; ++n)
        for (int c = 0; c < kClients; ++c)
            request(c, n);
    QVERIFY(waitFor([&] { return pending.isEmpty(); }, 60000));
    QCOMPARE(failures, 0);
    QCOMPARE(acknowledged.size(), kClients * kEach / 2);
    QCOMPARE(count(*office.office, "SELECT COUNT(*) FROM contracts") - before, int(acknowledged.size()));
    QCOMPARE(count(*office.office, "SELECT COUNT(DISTINCT yobia) FROM contracts WHERE yobia LIKE 'LOAD-%'"),
             int(acknowledged.size()));
}

void TestServerLimits::waitingWritersCommitTogetherAndFailAlone() {
    if (onPostgreSQL()) QSKIP("PostgreSQL commits its writers side by side");
    TestOffice office;
    office->setSetting("velmaron", "year", "2026");
    office->setSetting("velmaron", "mon", "6");
    office->setSetting("velmaron", "mday", "15");
    // The member's flag, written after the contract, cannot be written while a
    // contract for 拒否 is there: that registration fails after its contract
    // was stored, and must take it back without the others' contracts.
    QSqlQuery q(office->database());
    QVERIFY(q.exec("CREATE TRIGGER refuse_flag BEFORE UPDATE OF uyobil ON members"
                   " WHEN EXISTS (SELECT 1 FROM contracts WHERE tname = '拒否')"
                   " BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    const int before = count(*office.office, "SELECT COUNT(*) FROM contracts");
    constexpr int kClients = 6, kRefused = 2;
    QList<std::shared_ptr<ServerClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.append(std::make_shared<ServerClient>(*office.office));
        QVERIFY(clients.last()->login("sora", "sora"));
    }
    Store& store = office->store();
    const qint64 commits = store.groupCommits();
    store.holdGroups(true);
    // A failed check below must not leave the writer held: the server's
    // workers would wait for it forever as the office shuts down.
    auto release = qScopeGuard([&] { store.holdGroups(false); });
    QMap<int, QString> answers; // client -> status and body
    for (int c = 0; c < kClients; ++c) {
        Fields f{{"dameda", "0"}, {"command", "keiyakutouroku"}};
        f += registration(c);
        if (c == kRefused)
            for (auto& p : f)
                if (p.first == "tname") p.second = "拒否";
        f.append(qMakePair(QStringLiteral("end"), QStringLiteral("end")));
        QNetworkRequest r(QUrl(office->baseAddress() + clients[c]->sitePath(kKeisan)));
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QNetworkReply* reply = clients[c]->network().post(r, ServerClient::encode(f));
        QObject::connect(reply, &QNetworkReply::finished, reply, [&answers, reply, c] {
            answers[c] = QStringLiteral("%1 %2")
                             .arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())
                             .arg(QString::fromUtf8(reply->readAll()));
            reply->deleteLater();
        });
    }
    // They wait for the writer, and none is answered before its commit. A
    // worker of the library's pool may have taken two of the connections, and
    // then the second reaches the writer only after the first is answered: all
    // that wait now go in one commit, the rest each in a later one.
    // A worker of the library's pool may also take all the connections at
    // once and serve them one after another: then no group forms at all, and
    // this run shows nothing either way.
    waitFor([&] { return store.waitingWriters() == kClients; }, 20000);
    const int grouped = store.waitingWriters();
    if (grouped < 2) QSKIP("the server's workers took the connections one after another");
    QVERIFY(answers.isEmpty());
    QCOMPARE(count(*office.office, "SELECT COUNT(*) FROM contracts"), before);
    store.holdGroups(false);
    QVERIFY(waitFor([&] { return answers.size() == kClients; }, 60000));
    QVERIFY(store.groupCommits() - commits >= 1);
    QVERIFY2(store.groupCommits() - commits <= 1 + (kClients - grouped),
             qPrintable(QStringLiteral("%1 commits for %2 waiting").arg(store.groupCommits() - commits).arg(grouped)));
    for (int c = 0; c < kClients; ++c) {
        const QString number = contract(c).value("yobia");
        const int stored = count(*office.office,
                                 QStringLiteral("SELECT COUNT(*) FROM contracts WHERE yobia = '%1'").arg(number));
        if (c == kRefused) {
            QCOMPARE(answers[c], QString("500 error=サーバーで問題が発生しました"));
            QCOMPARE(stored, 0);
        } else {
            QVERIFY2(answers[c].startsWith("200 ") && !answers[c].contains("error="), qPrintable(answers[c]));
            QCOMPARE(stored, 1);
        }
    }
    QCOMPARE(count(*office.office, "SELECT COUNT(*) FROM contracts"), before + kClients - 1);
}

void TestServerLimits::longWriteOutIsWrittenWhileItIsMade() {
    TestOffice office;
    constexpr int kContracts = 3000;
    office->store().writeTransaction([&] {
        for (int i = 0; i < kContracts; ++i) {
            QMap<QString, QString> c = contract(i);
            c.insert("snenw", "2025");
            c.insert("stuki", QString::number(1 + i % 12));
            c.insert("hokin", "100");
            QVERIFY(office->addContract("velmaron", "sora", c) > 0);
        }
    });
    // Opened as the client opens it: signed with the key of sora's session.
    ServerClient sora(*office.office);
    QVERIFY(sora.login("sora", "sora"));
    const Fields query = ServerClient::signQuery({{"command", "kaiinkeiyakuen"}, {"nenwa", "2025"}, {"idwa", "sora"},
                                                  {"imanen", "2020"}, {"ango", "5678"}},
                                                 sora.pageKey(), QDateTime::currentSecsSinceEpoch());
    const QByteArray request = "GET /kaden/velmaron/kakidashi8.cgi?" + ServerClient::encode(query) +
                               " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    // A browser that leaves after the first piece costs the server nothing.
    {
        Peer leaving(*office.office);
        leaving.send(request);
        QVERIFY(waitFor([&] { return leaving.untilAnswers(1, 0).contains("\r\n\r\n"); }));
    }
    Peer browser(*office.office);
    browser.send(request);
    const QByteArray all = browser.untilClosed();
    const qsizetype headEnd = all.indexOf("\r\n\r\n");
    QVERIFY(all.startsWith("HTTP/1.1 200"));
    QVERIFY(all.left(headEnd).contains("Transfer-Encoding: chunked"));
    QVERIFY(!all.left(headEnd).contains("Content-Length"));
    // Taken apart as a browser does; a missing or cut piece shows here.
    QByteArray page;
    qsizetype at = headEnd + 4;
    int pieces = 0;
    for (;;) {
        const qsizetype lineEnd = all.indexOf("\r\n", at);
        QVERIFY(lineEnd > at);
        bool ok = false;
        const qsizetype size = all.mid(at, lineEnd - at).toLongLong(&ok, 16);
        QVERIFY(ok);
        if (size == 0) break;
        page += all.mid(lineEnd + 2, size);
        QCOMPARE(all.mid(lineEnd + 2 + size, 2), QByteArray("\r\n"));
        at = lineEnd + 2 + size + 2;
        ++pieces;
    }
    QVERIFY2(pieces > 10, qPrintable(QString::number(pieces)));
    const QString html = QString::fromUtf8(page);
    QCOMPARE(int(html.count(QRegularExpression("<tr><td class=\"n\">\\d+</td>"))), kContracts);
    QVERIFY(html.contains(QStringLiteral("<td>%1件</td>").arg(kContracts)));
    QVERIFY(html.contains(QStringLiteral("<td class=\"n\">300,000</td>")));
    QVERIFY(html.endsWith("</html>\n"));
    // The server is still there for the next one.
    ServerClient client(*office.office);
    QCOMPARE(client.postRaw("kaden/velmaron/" + kKanri, kSettingsBody).status, 200);
}

void TestServerLimits::piecesLeaveWhileTheRestIsMade() {
    // A page written while it is made: its head and each piece go to the
    // client at once, not when the producer is done or a megabyte waits. The
    // producer here holds after its first piece until the client has it.
    QSemaphore clientHasFirstPiece;
    bool heldBack = false;
    HttpFrontend front(
        [&](const HttpCall&) {
            HttpAnswer a;
            a.body = "head of the page\n";
            a.stream = [&](const HttpAnswer::Writer& write) {
                write("first piece\n");
                heldBack = !clientHasFirstPiece.tryAcquire(1, 20000);
                write("second piece\n");
            };
            return a;
        },
        [](int status) {
            HttpAnswer a;
            a.status = status;
            return a;
        });
    const quint16 at = front.listen(QHostAddress::LocalHost, 0);
    QVERIFY(at != 0);
    QTcpSocket browser;
    QByteArray received;
    QObject::connect(&browser, &QTcpSocket::readyRead, &browser, [&] {
        received += browser.readAll();
        if (received.contains("first piece")) clientHasFirstPiece.release();
    });
    browser.connectToHost(QHostAddress::LocalHost, at);
    QVERIFY(browser.waitForConnected(5000));
    browser.write("GET /page HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    QVERIFY(waitFor([&] { return browser.state() == QAbstractSocket::UnconnectedState; }, 40000));
    QVERIFY2(!heldBack, received.constData());
    QVERIFY(received.contains("head of the page\n"));
    QVERIFY(received.indexOf("first piece") < received.indexOf("second piece"));
    QVERIFY(received.endsWith("0\r\n\r\n"));
}

QTEST_GUILESS_MAIN(TestServerLimits)
#include "tst_server_limits.moc"
