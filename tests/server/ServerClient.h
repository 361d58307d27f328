#pragma once

#include "HeadOffice.h"

#include <QMap>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <memory>

using Fields = QList<QPair<QString, QString>>;

// A head office on a free port with a fresh database: an SQLite file in a
// temporary folder, or a database of the test's own PostgreSQL server when the
// run is against PostgreSQL (TestPostgres::wanted()).
struct TestOffice {
    QTemporaryDir dir;
    std::unique_ptr<HeadOffice> office;

    explicit TestOffice(bool demo = true);
    // The database's file or address, for a second head office on the same data.
    QString dbPath() const { return m_db; }
    HeadOffice* operator->() { return office.get(); }

private:
    QString m_db;
};

// Whether the test runs against PostgreSQL.
bool onPostgreSQL();
// A fresh, empty database for a head office made by the test itself: a file
// in `dir`, or a new PostgreSQL database.
QString freshDatabase(const QTemporaryDir& dir, const QString& fileName);

// One client of the head office, talking real HTTP, with its own cookie jar
// (and so its own identity on the server).
class ServerClient {
public:
    struct Answer {
        int status = 0;
        QByteArray body;
        QByteArray contentType;
        QByteArray setCookie;
        QMap<QString, QString> map; // "key=value&..." split at "&" and the first "="

        QString operator[](const QString& key) const { return map.value(key); }
        QString text() const { return QString::fromUtf8(body); }
    };

    explicit ServerClient(HeadOffice& office, QString site = QStringLiteral("velmaron"));

    // dameda=0&command=C&<fields>&end=end to a script of the site.
    Answer command(const QString& script, const QString& command, const Fields& fields = {});
    // Any body to any path, as it is.
    Answer postRaw(const QString& path, const QByteArray& body,
                   const QByteArray& contentType = "application/x-www-form-urlencoded; charset=UTF-8");
    Answer get(const QString& path, const Fields& query = {});
    Answer send(const QString& method, const QString& path, const QByteArray& body = {});

    // subpcheck with the digest of the password; true when accepted. The page
    // key of the session it opens is kept for signedGet().
    bool login(const QString& id = QStringLiteral("lumo"), const QString& password = QStringLiteral("lumo"));
    // A page as the browser opens it from the client: the query signed with the
    // page key for the login ID in `idwa`, at the given time (now when 0).
    Answer signedGet(const QString& path, const Fields& query, qint64 time = 0);
    static Fields signQuery(const Fields& query, const QString& key, qint64 time);
    QString pageKey() const { return m_pageKey; }

    static QByteArray encode(const Fields& fields);
    static QString md5(const QString& text);
    QString sitePath(const QString& script) const;

    QNetworkAccessManager& network() { return m_nam; }
    // Requests go to this address ("http://HOST:PORT/") instead of the office's.
    void setBase(const QString& base) { m_base = base; }
    QString base() const;

private:
    Answer finish(class QNetworkReply* reply);

    HeadOffice& m_office;
    QString m_site;
    QString m_pageKey;
    QString m_base;
    QNetworkAccessManager m_nam;
};
