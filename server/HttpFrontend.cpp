#include "HttpFrontend.h"

#include <QAtomicInteger>
#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWaitCondition>
#include <sys/resource.h>
#include <sys/socket.h>

QByteArray HttpCall::header(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

namespace {

// Bytes of an answer being written while it is made that the client has not
// taken yet; the producer waits above this.
constexpr qint64 kStreamWindow = 1024 * 1024;

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

int connectionCap() {
    // Every connection holds a file handle; stay well under the process's
    // limit so that the database, the log and new clients always find one.
    rlimit nofile{};
    if (getrlimit(RLIMIT_NOFILE, &nofile) != 0) return 256;
    const rlim_t soft = nofile.rlim_cur == RLIM_INFINITY ? 4096 : nofile.rlim_cur;
    return int(qBound<rlim_t>(16, soft * 3 / 4, 1024));
}

struct StreamState {
    QAtomicInt gone = 0; // the connection closed
};

} // namespace

// ---- one thread's connections ---------------------------------------------

// Each worker thread runs an event loop of its own with its share of the
// connections: it reads their requests, runs the handler and writes the
// answers itself, so that no request crosses threads.
class HttpFrontend::Loop : public QObject {
public:
    Loop(HttpFrontend* owner, int cap) : m_owner(owner), m_limits(owner->m_limits), m_cap(cap) {}
    void adopt(qintptr descriptor);
    void dispatch(quint64 id, const HttpCall& call);
    void forget(quint64 id);
    void closeAll();

    HttpFrontend* m_owner;
    const HttpLimits& m_limits;
    int m_cap;
    QHash<quint64, Connection*> m_connections;
    quint64 m_nextId = 1;
};

// ---- one connection ---------------------------------------------------------

class HttpFrontend::Connection : public QObject {
    friend class Loop;

public:
    enum class Phase { Idle, Reading, Busy, Draining, Closing };

    Connection(Loop* front, quint64 id, QTcpSocket* socket)
        : QObject(front), m_front(front), m_id(id), m_socket(socket) {
        socket->setParent(this);
        // Qt would otherwise read everything the peer sends into memory.
        socket->setReadBufferSize(64 * 1024);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &Connection::timedOut);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::readMore);
        connect(socket, &QTcpSocket::bytesWritten, this, &Connection::written);
        connect(socket, &QTcpSocket::disconnected, this, &Connection::close);
        m_seen.start();
        m_timer.start(front->m_limits.idleMs);
    }
    ~Connection() override {
        if (m_stream) m_stream->gone.storeRelaxed(1);
    }

    Phase phase() const { return m_phase; }
    qint64 quietMs() const { return m_seen.elapsed(); }

    // Answers with a refusal and closes. A peer that may still be sending is
    // read to the end first (within the request time), or closing with its
    // bytes unread would reset the connection and lose the answer.
    void refuse(int status) {
        HttpAnswer a = m_front->m_owner->refusalFor(status);
        m_keepAlive = false;
        writeAnswer(a, false);
        if (m_phase == Phase::Reading || m_socket->bytesAvailable() > 0) {
            linger();
            return;
        }
        m_phase = Phase::Closing;
        m_timer.stop();
        m_socket->disconnectFromHost();
        // A peer that takes nothing is cut off.
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            QTimer::singleShot(1000, m_socket, [s = m_socket] { s->abort(); });
    }

    void readMore() {
        if (m_phase == Phase::Busy || m_phase == Phase::Closing) return; // one request at a time
        if (m_phase == Phase::Draining) {
            // Dropped as it comes, into one small buffer.
            char junk[16 * 1024];
            qint64 n = 0;
            while (m_drainLeft != 0 && (n = m_socket->read(junk, m_drainLeft < 0 ? qint64(sizeof junk)
                                                                                 : qMin<qint64>(m_drainLeft, sizeof junk))) > 0)
                if (m_drainLeft > 0) m_drainLeft -= n;
            if (m_drainLeft == 0) finishAnswer();
            return;
        }
        const HttpLimits& lim = m_front->m_limits;
        const qint64 room = (m_haveHead ? m_headEnd + m_bodyLength : lim.maxHeaderBytes + 4) - m_buffer.size();
        if (room > 0) m_buffer += m_socket->read(room);
        if (m_buffer.isEmpty()) return;
        m_seen.restart();
        if (m_phase == Phase::Idle) {
            // Blank lines between requests are allowed and skipped.
            qsizetype skip = 0;
            while (skip < m_buffer.size() && (m_buffer.at(skip) == '\r' || m_buffer.at(skip) == '\n'))
                ++skip;
            m_buffer.remove(0, skip);
            if (m_buffer.isEmpty()) return;
            m_phase = Phase::Reading;
            m_timer.start(lim.requestMs);
        }
        if (!m_haveHead && !parseHead()) return;
        if (m_phase != Phase::Reading) return;
        if (m_buffer.size() < m_headEnd + m_bodyLength) {
            if (m_socket->bytesAvailable() > 0) QTimer::singleShot(0, this, &Connection::readMore);
            return;
        }
        m_call.body = m_buffer.mid(m_headEnd, m_bodyLength);
        m_buffer.remove(0, m_headEnd + m_bodyLength);
        m_haveHead = false;
        m_phase = Phase::Busy;
        m_timer.stop();
        const HttpCall call = std::move(m_call);
        m_call = {};
        m_front->dispatch(m_id, call);
    }

    // The whole answer, or the head and first part of one written while it is made.
    qint64 writeAnswer(const HttpAnswer& a, bool chunked) {
        QByteArray out;
        out.reserve(256 + a.body.size());
        out += "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reasonPhrase(a.status) + "\r\n";
        out += "Content-Type: " + a.contentType + "\r\n";
        if (chunked) out += "Transfer-Encoding: chunked\r\n";
        else out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        for (const auto& h : a.headers)
            out += h.first + ": " + h.second + "\r\n";
        out += m_keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        if (!m_headOnly) {
            if (chunked && !a.body.isEmpty())
                out += QByteArray::number(a.body.size(), 16) + "\r\n" + a.body + "\r\n";
            else if (!chunked)
                out += a.body;
        }
        m_socket->write(out);
        return out.size();
    }

    void answer(const HttpAnswer& a) {
        if (m_phase != Phase::Busy) return;
        writeAnswer(a, false);
        finishAnswer();
    }

    // An answer written while it is made. The producer runs here, on this
    // connection's thread; each piece waits until the client has taken all
    // but a window of what went before.
    void stream(const HttpAnswer& a) {
        m_stream = std::make_shared<StreamState>();
        const std::shared_ptr<StreamState> state = m_stream;
        QPointer<QTcpSocket> socket = m_socket;
        writeAnswer(a, true);
        // The producer holds this thread's event loop: what is written goes
        // out now, or it would wait for the end of the page (or a full window).
        m_socket->flush();
        const bool headOnly = m_headOnly;
        const int writeMs = m_front->m_limits.writeMs;
        const auto write = [state, socket, headOnly, writeMs](const QByteArray& piece) {
            if (state->gone.loadRelaxed() || !socket || socket->state() != QAbstractSocket::ConnectedState)
                return false;
            if (piece.isEmpty() || headOnly) return true;
            socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
            socket->flush();
            while (socket && socket->bytesToWrite() > kStreamWindow)
                if (!socket->waitForBytesWritten(writeMs)) return false;
            return socket && socket->state() == QAbstractSocket::ConnectedState;
        };
        try {
            a.stream(write);
        } catch (...) {
            // Half a page is no page: the client sees the connection end early.
            if (m_socket) m_socket->abort();
            return;
        }
        if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) return;
        if (!m_headOnly) m_socket->write("0\r\n\r\n");
        m_stream.reset();
        finishAnswer();
    }

    void close() {
        if (m_phase == Phase::Closing && m_socket->state() != QAbstractSocket::UnconnectedState) return;
        if (m_stream) m_stream->gone.storeRelaxed(1);
        m_timer.stop();
        m_front->forget(m_id);
        deleteLater();
    }

private:
    bool parseHead() {
        const HttpLimits& lim = m_front->m_limits;
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0 || end + 4 > lim.maxHeaderBytes) {
            if (end >= 0 || m_buffer.size() > lim.maxHeaderBytes) {
                refuse(431);
                return false;
            }
            return false; // wait for more
        }
        m_headEnd = end + 4;
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        const QList<QByteArray> start = lines.first().trimmed().split(' ');
        if (start.size() != 3 || !start.at(2).startsWith("HTTP/1.")) {
            refuse(400);
            return false;
        }
        m_call = {};
        m_call.method = start.at(0);
        m_headOnly = m_call.method == "HEAD";
        QByteArray target = start.at(1);
        if (target.startsWith("http://") || target.startsWith("https://")) {
            const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
            target = slash < 0 ? QByteArray("/") : target.mid(slash);
        }
        const qsizetype q = target.indexOf('?');
        m_call.path = QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
        m_call.query = q < 0 ? QByteArray() : target.mid(q + 1);
        const bool http10 = start.at(2) == "HTTP/1.0";
        m_keepAlive = !http10;
        m_bodyLength = 0;
        bool expectContinue = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) {
                refuse(400);
                return false;
            }
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            m_call.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
                bool ok = false;
                m_bodyLength = value.toLongLong(&ok);
                if (!ok || m_bodyLength < 0) {
                    refuse(400);
                    return false;
                }
            } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
                refuse(411); // clients of this server send the length
                return false;
            } else if (name.compare("Connection", Qt::CaseInsensitive) == 0) {
                const QByteArray v = value.toLower();
                if (v.contains("close")) m_keepAlive = false;
                else if (v.contains("keep-alive")) m_keepAlive = true;
            } else if (name.compare("Expect", Qt::CaseInsensitive) == 0) {
                expectContinue = value.compare("100-continue", Qt::CaseInsensitive) == 0;
            }
        }
        if (m_bodyLength > lim.maxBodyBytes) {
            // Refused before it is read: the rest is dropped as it comes.
            m_keepAlive = false;
            writeAnswer(m_front->m_owner->refusalFor(413), false);
            m_drainLeft = expectContinue ? 0 : m_bodyLength - (m_buffer.size() - m_headEnd);
            m_buffer.clear();
            m_haveHead = false;
            m_phase = Phase::Draining;
            if (m_drainLeft <= 0) finishAnswer();
            else readMore();
            return false;
        }
        if (expectContinue && m_buffer.size() == m_headEnd) m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        m_haveHead = true;
        return true;
    }

    void linger() {
        m_phase = Phase::Draining;
        m_drainLeft = -1; // until the peer closes or the request time is up
        m_buffer.clear();
        m_haveHead = false;
        if (!m_timer.isActive()) m_timer.start(m_front->m_limits.requestMs);
        if (m_socket->bytesToWrite() == 0) ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
        readMore();
    }

    void finishAnswer() {
        if (!m_keepAlive) {
            m_phase = Phase::Closing;
            m_socket->disconnectFromHost();
            return;
        }
        m_phase = Phase::Idle;
        m_seen.restart();
        m_timer.start(m_front->m_limits.idleMs);
        if (!m_buffer.isEmpty() || m_socket->bytesAvailable() > 0)
            QTimer::singleShot(0, this, &Connection::readMore);
    }

    void written(qint64) {
        if (m_phase == Phase::Draining && m_drainLeft < 0 && m_socket->bytesToWrite() == 0)
            ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
        // An answer the client is still taking is not idleness.
        if (m_phase == Phase::Idle && m_socket->bytesToWrite() > 0) m_timer.start(m_front->m_limits.writeMs);
    }

    void timedOut() {
        if (m_phase == Phase::Busy) return; // the worker answers
        if (m_phase == Phase::Reading) {
            // A request that does not arrive whole in time.
            m_keepAlive = false;
            writeAnswer(m_front->m_owner->refusalFor(408), false);
        }
        m_phase = Phase::Closing;
        m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            QTimer::singleShot(1000, m_socket, [s = m_socket] { s->abort(); });
    }

    Loop* m_front;
    quint64 m_id;
    QTcpSocket* m_socket;
    QTimer m_timer;
    QElapsedTimer m_seen;
    Phase m_phase = Phase::Idle;
    QByteArray m_buffer;
    HttpCall m_call;
    bool m_haveHead = false;
    qsizetype m_headEnd = 0;
    qint64 m_bodyLength = 0;
    qint64 m_drainLeft = 0;
    bool m_keepAlive = true;
    bool m_headOnly = false;
    std::shared_ptr<StreamState> m_stream;
};

void HttpFrontend::Loop::adopt(qintptr descriptor) {
    auto* socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (m_connections.size() >= m_cap) {
        // Make room by dropping the connection that has been quiet longest
        // without a request being answered; when every one is at work, the
        // newcomer is told the server is busy.
        Connection* stalest = nullptr;
        for (Connection* c : std::as_const(m_connections))
            if ((c->phase() == Connection::Phase::Idle || c->phase() == Connection::Phase::Reading) &&
                (!stalest || c->quietMs() > stalest->quietMs()))
                stalest = c;
        if (stalest) {
            forget(stalest->m_id); // it goes when its socket closes
            stalest->refuse(503);
        } else {
            auto* refused = new Connection(this, 0, socket);
            refused->refuse(503);
            return;
        }
    }
    const quint64 id = m_nextId++;
    m_connections.insert(id, new Connection(this, id, socket));
    m_owner->m_open.fetchAndAddRelaxed(1);
}

void HttpFrontend::Loop::dispatch(quint64 id, const HttpCall& call) {
    HttpAnswer a = m_owner->m_handler(call);
    Connection* c = m_connections.value(id);
    if (!c) return;
    if (a.stream) c->stream(a);
    else c->answer(a);
}

void HttpFrontend::Loop::forget(quint64 id) {
    if (m_connections.remove(id)) m_owner->m_open.fetchAndAddRelaxed(-1);
}

void HttpFrontend::Loop::closeAll() {
    const QList<Connection*> open = m_connections.values();
    for (Connection* c : open)
        forget(c->m_id);
    qDeleteAll(open); // each marks its stream gone
}


class HttpFrontend::Worker : public QThread {
public:
    Worker(Loop* loop, std::function<void()> onExit) : m_loop(loop), m_onExit(std::move(onExit)) {}
    void run() override {
        exec();
        m_loop->closeAll();
        delete m_loop; // on its own thread, with its sockets
        if (m_onExit) m_onExit();
    }

private:
    Loop* m_loop;
    std::function<void()> m_onExit;
};

// Refusal answers need the owner; Connection reaches it through its loop.
HttpAnswer HttpFrontend::refusalFor(int status) const {
    return m_refusal(status);
}

// ---- listener ---------------------------------------------------------------

class HttpFrontend::Listener : public QTcpServer {
public:
    explicit Listener(HttpFrontend* front) : QTcpServer(front), m_front(front) {
        // A burst of connections waits in the kernel, not in SYN retries.
        setListenBacklogSize(1024);
        // Out of file handles: wait a moment instead of spinning on the socket.
        connect(this, &QTcpServer::acceptError, this, [this] {
            pauseAccepting();
            QTimer::singleShot(100, this, [this] { resumeAccepting(); });
        });
    }

protected:
    void incomingConnection(qintptr descriptor) override { m_front->accept(descriptor); }

private:
    HttpFrontend* m_front;
};

// ---- front end --------------------------------------------------------------

HttpFrontend::HttpFrontend(Handler handler, Refusal refusal, HttpLimits limits, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_refusal(std::move(refusal)), m_limits(limits) {
    if (m_limits.maxConnections <= 0) m_limits.maxConnections = connectionCap();
    if (m_limits.workers == 0) m_limits.workers = qBound(2, QThread::idealThreadCount(), 8);
}

HttpFrontend::~HttpFrontend() {
    if (m_listener) m_listener->close();
    for (Worker* w : std::as_const(m_workers)) {
        w->quit();
        w->wait();
        delete w;
    }
    m_workers.clear();
    m_loops.clear();
    if (m_inline) {
        m_inline->closeAll();
        delete m_inline;
        m_inline = nullptr;
    }
}

void HttpFrontend::setWorkerExit(std::function<void()> onExit) {
    m_workerExit = std::move(onExit);
}

quint16 HttpFrontend::listen(const QHostAddress& address, quint16 port) {
    if (!m_listener) {
        m_listener = new Listener(this);
        const int n = qMax(1, m_limits.workers);
        const int share = qMax(1, m_limits.maxConnections / n);
        if (m_limits.workers < 0) {
            m_inline = new Loop(this, m_limits.maxConnections);
            m_loops.append(m_inline);
        } else {
            for (int i = 0; i < n; ++i) {
                auto* loop = new Loop(this, share);
                auto* worker = new Worker(loop, m_workerExit);
                worker->setObjectName(QStringLiteral("kaden-worker-%1").arg(i));
                loop->moveToThread(worker);
                worker->start();
                m_loops.append(loop);
                m_workers.append(worker);
            }
        }
    }
    if (!m_listener->isListening() && !m_listener->listen(address, port)) return 0;
    return m_listener->serverPort();
}

int HttpFrontend::openConnections() const {
    return m_open.loadRelaxed();
}

void HttpFrontend::accept(qintptr descriptor) {
    // Round robin keeps the shares even.
    Loop* loop = m_loops.at(int(m_nextLoop++ % quint64(m_loops.size())));
    if (loop == m_inline) loop->adopt(descriptor);
    else QMetaObject::invokeMethod(loop, [loop, descriptor] { loop->adopt(descriptor); }, Qt::QueuedConnection);
}
