#include "CookieJar.h"

#include "util/LocalFile.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QTimer>

namespace kaden {

PersistentCookieJar::PersistentCookieJar(const QString& file, QObject* parent) : QNetworkCookieJar(parent), m_file(file) {
    load();
    m_saveTimer = new QTimer(this);
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(kSaveWithinMs);
    connect(m_saveTimer, &QTimer::timeout, this, &PersistentCookieJar::saveIfChanged);
}

PersistentCookieJar::~PersistentCookieJar() {
    // Going away with the client: nobody is left to tell of a failed write.
    if (m_unsaved)
        write();
}

void PersistentCookieJar::load() {
    const LocalRead r = readLocalFile(m_file, kCookieFileCap);
    if (r.found)
        setAllCookies(parseCookieFile(r.bytes, r.cut, QDateTime::currentDateTimeUtc()));
}

bool PersistentCookieJar::save() const {
    const bool saved = write();
    if (!saved && m_saveFailed)
        m_saveFailed();
    return saved;
}

bool PersistentCookieJar::saveIfChanged() {
    if (!m_unsaved)
        return false;
    m_unsaved = false;
    m_saveTimer->stop();
    save();
    return true;
}

bool PersistentCookieJar::write() const {
    if (m_file.isEmpty())
        return false;
    QByteArray text;
    for (const QNetworkCookie& c : allCookies()) {
        if (c.isSessionCookie())
            continue; // a session cookie ends with the run
        text += c.toRawForm(QNetworkCookie::Full);
        text += '\n';
    }
    return writeLocalFile(m_file, text, true);
}

bool PersistentCookieJar::setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) {
    const bool changed = QNetworkCookieJar::setCookiesFromUrl(cookies, url);
    if (changed && !m_unsaved) {
        m_unsaved = true;
        m_saveTimer->start();
    }
    return changed;
}

} // namespace kaden
