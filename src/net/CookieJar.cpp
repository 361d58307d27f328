#include "CookieJar.h"

#include "util/LocalFile.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QTimer>

#include <algorithm>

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

namespace {

qsizetype weight(const QNetworkCookie& c) { return c.name().size() + c.value().size(); }

// One cookie as the jar tells cookies apart.
QByteArray identity(const QNetworkCookie& c) { return c.name() + ';' + c.domain().toUtf8() + ';' + c.path().toUtf8(); }

} // namespace

void PersistentCookieJar::load() {
    const LocalRead r = readLocalFile(m_file, kCookieFileCap);
    if (!r.found)
        return;
    // In the file's order, as far as the bounds go.
    QList<QNetworkCookie> kept;
    qsizetype bytes = 0;
    for (const QNetworkCookie& c : parseCookieFile(r.bytes, r.cut, QDateTime::currentDateTimeUtc())) {
        if (weight(c) > kMaxCookieBytes || bytes + weight(c) > kMaxJarBytes || kept.size() >= kMaxCookies)
            continue;
        kept.append(c);
        bytes += weight(c);
    }
    setAllCookies(kept);
}

void PersistentCookieJar::noteServer(const QString& host) {
    const QString h = host.toLower();
    if (!h.isEmpty() && !m_servers.contains(h))
        m_servers.append(h);
}

bool PersistentCookieJar::ofNotedServer(const QNetworkCookie& c) const {
    QString domain = c.domain().toLower();
    const bool withSubdomains = domain.startsWith(QLatin1Char('.'));
    if (withSubdomains)
        domain.remove(0, 1);
    for (const QString& host : m_servers)
        if (host == domain || (withSubdomains && host.endsWith(QLatin1Char('.') + domain)))
            return true;
    return false;
}

void PersistentCookieJar::bound() {
    QList<QNetworkCookie> all = allCookies();
    qsizetype bytes = 0;
    for (const QNetworkCookie& c : all)
        bytes += weight(c);
    if (all.size() <= kMaxCookies && bytes <= kMaxJarBytes)
        return;
    // Those read from the file go first (in the file's order), then those
    // set in this run, oldest first.
    auto rank = [this](const QNetworkCookie& c) { return m_fresh.indexOf(identity(c)); };
    std::stable_sort(all.begin(), all.end(),
                     [&](const QNetworkCookie& a, const QNetworkCookie& b) { return rank(a) < rank(b); });
    while (!all.isEmpty() && (all.size() > kMaxCookies || bytes > kMaxJarBytes)) {
        bytes -= weight(all.first());
        m_fresh.removeAll(identity(all.first()));
        all.removeFirst();
    }
    setAllCookies(all);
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
        if (!m_servers.isEmpty() && !ofNotedServer(c))
            continue; // not of a server this client uses
        text += c.toRawForm(QNetworkCookie::Full);
        text += '\n';
    }
    return text;
}

bool PersistentCookieJar::setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) {
    QList<QNetworkCookie> taken;
    for (const QNetworkCookie& c : cookies)
        if (weight(c) <= kMaxCookieBytes)
            taken.append(c);
    const bool changed = QNetworkCookieJar::setCookiesFromUrl(taken, url);
    if (changed) {
        // As the jar holds them (the domain and path filled in from the url).
        for (const QNetworkCookie& c : cookiesForUrl(url))
            for (const QNetworkCookie& t : taken)
                if (c.name() == t.name()) {
                    m_fresh.removeAll(identity(c));
                    m_fresh.append(identity(c));
                }
        bound();
    }
    if (changed && !m_unsaved) {
        m_unsaved = true;
        m_saveTimer->start();
    }
    return changed;
}

} // namespace kaden
