// kadenkanri8.cgi: settings, login check, member record, messages, product and maker lists.
#include "CommandContext.h"
#include "Members.h"
#include "Passwords.h"
#include "Records.h"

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

ReplyText subpcheck(CommandContext& ctx) {
    const QString userid = ctx.field(QStringLiteral("idwa"));
    const QString digest = ctx.field(QStringLiteral("sdata"));
    QSqlQuery q =
        ctx.store.exec(QStringLiteral("SELECT id, userno, usname, uyobih, pass_salt, pass_key, pass_rounds"
                                      " FROM members WHERE site = ? AND userid = ?"),
                       {ctx.site, userid});
    // Any attempt ends the session this client had; only a match opens a new one.
    ctx.store.exec(QStringLiteral("DELETE FROM sessions WHERE client = ? AND site = ?"),
                   {ctx.client, ctx.site});
    ReplyText r;
    if (!userid.isEmpty() && q.next()) {
        passwords::Stored stored{q.value(4).toByteArray(), q.value(5).toByteArray(), q.value(6).toInt()};
        if (passwords::looksLikeDigest(digest) && passwords::matches(stored, digest)) {
            ctx.store.exec(
                QStringLiteral("INSERT INTO sessions (client, site, member_id, opened) VALUES (?, ?, ?, ?)"),
                {ctx.client, ctx.site, q.value(0), QDateTime::currentSecsSinceEpoch()});
            r.add(QStringLiteral("passok"), QStringLiteral("1"));
            r.add(QStringLiteral("namedawa"), q.value(2).toString());
            r.add(QStringLiteral("idnowa"), q.value(1).toString());
            return r;
        }
        r.add(QStringLiteral("passok"), QStringLiteral("0"));
        r.add(QStringLiteral("uyobih"), q.value(3).toString());
        return r;
    }
    r.add(QStringLiteral("passok"), QStringLiteral("0"));
    r.add(QStringLiteral("uyobih"), QString());
    return r;
}

void addNameList(const CommandContext& ctx, ReplyText& r, const QString& table, const QString& countKey,
                 const QString& itemKey) {
    // Table names come from this file only.
    QSqlQuery q = ctx.store.exec(QStringLiteral("SELECT name FROM %1 WHERE site = ? ORDER BY id").arg(table),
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
    QSqlQuery q = ctx.store.exec(QStringLiteral("SELECT %1 FROM members WHERE id = ?").arg(cols.join(", ")),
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

ReplyText shibhenkou(CommandContext& ctx) {
    if (ctx.field(QStringLiteral("userno")) != ctx.member.userno) throw Refusal{reasons::otherMember};
    static const QRegularExpression loginShape(QStringLiteral("^[0-9a-z]{1,32}$"));
    const QString userid = ctx.field(QStringLiteral("userid"));
    if (!loginShape.match(userid).hasMatch())
        throw Refusal{QStringLiteral("ログインIDは半角英数字で入力してください")};
    if (ctx.field(QStringLiteral("usname")).trimmed().isEmpty())
        throw Refusal{QStringLiteral("必須項目を入力してください。")};
    const qint64 other = members::idByLogin(ctx.store, ctx.site, userid);
    if (other != 0 && other != ctx.member.id) throw Refusal{QStringLiteral("このログインIDは使われています")};
    const QString digest = ctx.field(QStringLiteral("uspass"));
    if (!digest.isEmpty() && !passwords::looksLikeDigest(digest))
        throw Refusal{QStringLiteral("パスワードが正しくありません")};

    // The first-contract flag and the start time belong to the head office.
    static const QStringList kept{"uspass", "uyobil", "uyobi6"};
    QStringList sets;
    QVariantList binds;
    for (const QString& f : records::memberFields()) {
        if (kept.contains(f) || !ctx.fields.has(f)) continue;
        sets << f + QStringLiteral(" = ?");
        binds << ctx.field(f);
    }
    binds << ctx.member.id;
    if (sets.size() > 0)
        ctx.store.exec(QStringLiteral("UPDATE members SET %1 WHERE id = ?").arg(sets.join(", ")), binds);
    if (!digest.isEmpty()) {
        members::setDigest(ctx.store, ctx.member.id, digest);
        // A remembered pair still holds the old password: forget it on every client.
        members::forgetRememberedLogins(ctx.store, ctx.member.userid);
    }
    ctx.store.log(ctx.site, ctx.member.id, QStringLiteral("shibhenkou"),
                  ctx.field(QStringLiteral("logdata")));
    ReplyText r;
    r.add(QStringLiteral("kekka"), QStringLiteral("1"));
    return r;
}

ReplyText message(CommandContext& ctx, int slot) {
    QSqlQuery q = ctx.store.exec(
        QStringLiteral("SELECT html, until FROM messages WHERE site = ? AND slot = ?"), {ctx.site, slot});
    ReplyText r;
    const bool found = q.next();
    r.add(QStringLiteral("messagewax"), found ? q.value(0).toString() : QString());
    r.add(QStringLiteral("uyobip"), found ? q.value(1).toString() : QStringLiteral("0"));
    return r;
}

ReplyText mekeryomu(CommandContext& ctx) {
    ReplyText r;
    QSqlQuery q = ctx.store.exec(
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
}
