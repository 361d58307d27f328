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
#include <deque>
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
    QAtomicInteger<qint64> inFlight = 0; // handed over, not yet taken by the kernel
    QAtomicInt gone = 0;                 // the connection closed
};

} // namespace

// ---- worker pool ----------------------------------------------------------

struct HttpFrontend::Pool {
    QMutex mutex;
    QWaitCondition wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    QList<QThread*> threads;

    void start(int n, const std::function<void()>& onExit) {
        for (int i = 0; i < n; ++i) {
            QThread* t = QThread::create([this, onExit] {
                for (;;) {
                    std::function<void()> job;
                    {
                        QMutexLocker lock(&mutex);
                        while (jobs.empty() && !stopping)
                            wake.wait(&mutex);
                        if (jobs.empty()) break;
                        job = std::move(jobs.front());
                        jobs.pop_front();
                    }
                    job();
                }
                if (onExit) onExit();
            });
            t->setObjectName(QStringLiteral("kaden-worker-%1").arg(i));
            t->start();
            threads.append(t);
        }
    }
    void post(std::function<void()> job) {
        QMutexLocker lock(&mutex);
        jobs.push_back(std::move(job));
        wake.wakeOne();
    }
    void stop() {
        {
            QMutexLocker lock(&mutex);
            stopping = true;
            jobs.clear();
            wake.wakeAll();
        }
        for (QThread* t : std::as_const(threads)) {
            t->wait();
            delete t;
        }
        threads.clear();
    }
};

// ---- one connection ---------------------------------------------------------

class HttpFrontend::Connection : public QObject {
public:
    enum class Phase { Idle, Reading, Busy, Draining, Closing };

    Connection(HttpFrontend* front, quint64 id, QTcpSocket* socket)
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
        HttpAnswer a = m_front->m_refusal(status);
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
        m_front->dispatch(m_id, std::move(m_call));
        m_call = {};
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

    void startStream(const HttpAnswer& a, std::shared_ptr<StreamState> state) {
        if (m_phase != Phase::Busy) {
            state->gone.storeRelaxed(1);
            return;
        }
        m_stream = std::move(state);
        m_stream->inFlight.fetchAndAddRelaxed(writeAnswer(a, true));
    }
    void streamPiece(const QByteArray& framed) {
        if (!m_headOnly) m_socket->write(framed);
        else if (m_stream) m_stream->inFlight.fetchAndAddRelaxed(-framed.size());
    }
    void endStream() {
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
            writeAnswer(m_front->m_refusal(413), false);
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

    void written(qint64 n) {
        if (m_stream) m_stream->inFlight.fetchAndAddRelaxed(-n);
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
            writeAnswer(m_front->m_refusal(408), false);
        }
        m_phase = Phase::Closing;
        m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            QTimer::singleShot(1000, m_socket, [s = m_socket] { s->abort(); });
    }

    HttpFrontend* m_front;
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
    : QObject(parent), m_handler(std::move(handler)), m_refusal(std::move(refusal)), m_limits(limits),
      m_pool(std::make_unique<Pool>()) {
    if (m_limits.maxConnections <= 0) m_limits.maxConnections = connectionCap();
    if (m_limits.workers == 0) m_limits.workers = qBound(2, QThread::idealThreadCount(), 8);
}

HttpFrontend::~HttpFrontend() {
    if (m_listener) m_listener->close();
    const QList<Connection*> open = m_connections.values();
    m_connections.clear();
    qDeleteAll(open); // each marks its stream gone
    // Workers finish what they run; what they post to this object is dropped.
    m_pool->stop();
}

void HttpFrontend::setWorkerExit(std::function<void()> onExit) {
    m_workerExit = std::move(onExit);
}

quint16 HttpFrontend::listen(const QHostAddress& address, quint16 port) {
    if (!m_listener) {
        m_listener = new Listener(this);
        if (m_limits.workers > 0) m_pool->start(m_limits.workers, m_workerExit);
    }
    if (!m_listener->isListening() && !m_listener->listen(address, port)) return 0;
    return m_listener->serverPort();
}

int HttpFrontend::openConnections() const {
    return int(m_connections.size());
}

void HttpFrontend::accept(qintptr descriptor) {
    auto* socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (m_connections.size() >= m_limits.maxConnections) {
        // Make room by dropping the connection that has been quiet longest
        // without a request being answered; when every one is at work, the
        // newcomer is told the server is busy.
        Connection* stalest = nullptr;
        for (Connection* c : std::as_const(m_connections))
            if ((c->phase() == Connection::Phase::Idle || c->phase() == Connection::Phase::Reading) &&
                (!stalest || c->quietMs() > stalest->quietMs()))
                stalest = c;
        if (stalest) {
            // It goes when its socket closes.
            forget(m_connections.key(stalest));
            stalest->refuse(503);
        } else {
            auto* refused = new Connection(this, 0, socket);
            refused->refuse(503);
            return;
        }
    }
    const quint64 id = m_nextId++;
    m_connections.insert(id, new Connection(this, id, socket));
}

void HttpFrontend::dispatch(quint64 id, HttpCall call) {
    if (m_limits.workers < 0) {
        // No workers: answer on this thread, the page written out at once.
        HttpAnswer a = m_handler(call);
        Connection* c = m_connections.value(id);
        if (!c) return;
        if (!a.stream) {
            c->answer(a);
            return;
        }
        auto stream = std::move(a.stream);
        c->startStream(a, std::make_shared<StreamState>());
        stream([c](const QByteArray& piece) {
            if (!piece.isEmpty()) c->streamPiece(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
            return true;
        });
        c->endStream();
        return;
    }
    m_pool->post([this, id, call = std::move(call)] {
        HttpAnswer a = m_handler(call);
        if (!a.stream) {
            QMetaObject::invokeMethod(this, [this, id, a = std::move(a)] { deliver(id, a); }, Qt::QueuedConnection);
            return;
        }
        auto produce = std::move(a.stream);
        a.stream = nullptr;
        // The head goes first; the pieces follow in order on the same queue.
        const auto s = std::make_shared<StreamState>();
        QMetaObject::invokeMethod(
            this,
            [this, id, s, a = std::move(a)] {
                if (Connection* c = m_connections.value(id)) c->startStream(a, s);
                else s->gone.storeRelaxed(1);
            },
            Qt::QueuedConnection);
        const int writeMs = m_limits.writeMs;
        produce([this, id, s, writeMs](const QByteArray& piece) {
            if (s->gone.loadRelaxed()) return false;
            if (piece.isEmpty()) return true;
            QByteArray framed = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
            s->inFlight.fetchAndAddRelaxed(framed.size());
            QMetaObject::invokeMethod(
                this,
                [this, id, framed = std::move(framed)] {
                    if (Connection* c = m_connections.value(id)) c->streamPiece(framed);
                },
                Qt::QueuedConnection);
            QElapsedTimer waited;
            waited.start();
            while (s->inFlight.loadRelaxed() > kStreamWindow && !s->gone.loadRelaxed()) {
                if (waited.elapsed() > writeMs) return false;
                QThread::msleep(1);
            }
            return !s->gone.loadRelaxed();
        });
        QMetaObject::invokeMethod(
            this,
            [this, id] {
                if (Connection* c = m_connections.value(id)) c->endStream();
            },
            Qt::QueuedConnection);
    });
}

void HttpFrontend::deliver(quint64 id, HttpAnswer answer) {
    if (Connection* c = m_connections.value(id)) c->answer(answer);
}

void HttpFrontend::forget(quint64 id) {
    m_connections.remove(id);
}
