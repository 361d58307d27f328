#pragma once

#include "CommandContext.h"
#include "HttpFrontend.h"
#include "LoginThrottle.h"
#include "ReceivedRequest.h"

#include <QMutex>
#include <functional>

// Maps paths to the scripts, pages, mail script and postal-code service, and
// applies the checks every command shares: method, site, body, access code,
// the member behind member-scoped commands, one transaction per request.
class Router {
public:
    Router(Store& store, QString mailLogPath);
    ~Router();

    HttpAnswer handle(const HttpCall& call, ReceivedRequest* record);
    // The clock behind sessions, page signatures and the login throttle
    // (seconds since the epoch); tests move it instead of waiting.
    void setClock(std::function<qint64()> clock);

    // The client's lasting identity (its stored login) and its session of the run.
    static const QByteArray clientCookieName;
    static const QByteArray sessionCookieName;

private:
    struct SessionCookie {
        QString opened; // a new session to hand out
        bool clear = false;
    };
    HttpAnswer runScript(const QString& site, const QString& script, const QString& client, bool newClient,
                         const QString& session, qint64 now, const FormFields& fields,
                         SessionCookie* sessionOut);
    QString newClientId() const;
    QString clientMac(const QString& random) const;
    QString knownClient(const HttpCall& call) const;

    Store& m_store;
    QString m_mailLogPath;
    QList<CommandEntry> m_table;
    qint64 now() const;

    mutable QMutex m_clockMutex; // requests run on worker threads
    std::function<qint64()> m_clock;
    QByteArray m_clientKey;
    LoginThrottle m_throttle;
};

// Handlers outside the command table.
HttpAnswer textAnswer(const ReplyText& reply, int status = 200);
HttpAnswer errorAnswer(const QString& reason, int status = 200);
HttpAnswer htmlAnswer(const QString& html, int status = 200);
HttpAnswer writeOutPage(const Store& store, const QString& site, const FormFields& fields);
HttpAnswer helpPage();
ReplyText mailScript(const Store& store, const QString& client, const QString& session, qint64 now,
                     const FormFields& fields, const QString& logPath);
ReplyText zipLookup(const Store& store, const FormFields& fields);
