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
    : QObject(parent), m_nam(nullptr), m_jar(new PersistentCookieJar(cookieFile, this)), m_timeoutMs(timeoutMs) {
    m_nam = newManager();
}

HttpTransport::~HttpTransport() {
    // The managers (and their replies) before the jar they use.
    delete m_nam;
    qDeleteAll(m_retired);
}

QNetworkAccessManager* HttpTransport::newManager() {
    auto* nam = new QNetworkAccessManager(this);
    nam->setCookieJar(m_jar);
    m_jar->setParent(this); // the transport's, shared by its managers
    return nam;
}

void HttpTransport::retire(QNetworkAccessManager* nam) {
    if (nam != m_nam)
        return;
    m_retired.append(m_nam);
    m_nam = newManager();
}

bool HttpTransport::trustCertificates(const QString& pemFile) {
    m_trusted = QSslCertificate::fromPath(pemFile, QSsl::Pem);
    return !m_trusted.isEmpty();
}

bool HttpTransport::post(const QUrl& url, const FormPairs& pairs, std::function<void(const PostResult&)> done) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    m_jar->noteServer(url.host());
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
    // Qt's network thread stops taking the reply from the socket once this
    // much waits to be read here: without it that thread takes whatever the
    // server sends as fast as it comes and queues it for this thread (a
    // chunked reply, or one without a length, is checked against the bound
    // only as it is read here). The size reaches the network thread only
    // once the request has started there, which is at the next turn of the
    // event loop: it is given again then, and again with the reply's head.
    reply->setReadBufferSize(kReadBufferBytes);
    QTimer::singleShot(0, reply, [reply] { reply->setReadBufferSize(kReadBufferBytes); });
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
    QNetworkAccessManager* nam = m_nam;
    if (m_timeoutMs > 0)
        QTimer::singleShot(m_timeoutMs, reply, [this, reply, nam] {
            if (!reply->isRunning())
                return;
            reply->abort();
            retire(nam);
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
    auto refuse = [this, reply, got, nam] {
        got->tooLarge = true;
        got->body.clear();
        reply->abort();
        retire(nam);
    };
    // Not ignored: the request ends there, unsent.
    connect(reply, &QNetworkReply::sslErrors, this, [got](const QList<QSslError>&) { got->untrusted = true; });
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, got, cap, refuse] {
        reply->setReadBufferSize(kReadBufferBytes);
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
    // What has come in counts against the bound too, read here or not.
    connect(reply, &QNetworkReply::downloadProgress, this, [got, cap, refuse](qint64 received, qint64) {
        if (cap > 0 && !got->tooLarge && received > cap + kReadBufferBytes)
            refuse();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, got, cap, done = std::move(done)] {
        reply->deleteLater();
        PostResult r;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.status = status;
        if (!got->tooLarge && reply->isOpen())
            got->body += reply->readAll();
        if (got->tooLarge || (cap > 0 && got->body.size() > cap)) {
            r.problem = QStringLiteral("reply larger than %1 bytes").arg(cap);
            r.failure = PostResult::Failure::tooLarge;
            done(r);
            return;
        }
        r.body = QString::fromUtf8(got->body);
        if (status != 0 && (status < 200 || status >= 300)) {
            r.problem = QStringLiteral("HTTP %1").arg(status);
            r.failure = PostResult::Failure::httpStatus;
        } else if (reply->error() != QNetworkReply::NoError) {
            r.problem = reply->errorString();
            r.untrusted = got->untrusted || reply->error() == QNetworkReply::SslHandshakeFailedError;
            r.failure = PostResult::Failure::noAnswer;
        } else if (r.body.isEmpty()) {
            r.problem = QStringLiteral("empty reply");
            r.failure = PostResult::Failure::empty;
        } else {
            r.ok = true;
            r.failure = PostResult::Failure::none;
        }
        done(r);
    });
    return true;
}

} // namespace kaden
