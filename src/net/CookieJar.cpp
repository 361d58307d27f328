/*
 * Keeps a cookie jar in step with a file: the constructor loads it, and a change made through
 * setCookiesFromUrl() rewrites the whole file.
 */
#include "CookieJar.h"

#include "util/LocalFile.h"

#include <QDateTime>
#include <QNetworkCookie>

namespace kaden {

PersistentCookieJar::PersistentCookieJar(const QString& file, QObject* parent) : QNetworkCookieJar(parent), m_file(file) {
    load();
}

// Replaces the jar's cookies rather than merging; without a file they stay as they are.
void PersistentCookieJar::load() {
    const LocalRead r = readLocalFile(m_file, kCookieFileCap);
    if (r.found)
        setAllCookies(parseCookieFile(r.bytes, r.cut, QDateTime::currentDateTimeUtc()));
}

// An empty path returns false without calling m_saveFailed.
bool PersistentCookieJar::save() const {
    if (m_file.isEmpty())
        return false;
    QByteArray text;
    for (const QNetworkCookie& c : allCookies()) {
        if (c.isSessionCookie())
            continue; // a session cookie ends with the run
        // The full form carries expiry and domain; with name and value alone, the cookie would
        // load as a session cookie.
        text += c.toRawForm(QNetworkCookie::Full);
        text += '\n';
    }
    const bool saved = writeLocalFile(m_file, text, true);
    if (!saved && m_saveFailed)
        m_saveFailed();
    return saved;
}

bool PersistentCookieJar::setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) {
    const bool changed = QNetworkCookieJar::setCookiesFromUrl(cookies, url);
    if (changed)
        save();
    return changed;
}

} // namespace kaden
