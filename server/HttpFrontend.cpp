#include "HttpFrontend.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

QByteArray HttpCall::header(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

namespace {
QByteArray methodName(QHttpServerRequest::Method m) {
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}
} // namespace

HttpFrontend::HttpFrontend(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_server(new QHttpServer(this)) {
    // No routes: the missing handler sees every request, and our router decides.
    m_server->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        HttpCall call;
        call.method = methodName(request.method());
        call.path = request.url().path(QUrl::FullyDecoded);
        call.query = request.url().query(QUrl::FullyEncoded).toUtf8();
        call.headers = request.headers();
        call.body = request.body();
        const HttpAnswer answer = m_handler(call);
        QHttpServerResponse response(answer.contentType, answer.body,
                                     static_cast<QHttpServerResponse::StatusCode>(answer.status));
        for (const auto& h : answer.headers)
            response.addHeader(h.first, h.second);
        response.write(std::move(responder));
    });
}

HttpFrontend::~HttpFrontend() = default;

quint16 HttpFrontend::listen(const QHostAddress& address, quint16 port) {
    const quint16 bound = m_server->listen(address, port);
    // Replies go out in several writes; with Nagle's algorithm on, the last
    // piece can wait for the client's delayed acknowledgement (some 40 ms).
    // The HTTP server takes each new socket before this slot runs and keeps
    // it as a child of its listener.
    for (QTcpServer* listener : m_server->servers())
        if (!listener->property("kadenNoDelay").toBool()) {
            listener->setProperty("kadenNoDelay", true);
            QObject::connect(listener, &QTcpServer::newConnection, listener, [listener] {
                for (QTcpSocket* s : listener->findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly))
                    s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            });
        }
    return bound;
}
