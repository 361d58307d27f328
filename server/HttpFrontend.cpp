#include "HttpFrontend.h"

#include <QThread>
#include <QUrl>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <microhttpd.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <thread>
#include <unordered_set>

QByteArray HttpCall::header(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

namespace {

// Bytes of an answer being written while it is made that the client has not
// taken yet; the producer waits above this.
constexpr qsizetype kStreamWindow = 1024 * 1024;
// Descriptors kept free of connections: the database, its journal, the mail
// log and the listening socket always find one.
constexpr int kSpareFiles = 64;
// Connections closed on a refusal while their peer was still sending, read
// to the end before they are let go: at most this many at once, this long.
constexpr int kMaxLingering = 32;
constexpr int kLingerMs = 2000;

qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 408: return "Request Timeout";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

// Where a connection stands, for the watch on its time.
enum Phase : int {
    idle,    // between requests (or before the first): nothing of a request seen
    reading, // a request line came; the rest of the request is on its way
    busy,    // the request is in; its answer is being made or written
    dropped, // closed by the front end
};

struct Connection {
    MHD_Connection* mhd = nullptr;
    int fd = -1;
    std::atomic<int> phase{idle};
    std::atomic<qint64> since{0};
    bool capped = false; // dropped to keep under the cap (set under the connections' lock)
};

// Moves a connection on, unless the front end has dropped it.
void enter(Connection* c, Phase p) {
    c->since = nowMs();
    int now = c->phase.load();
    while (now != dropped && !c->phase.compare_exchange_weak(now, p)) {
    }
}

struct Request {
    Connection* connection = nullptr;
    QByteArray target; // as sent, still encoded
    HttpCall call;
    bool started = false;
};

// An answer written while it is made: the producer pushes pieces, the
// library pulls them; the connection is suspended while there is nothing to
// pull, and the producer waits while the client has too much to take.
struct Stream {
    std::mutex mutex;
    std::condition_variable taken;
    std::deque<QByteArray> pieces;
    qsizetype offset = 0;   // into the first piece
    qsizetype buffered = 0; // bytes not yet pulled
    bool done = false;
    bool failed = false;
    bool gone = false;      // the library is done with the answer
    bool suspended = false;
    MHD_Connection* connection = nullptr;
    int writeMs = 30000;
};

// Runs the owner's exit step when a pool thread that handled requests ends.
struct ThreadExit {
    std::function<void()> run;
    ~ThreadExit() {
        if (run) run();
    }
};
thread_local ThreadExit t_exit;

} // namespace

struct HttpFrontend::Impl {
    Handler handler;
    Refusal refusal;
    HttpLimits limits;
    HttpTls tls;
    std::function<void()> workerExit;
    MHD_Daemon* daemon = nullptr;
    quint16 port = 0;
    QString error;
    QByteArray certificate, key; // kept while the daemon runs

    std::mutex connectionsMutex;
    std::unordered_set<Connection*> connections;
    std::atomic<int> open{0};

    std::mutex watchMutex;
    std::condition_variable watchWake;
    std::atomic<bool> stopping{false};
    std::thread watch;

    // ---- refusals read to the end -----------------------------------------
    // Closing a socket with bytes unread resets it, and the peer loses the
    // answer it was given (a 413 or 431 to a sender still sending). Such a
    // socket is kept open here a moment on a copy of its descriptor and what
    // still comes is read and dropped, until the peer closes or the time is up.
    std::mutex lingerMutex;
    std::condition_variable lingerWake;
    std::list<std::pair<int, qint64>> lingering; // descriptor, deadline
    std::thread lingerer;

    void linger(int fd) {
        int unread = 0;
        if (fd < 0 || ::ioctl(fd, FIONREAD, &unread) != 0 || unread <= 0) return;
        std::lock_guard lock(lingerMutex);
        if (stopping || int(lingering.size()) >= kMaxLingering) return;
        const int copy = ::dup(fd);
        if (copy < 0) return;
        lingering.emplace_back(copy, nowMs() + qMin(kLingerMs, limits.requestMs));
        lingerWake.notify_all();
    }

    void lingerLoop() {
        std::vector<pollfd> fds;
        char junk[16 * 1024];
        for (;;) {
            {
                std::unique_lock lock(lingerMutex);
                lingerWake.wait(lock, [this] { return stopping || !lingering.empty(); });
                const qint64 now = nowMs();
                for (auto it = lingering.begin(); it != lingering.end();) {
                    if (stopping || now > it->second) {
                        ::close(it->first);
                        it = lingering.erase(it);
                    } else {
                        ++it;
                    }
                }
                if (stopping) return;
                fds.clear();
                for (const auto& l : lingering)
                    fds.push_back({l.first, POLLIN, 0});
            }
            if (fds.empty()) continue;
            ::poll(fds.data(), nfds_t(fds.size()), 50);
            std::lock_guard lock(lingerMutex);
            for (const pollfd& p : fds) {
                if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                ssize_t n = 0;
                while ((n = ::recv(p.fd, junk, sizeof junk, MSG_DONTWAIT)) > 0) {
                }
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                    for (auto it = lingering.begin(); it != lingering.end(); ++it)
                        if (it->first == p.fd) {
                            ::close(it->first);
                            lingering.erase(it);
                            break;
                        }
            }
        }
    }

    struct Producer {
        std::thread thread;
        std::shared_ptr<Stream> stream;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::mutex streamsMutex;
    std::list<Producer> producers;

    // ---- connections --------------------------------------------------------

    // A whole answer of our own straight onto a plain connection that the
    // library is reading from (it writes nothing then), before it is closed.
    void tell(Connection* c, int status) {
        if (!tls.isEmpty()) return;
        const HttpAnswer a = refusal(status);
        QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reasonPhrase(a.status) + "\r\n";
        out += "Content-Type: " + a.contentType + "\r\nContent-Length: " + QByteArray::number(a.body.size()) +
               "\r\nConnection: close\r\n\r\n" + a.body;
        (void)::send(c->fd, out.constData(), size_t(out.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    // Ends a connection at once: the library sees it closed and lets its
    // descriptor go. Called with connectionsMutex held.
    void drop(Connection* c, int status) {
        if (c->phase.exchange(dropped) == dropped) return;
        open.fetch_sub(1); // no longer counted, though the library may not have closed it yet
        if (status) tell(c, status);
        ::shutdown(c->fd, SHUT_RDWR);
    }

    void started(MHD_Connection* mhd, void** context) {
        auto* c = new Connection;
        c->mhd = mhd;
        const MHD_ConnectionInfo* info = MHD_get_connection_info(mhd, MHD_CONNECTION_INFO_CONNECTION_FD);
        c->fd = info ? info->connect_fd : -1;
        c->since = nowMs();
        *context = c;
        std::lock_guard lock(connectionsMutex);
        connections.insert(c);
        if (open.fetch_add(1) + 1 <= limits.maxConnections) return;
        // Over the cap: the connection quiet longest without a request being
        // answered makes room; when every one is at work, the newcomer is
        // told the server is busy.
        Connection* stalest = nullptr;
        const qint64 now = nowMs();
        for (Connection* o : connections) {
            const int p = o->phase.load();
            if (o == c || (p != idle && p != reading)) continue;
            if (!stalest || now - o->since > now - stalest->since) stalest = o;
        }
        Connection* going = stalest ? stalest : c;
        going->capped = true;
        drop(going, 503);
    }

    void closed(void** context) {
        auto* c = static_cast<Connection*>(*context);
        if (!c) return;
        // Dropped for the cap: gone at once. A refusal to a sender still sending: read to the end.
        if (!c->capped) linger(c->fd);
        {
            std::lock_guard lock(connectionsMutex);
            connections.erase(c);
            if (c->phase.load() != dropped) open.fetch_sub(1);
        }
        delete c;
        *context = nullptr;
    }

    // Idle connections and requests that do not arrive whole in time.
    void watchLoop() {
        const int step = qBound(10, qMin(limits.idleMs, limits.requestMs) / 4, 200);
        std::unique_lock wait(watchMutex);
        while (!stopping) {
            watchWake.wait_for(wait, std::chrono::milliseconds(step));
            if (stopping) break;
            const qint64 now = nowMs();
            std::lock_guard lock(connectionsMutex);
            for (Connection* c : connections) {
                const int p = c->phase.load();
                const qint64 quiet = now - c->since.load();
                if (p == idle && quiet > limits.idleMs) drop(c, 0);
                else if (p == reading && quiet > limits.requestMs) drop(c, 408);
            }
        }
    }

    // ---- requests -----------------------------------------------------------

    void* requestStarts(const char* uri, MHD_Connection* mhd) {
        auto* r = new Request;
        r->target = QByteArray(uri);
        const MHD_ConnectionInfo* info = MHD_get_connection_info(mhd, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        r->connection = info ? static_cast<Connection*>(info->socket_context) : nullptr;
        if (r->connection) enter(r->connection, reading);
        return r;
    }

    void requestEnds(void** context) {
        auto* r = static_cast<Request*>(*context);
        if (!r) return;
        if (r->connection) enter(r->connection, idle);
        delete r;
        *context = nullptr;
    }

    static MHD_Result addHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
        static_cast<HttpCall*>(cls)->headers.append({QByteArray(key), QByteArray(value ? value : "")});
        return MHD_YES;
    }

    MHD_Result queue(MHD_Connection* mhd, const HttpAnswer& a, bool close) {
        MHD_Response* response = nullptr;
        if (a.stream) {
            response = streamed(mhd, a);
        } else {
            response = MHD_create_response_from_buffer(size_t(a.body.size()), const_cast<char*>(a.body.constData()),
                                                       MHD_RESPMEM_MUST_COPY);
        }
        if (!response) return MHD_NO;
        MHD_add_response_header(response, "Content-Type", a.contentType.constData());
        for (const auto& h : a.headers)
            MHD_add_response_header(response, h.first.constData(), h.second.constData());
        if (close) MHD_add_response_header(response, "Connection", "close");
        const MHD_Result queued = MHD_queue_response(mhd, unsigned(a.status), response);
        MHD_destroy_response(response);
        return queued;
    }

    MHD_Result access(MHD_Connection* mhd, const char* method, const char* upload, size_t* uploadSize,
                      void** context) {
        if (!t_exit.run && workerExit) t_exit.run = workerExit;
        auto* r = static_cast<Request*>(*context);
        if (!r) return MHD_NO;
        if (!r->started) {
            r->started = true;
            r->call.method = QByteArray(method);
            r->call.secure = !tls.isEmpty();
            MHD_get_connection_values(mhd, MHD_HEADER_KIND, &Impl::addHeader, &r->call);
            QByteArray target = r->target;
            if (target.startsWith("http://") || target.startsWith("https://")) {
                const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
                target = slash < 0 ? QByteArray("/") : target.mid(slash);
            }
            const qsizetype q = target.indexOf('?');
            r->call.path = QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
            r->call.query = q < 0 ? QByteArray() : target.mid(q + 1);
            // Clients of this server send the length.
            if (!r->call.header("Transfer-Encoding").isEmpty()) return queue(mhd, refusal(411), true);
            const QByteArray length = r->call.header("Content-Length");
            bool ok = true;
            const qint64 n = length.isEmpty() ? 0 : length.toLongLong(&ok);
            if (!ok || n < 0) return queue(mhd, refusal(400), true);
            // Refused before it is read.
            if (n > limits.maxBodyBytes) return queue(mhd, refusal(413), true);
            r->call.body.reserve(n);
            return MHD_YES;
        }
        if (*uploadSize > 0) {
            if (r->call.body.size() + qsizetype(*uploadSize) > limits.maxBodyBytes) {
                *uploadSize = 0;
                return queue(mhd, refusal(413), true);
            }
            r->call.body.append(upload, qsizetype(*uploadSize));
            *uploadSize = 0;
            return MHD_YES;
        }
        if (r->connection) enter(r->connection, busy);
        return queue(mhd, handler(r->call), false);
    }

    // ---- answers written while they are made --------------------------------

    // The library's hold on a stream: one reference of its own, dropped when
    // it is done with the answer.
    using Hold = std::shared_ptr<Stream>;

    static ssize_t pull(void* cls, uint64_t, char* buf, size_t max) {
        Stream* s = static_cast<Hold*>(cls)->get();
        std::lock_guard lock(s->mutex);
        if (s->gone) return MHD_CONTENT_READER_END_WITH_ERROR; // the server is stopping
        if (s->buffered > 0) {
            size_t n = 0;
            while (n < max && !s->pieces.empty()) {
                const QByteArray& front = s->pieces.front();
                const size_t take = qMin(max - n, size_t(front.size() - s->offset));
                std::memcpy(buf + n, front.constData() + s->offset, take);
                n += take;
                s->offset += qsizetype(take);
                if (s->offset == front.size()) {
                    s->pieces.pop_front();
                    s->offset = 0;
                }
            }
            s->buffered -= qsizetype(n);
            s->taken.notify_all();
            return ssize_t(n);
        }
        if (s->failed) return MHD_CONTENT_READER_END_WITH_ERROR; // half a page is no page
        if (s->done) return MHD_CONTENT_READER_END_OF_STREAM;
        s->suspended = true;
        MHD_suspend_connection(s->connection);
        return 0;
    }

    static void released(void* cls) {
        auto* hold = static_cast<Hold*>(cls);
        {
            Stream* s = hold->get();
            std::lock_guard lock(s->mutex);
            s->gone = true;
            s->suspended = false;
            s->taken.notify_all();
        }
        delete hold;
    }

    static void wake(Stream* s) {
        if (!s->suspended) return;
        s->suspended = false;
        MHD_resume_connection(s->connection);
    }

    MHD_Response* streamed(MHD_Connection* mhd, const HttpAnswer& a) {
        auto state = std::make_shared<Stream>();
        state->connection = mhd;
        state->writeMs = limits.writeMs;
        if (!a.body.isEmpty()) {
            state->pieces.push_back(a.body);
            state->buffered = a.body.size();
        }
        auto* hold = new Hold(state);
        MHD_Response* response =
            MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 32 * 1024, &Impl::pull, hold, &Impl::released);
        if (!response) {
            delete hold;
            return nullptr;
        }
        const auto write = [state](const QByteArray& piece) {
            std::unique_lock lock(state->mutex);
            if (state->gone) return false;
            if (piece.isEmpty()) return true;
            state->pieces.push_back(piece);
            state->buffered += piece.size();
            wake(state.get());
            while (!state->gone && state->buffered > kStreamWindow)
                if (state->taken.wait_for(lock, std::chrono::milliseconds(state->writeMs)) == std::cv_status::timeout)
                    return false;
            return !state->gone;
        };
        const auto produce = a.stream;
        const auto onExit = workerExit;
        auto finished = std::make_shared<std::atomic<bool>>(false);
        std::lock_guard lock(streamsMutex);
        for (auto it = producers.begin(); it != producers.end();) {
            if (it->finished->load()) {
                it->thread.join();
                it = producers.erase(it);
            } else {
                ++it;
            }
        }
        std::thread thread([state, produce, write, onExit, finished] {
            bool failed = false;
            try {
                produce(write);
            } catch (...) {
                failed = true;
            }
            {
                std::lock_guard l(state->mutex);
                state->done = true;
                state->failed = failed;
                if (!state->gone) wake(state.get());
            }
            if (onExit) onExit();
            finished->store(true);
        });
        producers.push_back({std::move(thread), state, finished});
        return response;
    }

    void stop() {
        if (!daemon) return;
        {
            std::lock_guard lock(watchMutex);
            stopping = true;
        }
        watchWake.notify_all();
        if (watch.joinable()) watch.join();
        {
            std::lock_guard lock(lingerMutex);
            lingerWake.notify_all();
        }
        if (lingerer.joinable()) lingerer.join();
        // Producers still at work are told the client is gone, suspended
        // connections woken, before the library stops.
        std::list<Producer> running;
        {
            std::lock_guard lock(streamsMutex);
            for (const Producer& p : producers) {
                std::lock_guard l(p.stream->mutex);
                if (!p.stream->gone) wake(p.stream.get());
                p.stream->gone = true;
                p.stream->taken.notify_all();
            }
            running.swap(producers);
        }
        for (Producer& p : running)
            p.thread.join();
        MHD_stop_daemon(daemon);
        daemon = nullptr;
    }
};

namespace {
MHD_Result onAccess(void* cls, MHD_Connection* c, const char*, const char* method, const char*, const char* upload,
                    size_t* uploadSize, void** context) {
    return static_cast<HttpFrontend::Impl*>(cls)->access(c, method, upload, uploadSize, context);
}
void* onUri(void* cls, const char* uri, MHD_Connection* c) {
    return static_cast<HttpFrontend::Impl*>(cls)->requestStarts(uri, c);
}
void onCompleted(void* cls, MHD_Connection*, void** context, MHD_RequestTerminationCode) {
    static_cast<HttpFrontend::Impl*>(cls)->requestEnds(context);
}
void onConnection(void* cls, MHD_Connection* c, void** context, MHD_ConnectionNotificationCode code) {
    auto* d = static_cast<HttpFrontend::Impl*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) d->started(c, context);
    else d->closed(context);
}

qint64 softFileLimit() {
    rlimit nofile{};
    if (getrlimit(RLIMIT_NOFILE, &nofile) != 0) return 1024;
    return nofile.rlim_cur == RLIM_INFINITY ? 1 << 20 : qint64(nofile.rlim_cur);
}

int connectionCap() {
    // Every connection holds a file handle; stay well under the process's
    // limit so that the database, the log and new clients always find one.
    return int(qBound<qint64>(16, softFileLimit() * 3 / 4, 1024LL));
}
} // namespace

qint64 HttpFrontend::raiseFileLimit() {
    rlimit nofile{};
    if (getrlimit(RLIMIT_NOFILE, &nofile) == 0 && nofile.rlim_cur != nofile.rlim_max) {
        nofile.rlim_cur = nofile.rlim_max;
        setrlimit(RLIMIT_NOFILE, &nofile);
    }
    return softFileLimit();
}

HttpFrontend::HttpFrontend(Handler handler, Refusal refusal, HttpLimits limits, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>()) {
    d->handler = std::move(handler);
    d->refusal = std::move(refusal);
    d->limits = limits;
    if (d->limits.maxConnections <= 0) d->limits.maxConnections = connectionCap();
    if (d->limits.workers == 0) d->limits.workers = qBound(2, QThread::idealThreadCount(), 8);
}

HttpFrontend::~HttpFrontend() {
    d->stop();
}

void HttpFrontend::setWorkerExit(std::function<void()> onExit) {
    d->workerExit = std::move(onExit);
}

void HttpFrontend::setTls(const HttpTls& tls) {
    d->tls = tls;
}

const HttpLimits& HttpFrontend::limits() const {
    return d->limits;
}

int HttpFrontend::openConnections() const {
    return d->open.load();
}

QString HttpFrontend::error() const {
    return d->error;
}

quint16 HttpFrontend::listen(const QHostAddress& address, quint16 port) {
    if (d->daemon) return d->port;
    sockaddr_storage storage{};
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        const Q_IPV6ADDR ip = address.toIPv6Address();
        std::memcpy(&a->sin6_addr, &ip, sizeof ip);
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        a->sin_addr.s_addr = htonl(address.toIPv4Address());
    }
    const HttpLimits& lim = d->limits;
    // The library's own cap stays above ours: past ours the stalest
    // connection is dropped with an answer, past the library's a newcomer is
    // closed unanswered; neither runs the process out of descriptors.
    const qint64 files = softFileLimit();
    const unsigned libraryCap =
        unsigned(qMax<qint64>(lim.maxConnections + 16, qMin<qint64>(files - kSpareFiles, lim.maxConnections * 4LL)));
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_TURBO;
    if (v6) flags |= MHD_USE_IPv6;
    if (!d->tls.isEmpty()) flags |= MHD_USE_TLS;
    // The header and the first part of the body in one pool per connection.
    const size_t memory = size_t(qMax<qsizetype>(lim.maxHeaderBytes + 16 * 1024, 32 * 1024));
    const unsigned timeout = unsigned(qMax(1, (qMax(lim.writeMs, lim.idleMs) + 999) / 1000));
    d->certificate = d->tls.certificate + '\0';
    d->key = d->tls.key + '\0';
    MHD_OptionItem ops[16];
    int n = 0;
    ops[n++] = {MHD_OPTION_SOCK_ADDR, 0, &storage};
    ops[n++] = {MHD_OPTION_CONNECTION_LIMIT, intptr_t(libraryCap), nullptr};
    ops[n++] = {MHD_OPTION_CONNECTION_MEMORY_LIMIT, intptr_t(memory), nullptr};
    ops[n++] = {MHD_OPTION_CONNECTION_TIMEOUT, intptr_t(timeout), nullptr};
    ops[n++] = {MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024, nullptr};
    ops[n++] = {MHD_OPTION_URI_LOG_CALLBACK, intptr_t(&onUri), d.get()};
    ops[n++] = {MHD_OPTION_NOTIFY_COMPLETED, intptr_t(&onCompleted), d.get()};
    ops[n++] = {MHD_OPTION_NOTIFY_CONNECTION, intptr_t(&onConnection), d.get()};
    if (lim.workers > 1) ops[n++] = {MHD_OPTION_THREAD_POOL_SIZE, intptr_t(lim.workers), nullptr};
    if (lim.maxPerAddress > 0) ops[n++] = {MHD_OPTION_PER_IP_CONNECTION_LIMIT, intptr_t(lim.maxPerAddress), nullptr};
    if (!d->tls.isEmpty()) {
        ops[n++] = {MHD_OPTION_HTTPS_MEM_CERT, 0, d->certificate.data()};
        ops[n++] = {MHD_OPTION_HTTPS_MEM_KEY, 0, d->key.data()};
    }
    ops[n++] = {MHD_OPTION_END, 0, nullptr};
    d->daemon = MHD_start_daemon(flags, port, nullptr, nullptr, &onAccess, d.get(), MHD_OPTION_ARRAY, ops,
                                 MHD_OPTION_END);
    if (!d->daemon) {
        d->error = QStringLiteral("cannot listen on %1 port %2").arg(address.toString()).arg(port);
        return 0;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(d->daemon, MHD_DAEMON_INFO_BIND_PORT);
    d->port = info ? info->port : port;
    d->stopping = false;
    d->watch = std::thread([impl = d.get()] { impl->watchLoop(); });
    d->lingerer = std::thread([impl = d.get()] { impl->lingerLoop(); });
    return d->port;
}
