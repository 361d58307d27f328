/*
 * Reads cookies line by line from a cookie file's text and keeps the named ones that have not
 * expired; session cookies pass without a date check.
 */
#include "CookieFile.h"

#include "util/LocalFile.h"

namespace kaden {

QList<QNetworkCookie> parseCookieFile(const QByteArray& text, bool cut, const QDateTime& now) {
    QList<QNetworkCookie> all;
    for (const QByteArray& raw : localLines(LocalRead{true, cut, text})) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // An expiry equal to `now` already counts as past.
        for (const QNetworkCookie& c : QNetworkCookie::parseCookies(line))
            if (!c.name().isEmpty() && (c.isSessionCookie() || c.expirationDate() > now))
                all.append(c);
    }
    return all;
}

} // namespace kaden
