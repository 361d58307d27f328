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
    // Going away with the client: written now, after any save still on its
    // way; nobody is left to tell of a failed write.
    if (m_unsaved)
        writeLocalFile(m_file, text(), true);
}

void PersistentCookieJar::load() {
    const LocalRead r = readLocalFile(m_file, kCookieFileCap);
    if (r.found)
        setAllCookies(parseCookieFile(r.bytes, r.cut, QDateTime::currentDateTimeUtc()));
}

void PersistentCookieJar::save() {
    if (m_file.isEmpty()) {
        if (m_saveFailed) m_saveFailed();
        return;
    }
    // The disk's wait runs on the writing thread; a failure is told here.
    writeLocalFileLater(m_file, text(), true, this, [this](bool written) {
        if (!written && m_saveFailed) m_saveFailed();
    });
}

bool PersistentCookieJar::saveIfChanged() {
    if (!m_unsaved)
        return false;
    m_unsaved = false;
    m_saveTimer->stop();
    save();
    return true;
}

QByteArray PersistentCookieJar::text() const {
    QByteArray text;
    for (const QNetworkCookie& c : allCookies()) {
        if (c.isSessionCookie())
            continue; // a session cookie ends with the run
        text += c.toRawForm(QNetworkCookie::Full);
        text += '\n';
    }
    return text;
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
