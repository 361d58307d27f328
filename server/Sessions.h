#pragma once

#include "CommandContext.h"

#include <QString>
#include <QStringList>

// Sessions: a login hands the client a fresh session cookie, and member-scoped
// commands are checked against it. Only a hash of the cookie is kept, so the
// database alone opens no session. A session ends when it has been idle longer
// than the site's `sessionidle` (seconds, 8 hours when not set), when it is
// older than the site's `sessionlife` (seconds, 24 hours when not set),
// when the client says it is closing, at the next login from the same
// client, and when the member's password changes elsewhere.
namespace sessions {

inline constexpr qint64 kDefaultIdleSeconds = 8 * 3600;
inline constexpr qint64 kDefaultLifeSeconds = 24 * 3600;
inline const QString kIdleSetting = QStringLiteral("sessionidle");
inline const QString kLifeSetting = QStringLiteral("sessionlife");

struct Session {
    SessionMember member; // id 0 when there is no live session
    QString site;
    qint64 opened = 0;
    bool mailed = false;
};

struct Opened {
    QString cookie;  // handed to the client, never stored
    QString pageKey; // signs the client's page addresses (PageSignature.h)
};

qint64 idleLimit(const Store& store, const QString& site);
qint64 lifeLimit(const Store& store, const QString& site);

// Ends every session of this client and opens a new one for the member.
Opened open(const Store& store, const QString& site, const QString& client, qint64 memberId, qint64 now);
// The live session behind a cookie sent by this client; an expired one is removed.
// With an empty site, a session of any site.
Session find(const Store& store, const QString& site, const QString& client, const QString& cookie,
             qint64 now);
void end(const Store& store, const QString& cookie);
// Ends the member's sessions except the one behind keepCookie.
void endOthers(const Store& store, qint64 memberId, const QString& keepCookie);
// The page keys of the member's live sessions on the site.
QStringList pageKeys(const Store& store, const QString& site, qint64 memberId, qint64 now);
// Marks the session as having sent its access mail; false when it already had.
bool markMailed(const Store& store, const QString& cookie);

// Random bytes as lower-case hex.
QString randomHex(int bytes);

} // namespace sessions
