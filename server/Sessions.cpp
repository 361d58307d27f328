/*
 * Keeps logins as rows keyed by the SHA-256 of a random cookie. open clears the client's old rows
 * and writes a new one, find turns a cookie back into a member while checking client, site and
 * both age limits, and the rest end, list or mark rows. The limits are read from the site's
 * settings at each check, so a changed setting also applies to sessions already open. Times are
 * seconds passed in as now, and callers must take them from the same clock.
 */
#include "Sessions.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace sessions {

namespace {

// Touching the row on every request would make each read a write. It is
// touched once a sixtieth of the idle limit has passed (a minute at most), so
// a session in use outlives its limit after the last use by all but that.
qint64 touchEvery(qint64 idle) {
    // The default of 28800 seconds gives 60, a limit of 600 gives 10, and one below 60 gives 0,
    // which touches the row whenever the clock has moved on.
    return qMin<qint64>(60, idle / 60);
}

QString hashOf(const QString& cookie) {
    return QString::fromLatin1(
        QCryptographicHash::hash(cookie.toLatin1(), QCryptographicHash::Sha256).toHex());
}

} // namespace

QString randomHex(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator* g = QRandomGenerator::system();
    for (char& c : raw)
        c = char(g->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

qint64 idleLimit(const Store& store, const QString& site) {
    bool ok = false;
    const qint64 v = store.setting(site, kIdleSetting).toLongLong(&ok);
    // A missing, unreadable, zero or negative setting falls back to the default.
    return ok && v > 0 ? v : kDefaultIdleSeconds;
}

qint64 lifeLimit(const Store& store, const QString& site) {
    bool ok = false;
    const qint64 v = store.setting(site, kLifeSetting).toLongLong(&ok);
    return ok && v > 0 ? v : kDefaultLifeSeconds;
}

Opened open(const Store& store, const QString& site, const QString& client, qint64 memberId, qint64 now) {
    // The client's rows go whatever their site; the second statement sweeps the site's expired
    // rows, which find would not remove until their cookie came back.
    store.exec(QStringLiteral("DELETE FROM sessions WHERE client = ?"), {client});
    store.exec(QStringLiteral("DELETE FROM sessions WHERE site = ? AND (used < ? OR opened < ?)"),
               {site, now - idleLimit(store, site), now - lifeLimit(store, site)});
    Opened o{randomHex(16), randomHex(32)};
    store.exec(QStringLiteral("INSERT INTO sessions (id, client, site, member_id, opened, used, page_key)"
                              " VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {hashOf(o.cookie), client, site, memberId, now, now, o.pageKey});
    return o;
}

Session find(const Store& store, const QString& site, const QString& client, const QString& cookie,
             qint64 now) {
    Session s;
    if (cookie.isEmpty() || client.isEmpty()) return s;
    const QString id = hashOf(cookie);
    Store::Rows q = store.exec(
        QStringLiteral("SELECT m.id, m.userno, m.userid, m.usname, s.site, s.used, s.opened, s.mailed"
                       " FROM sessions s JOIN members m ON m.id = s.member_id"
                       " WHERE s.id = ? AND s.client = ? AND m.site = s.site"),
        {id, client});
    if (!q.next()) return s;
    const QString sessionSite = q.value(4).toString();
    // Leaves before the age check, so asking for the wrong site does not delete the row.
    if (!site.isEmpty() && sessionSite != site) return s;
    const qint64 used = q.value(5).toLongLong();
    const qint64 idle = idleLimit(store, sessionSite);
    // A session idle for exactly the limit is still live; open and pageKeys draw the line at the
    // same second.
    if (now - used > idle || now - q.value(6).toLongLong() > lifeLimit(store, sessionSite)) {
        store.exec(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {id});
        return s;
    }
    // The first test keeps a clock that went back from moving the time of use back.
    if (now > used && now - used >= touchEvery(idle))
        store.exec(QStringLiteral("UPDATE sessions SET used = ? WHERE id = ?"), {now, id});
    s.member = {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
    s.site = sessionSite;
    s.opened = q.value(6).toLongLong();
    s.mailed = q.value(7).toInt() != 0;
    return s;
}

void end(const Store& store, const QString& cookie) {
    if (!cookie.isEmpty()) store.exec(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {hashOf(cookie)});
}

void endOthers(const Store& store, qint64 memberId, const QString& keepCookie) {
    store.exec(QStringLiteral("DELETE FROM sessions WHERE member_id = ? AND id <> ?"),
               {memberId, hashOf(keepCookie)});
}

QStringList pageKeys(const Store& store, const QString& site, qint64 memberId, qint64 now) {
    Store::Rows q = store.exec(
        QStringLiteral("SELECT page_key FROM sessions WHERE site = ? AND member_id = ? AND used >= ?"
                       " AND opened >= ?"),
        {site, memberId, now - idleLimit(store, site), now - lifeLimit(store, site)});
    QStringList keys;
    while (q.next())
        keys << q.value(0).toString();
    return keys;
}

bool markMailed(const Store& store, const QString& cookie) {
    // Test and mark are one statement, so of two requests at once one alone sees a changed row.
    Store::Rows q = store.exec(QStringLiteral("UPDATE sessions SET mailed = 1 WHERE id = ? AND mailed = 0"),
                             {hashOf(cookie)});
    return q.numRowsAffected() == 1;
}

} // namespace sessions
