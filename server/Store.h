#pragma once

#include <QDate>
#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// A statement that failed: the caller's transaction is rolled back.
struct StoreError {
    QString message;
    // The database refused the transaction for a conflict with another one
    // (a serialization failure or a deadlock): running it again may succeed.
    bool conflict = false;
};

// The server's database: an SQLite file (WAL, foreign keys on), or a
// PostgreSQL database named by an address postgresql://USER@HOST:PORT/NAME
// (a password, where one is needed, from PGPASSWORD or ~/.pgpass). Both have
// the same tables under the same numbered migrations. Every statement is
// parameterised; only names from the record tables are ever put into SQL text.
//
// One Store serves every thread of the server: each thread gets its own
// connection, opened on first use, with its own prepared statements. On
// SQLite readers run side by side (WAL) and writers take turns; on PostgreSQL
// writers run side by side as well, serializable, and a transaction that
// conflicts with another one runs again from the start.
struct sqlite3_stmt;

class Store {
    struct Connection;

public:
    class Rows;
    // The rows of one read as UTF-8 text straight from SQLite, for answers
    // of thousands of values: no QVariant or UTF-16 copy per value. Valid
    // until the next call of next(); the statement stays prepared.
    class TextRows {
    public:
        TextRows(TextRows&& other) noexcept;
        TextRows& operator=(TextRows&&) = delete;
        ~TextRows();
        bool next();
        int columns() const;
        QByteArrayView text(int column) const; // "" for NULL
        qint64 integer(int column) const;

    private:
        friend class Store;
        TextRows(sqlite3_stmt* statement, std::weak_ptr<Connection> home);
        explicit TextRows(Rows&& rows); // PostgreSQL: through the driver
        sqlite3_stmt* statement() const { return m_statement; }
        sqlite3_stmt* m_statement = nullptr;
        std::weak_ptr<Connection> m_home;
        std::unique_ptr<Rows> m_rows;
        QList<QByteArray> m_values;
    };

    // The rows of one statement. Handed back to its connection's cache when
    // it goes, so the statement is prepared once per connection. Converts to
    // a plain QSqlQuery (which then is not reused).
    class Rows {
    public:
        Rows(Rows&& other) noexcept;
        Rows& operator=(Rows&&) = delete;
        ~Rows();
        bool next() { return m_query.next(); }
        QVariant value(int i) const { return m_query.value(i); }
        QVariant value(const QString& name) const { return m_query.value(name); }
        QVariant lastInsertId() const { return m_query.lastInsertId(); }
        int numRowsAffected() const { return m_query.numRowsAffected(); }
        QSqlRecord record() const { return m_query.record(); }
        bool isValid() const { return m_query.isValid(); }
        QSqlQuery& query() { return m_query; }
        operator QSqlQuery() &&;

    private:
        friend class Store;
        Rows(QSqlQuery query, QString sql, std::weak_ptr<Connection> home);
        QSqlQuery m_query;
        QString m_sql;
        std::weak_ptr<Connection> m_home;
    };

    enum class Engine { SQLite, PostgreSQL };
    // The engine an address names: PostgreSQL for postgresql:// or postgres://.
    static Engine engineOf(const QString& path);

    explicit Store(QString path);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    bool open(QString* error = nullptr);
    bool isOpen() const;
    // This thread's connection (opened on first use).
    QSqlDatabase database() const;
    // Closes this thread's connection; a worker thread calls it before it ends.
    void closeThreadConnection() const;
    int schemaVersion() const;
    Engine engine() const { return m_engine; }
    bool isPostgreSQL() const { return m_engine == Engine::PostgreSQL; }

    // Runs one statement; throws StoreError when it fails.
    Rows exec(const QString& sql, const QVariantList& binds = {}) const;
    QVariant scalar(const QString& sql, const QVariantList& binds = {}) const;
    // An INSERT into a table keyed by `id`; returns the new row's id.
    qint64 insert(const QString& sql, const QVariantList& binds = {}) const;
    // A read (SELECT) whose values are wanted as text.
    TextRows textRows(const QString& sql, const QVariantList& binds = {}) const;
    // A read of rows whose values are wanted as UTF-8 text, a row at a time:
    // SELECT `columns` `rest` (rest from FROM on). Each row is handed to `row`
    // as it is found, its values read where the statement computed them,
    // without a result row to take apart value by value (a block of 60
    // contracts is some 2,800 values); valid during the call, "" for NULL.
    // An exception from `row` ends the read and is thrown on. Returns the
    // number of rows.
    using RowSink = std::function<void(const QByteArrayView* values, int count)>;
    qint64 eachRow(const QString& columns, const QString& rest, const QVariantList& binds, const RowSink& row) const;

    // Runs f inside one transaction; commits when it returns, rolls back when
    // it throws. A transaction starts as a reader beside the others; at its
    // first write it is rolled back and f runs again from the start as the
    // writer, so that it never writes on top of a stale read. A writer that
    // conflicts with another one (PostgreSQL) runs again too. Keep effects
    // outside the database after the first write.
    template <class F> auto transaction(F&& f) const { return run(f, false); }
    // The same, as the writer from the start.
    template <class F> auto writeTransaction(F&& f) const { return run(f, true); }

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

    // SQLite: a copy of the whole database as it stands at one moment, made
    // beside the writers (the online backup), in a new file readable by its
    // owner only. A PostgreSQL database is backed up with pg_dump.
    bool backup(const QString& file, QString* error) const;
    // SQLite: the database replaced by a backup's content, brought up to this
    // version's schema.
    bool restore(const QString& file, QString* error);

    // Grouped commits (SQLite files): the writers are run by one thread of the
    // store's own, which takes the ones waiting, up to `most`, into one
    // transaction with one disk sync, each under a savepoint of its own, so
    // that a writer that fails is undone alone. A writer returns once its
    // transaction has committed. 1 commits each writer alone. Set before
    // open().
    void setCommitGroup(int most);
    int commitGroup() const { return m_groupMost; }
    // Transactions the group writer has committed so far.
    qint64 groupCommits() const;
    // For tests: while held, the group writer starts no transaction and the
    // writers wait; how many wait.
    void holdGroups(bool hold) const;
    int waitingWriters() const;

    const QString& path() const { return m_path; }

private:
    struct NeedsWriter {};
    static constexpr int kConflictRetries = 500;
    template <class F> auto run(F& f, bool writerFirst) const {
        for (int attempt = 0;; ++attempt) {
            const bool writer = writerFirst || attempt > 0;
            if (writer && grouped()) {
                using Result = decltype(f());
                if constexpr (std::is_void_v<Result>) {
                    runGrouped([&] { f(); });
                    return;
                } else {
                    std::optional<std::decay_t<Result>> result;
                    runGrouped([&] { result.emplace(f()); });
                    return std::move(*result);
                }
            }
            const bool outermost = begin(writer);
            try {
                if constexpr (std::is_void_v<decltype(f())>) {
                    f();
                    commit();
                    return;
                } else {
                    auto result = f();
                    commit();
                    return result;
                }
            } catch (const NeedsWriter&) {
                rollback();
                if (!outermost) throw; // the outermost transaction starts again
                if (writer) throw StoreError{QStringLiteral("a writer was asked to start again")};
            } catch (const StoreError& e) {
                rollback();
                if (!outermost || !e.conflict || attempt >= kConflictRetries) throw;
                conflictPause(attempt);
            } catch (...) {
                rollback();
                throw;
            }
        }
    }
    static void conflictPause(int attempt);
    class GroupWriter;
    // Whether this thread's next writer goes to the group writer: an outermost
    // one on an SQLite file whose group writer runs.
    bool grouped() const;
    // Runs body in the group writer's next transaction; returns once that has
    // committed; throws what body threw, or why the transaction failed.
    void runGrouped(const std::function<void()>& body) const;
    bool begin(bool writer) const; // true for the outermost transaction
    void commit() const;
    void rollback() const;
    bool migrate(QString* error);
    std::shared_ptr<Connection> connection() const;
    // textRows() with binds from parameter firstParameter on (the ones before
    // are the caller's to bind).
    TextRows textRowsFrom(const QString& sql, const QVariantList& binds, int firstParameter) const;
    bool openConnection(Connection& c, QString* error) const;
    bool openPostgreSQL(Connection& c, QString* error) const;
    // A statement of a migration, as it stands (not prepared).
    void execDirect(const QString& sql) const;

    QString m_path;
    Engine m_engine;
    QString m_name;
    mutable QMutex m_mutex; // guards m_connections
    mutable QHash<Qt::HANDLE, std::shared_ptr<Connection>> m_connections;
    mutable QMutex m_writer; // one writing transaction at a time in this process
    bool m_open = false;
    int m_groupMost = 64;
    std::unique_ptr<GroupWriter> m_group;
};
