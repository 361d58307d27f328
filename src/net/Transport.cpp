#include "Transport.h"

#include "CookieJar.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace kaden {

HttpTransport::HttpTransport(const QString& cookieFile, int timeoutMs, QObject* parent)
    : QObject(parent), m_nam(new QNetworkAccessManager(this)), m_jar(new PersistentCookieJar(cookieFile)),
      m_timeoutMs(timeoutMs) {
    m_nam->setCookieJar(m_jar); // the manager owns the jar from here
}

HttpTransport::~HttpTransport() = default;

bool HttpTransport::post(const QUrl& url, const FormPairs& pairs, std::function<void(const PostResult&)> done) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader,
                  QByteArrayLiteral("application/x-www-form-urlencoded; charset=UTF-8"));
    if (m_timeoutMs > 0)
        req.setTransferTimeout(m_timeoutMs);
    QNetworkReply* reply = m_nam->post(req, encodeForm(pairs));
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        PostResult r;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.body = QString::fromUtf8(reply->readAll());
        if (reply->error() != QNetworkReply::NoError) {
            r.problem = reply->errorString();
        } else if (status < 200 || status >= 300) {
            r.problem = QStringLiteral("HTTP %1").arg(status);
        } else if (r.body.isEmpty()) {
            r.problem = QStringLiteral("empty reply");
        } else {
            r.ok = true;
        }
        done(r);
    });
    return true;
}

} // namespace kaden
