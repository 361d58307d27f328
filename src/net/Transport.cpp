#include "Transport.h"

#include "CookieJar.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include <cstring>
#include <memory>

namespace kaden {

namespace {

// A request body that can be read once. Qt's HTTP layer sends a request a
// second time by itself when the connection closes before any answer; for a
// storing command that could store it twice. A body that cannot be read
// again turns that resend into a failed request, which the screen handles
// (a read may be sent again, a store is left to the user).
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes) : m_bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool atEnd() const override { return m_pos >= m_bytes.size() && QIODevice::bytesAvailable() == 0; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_pos + QIODevice::bytesAvailable(); }
    qint64 size() const override { return m_bytes.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (m_pos >= m_bytes.size())
            return -1;
        const qint64 n = std::min<qint64>(maxSize, m_bytes.size() - m_pos);
        memcpy(data, m_bytes.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_pos = 0;
};

} // namespace

HttpTransport::HttpTransport(const QString& cookieFile, int timeoutMs, QObject* parent)
    : QObject(parent), m_nam(new QNetworkAccessManager(this)), m_jar(new PersistentCookieJar(cookieFile)),
      m_timeoutMs(timeoutMs) {
    m_nam->setCookieJar(m_jar); // the manager owns the jar from here
}

HttpTransport::~HttpTransport() = default;

bool HttpTransport::trustCertificates(const QString& pemFile) {
    m_trusted = QSslCertificate::fromPath(pemFile, QSsl::Pem);
    return !m_trusted.isEmpty();
}

bool HttpTransport::post(const QUrl& url, const FormPairs& pairs, std::function<void(const PostResult&)> done) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader,
                  QByteArrayLiteral("application/x-www-form-urlencoded; charset=UTF-8"));
    if (m_timeoutMs > 0)
        req.setTransferTimeout(m_timeoutMs);
    if (!m_trusted.isEmpty() && scheme == QLatin1String("https")) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_trusted);
        req.setSslConfiguration(tls);
    }
    const QByteArray form = encodeForm(pairs);
    req.setHeader(QNetworkRequest::ContentLengthHeader, form.size());
    req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* body = new OneShotBody(form);
    QNetworkReply* reply = m_nam->post(req, body);
    body->setParent(reply);
    // With the body out, the client waits for the server: the time for a
    // cookie change still to be saved. (Qt reports 0 of 0 once more as the
    // reply finishes; that is not this moment.)
    connect(reply, &QNetworkReply::uploadProgress, m_jar, [jar = m_jar](qint64 sent, qint64 total) {
        if (total > 0 && sent == total)
            jar->saveIfChanged();
    });
    // The transfer time-out starts again with every byte, so a server that
    // sends a byte now and then would hold the screen for ever: the whole
    // request gets the same time, counted from the start.
    if (m_timeoutMs > 0)
        QTimer::singleShot(m_timeoutMs, reply, [reply] {
            if (reply->isRunning()) reply->abort();
        });
    // The body is taken as it arrives, so that a reply over the bound is
    // dropped at the bound instead of after it has all been buffered.
    struct Received {
        QByteArray body;
        bool tooLarge = false;
        bool untrusted = false;
    };
    auto got = std::make_shared<Received>();
    const qint64 cap = m_maxReplyBytes;
    auto refuse = [reply, got] {
        got->tooLarge = true;
        got->body.clear();
        reply->abort();
    };
    // Not ignored: the request ends there, unsent.
    connect(reply, &QNetworkReply::sslErrors, this, [got](const QList<QSslError>&) { got->untrusted = true; });
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, got, cap, refuse] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (cap > 0 && !got->tooLarge && length.isValid() && length.toLongLong() > cap)
            refuse();
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, got, cap, refuse] {
        if (got->tooLarge)
            return;
        got->body += reply->read(cap > 0 ? cap + 1 - got->body.size() : reply->bytesAvailable());
        if (cap > 0 && got->body.size() > cap)
            refuse();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, got, cap, done = std::move(done)] {
        reply->deleteLater();
        PostResult r;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!got->tooLarge && reply->isOpen())
            got->body += reply->readAll();
        if (got->tooLarge || (cap > 0 && got->body.size() > cap)) {
            r.problem = QStringLiteral("reply larger than %1 bytes").arg(cap);
            done(r);
            return;
        }
        r.body = QString::fromUtf8(got->body);
        if (reply->error() != QNetworkReply::NoError) {
            r.problem = reply->errorString();
            r.untrusted = got->untrusted || reply->error() == QNetworkReply::SslHandshakeFailedError;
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
