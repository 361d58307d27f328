// cooke8.cgi: the login pair a client asked the server to remember for it.
// The client is known only by its cookie; the pair is returned as it was sent
// and is never written to any log.
#include "CommandContext.h"

#include <QDateTime>

namespace {

const QString kScript = QStringLiteral("cooke8.cgi");

ReplyText cyomu(CommandContext& ctx) {
    QSqlQuery q = ctx.store.exec(QStringLiteral("SELECT tomarub, passb FROM stored_logins WHERE client = ?"),
                                 {ctx.client});
    const bool found = q.next();
    ReplyText r;
    r.add(QStringLiteral("tomarub"), found ? q.value(0).toString() : QString());
    r.add(QStringLiteral("passb"), found ? q.value(1).toString() : QString());
    return r;
}

ReplyText ckaku(CommandContext& ctx) {
    const QString tomaru = ctx.field(QStringLiteral("tomaru"));
    const QString pass = ctx.field(QStringLiteral("pass"));
    if (tomaru.isEmpty() && pass.isEmpty()) {
        ctx.store.exec(QStringLiteral("DELETE FROM stored_logins WHERE client = ?"), {ctx.client});
    } else {
        ctx.store.exec(
            QStringLiteral("INSERT INTO stored_logins (client, tomarub, passb, updated) VALUES (?, ?, ?, ?)"
                           " ON CONFLICT (client) DO UPDATE SET tomarub = excluded.tomarub,"
                           " passb = excluded.passb, updated = excluded.updated"),
            {ctx.client, tomaru, pass, QDateTime::currentSecsSinceEpoch()});
    }
    ReplyText r;
    r.add(QStringLiteral("kekka"), QStringLiteral("1"));
    return r;
}

} // namespace

void addCookieCommands(QList<CommandEntry>& t) {
    t.append({kScript, "cyomu", false, Scope::Open, {}, cyomu});
    t.append({kScript, "ckaku", false, Scope::Open, {}, ckaku});
}
