#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>

class QHttpServer;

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
};

// The only place that talks to Qt HTTP Server, whose API changes between Qt
// versions: every request, whatever its path or method, goes to one handler.
class HttpFrontend : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpAnswer(const HttpCall&)>;

    explicit HttpFrontend(Handler handler, QObject* parent = nullptr);
    ~HttpFrontend() override;

    // The port listened on, 0 on failure.
    quint16 listen(const QHostAddress& address, quint16 port);

private:
    Handler m_handler;
    QHttpServer* m_server;
};
