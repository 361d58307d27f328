// The baseline of the server benchmarks: a bare HTTP server that answers
// every request with one fixed body of a given size, with as many worker
// threads as the stand-in is given (--threads), built with the same compiler
// and flags. Each worker waits on the one listening socket and on its own
// connections (epoll), reads a request to the end of its body and writes the
// answer, keeping the connection open; nothing else.
#include <QByteArray>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QThread>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// Serves one prebuilt answer from several threads that share just the listening socket and the
// answer's bytes. Each worker has its own epoll set and peer map, so connection state needs no
// lock. Input is gathered per connection, whole requests are cut off its front, and each gets one
// answer. When a socket takes no more, the connection waits for output instead of input and later
// resumes where it stopped.
struct Peer {
    std::string in;      // bytes of the request being read
    size_t sent = 0;     // of the answer being written
    // While true, epoll watches for output space instead of input, and no further request is taken
    // from `in`.
    bool writing = false;
};

// The length of the first whole request in `in` (head and body), 0 while it
// is not all there.
size_t requestLength(const std::string& in) {
    const size_t head = in.find("\r\n\r\n");
    if (head == std::string::npos) return 0;
    size_t body = 0;
    // The last header line ends exactly at `head`, so `end == head` is still examined; the step
    // past it then ends the loop.
    for (size_t at = 0; at < head;) {
        const size_t end = in.find("\r\n", at);
        if (end == std::string::npos || end > head) break;
        // 15 is the length of "content-length:". strtoull skips the blank after the colon and
        // stops at the CR. Without this header the body counts as 0 bytes.
        if (end - at > 15 && strncasecmp(in.data() + at, "content-length:", 15) == 0)
            body = std::strtoull(in.c_str() + at + 15, nullptr, 10);
        at = end + 2;
    }
    // With `head` at 50 and a body of 20, the request is 74 bytes long; 73 buffered bytes still
    // give 0.
    return in.size() >= head + 4 + body ? head + 4 + body : 0;
}

void worker(int listener, const QByteArray& answer) {
    const int ep = epoll_create1(0);
    epoll_event ev{};
    // The listener sits in every worker's set; EPOLLEXCLUSIVE keeps one new connection from waking
    // all of them.
    ev.events = EPOLLIN | EPOLLEXCLUSIVE;
    ev.data.fd = listener;
    epoll_ctl(ep, EPOLL_CTL_ADD, listener, &ev);
    std::unordered_map<int, Peer> peers;
    std::vector<epoll_event> ready(64);
    char buf[64 * 1024];
    // Erasing the entry ends the life of its Peer, so a caller must not touch its reference after
    // this.
    auto drop = [&](int fd) {
        epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
        close(fd);
        peers.erase(fd);
    };
    // Writes what the socket takes; true when the answer is out.
    auto flush = [&](int fd, Peer& p) {
        while (p.sent < size_t(answer.size())) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
            // that would end the process.
            const ssize_t n = ::send(fd, answer.constData() + p.sent, answer.size() - p.sent, MSG_NOSIGNAL);
            if (n < 0) return false;
            p.sent += size_t(n);
        }
        return true;
    };
    for (;;) {
        const int n = epoll_wait(ep, ready.data(), int(ready.size()), -1);
        for (int i = 0; i < n; ++i) {
            const int fd = ready[i].data.fd;
            if (fd == listener) {
                // Accepts until the non-blocking listener has nothing left, which also covers
                // another worker having taken the connection first.
                for (;;) {
                    const int c = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
                    if (c < 0) break;
                    const int one = 1;
                    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    epoll_event cev{};
                    cev.events = EPOLLIN | EPOLLRDHUP;
                    cev.data.fd = c;
                    epoll_ctl(ep, EPOLL_CTL_ADD, c, &cev);
                    peers.emplace(c, Peer{});
                }
                continue;
            }
            auto it = peers.find(fd);
            if (it == peers.end()) continue;
            Peer& p = it->second;
            if (p.writing) {
                if (!flush(fd, p)) {
                    if (errno != EAGAIN) drop(fd);
                    continue;
                }
                // The code goes on to the reading below: requests already buffered in `in` would
                // raise no new event.
                p.writing = false;
                epoll_event cev{};
                cev.events = EPOLLIN | EPOLLRDHUP;
                cev.data.fd = fd;
                epoll_ctl(ep, EPOLL_CTL_MOD, fd, &cev);
            }
            bool gone = false;
            for (;;) {
                const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
                if (got > 0) {
                    p.in.append(buf, size_t(got));
                    continue;
                }
                // Zero means the peer has finished sending; whole requests it sent before that are
                // still answered below.
                if (got == 0 || errno != EAGAIN) gone = true;
                break;
            }
            // Pipelined or not: one answer per whole request.
            while (!p.writing) {
                const size_t len = requestLength(p.in);
                if (len == 0) break;
                p.in.erase(0, len);
                p.sent = 0;
                if (!flush(fd, p)) {
                    if (errno != EAGAIN) {
                        gone = true;
                        break;
                    }
                    // Ends the loop; later pipelined requests stay in `in` until this answer is
                    // out.
                    p.writing = true;
                    epoll_event cev{};
                    cev.events = EPOLLOUT | EPOLLRDHUP;
                    cev.data.fd = fd;
                    epoll_ctl(ep, EPOLL_CTL_MOD, fd, &cev);
                }
            }
            // A half-written answer postpones the drop. Once it is out, recv reports the end again
            // and the connection is dropped then.
            if (gone && !p.writing) drop(fd);
        }
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    const QCommandLineOption port("port", "Port to listen on (0 picks one).", "PORT", "0");
    const QCommandLineOption size("body-size", "Bytes of the body every answer carries.", "BYTES", "39547");
    const QCommandLineOption file("body-file", "Answer with this file's bytes instead.", "PATH");
    const QCommandLineOption threads("threads", "Worker threads (give the stand-in's --workers).", "N",
                                     QString::number(qBound(2, QThread::idealThreadCount(), 8)));
    p.addOptions({port, size, file, threads});
    p.process(app);

    QByteArray body(p.value(size).toLongLong(), 'x');
    if (p.isSet(file)) {
        QFile f(p.value(file));
        if (!f.open(QIODevice::ReadOnly)) return 1;
        body = f.readAll();
    }
    const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + body;
    // Non-blocking, or the accept loop would hang a worker once the queue is empty.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(quint16(p.value(port).toUInt()));
    if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 1024) != 0) return 1;
    socklen_t len = sizeof addr;
    // With port 0 the system chooses, so the real port is read back for the line printed below.
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    // Text that is no number converts to 0 and so gives one thread.
    const int n = qMax(1, p.value(threads).toInt());
    QTextStream(stdout) << "bench-bare-http listening on http://127.0.0.1:" << ntohs(addr.sin_port) << "/ with " << n
                        << " threads" << Qt::endl;
    std::vector<std::thread> pool;
    for (int i = 0; i < n; ++i)
        pool.emplace_back(worker, listener, std::cref(answer));
    // The workers loop forever, so join keeps main, and with it the `answer` they refer to, alive.
    for (auto& t : pool)
        t.join();
    return 0;
}
