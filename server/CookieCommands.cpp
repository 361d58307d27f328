// cooke8.cgi: the login a client asked the server to remember for it.
// The client is known only by its cookie. What is kept is never the password
// the client sends along: it is a random token of this client for the member,
// handed back in the password's place, that the password check accepts (as its
// digest) from this client alone.
#include "CommandContext.h"
#include "Sessions.h"

namespace {

const QString kScript = QStringLiteral("cooke8.cgi");

ReplyText cyomu(CommandContext& ctx) {
    Store::Rows q = ctx.store.exec(
        QStringLiteral("SELECT tomarub, token FROM stored_logins WHERE client = ? AND site = ?"),
        {ctx.client, ctx.site});
    const bool found = q.next();
    ReplyText r;
    r.add(QStringLiteral("tomarub"), found ? q.value(0).toString() : QString());
    r.add(QStringLiteral("passb"), found ? q.value(1).toString() : QString());
    return r;
}

ReplyText ckaku(CommandContext& ctx) {
    const QString tomaru = ctx.field(QStringLiteral("tomaru"));
    if (tomaru.isEmpty() && ctx.field(QStringLiteral("pass")).isEmpty()) {
        ctx.store.exec(QStringLiteral("DELETE FROM stored_logins WHERE client = ?"), {ctx.client});
    } else {
        // Only the member logged in from this client can be remembered for it.
        if (ctx.member.id == 0) throw Refusal{reasons::notLoggedIn};
        if (tomaru != ctx.member.userid) throw Refusal{reasons::otherMember};
        ctx.store.exec(QStringLiteral("INSERT INTO stored_logins (client, site, member_id, tomarub, token,"
                                      " updated) VALUES (?, ?, ?, ?, ?, ?)"
                                      " ON CONFLICT (client) DO UPDATE SET site = excluded.site,"
                                      " member_id = excluded.member_id, tomarub = excluded.tomarub,"
                                      " token = excluded.token, updated = excluded.updated"),
                       {ctx.client, ctx.site, ctx.member.id, tomaru, sessions::randomHex(16), ctx.now});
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
