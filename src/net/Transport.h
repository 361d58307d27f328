#pragma once
#include "util/Export.h"
#include "FormPairs.h"

#include <QObject>
#include <QSslCertificate>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;

namespace kaden {

class PersistentCookieJar;

// Outcome of one POST that was started.
struct KADEN_EXPORT PostResult {
    // How a request that started went wrong.
    enum class Failure {
        none,
        noAnswer,   // no connection, closed or cut short, no answer in time
        httpStatus, // the server answered with an error status (`status`)
        tooLarge,   // the reply went past the bound and was dropped
        empty,      // a success status with an empty body
    };
    bool ok = false;  // a body arrived with a success status
    QString body;     // UTF-8 decoded body, also of a failed request when it has one
    QString problem;  // why it failed, for the log and the notice
    bool untrusted = false; // an HTTPS server whose certificate could not be verified
    Failure failure = Failure::noAnswer; // none when ok
    int status = 0;   // the HTTP status, 0 when none came
};

// Sends one form POST and hands back the body. post() returns false when the
// request cannot even be started (an address that is not http/https).
class KADEN_EXPORT Transport {
public:
    virtual ~Transport() = default;
    virtual bool post(const QUrl& url, const FormPairs& pairs, std::function<void(const PostResult&)> done) = 0;
};

// The real transport: one network manager, a cookie jar kept on disk, a
// time-out after which a request without its whole reply counts as failed
// (counted from the start, whether the server is silent or slow), and a bound
// on the size of a reply: a larger one is cut off as it arrives and counts as
// failed, so a runaway server cannot fill the client's memory.
class KADEN_EXPORT HttpTransport : public QObject, public Transport {
    Q_OBJECT
public:
    HttpTransport(const QString& cookieFile, int timeoutMs, QObject* parent = nullptr);
    ~HttpTransport() override;
    bool post(const QUrl& url, const FormPairs& pairs, std::function<void(const PostResult&)> done) override;
    PersistentCookieJar* cookieJar() const { return m_jar; }
    // Certificates (PEM) trusted besides the system's for HTTPS servers, such
    // as a head office's own authority; false when the file holds none. A
    // server whose certificate cannot be verified is never talked to.
    bool trustCertificates(const QString& pemFile);
    // What Qt's network thread may hold of a reply before it is read here.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;
    // 0: no bound.
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }
    qint64 maxReplyBytes() const { return m_maxReplyBytes; }

private:
    QNetworkAccessManager* newManager();
    // A request that had to be aborted may still hold the manager's network
    // thread (a response header without end is read on that thread until
    // it ends): later requests go through a manager of their own.
    void retire(QNetworkAccessManager* nam);

    QNetworkAccessManager* m_nam;
    QList<QNetworkAccessManager*> m_retired;
    PersistentCookieJar* m_jar;
    int m_timeoutMs;
    qint64 m_maxReplyBytes = 4 * 1024 * 1024;
    QList<QSslCertificate> m_trusted;
};

} // namespace kaden
