#pragma once
#include "CookieFile.h"
#include "util/Export.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <functional>

class QTimer;

namespace kaden {

// Cookie jar whose cookies outlive the run: the server knows this client by a
// long-lived cookie, and the remembered login depends on it. Saved whole after
// every change, so a crash never leaves half a file; at most the first 256 KB
// of the file are read.
//
// The jar is bounded, so that a damaged cookie file or a head office that
// sets cookies without end can never make the requests' Cookie header grow
// past what a server takes: at most kMaxCookies cookies of at most
// kMaxCookieBytes each (name and value) and kMaxJarBytes together. The
// cookies a server set in this run come before those read from the file:
// to make room, the ones read go first, then the oldest. Only the cookies of
// the servers this client has sent to in the run are written to the file.
//
// A change is saved while the client waits for the server anyway: once the
// next request's body has gone out (the transport calls saveIfChanged()), or
// kSaveWithinMs after the change when no request goes out before, or when the
// jar goes away. The reply that set the cookie is handled without waiting for
// the disk, and the write's own wait for the disk runs on the local-file
// writer's thread (util/LocalFile.h), not in the window's.
class KADEN_EXPORT PersistentCookieJar : public QNetworkCookieJar {
    Q_OBJECT
public:
    static constexpr int kSaveWithinMs = 100;
    static constexpr int kMaxCookies = 32;
    static constexpr qsizetype kMaxCookieBytes = 4096;
    static constexpr qsizetype kMaxJarBytes = 8 * 1024;

    explicit PersistentCookieJar(const QString& file, QObject* parent = nullptr);
    ~PersistentCookieJar() override;
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override;
    QList<QNetworkCookie> cookies() const { return allCookies(); }
    void load();
    // Writes the cookies on the local-file writer's thread
    // (writeLocalFileLater); a failure is told through setSaveFailed.
    void save();
    // Saves a change not saved yet; false when there was none.
    bool saveIfChanged();
    bool hasUnsavedChange() const { return m_unsaved; }
    // A server this client sends to: its cookies are the ones kept on disk.
    void noteServer(const QString& host);
    // Called when a save fails (the folder cannot be written).
    void setSaveFailed(std::function<void()> f) { m_saveFailed = std::move(f); }

private:
    QByteArray text() const;
    // Drops cookies until the bounds hold, those read from the file first.
    void bound();
    bool ofNotedServer(const QNetworkCookie& c) const;

    QString m_file;
    std::function<void()> m_saveFailed;
    QTimer* m_saveTimer = nullptr;
    bool m_unsaved = false;
    QList<QByteArray> m_fresh; // identities of cookies set in this run, oldest first
    QStringList m_servers;
};

} // namespace kaden
