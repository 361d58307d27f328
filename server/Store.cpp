#include "Store.h"

#include "Schema.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QSqlError>

namespace {
QAtomicInt connectionCounter;
}

Store::Store(QString path)
    : m_path(std::move(path)),
      m_connection(QStringLiteral("kaden-server-%1").arg(connectionCounter.fetchAndAddRelaxed(1))) {}

Store::~Store() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid()) db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool Store::open(QString* error) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        if (error) *error = db.lastError().text();
        return false;
    }
    try {
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    } catch (const StoreError& e) {
        if (error) *error = e.message;
        return false;
    }
    return migrate(error);
}

bool Store::isOpen() const {
    return QSqlDatabase::database(m_connection, false).isOpen();
}

QSqlDatabase Store::database() const {
    return QSqlDatabase::database(m_connection, false);
}

int Store::schemaVersion() const {
    return scalar(QStringLiteral("PRAGMA user_version")).toInt();
}

bool Store::migrate(QString* error) {
    const QList<QStringList> steps = schema::migrations();
    try {
        for (int version = schemaVersion(); version < steps.size(); ++version) {
            transaction([&] {
                for (const QString& sql : steps.at(version))
                    exec(sql);
                // PRAGMA takes no bound parameters; the number is ours.
                exec(QStringLiteral("PRAGMA user_version=%1").arg(version + 1));
            });
        }
    } catch (const StoreError& e) {
        if (error) *error = e.message;
        return false;
    }
    return true;
}

QSqlQuery Store::exec(const QString& sql, const QVariantList& binds) const {
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw StoreError{q.lastError().text() + QStringLiteral(" in ") + sql};
    for (const QVariant& v : binds) {
        // A null QString would bind as NULL; text columns hold "" for "no value".
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            q.addBindValue(QStringLiteral(""));
        else
            q.addBindValue(v);
    }
    if (!q.exec()) throw StoreError{q.lastError().text() + QStringLiteral(" in ") + sql};
    return q;
}

QVariant Store::scalar(const QString& sql, const QVariantList& binds) const {
    QSqlQuery q = exec(sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

void Store::begin() const {
    if (m_depth++ == 0 && !database().transaction()) throw StoreError{database().lastError().text()};
}

void Store::commit() const {
    if (--m_depth == 0 && !database().commit()) {
        const QString message = database().lastError().text();
        database().rollback();
        throw StoreError{message};
    }
}

void Store::rollback() const {
    // An inner failure rolls back the whole outer transaction.
    if (--m_depth == 0) database().rollback();
}

bool Store::siteExists(const QString& site) const {
    return scalar(QStringLiteral("SELECT 1 FROM sites WHERE site = ?"), {site}).isValid();
}

void Store::ensureSite(const QString& site) const {
    exec(QStringLiteral("INSERT OR IGNORE INTO sites (site) VALUES (?)"), {site});
}

QString Store::setting(const QString& site, const QString& key) const {
    return scalar(QStringLiteral("SELECT value FROM settings WHERE site = ? AND key = ?"), {site, key})
        .toString();
}

void Store::setSetting(const QString& site, const QString& key, const QString& value) const {
    exec(QStringLiteral("INSERT INTO settings (site, key, value) VALUES (?, ?, ?)"
                        " ON CONFLICT (site, key) DO UPDATE SET value = excluded.value"),
         {site, key, value});
}

QList<QPair<QString, QString>> Store::settings(const QString& site) const {
    QList<QPair<QString, QString>> out;
    QSqlQuery q = exec(QStringLiteral("SELECT key, value FROM settings WHERE site = ? ORDER BY key"), {site});
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

QDate Store::siteDate(const QString& site) const {
    const QDate today = QDate::currentDate();
    bool ok = false;
    int y = setting(site, QStringLiteral("year")).toInt(&ok);
    if (!ok) y = today.year();
    int m = setting(site, QStringLiteral("mon")).toInt(&ok);
    if (!ok) m = today.month();
    int d = setting(site, QStringLiteral("mday")).toInt(&ok);
    if (!ok) d = today.day();
    const QDate pinned(y, m, d);
    return pinned.isValid() ? pinned : today;
}

qint64 Store::siteTime(const QString& site) const {
    bool ok = false;
    const qint64 pinned = setting(site, QStringLiteral("zikoku")).toLongLong(&ok);
    return ok ? pinned : QDateTime::currentSecsSinceEpoch();
}

void Store::log(const QString& site, qint64 memberId, const QString& command, const QString& text) const {
    exec(QStringLiteral("INSERT INTO activity (site, member_id, at, command, text) VALUES (?, ?, ?, ?, ?)"),
         {site, memberId > 0 ? QVariant(memberId) : QVariant(), QDateTime::currentSecsSinceEpoch(), command,
          text});
}
