#include "CookieJar.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QSaveFile>

namespace kaden {

PersistentCookieJar::PersistentCookieJar(const QString& file, QObject* parent) : QNetworkCookieJar(parent), m_file(file) {
    load();
}

void PersistentCookieJar::load() {
    QFile f(m_file);
    if (m_file.isEmpty() || !f.open(QIODevice::ReadOnly))
        return;
    QList<QNetworkCookie> all;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.isEmpty())
            continue;
        for (const QNetworkCookie& c : QNetworkCookie::parseCookies(line))
            if (c.isSessionCookie() || c.expirationDate() > now)
                all.append(c);
    }
    setAllCookies(all);
}

bool PersistentCookieJar::save() const {
    if (m_file.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QSaveFile f(m_file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (const QNetworkCookie& c : allCookies()) {
        if (c.isSessionCookie())
            continue; // a session cookie ends with the run
        f.write(c.toRawForm(QNetworkCookie::Full));
        f.write("\n");
    }
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return f.commit();
}

bool PersistentCookieJar::setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) {
    const bool changed = QNetworkCookieJar::setCookiesFromUrl(cookies, url);
    if (changed)
        save();
    return changed;
}

} // namespace kaden
