#pragma once
#include "CookieFile.h"
#include "util/Export.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <functional>

namespace kaden {

// Cookie jar whose cookies outlive the run: the server knows this client by a
// long-lived cookie, and the remembered login depends on it. Saved after every
// change, so a crash never leaves half a file; at most the first 256 KB of the
// file are read.
class KADEN_EXPORT PersistentCookieJar : public QNetworkCookieJar {
    Q_OBJECT
public:
    explicit PersistentCookieJar(const QString& file, QObject* parent = nullptr);
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override;
    QList<QNetworkCookie> cookies() const { return allCookies(); }
    void load();
    bool save() const;
    // Called when a save fails (the folder cannot be written).
    void setSaveFailed(std::function<void()> f) { m_saveFailed = std::move(f); }

private:
    QString m_file;
    std::function<void()> m_saveFailed;
};

} // namespace kaden
