/*
 * Ties the database store, the request router and the HTTP front end together into one server
 * object. open() has to succeed first: it creates the router only once the store is ready, and
 * listen() returns 0 while there is no router. From then on a request passes from the front end to
 * the router, and a shortened record of it may be kept in a list guarded by a mutex. The methods
 * that write settings, contracts, refunds and messages work on the store directly and turn a
 * StoreError into false or 0.
 */
#include "HeadOffice.h"

#include "Contracts.h"
#include "DemoSeed.h"
#include "HttpFrontend.h"
#include "Members.h"
#include "Router.h"
#include "Store.h"
#include "ZipService.h"

#include <QFile>

namespace {
constexpr qsizetype kKeptBody = 4096; // of a recorded request

// Handed to the front end in listen() as its source of error answers. The status is passed through
// unchanged in every case; only the text differs, and an unlisted status gets the text for a
// malformed request.
HttpAnswer frontRefusal(int status) {
    switch (status) {
    case 413:
    case 431:
        return errorAnswer(reasons::tooLong, status);
    case 408:
        return errorAnswer(QStringLiteral("リクエストが時間内に届きませんでした"), status);
    case 503:
        return errorAnswer(QStringLiteral("サーバーが混み合っています。しばらくしてからお試しください"), status);
    default:
        return errorAnswer(reasons::malformed, status);
    }
}
} // namespace

HeadOffice::HeadOffice(const QString& dbPath, QObject* parent)
    : QObject(parent), m_dbPath(dbPath), m_store(std::make_unique<Store>(dbPath)) {}

HeadOffice::~HeadOffice() {
    // The front end is a child of this object, so QObject would delete it only after the members
    // are gone. Its handler uses m_router and its worker exit holds a plain Store pointer, so it
    // has to go first.
    delete m_http; // stop listening before the store goes
    m_http = nullptr;
    m_router.reset();
}

bool HeadOffice::open(QString* error) {
    if (!m_store->open(error)) return false;
    try {
        m_store->writeTransaction([&] { contracts::indexPending(*m_store); });
    } catch (const StoreError& e) {
        if (error) *error = e.message;
        return false;
    }
    // The mail log holds members' addresses and texts: owner only.
    const QString mailLog = mailLogPath();
    // The path is empty when no log file is kept. Append mode creates the file without cutting an
    // existing one, and the permissions are set again at every open, also on a file that was
    // already there.
    if (!mailLog.isEmpty()) {
        QFile f(mailLog);
        if (!f.exists() && f.open(QIODevice::Append)) f.close();
        if (f.exists()) f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    m_router = std::make_unique<Router>(*m_store, mailLogPath());
    // A clock given before open() had no router to go to; it is handed over here.
    if (m_clock) m_router->setClock(m_clock);
    return true;
}

void HeadOffice::seedDemo() {
    try {
        demo::seed(*m_store);
    } catch (const StoreError& e) {
        qWarning("kaden-server: demo seed failed: %s", qPrintable(e.message));
    }
}

quint16 HeadOffice::listen(const QHostAddress& address, quint16 port) {
    if (!m_router) return 0;
    // The front end is built once, with the limits and certificate held at that moment; a later
    // listen() call reuses it.
    if (!m_http) {
        HttpLimits limits = m_limits;
        // Each connection to ":memory:" would be a database of its own.
        if (m_dbPath == QLatin1String(":memory:")) limits.workers = -1;
        m_http = new HttpFrontend(
            [this](const HttpCall& call) {
                ReceivedRequest record;
                HttpAnswer answer = m_router->handle(call, &record);
                // Taken only after handle() has returned, so recording does not make requests wait
                // for each other while they are handled. The limit is read under the lock because
                // recordRequests() may change it meanwhile.
                QMutexLocker lock(&m_receivedMutex);
                if (m_recordLimit > 0) {
                    record.rawBody.truncate(kKeptBody);
                    m_received.append(std::move(record));
                    // With a limit of 3 and three records kept, a fourth is appended and the
                    // oldest dropped.
                    while (m_received.size() > m_recordLimit)
                        m_received.removeFirst();
                }
                return answer;
            },
            frontRefusal, limits, this);
        Store* store = m_store.get();
        m_http->setWorkerExit([store] { store->closeThreadConnection(); });
        m_http->setTls(m_tls);
    }
    m_port = m_http->listen(address, port);
    m_address = address;
    return m_port;
}

QString HeadOffice::baseAddress() const {
    QString host = m_address.toString();
    if (m_address.protocol() == QAbstractSocket::IPv6Protocol) host = QStringLiteral("[%1]").arg(host);
    return QStringLiteral("%1://%2:%3/").arg(m_tls.isEmpty() ? "http" : "https", host).arg(m_port);
}

void HeadOffice::setTls(const HttpTls& tls) {
    m_tls = tls;
}

QString HeadOffice::listenError() const {
    return m_http ? m_http->error() : QString();
}

bool HeadOffice::setSetting(const QString& site, const QString& key, const QString& value) {
    try {
        m_store->transaction([&] {
            m_store->ensureSite(site);
            m_store->setSetting(site, key, value);
        });
        return true;
    } catch (const StoreError& e) {
        qWarning("kaden-server: %s", qPrintable(e.message));
        return false;
    }
}

QString HeadOffice::setting(const QString& site, const QString& key) const {
    try {
        return m_store->setting(site, key);
    } catch (const StoreError&) {
        return {};
    }
}

void HeadOffice::setLimits(const HttpLimits& limits) {
    m_limits = limits;
}

HttpLimits HeadOffice::limits() const {
    // Once the front end exists its own limits count; they can differ from m_limits, as listen()
    // changes the worker count for ":memory:".
    return m_http ? m_http->limits() : m_limits;
}

int HeadOffice::openConnections() const {
    return m_http ? m_http->openConnections() : 0;
}

void HeadOffice::recordRequests(int limit) {
    QMutexLocker lock(&m_receivedMutex);
    m_recordLimit = qMax(0, limit);
    // Lowering the limit drops the oldest records at once, and 0 or a negative limit empties the
    // list.
    while (m_received.size() > m_recordLimit)
        m_received.removeFirst();
}

QList<ReceivedRequest> HeadOffice::received() const {
    QMutexLocker lock(&m_receivedMutex);
    return m_received;
}

void HeadOffice::clearReceived() {
    QMutexLocker lock(&m_receivedMutex);
    m_received.clear();
}

QSqlDatabase HeadOffice::database() const {
    return m_store->database();
}

qint64 HeadOffice::addContract(const QString& site, const QString& login,
                               const QMap<QString, QString>& fields) {
    try {
        return m_store->transaction([&]() -> qint64 {
            const qint64 member = members::idByLogin(*m_store, site, login);
            if (member == 0) return 0;
            QMap<QString, QString> values = fields;
            // Replaces any "sibid" the caller passed, so the stored login matches the member
            // looked up above.
            values.insert(QStringLiteral("sibid"), login);
            return contracts::insert(*m_store, site, member, values, m_store->siteDate(site));
        });
    } catch (const StoreError& e) {
        qWarning("kaden-server: %s", qPrintable(e.message));
        return 0;
    }
}

qint64 HeadOffice::addRefund(const QString& site, qint64 idnow, const QMap<QString, QString>& fields) {
    try {
        return m_store->transaction([&]() -> qint64 {
            const qint64 member =
                m_store
                    ->scalar(QStringLiteral("SELECT member_id FROM contracts WHERE id = ? AND site = ?"),
                             {idnow, site})
                    .toLongLong();
            // The member comes from the contract itself. An idnow that is unknown, or belongs to
            // another site, finds no row, which reads as 0, and nothing is inserted.
            return member == 0 ? 0 : contracts::insertRefund(*m_store, site, member, idnow, fields);
        });
    } catch (const StoreError& e) {
        qWarning("kaden-server: %s", qPrintable(e.message));
        return 0;
    }
}

bool HeadOffice::setMessage(const QString& site, int slot, const QString& html, qint64 until) {
    try {
        m_store->transaction([&] {
            // One row per site and slot: a second message for the same slot overwrites the text
            // and the end time of the first.
            m_store->exec(QStringLiteral("INSERT INTO messages (site, slot, html, until) VALUES (?, ?, ?, ?)"
                                         " ON CONFLICT (site, slot) DO UPDATE SET html = excluded.html,"
                                         " until = excluded.until"),
                          {site, slot, html, until});
        });
        return true;
    } catch (const StoreError& e) {
        qWarning("kaden-server: %s", qPrintable(e.message));
        return false;
    }
}

qint64 HeadOffice::importPostalCodes(const QString& dir, QString* error) {
    return zipdata::importFrom(*m_store, dir, error);
}

void HeadOffice::setClock(std::function<qint64()> clock) {
    // Kept as well as passed on, so the call works both before and after open().
    m_clock = std::move(clock);
    if (m_router) m_router->setClock(m_clock);
}

Store& HeadOffice::store() {
    return *m_store;
}

QString HeadOffice::mailLogPath() const {
    // A PostgreSQL head office keeps its mails in the outbox table only.
    if (m_dbPath == QLatin1String(":memory:") || m_store->isPostgreSQL()) return {};
    return m_dbPath + QStringLiteral(".mail.log");
}
