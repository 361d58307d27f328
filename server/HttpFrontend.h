#pragma once

#include <QByteArray>
#include <QAtomicInt>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

class QTcpServer;

struct HttpCall {
    QByteArray method; // "GET", "POST", ...
    QString path;      // decoded path
    QByteArray query;  // still form-encoded
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
};

struct HttpAnswer {
    int status = 200;
    QByteArray contentType = "text/plain; charset=UTF-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // A long page is written while it is made: when set, the answer goes out
    // in chunks, `body` first, then every piece the producer hands to `write`.
    // The producer runs on the thread that made the answer; `write` waits
    // while the client is slow and returns false once the client is gone.
    using Writer = std::function<bool(const QByteArray&)>;
    std::function<void(const Writer& write)> stream;
};

// What the server allows a connection before it refuses or drops it.
struct HttpLimits {
    qsizetype maxHeaderBytes = 16 * 1024;  // request line and headers
    qsizetype maxBodyBytes = 512 * 1024;   // refused with 413 before it is read
    int idleMs = 30000;                    // quiet between requests
    int requestMs = 30000;                 // from a request's first byte to its last
    int writeMs = 30000;                   // an answer the client does not take
    int maxConnections = 0;                // 0: from the process's file limit
    int workers = 0;                       // request workers; 0: from the cores; -1: none (this thread)
};

// The server's HTTP/1.1 front end over QTcpServer. It reads each request
// within the limits (an oversized header or body is refused before it is kept
// in memory), closes idle and slow connections and holds the number of
// connections under a cap. New connections are shared out among worker
// threads, each with an event loop of its own that reads, answers and writes
// for its connections, one request per connection at a time. Every request,
// whatever its path or method, goes to one handler, called on a worker.
class HttpFrontend : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpAnswer(const HttpCall&)>;
    // status 413, 431, 503 ...: the answer for a request refused by the front end.
    using Refusal = std::function<HttpAnswer(int status)>;

    HttpFrontend(Handler handler, Refusal refusal, HttpLimits limits = {}, QObject* parent = nullptr);
    ~HttpFrontend() override;

    // Runs on each worker before it ends (to close its database connection).
    void setWorkerExit(std::function<void()> onExit);

    // The port listened on, 0 on failure.
    quint16 listen(const QHostAddress& address, quint16 port);

    const HttpLimits& limits() const { return m_limits; }
    int openConnections() const;

private:
    class Connection;
    class Listener;
    class Loop;
    class Worker;
    friend class Connection;

    void accept(qintptr descriptor);
    HttpAnswer refusalFor(int status) const;

    Handler m_handler;
    Refusal m_refusal;
    HttpLimits m_limits;
    Listener* m_listener = nullptr;
    QList<Loop*> m_loops;
    QList<Worker*> m_workers;
    Loop* m_inline = nullptr; // without workers: this thread's connections
    quint64 m_nextLoop = 0;
    std::function<void()> m_workerExit;
    QAtomicInt m_open = 0;
};
