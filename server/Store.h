#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// A statement that failed: the caller's transaction is rolled back.
struct StoreError {
    QString message;
};

// The server's one SQLite file: WAL, foreign keys on, numbered migrations.
// Every statement is parameterised; only names from the record tables are
// ever put into SQL text.
class Store {
public:
    explicit Store(QString path);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    bool open(QString* error = nullptr);
    bool isOpen() const;
    QSqlDatabase database() const;
    int schemaVersion() const;

    // Runs one statement; throws StoreError when it fails.
    QSqlQuery exec(const QString& sql, const QVariantList& binds = {}) const;
    QVariant scalar(const QString& sql, const QVariantList& binds = {}) const;

    // Runs f inside one transaction; commits when it returns, rolls back when it throws.
    template <class F> auto transaction(F&& f) const {
        begin();
        try {
            if constexpr (std::is_void_v<decltype(f())>) {
                f();
                commit();
            } else {
                auto result = f();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    bool siteExists(const QString& site) const;
    void ensureSite(const QString& site) const;
    // Stored setting, "" when absent.
    QString setting(const QString& site, const QString& key) const;
    void setSetting(const QString& site, const QString& key, const QString& value) const;
    QList<QPair<QString, QString>> settings(const QString& site) const;

    // The site's calendar: its pinned year/mon/mday where set, the clock otherwise.
    QDate siteDate(const QString& site) const;
    qint64 siteTime(const QString& site) const;

    void log(const QString& site, qint64 memberId, const QString& command, const QString& text) const;

private:
    void begin() const;
    void commit() const;
    void rollback() const;
    bool migrate(QString* error);

    QString m_path;
    QString m_connection;
    mutable int m_depth = 0;
};
