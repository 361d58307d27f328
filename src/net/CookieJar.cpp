#include "CookieJar.h"

#include "util/LocalFile.h"

#include <QDateTime>
#include <QNetworkCookie>

namespace kaden {

QList<QNetworkCookie> parseCookieFile(const QByteArray& text, bool cut, const QDateTime& now) {
    QList<QNetworkCookie> all;
    for (const QByteArray& raw : localLines(LocalRead{true, cut, text})) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        for (const QNetworkCookie& c : QNetworkCookie::parseCookies(line))
            if (!c.name().isEmpty() && (c.isSessionCookie() || c.expirationDate() > now))
                all.append(c);
    }
    return all;
}

PersistentCookieJar::PersistentCookieJar(const QString& file, QObject* parent) : QNetworkCookieJar(parent), m_file(file) {
    load();
}

void PersistentCookieJar::load() {
    const LocalRead r = readLocalFile(m_file, kCookieFileCap);
    if (r.found)
        setAllCookies(parseCookieFile(r.bytes, r.cut, QDateTime::currentDateTimeUtc()));
}

bool PersistentCookieJar::save() const {
    if (m_file.isEmpty())
        return false;
    QByteArray text;
    for (const QNetworkCookie& c : allCookies()) {
        if (c.isSessionCookie())
            continue; // a session cookie ends with the run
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
