// kadenkanri8.cgi: settings, login check, member record, messages, product and maker lists.
#include "CommandContext.h"
#include "LoginThrottle.h"
#include "Members.h"
#include "Passwords.h"
#include "Records.h"
#include "Sessions.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

const QString kScript = QStringLiteral("kadenkanri8.cgi");

// The calendar keys follow the server's clock unless the site pins them.
QString calendarValue(const CommandContext& ctx, const QString& key) {
    const QString pinned = ctx.store.setting(ctx.site, key);
    if (!pinned.isEmpty()) return pinned;
    const QDateTime now = QDateTime::currentDateTime();
    if (key == QLatin1String("year")) return QString::number(now.date().year());
    if (key == QLatin1String("mon")) return QString::number(now.date().month());
    if (key == QLatin1String("mday")) return QString::number(now.date().day());
    return QString::number(now.toSecsSinceEpoch());
}

ReplyText setuyomu(CommandContext& ctx) {
    // Sent before the client knows the site's own code: both fields carry the client code.
    const QString clientCode = ctx.store.setting(ctx.site, QStringLiteral("clientango"));
    if (clientCode.isEmpty() || ctx.field(QStringLiteral("pdata")) != clientCode ||
        ctx.field(QStringLiteral("ango")) != clientCode)
        throw Refusal{reasons::wrongAccessCode};
    static const QStringList calendar{"year", "mon", "mday", "zikoku"};
    QMap<QString, QString> stored;
    for (const auto& kv : ctx.store.settings(ctx.site))
        stored.insert(kv.first, kv.second);
    ReplyText r;
    for (const QString& key : records::clientSettingKeys()) {
        // An empty map address would replace the client's own; leave it out instead.
        if ((key == QLatin1String("mapd") || key == QLatin1String("mape")) && stored.value(key).isEmpty())
            continue;
        r.add(key, calendar.contains(key) ? calendarValue(ctx, key) : stored.value(key));
    }
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        if (!records::clientSettingKeys().contains(it.key()) &&
            !records::serverSettingKeys().contains(it.key()))
            r.add(it.key(), it.value());
    return r;
}

// The stored login this client holds for the member, when the digest sent is
// the digest of its token (CookieCommands.cpp).
bool tokenMatches(const CommandContext& ctx, qint64 memberId, const QString& userid, const QString& digest) {
    Store::Rows q = ctx.store.exec(QStringLiteral("SELECT token FROM stored_logins WHERE client = ? AND site = ?"
                                                " AND member_id = ? AND tomarub = ?"),
                                 {ctx.client, ctx.site, memberId, userid});
    if (!q.next()) return false;
    const QString token = q.value(0).toString();
    return !token.isEmpty() && passwords::sameText(passwords::clientDigest(token), digest.toLower());
}

// Has this client logged in as the member with this login ID before?
bool knownClient(const CommandContext& ctx, const QString& userid) {
    if (ctx.newClient || userid.isEmpty()) return false;
    return ctx.store
        .scalar(QStringLiteral("SELECT 1 FROM known_clients k JOIN members m ON m.id = k.member_id"
                               " WHERE m.site = ? AND m.userid = ? AND k.client = ?"),
                {ctx.site, userid, ctx.client})
        .isValid();
}

// The clients a member keeps as known: the most recent few.
constexpr int kKnownClientsPerMember = 20;

void rememberClient(const CommandContext& ctx, qint64 memberId) {
    ctx.store.exec(QStringLiteral("INSERT INTO known_clients (member_id, client, seen) VALUES (?, ?, ?)"
                                  " ON CONFLICT (member_id, client) DO UPDATE SET seen = excluded.seen"),
                   {memberId, ctx.client, ctx.now});
    ctx.store.exec(QStringLiteral("DELETE FROM known_clients WHERE member_id = ? AND client NOT IN"
                                  " (SELECT client FROM known_clients WHERE member_id = ?"
                                  " ORDER BY seen DESC, client LIMIT ?)"),
                   {memberId, memberId, kKnownClientsPerMember});
}

ReplyText subpcheck(CommandContext& ctx) {
    const QString userid = ctx.field(QStringLiteral("idwa"));
    const QString digest = ctx.field(QStringLiteral("sdata"));
    // A client without a cookie of ours shares one count with every other such client.
    const LoginThrottle::Attempt attempt{ctx.site, userid, ctx.newClient ? QString() : ctx.client,
                                         knownClient(ctx, userid)};
    if (ctx.throttle && ctx.throttle->waitFor(attempt, ctx.now) > 0) throw Refusal{reasons::tooManyTries};

    QSqlQuery q =
        ctx.store.exec(QStringLiteral("SELECT id, userno, usname, uyobih, pass_salt, pass_key, pass_rounds"
                                      " FROM members WHERE site = ? AND userid = ?"),
                       {ctx.site, userid});
    // Any attempt ends the session this client had; only a match opens a new one.
    sessions::end(ctx.store, ctx.session);
    ctx.sessionEnded = !ctx.session.isEmpty();
    ReplyText r;
    const bool found = !userid.isEmpty() && q.next();
    // One key derivation whether or not the login ID is there and the digest
    // has its shape, so that the time of a refusal tells nothing.
    const qint64 memberId = found ? q.value(0).toLongLong() : 0;
    const QString checkKey = QString::number(memberId) + QLatin1Char(':') + digest;
    if (!ctx.passwordChecks.contains(checkKey)) {
        bool ok = false;
        if (found && passwords::looksLikeDigest(digest)) {
            const passwords::Stored stored{q.value(4).toByteArray(), q.value(5).toByteArray(),
                                           q.value(6).toInt()};
            ok = tokenMatches(ctx, memberId, userid, digest) || passwords::matches(stored, digest);
        } else {
            passwords::matchesNobody(digest);
        }
        ctx.passwordChecks.insert(checkKey, ok);
    }
    if (found && ctx.passwordChecks.value(checkKey, false)) {
        const sessions::Opened opened = sessions::open(ctx.store, ctx.site, ctx.client, memberId, ctx.now);
        ctx.openedSession = opened.cookie;
        rememberClient(ctx, memberId);
        // After the last write: a transaction that turns writer runs again from the start.
        if (ctx.throttle) ctx.throttle->succeeded(attempt);
        r.add(QStringLiteral("passok"), QStringLiteral("1"));
        r.add(QStringLiteral("namedawa"), q.value(2).toString());
        r.add(QStringLiteral("idnowa"), q.value(1).toString());
        // For the signatures of the page addresses (PageSignature.h), with the
        // server's time so that a client with a wrong clock signs in ours.
        r.add(QStringLiteral("syomeikagi"), opened.pageKey);
        r.add(QStringLiteral("syomeijikoku"), ctx.now);
        return r;
    }
    r.add(QStringLiteral("passok"), QStringLiteral("0"));
    r.add(QStringLiteral("uyobih"), found ? q.value(3).toString() : QString());
    // Counted after the last write (ending the old session), so once.
    if (ctx.throttle) ctx.throttle->failed(attempt, ctx.now);
    return r;
}

void addNameList(const CommandContext& ctx, ReplyText& r, const QString& table, const QString& countKey,
                 const QString& itemKey) {
    // Table names come from this file only.
    Store::Rows q = ctx.store.exec(QStringLiteral("SELECT name FROM %1 WHERE site = ? ORDER BY id").arg(table),
                                 {ctx.site});
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    r.add(countKey, names.size());
    for (int i = 0; i < names.size(); ++i)
        r.addRow(itemKey, i + 1, names.at(i));
}

ReplyText shibukobetu(CommandContext& ctx) {
    QStringList cols = records::memberFields();
    cols.removeAll(QStringLiteral("uspass"));
    Store::Rows q = ctx.store.exec(QStringLiteral("SELECT %1 FROM members WHERE id = ?").arg(cols.join(", ")),
                                 {ctx.member.id});
    if (!q.next()) throw Refusal{reasons::notLoggedIn};
    ReplyText r;
    for (const QString& f : records::memberFields()) {
        // The password digest is never handed out; an update that sends this
        // empty value back keeps the password as it is.
        r.add(f, f == QLatin1String("uspass") ? QString() : q.value(cols.indexOf(f)).toString());
    }
    addNameList(ctx, r, QStringLiteral("branches"), QStringLiteral("shibumeitotal"),
                QStringLiteral("shibumei"));
    addNameList(ctx, r, QStringLiteral("products"), QStringLiteral("syumeitotal"), QStringLiteral("syoumei"));
    return r;
}

// "2" for the scheme's own bank and branch, "1" for its bank (the text up to
// and including the first "行"), "0" for another bank.
QString bankClass(const QString& bank, const QString& scheme) {
    if (bank == scheme) return QStringLiteral("2");
    const qsizetype p = scheme.indexOf(QChar(0x884C));
    if (p > 0 && bank.left(p + 1) == scheme.left(p + 1)) return QStringLiteral("1");
    return QStringLiteral("0");
}

ReplyText shibhenkou(CommandContext& ctx) {
    if (ctx.field(QStringLiteral("userno")) != ctx.member.userno) throw Refusal{reasons::otherMember};
    static const QRegularExpression loginShape(QStringLiteral("^[0-9a-z]{1,32}$"));
    const QString userid = ctx.field(QStringLiteral("userid"));
    if (!loginShape.match(userid).hasMatch())
        throw Refusal{QStringLiteral("ログインIDは半角英数字で入力してください")};
    if (ctx.field(QStringLiteral("usname")).trimmed().isEmpty())
        throw Refusal{QStringLiteral("必須項目を入力してください。")};
    refuseBrokenLines(ctx, records::memberChangeableFields());
    const qint64 other = members::idByLogin(ctx.store, ctx.site, userid);
    if (other != 0 && other != ctx.member.id) throw Refusal{QStringLiteral("このログインIDは使われています")};
    const QString digest = ctx.field(QStringLiteral("uspass"));
    if (!digest.isEmpty() && !passwords::looksLikeDigest(digest))
        throw Refusal{QStringLiteral("パスワードが正しくありません")};

    // Only what a member may change is taken; the rest stays as the head office keeps it.
    QStringList sets;
    QVariantList binds;
    for (const QString& f : records::memberChangeableFields()) {
        if (!ctx.fields.has(f)) continue;
        sets << f + QStringLiteral(" = ?");
        binds << ctx.field(f);
    }
    // The bank class follows the bank name; the head office works it out itself.
    if (ctx.fields.has(QStringLiteral("uyobib"))) {
        sets << QStringLiteral("uyobi5 = ?");
        binds << bankClass(ctx.field(QStringLiteral("uyobib")),
                           ctx.store.setting(ctx.site, QStringLiteral("ginmei")));
    }
    binds << ctx.member.id;
    if (sets.size() > 0)
        ctx.store.exec(QStringLiteral("UPDATE members SET %1 WHERE id = ?").arg(sets.join(", ")), binds);
    if (!digest.isEmpty()) {
        members::setDigest(ctx.store, ctx.member.id, digest);
        // A new password shuts out whoever held the old one: the member's other
        // sessions end, and the logins remembered for the member are forgotten.
        sessions::endOthers(ctx.store, ctx.member.id, ctx.session);
        members::forgetRememberedLogins(ctx.store, ctx.member.id);
        // Nor does a client that logged in with it stay known, but this one.
        ctx.store.exec(QStringLiteral("DELETE FROM known_clients WHERE member_id = ? AND client <> ?"),
                       {ctx.member.id, ctx.client});
    }
    ctx.store.log(ctx.site, ctx.member.id, QStringLiteral("shibhenkou"),
                  ctx.field(QStringLiteral("logdata")));
    ReplyText r;
    r.add(QStringLiteral("kekka"), QStringLiteral("1"));
    return r;
}

ReplyText message(CommandContext& ctx, int slot) {
    Store::Rows q = ctx.store.exec(
        QStringLiteral("SELECT html, until FROM messages WHERE site = ? AND slot = ?"), {ctx.site, slot});
    ReplyText r;
    const bool found = q.next();
    r.add(QStringLiteral("messagewax"), found ? q.value(0).toString() : QString());
    r.add(QStringLiteral("uyobip"), found ? q.value(1).toString() : QStringLiteral("0"));
    return r;
}

ReplyText mekeryomu(CommandContext& ctx) {
    ReplyText r;
    Store::Rows q = ctx.store.exec(
        QStringLiteral("SELECT name, five_year_limit FROM products WHERE site = ? ORDER BY id"), {ctx.site});
    QList<QPair<QString, int>> products;
    while (q.next())
        products.append({q.value(0).toString(), q.value(1).toInt()});
    r.add(QStringLiteral("zumokutotal"), products.size());
    for (int i = 0; i < products.size(); ++i) {
        r.addRow(QStringLiteral("zyumoku"), i + 1, products.at(i).first);
        r.addRow(QStringLiteral("zhosoku"), i + 1,
                 products.at(i).second == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    }
    addNameList(ctx, r, QStringLiteral("makers"), QStringLiteral("hanatotal"), QStringLiteral("hana"));
    return r;
}

// Sent by the client as it closes: its session ends there and then instead
// of waiting out the idle limit. Without a session of this client, nothing.
ReplyText syuuryou(CommandContext& ctx) {
    if (ctx.member.id != 0) {
        sessions::end(ctx.store, ctx.session);
        ctx.sessionEnded = true;
    }
    ReplyText r;
    r.add(QStringLiteral("kekka"), QStringLiteral("1"));
    return r;
}

} // namespace

void addMemberCommands(QList<CommandEntry>& t) {
    t.append({kScript, "setuyomu", false, Scope::Open, {}, setuyomu});
    t.append({kScript, "subpcheck", true, Scope::Open, {}, subpcheck});
    t.append({kScript, "shibukobetu", true, Scope::ByNumber, "sdata", shibukobetu});
    t.append({kScript, "shibhenkou", true, Scope::ByNumber, "sdata", shibhenkou});
    t.append(
        {kScript, "submesyomu", false, Scope::Open, {}, [](CommandContext& c) { return message(c, 1); }});
    t.append(
        {kScript, "magomesyomu", false, Scope::Open, {}, [](CommandContext& c) { return message(c, 2); }});
    t.append({kScript, "mekeryomu", true, Scope::Open, {}, mekeryomu});
    t.append({kScript, "syuuryou", false, Scope::Open, {}, syuuryou});
}
