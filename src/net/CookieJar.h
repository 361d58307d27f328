#pragma once
#include <QNetworkCookie>
#include <QNetworkCookieJar>

namespace kaden {

// Cookie jar whose cookies outlive the run: the server knows this client by a
// long-lived cookie, and the remembered login depends on it. Saved after every
// change with QSaveFile, so a crash never leaves half a file.
class PersistentCookieJar : public QNetworkCookieJar {
    Q_OBJECT
public:
    explicit PersistentCookieJar(const QString& file, QObject* parent = nullptr);
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override;
    QList<QNetworkCookie> cookies() const { return allCookies(); }
    void load();
    bool save() const;

private:
    QString m_file;
};

} // namespace kaden
