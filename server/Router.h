#pragma once

#include "CommandContext.h"
#include "HttpFrontend.h"
#include "ReceivedRequest.h"

// Maps paths to the scripts, pages, mail script and postal-code service, and
// applies the checks every command shares: method, site, body, access code,
// the member behind member-scoped commands, one transaction per request.
class Router {
public:
    Router(Store& store, QString mailLogPath);

    HttpAnswer handle(const HttpCall& call, ReceivedRequest* record);

    static const QByteArray clientCookieName;

private:
    HttpAnswer runScript(const QString& site, const QString& script, const QString& client,
                         const FormFields& fields);
    SessionMember sessionMember(const QString& site, const QString& client) const;

    Store& m_store;
    QString m_mailLogPath;
    QList<CommandEntry> m_table;
};

// Handlers outside the command table.
HttpAnswer textAnswer(const ReplyText& reply, int status = 200);
HttpAnswer errorAnswer(const QString& reason, int status = 200);
HttpAnswer htmlAnswer(const QString& html, int status = 200);
HttpAnswer writeOutPage(const Store& store, const QString& site, const FormFields& fields);
HttpAnswer helpPage();
ReplyText mailScript(const Store& store, const QString& client, const FormFields& fields,
                     const QString& logPath);
ReplyText zipLookup(const Store& store, const FormFields& fields);
