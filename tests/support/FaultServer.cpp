/*
 * Answers HTTP requests on a loopback port with a chosen failure, or relays them to an upstream
 * server. A request is gathered over as many reads as it takes, reduced to a key, counted and
 * matched to a rule; the fault found is then played out on that connection. This runs in the
 * object's own thread, except for the endless bodies, which are written by threads that share the
 * descriptor list (under its mutex), the stop flag and the byte counter with it. While connections
 * are refused, a second socket keeps the port number bound without listening.
 */
#include "FaultServer.h"

#include "FormCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kaden::test {

namespace {
// Per-connection read state, kept on the socket.
const char* kBuffer = "faultBuffer";
} // namespace

// Binds without ever calling listen(), so the kernel refuses connections to the port while the
// number stays taken. On failure m_fd is negative.
HeldPort::HeldPort(quint16 port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    // Bound over the connections that closed on the port (TIME_WAIT) as a
    // server that listens again would be; a port bound so is still passed
    // over when the kernel picks a free one, for a server or a connection.
    const int on = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // getsockname reads back the number really bound, which matters for port 0, where the kernel
    // picks one.
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(m_fd);
        // Keeps the destructor from closing the same number again, when it may already belong to
        // another descriptor.
        m_fd = -1;
        return;
    }
    m_port = ntohs(a.sin_port);
}

HeldPort::~HeldPort() {
    if (m_fd >= 0)
        ::close(m_fd);
}

QString HeldPort::address() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

FaultServer::FaultServer(const QString& upstream, QObject* parent)
    : QObject(parent), m_upstream(upstream), m_nam(new QNetworkAccessManager(this)) {
    // Without a jar the manager neither keeps upstream cookies nor adds its own; the client's
    // Cookie header is passed on by hand in forward().
    m_nam->setCookieJar(nullptr);
    connect(&m_server, &QTcpServer::newConnection, this, &FaultServer::onConnection);
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("fault server did not listen");
    // Kept apart from the server, which reports port 0 once closed, while address() and a later
    // listen need the same number.
    m_port = m_server.serverPort();
}

FaultServer::~FaultServer() {
    // The order matters: the flag stops the loops, shutdown wakes a blocked send or recv, and then
    // the threads are joined. The lock must be let go before the joins, because a thread takes it
    // to remove its descriptor on the way out.
    m_stopping = true;
    {
        std::lock_guard<std::mutex> lock(m_floodMutex);
        for (int fd : m_floodFds)
            ::shutdown(fd, SHUT_RDWR); // a write that blocks returns
    }
    for (std::thread& t : m_floods)
        t.join();
}

QString FaultServer::address() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

void FaultServer::refuseConnections(bool on) {
    if (on) {
        if (!m_server.isListening())
            return;
        // Closed before the port is held, since a port with a listening socket cannot be bound a
        // second time, even with SO_REUSEADDR.
        m_server.close();
        m_held = std::make_unique<HeldPort>(m_port);
        if (!m_held->held())
            qFatal("fault server could not hold port %u", unsigned(m_port));
        // The client keeps connections open for the requests to come; a
        // server that went away has none. Those without a request yet go
        // now, and one with a request whose reply is on its way is answered.
        for (const QPointer<QTcpSocket>& s : std::as_const(m_open))
            if (s && s->property(kBuffer).toByteArray() != "-")
                s->abort();
    } else if (!m_server.isListening()) {
        // Listens while the port is still held (both bound for reuse, only
        // one listening), so that it is never free in between.
        if (!m_server.listen(QHostAddress::LocalHost, m_port))
            qFatal("fault server did not listen again on port %u", unsigned(m_port));
        m_held.reset();
    }
}

// A refusal acts on the whole port, so key and times play no part in it. Other faults replace the
// rule under their key; a negative times never runs out.
void FaultServer::setFault(const QString& key, Fault fault, int times) {
    if (fault == Fault::refused)
        refuseConnections(true);
    else
        m_rules.insert(key, {fault, times});
}

// Request counts and rewrites stay as they are.
void FaultServer::clearFaults() {
    refuseConnections(false);
    m_rules.clear();
    m_default = Fault::pass;
}

// Looking up a rule uses it up: with times 2, the first two calls return its fault and the third
// the default. So it must be called once per request.
FaultServer::Fault FaultServer::faultFor(const QString& key) {
    auto it = m_rules.find(key);
    if (it == m_rules.end() || it->times == 0)
        return m_default;
    if (it->times > 0)
        --it->times;
    return it->fault;
}

void FaultServer::onConnection() {
    // Sockets are deleted after they disconnect, which leaves null pointers in the list.
    m_open.removeAll(nullptr);
    // One signal can stand for several waiting connections, hence the loop.
    while (QTcpSocket* s = m_server.nextPendingConnection()) {
        m_open.append(s);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadable(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
}

void FaultServer::onReadable(QTcpSocket* s) {
    if (refusing()) {
        s->abort(); // a connection from before the refusal: nothing answers
        return;
    }
    // A request may arrive in pieces, so what came before is kept on the socket and the whole is
    // looked at again.
    QByteArray buf = s->property(kBuffer).toByteArray() + s->readAll();
    s->setProperty(kBuffer, buf);
    const qsizetype headEnd = buf.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = buf.left(headEnd).split('\n');
    qint64 length = 0;
    QByteArray cookie;
    for (const QByteArray& raw : lines.mid(1)) {
        // Splitting at the line feed leaves a carriage return at the end, which this removes.
        const QByteArray line = raw.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (name == "content-length")
            length = line.mid(colon + 1).trimmed().toLongLong();
        else if (name == "cookie")
            cookie = line.mid(colon + 1).trimmed();
    }
    // The 4 is the blank line's two line ends. With a head of 120 bytes and a length of 30,
    // nothing happens until 154 bytes are there. Without a Content-Length the body counts as
    // empty.
    if (buf.size() < headEnd + 4 + length)
        return;
    // The mark also tells refuseConnections() that this request is being answered and its socket
    // must not be aborted.
    s->setProperty(kBuffer, QByteArray("-")); // one request per connection
    disconnect(s, &QTcpSocket::readyRead, this, nullptr);
    const QByteArray path = lines.value(0).split(' ').value(1);
    const QByteArray body = buf.mid(headEnd + 4, length);

    // For the two scripts named here the key is the last part of the path; for other requests it
    // is the command field of the form.
    QString key = QString::fromUtf8(path.mid(path.lastIndexOf('/') + 1));
    if (key != QLatin1String("tomail8.cgi") && key != QLatin1String("zip8.php")) {
        FormFields fields;
        decodeForm(body, &fields);
        key = fields.value(QStringLiteral("command"));
    }
    // Counted before the fault is chosen, so failed requests count too.
    m_counts[key] += 1;

    switch (faultFor(key)) {
    case Fault::pass:
    case Fault::refused: // never a rule
        forward(s, path, cookie, body, key);
        break;
    case Fault::headOfficeRefusal:
        answer(s, "HTTP/1.1 200 OK", "error=" + refusalReason().toUtf8());
        break;
    case Fault::notDone:
        answer(s, "HTTP/1.1 200 OK", "kekka=0");
        break;
    case Fault::lostAnswer:
        // Upstream carries out the request, but the client sees the connection close without a
        // reply.
        forward(s, path, cookie, body, key, true);
        break;
    case Fault::close:
        s->disconnectFromHost();
        break;
    // Nothing is written and the socket stays open, so the client has to give up by itself.
    case Fault::stall:
        break;
    case Fault::status500:
        answer(s, "HTTP/1.1 500 Internal Server Error", "error");
        break;
    case Fault::cutBody:
        // Promises 1000 bytes and sends 19, ending in the middle of a field name.
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n"
                 "passok=1&total=3&na");
        s->flush();
        s->disconnectFromHost();
        break;
    case Fault::garbage: {
        QByteArray junk(3000, '\0');
        auto* rng = QRandomGenerator::global();
        for (char& c : junk)
            c = char(rng->bounded(256));
        // The length is correct, so the HTTP is sound and just the content is noise.
        answer(s, "HTTP/1.1 200 OK", junk);
        break;
    }
    case Fault::empty:
        answer(s, "HTTP/1.1 200 OK", QByteArray());
        break;
    case Fault::oversized:
        streamOversized(s, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
        break;
    case Fault::trickle: {
        // Slow enough to never finish, fast enough that no idle time-out fires.
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n");
        // A child of the socket, so it ends with it. At one byte every 100 ms the promised 100000
        // would take close to three hours.
        auto* drip = new QTimer(s);
        connect(drip, &QTimer::timeout, s, [s] {
            if (s->state() == QAbstractSocket::ConnectedState) s->write("x");
        });
        drip->start(100);
        break;
    }
    case Fault::oversizedLength:
        // The announced length is 2 to the power 31, one more than a signed 32-bit integer holds.
        streamOversized(
            s, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2147483648\r\nConnection: close\r\n\r\n");
        break;
    case Fault::chunked:
        streamOversized(s, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n", true);
        break;
    }
}

// The head comes without its last line end and may hold further header lines, as forward() uses
// it. disconnectFromHost() sends what is still queued before it closes.
void FaultServer::answer(QTcpSocket* s, const QByteArray& head, const QByteArray& body) {
    s->write(head + "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Length: " + QByteArray::number(body.size()) +
             "\r\nConnection: close\r\n\r\n" + body);
    s->disconnectFromHost();
}

void FaultServer::streamOversized(QTcpSocket* s, const QByteArray& head, bool chunked) {
    // The connection goes to the thread: a descriptor of its own, and the
    // socket here lets go of it without closing the connection.
    const int fd = ::dup(int(s->socketDescriptor()));
    // Before the change to blocking below: that flag belongs to the connection and would reach
    // Qt's descriptor as well.
    s->abort();
    s->deleteLater();
    if (fd < 0)
        return;
    // The thread's writes wait for the client (Qt made the socket non-blocking).
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    {
        // Listed before the thread starts, so the destructor can always wake it and the thread
        // finds its entry to erase.
        std::lock_guard<std::mutex> lock(m_floodMutex);
        m_floodFds.push_back(fd);
    }
    m_floods.emplace_back([this, fd, head, chunked] {
        // Stops when the client closes the connection. Chunked: 100 MB, then
        // the last chunk.
        static const QByteArray chunk = QByteArray("total=60&") + QByteArray(64 * 1024 - 9, 'x');
        static const QByteArray framed = QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        constexpr qint64 kChunkedBytes = 100 * 1024 * 1024;
        auto writeAll = [fd](const QByteArray& bytes) {
            qsizetype done = 0;
            while (done < bytes.size()) {
                // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise
                // SIGPIPE and end the process. send() may also take fewer bytes than asked, so the
                // loop goes on from done.
                const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return false;
                done += n;
            }
            return true;
        };
        bool open = writeAll(head);
        qint64 sent = 0;
        while (open && !m_stopping && (!chunked || sent < kChunkedBytes)) {
            open = writeAll(chunked ? framed : chunk);
            if (open) {
                sent += chunk.size();
                // Adds up over all floods and leaves out the chunk framing; a chunk cut short is
                // not counted.
                m_oversizedSent += chunk.size();
            }
        }
        if (open && chunked && !m_stopping) {
            // The zero chunk ends the body. Reading on until the client closes avoids a reset,
            // which unread input could cause and which might lose the tail.
            writeAll("0\r\n\r\n");
            ::shutdown(fd, SHUT_WR);
            char drain[4096];
            while (::recv(fd, drain, sizeof drain, 0) > 0) {}
        }
        if (qEnvironmentVariableIsSet("KADEN_FLOOD_DEBUG"))
            qWarning("flood ended after %lld bytes: %s", sent, strerror(errno));
        // Erased and closed under one lock, so the destructor never shuts down a number that has
        // since been given to something else.
        std::lock_guard<std::mutex> lock(m_floodMutex);
        m_floodFds.erase(std::find(m_floodFds.begin(), m_floodFds.end(), fd));
        ::close(fd);
    });
}

void FaultServer::forward(QTcpSocket* s, const QByteArray& path, const QByteArray& cookie, const QByteArray& body,
                          const QString& key, bool dropAnswer) {
    if (m_upstream.isEmpty()) {
        answer(s, "HTTP/1.1 404 Not Found", "");
        return;
    }
    // Dropping the leading slash keeps the upstream's directory: under /app/ the path /a.php
    // becomes /app/a.php, not /a.php.
    QNetworkRequest req(QUrl(m_upstream).resolved(QUrl::fromEncoded(path.mid(1))));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded; charset=UTF-8"));
    if (!cookie.isEmpty())
        req.setRawHeader("Cookie", cookie);
    QNetworkReply* reply = m_nam->post(req, body);
    // The client may be gone, and its socket deleted, before upstream replies.
    QPointer<QTcpSocket> sock(s);
    connect(reply, &QNetworkReply::finished, this, [this, reply, sock, key, dropAnswer] {
        reply->deleteLater();
        if (!sock)
            return;
        if (dropAnswer) {
            sock->disconnectFromHost();
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QByteArray data = reply->readAll();
        if (const auto change = m_rewrites.value(key)) data = change(data);
        // The status is 0 when upstream gave no HTTP reply; the client then gets 502.
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status ? status : 502) + " Relayed";
        for (const auto& [name, value] : reply->rawHeaderPairs())
            if (name.compare("Set-Cookie", Qt::CaseInsensitive) == 0)
                for (const QByteArray& one : value.split('\n'))
                    head += "\r\nSet-Cookie: " + one;
        answer(sock, head, data);
    });
}

} // namespace kaden::test
