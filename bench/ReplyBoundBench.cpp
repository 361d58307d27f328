// Memory of the client's transport when a server sends an oversized reply.
// A local server streams a reply of the given size (no length announced) as
// fast as the client reads it; the client's HttpTransport receives it with
// its reply bound (4 MB) and, for comparison, without a bound. Peak resident
// memory is read after each case; the baseline is an ordinary 40 KB reply in
// the same run.
#include "net/Transport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

using namespace kaden;

namespace {

qint64 peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Answers every request with `bytes` of reply body, written as the client reads.
class StreamServer : public QObject {
public:
    qint64 bytes = 0;
    StreamServer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("end=end") || s->property("going").toBool())
                        return;
                    s->setProperty("going", true);
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
                    auto left = std::make_shared<qint64>(bytes);
                    auto more = [s, left] {
                        static const QByteArray chunk(64 * 1024, 'x');
                        while (*left > 0 && s->bytesToWrite() < 4 * chunk.size()) {
                            const qint64 n = std::min<qint64>(*left, chunk.size());
                            s->write(chunk.constData(), n);
                            *left -= n;
                        }
                        if (*left == 0 && s->bytesToWrite() == 0)
                            s->disconnectFromHost();
                    };
                    connect(s, &QTcpSocket::bytesWritten, s, more);
                    more();
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/kaden/x/kadenkanri8.cgi").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
};

struct Outcome {
    bool ok;
    qint64 ms;
    qint64 peakKb;
};

Outcome fetch(HttpTransport& t, StreamServer& server, qint64 bytes) {
    server.bytes = bytes;
    QEventLoop loop;
    PostResult got;
    QElapsedTimer timer;
    timer.start();
    t.post(server.url(), {{QStringLiteral("dameda"), QStringLiteral("0")}, {QStringLiteral("end"), QStringLiteral("end")}},
           [&](const PostResult& r) {
               got = r;
               loop.quit();
           });
    loop.exec();
    return {got.ok, timer.elapsed(), peakRssKb()};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qint64 huge = app.arguments().size() > 1 ? app.arguments().at(1).toLongLong() : qint64(2) * 1024 * 1024 * 1024;
    const qint64 unboundedSize = 256 * 1024 * 1024;
    QTemporaryDir dir;
    StreamServer server;
    HttpTransport t(dir.filePath("cookies.txt"), 0);

    const Outcome base = fetch(t, server, 40 * 1024);
    const Outcome bounded = fetch(t, server, huge);
    t.setMaxReplyBytes(0);
    const Outcome unbounded = fetch(t, server, unboundedSize);

    std::printf("%-34s %8s %10s %14s %10s\n", "case", "outcome", "ms", "peak RSS MB", "vs base");
    auto row = [&](const char* name, const Outcome& o) {
        std::printf("%-34s %8s %10lld %14.1f %9.2fx\n", name, o.ok ? "reply" : "failed", static_cast<long long>(o.ms),
                    o.peakKb / 1024.0, double(o.peakKb) / double(base.peakKb));
    };
    row("40 KB reply (baseline)", base);
    const QByteArray hugeName = QByteArray::number(huge / (1024 * 1024)) + " MB reply, 4 MB bound";
    row(hugeName.constData(), bounded);
    row("256 MB reply, no bound", unbounded);
    return 0;
}
