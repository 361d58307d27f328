#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

struct HttpCall {
    QByteArray method; // "GET", "POST", ...
    QString path;      // decoded path
    QByteArray query;  // still form-encoded
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool secure = false; // came over HTTPS

    QByteArray header(const QByteArray& name) const;
};

struct HttpAnswer {
    int status = 200;
    QByteArray contentType = "text/plain; charset=UTF-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // A long page is written while it is made: when set, the answer goes out
    // in chunks, `body` first, then every piece the producer hands to `write`.
    // The producer runs on a thread of its own; `write` waits while the
    // client is slow and returns false once the client is gone.
    using Writer = std::function<bool(const QByteArray&)>;
    std::function<void(const Writer& write)> stream;
};

// What the server allows a connection before it refuses or drops it.
struct HttpLimits {
    qsizetype maxHeaderBytes = 16 * 1024;  // request line and headers
    qsizetype maxBodyBytes = 512 * 1024;   // refused with 413 before it is read
    int idleMs = 30000;                    // quiet between requests
    int requestMs = 30000;                 // from a request's first line to its last byte
    int writeMs = 30000;                   // an answer the client does not take
    int maxConnections = 0;                // 0: from the process's file limit
    int maxPerAddress = 0;                 // connections from one address; 0: no limit of its own
    int workers = 0;                       // request threads; 0: from the cores; -1: one
};

// The certificate and key (PEM) of a server that speaks HTTPS.
struct HttpTls {
    QByteArray certificate;
    QByteArray key;
    bool isEmpty() const { return certificate.isEmpty() || key.isEmpty(); }
};

// The server's HTTP/1.1 front end over GNU libmicrohttpd: a pool of threads
// that read each request within the limits (an oversized header or body is
// refused before it is kept in memory), close idle and slow connections and
// hold the number of connections under a cap; HTTPS when given a
// certificate. Every request, whatever its path or method, goes to one
// handler, called on a pool thread.
class HttpFrontend : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpAnswer(const HttpCall&)>;
    // status 408, 411, 413, 503 ...: the answer for a request refused by the front end.
    using Refusal = std::function<HttpAnswer(int status)>;

    HttpFrontend(Handler handler, Refusal refusal, HttpLimits limits = {}, QObject* parent = nullptr);
    ~HttpFrontend() override;

    // Runs on each thread that handled requests before it ends (to close its
    // database connection).
    void setWorkerExit(std::function<void()> onExit);
    // Set before listen(): the server then speaks HTTPS only.
    void setTls(const HttpTls& tls);

    // The port listened on, 0 on failure (see error()).
    quint16 listen(const QHostAddress& address, quint16 port);
    QString error() const;

    const HttpLimits& limits() const;
    int openConnections() const;

    // Raises the process's soft limit of open files to its hard limit: every
    // connection holds one. Returns the soft limit in force.
    static qint64 raiseFileLimit();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};
