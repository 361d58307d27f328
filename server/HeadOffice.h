#pragma once

#include "HttpFrontend.h"
#include "ReceivedRequest.h"

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <functional>
#include <memory>

class Store;
class Router;

// The stand-in head office: one database, one HTTP listener, the scripts,
// pages, mail script and postal-code service of a head-office server.
class HeadOffice : public QObject {
    Q_OBJECT
public:
    explicit HeadOffice(const QString& dbPath, QObject* parent = nullptr);
    ~HeadOffice() override;

    bool open(QString* error = nullptr); // opens the database, runs migrations
    void seedDemo();                     // idempotent
    // Limits of the HTTP front end; set before listen().
    void setLimits(const HttpLimits& limits);
    HttpLimits limits() const;
    quint16 listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0); // 0 on failure
    int openConnections() const; // for tests
    QString baseAddress() const; // "http://127.0.0.1:PORT/", "https://..." with a certificate
    // A certificate and key (PEM) to speak HTTPS with; set before listen().
    void setTls(const HttpTls& tls);
    QString listenError() const;
    bool setSetting(const QString& site, const QString& key, const QString& value);
    QString setting(const QString& site, const QString& key) const;
    // For test assertions: keep the last `limit` requests (0, the default, keeps none).
    void recordRequests(int limit);
    QList<ReceivedRequest> received() const; // the kept requests in order of arrival
    void clearReceived();
    QSqlDatabase database() const; // for tests to read back stored rows

    // For tests and demos. A contract for the member with this login ID, stored as a
    // registration stores it (the server gives idnow and the processing date);
    // returns idnow, 0 on failure.
    qint64 addContract(const QString& site, const QString& login, const QMap<QString, QString>& fields);
    // A refund record against a stored contract; returns its id (hayobil), 0 on failure.
    qint64 addRefund(const QString& site, qint64 idnow, const QMap<QString, QString>& fields);
    // Head-office message 1 (submesyomu) or 2 (magomesyomu), shown while `until` > zikoku.
    bool setMessage(const QString& site, int slot, const QString& html, qint64 until);

    // Loads the postal-code table from a package folder (see ZipService.h); -1 on failure.
    qint64 importPostalCodes(const QString& dir, QString* error = nullptr);

    // The server's clock (seconds since the epoch) for sessions, page
    // signatures and the login throttle; tests move it instead of waiting.
    void setClock(std::function<qint64()> clock);

    Store& store();
    // Where the mail script writes its readable log.
    QString mailLogPath() const;

private:
    QString m_dbPath;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<Router> m_router;
    HttpFrontend* m_http = nullptr;
    HttpLimits m_limits;
    HttpTls m_tls;
    QHostAddress m_address;
    quint16 m_port = 0;
    mutable QMutex m_receivedMutex; // requests are handled on worker threads
    QList<ReceivedRequest> m_received;
    int m_recordLimit = 0;
    std::function<qint64()> m_clock;
};
