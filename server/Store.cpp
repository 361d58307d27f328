/*
 * Runs the server's SQL on SQLite or PostgreSQL, with one connection and one pool of prepared
 * statements per thread. Statements go through exec, textRows or eachRow, whose result objects
 * hand the statement back to the connection when destroyed. begin, commit and rollback count
 * nesting on the thread's connection, and the outermost level alone ends the transaction. On an
 * SQLite file a GroupWriter thread can put the writers of several threads into one transaction,
 * each under a savepoint. open has to come first: it migrates and seeds the database before that
 * thread starts.
 */
#include "Store.h"

#include "Schema.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QThread>
#include <QUrl>
#include <QVarLengthArray>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <sqlite3.h>

namespace {
// Qt's connection names are shared by the whole process; this number keeps the names of two Stores
// apart.
QAtomicInt storeCounter;

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Statements that only read may run in a reader transaction; anything else
// (and anything we cannot tell) asks for the writer.
bool onlyReads(const QString& sql) {
    int i = 0;
    while (i < sql.size() && sql.at(i).isSpace())
        ++i;
    const QStringView head = QStringView(sql).mid(i, 6);
    if (head.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0) return true;
    if (head.compare(QLatin1String("PRAGMA"), Qt::CaseInsensitive) == 0) return !sql.contains(QLatin1Char('='));
    return false;
}

// A failed statement as a StoreError; a serialization failure or a deadlock
// (PostgreSQL's SQLSTATE 40001, 40P01) as a conflict that may be run again.
StoreError storeError(const QSqlError& error, const QString& sql = {}) {
    const QString code = error.nativeErrorCode();
    StoreError e{error.text() + (sql.isEmpty() ? QString() : QStringLiteral(" in ") + sql)};
    e.conflict = code == QLatin1String("40001") || code == QLatin1String("40P01");
    return e;
}

// Database files hold members' and customers' data: readable by the server's
// user only, whatever the umask. SQLite gives its -wal and -shm files the
// main file's mode.
void ownerOnly(const QString& path) {
    if (path.isEmpty() || path == QLatin1String(":memory:") ||
        Store::engineOf(path) == Store::Engine::PostgreSQL)
        return;
    // SQLite takes an empty file for a new database, so making it here lets the mode be set before
    // any data is in it.
    if (!QFile::exists(path)) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.close();
    }
    for (const QString& p : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
        if (QFile::exists(p)) QFile::setPermissions(p, kOwnerOnly);
}
// Store::eachRow: the statement's one column is row_to_sink(?, columns...),
// which hands the row's values to the sink bound (as a pointer of this type)
// to its first parameter.
const char* const kRowSinkType = "kaden-row-sink";

struct RowSinkCall {
    const Store::RowSink* row = nullptr;
    qint64 rows = 0;
    std::exception_ptr error;
};

void rowToSink(sqlite3_context* context, int argc, sqlite3_value** argv) {
    // SQLite returns the pointer only when the type string matches the one it was bound with, so a
    // call written in ordinary SQL gets null here and ends in the error below.
    auto* call = argc > 0 ? static_cast<RowSinkCall*>(sqlite3_value_pointer(argv[0], kRowSinkType)) : nullptr;
    if (!call) {
        sqlite3_result_error(context, "row_to_sink is for Store::eachRow", -1);
        return;
    }
    QVarLengthArray<QByteArrayView, 64> values(argc - 1);
    for (int i = 1; i < argc; ++i) {
        // The text has to be asked for before the byte count: the first call may convert the
        // value, and the count is that of the converted text. A NULL column reaches the sink as an
        // empty view, so the sink cannot tell the two apart.
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
        values[i - 1] = p ? QByteArrayView(p, sqlite3_value_bytes(argv[i])) : QByteArrayView("");
    }
    // An exception must not travel through SQLite's C frames. It is parked in the call, the
    // statement is made to fail, and eachRow throws the parked one again on the far side.
    try {
        (*call->row)(values.constData(), argc - 1);
        ++call->rows;
    } catch (...) {
        call->error = std::current_exception();
        sqlite3_result_error(context, "the row's reader failed", -1);
        return;
    }
    sqlite3_result_null(context);
}
} // namespace

// What one thread has of the database. m_connections owns it, while Rows and TextRows hold weak
// pointers, so a result that outlives its connection notices and does not try to return its
// statement. Nothing in here is locked, as no other thread uses it while its owner runs.
struct Store::Connection {
    QString name;
    // How many begin calls are open. The step from 0 to 1 sends BEGIN and the step from 1 to 0
    // sends COMMIT or ROLLBACK; those between only count.
    int depth = 0;
    bool writer = false;   // the open transaction is the writer
    bool lockHeld = false; // this thread holds m_writer
    QHash<QString, QList<QSqlQuery>> idle; // prepared statements not in use
    QHash<QString, sqlite3_stmt*> textStatements; // of textRows(), while not in use
    QSqlDatabase handle;
    QString openError;
    QSqlDatabase db() const { return handle; }
    // Null when the driver is missing, not open or not SQLite's; the type name is checked because
    // the variant holds a bare pointer.
    sqlite3* raw() const {
        const QVariant v = handle.driver() ? handle.driver()->handle() : QVariant();
        return v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(v.data())
                                                                       : nullptr;
    }
    // Has to run before the handle is closed, since these statements belong to it.
    void dropStatements() {
        idle.clear();
        for (sqlite3_stmt* st : std::as_const(textStatements))
            sqlite3_finalize(st);
        textStatements.clear();
    }
};

// The one thread that runs the writers of an SQLite file in groups.
class Store::GroupWriter {
public:
    // Lives on the stack of the thread that waits in run. The writer thread may use it until done
    // is set and the mutex released; after that the waiting thread may return and the job is gone.
    struct Job {
        const std::function<void()>* body = nullptr;
        std::exception_ptr error;
        bool done = false;
    };

    explicit GroupWriter(const Store& store) : m_store(store), m_thread([this] { loop(); }) {}
    // Jobs already waiting are still run before the thread ends. A hold has to be lifted first,
    // because loop does not wake for stopping while it is held.
    ~GroupWriter() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    bool isWriterThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

    // Blocks until the group with this body has committed or failed, so the body may refer to the
    // caller's locals although it runs on the writer thread. Whatever the body, the savepoint or
    // the commit threw is thrown again here, in the caller's thread. The writer thread itself must
    // not call this: it would wait for itself, which is why grouped tests for it.
    void run(const std::function<void()>& body) {
        Job job;
        job.body = &body;
        std::unique_lock lock(m_mutex);
        m_waiting.push_back(&job);
        m_wake.notify_all();
        m_finished.wait(lock, [&] { return job.done; });
        lock.unlock();
        if (job.error) std::rethrow_exception(job.error);
    }

    // While held, jobs queue up and no group starts, though a group already running goes on.
    // Letting go lets the queue form full groups.
    void hold(bool on) {
        {
            std::lock_guard lock(m_mutex);
            m_held = on;
        }
        m_wake.notify_all();
    }
    int waiting() const {
        std::lock_guard lock(m_mutex);
        return int(m_waiting.size());
    }
    qint64 commits() const {
        std::lock_guard lock(m_mutex);
        return m_commits;
    }

private:
    void loop() {
        for (;;) {
            std::vector<Job*> group;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return (m_stop && !m_held) || (!m_waiting.empty() && !m_held); });
                // Stopping counts once the queue is empty; until then further groups are taken.
                if (m_waiting.empty()) break; // stopping, nobody waits
                // Those that came while the last group was on the disk.
                const size_t most = size_t(qMax(1, m_store.m_groupMost));
                while (!m_waiting.empty() && group.size() < most) {
                    group.push_back(m_waiting.front());
                    m_waiting.pop_front();
                }
            }
            // Runs without the mutex, so that new jobs can join the queue during the commit; they
            // make up the next group.
            const bool committed = runGroup(group);
            {
                // done is set under the mutex that run waits with, so the waiting thread also sees
                // the error written before it. No job may be touched below this block.
                std::lock_guard lock(m_mutex);
                if (committed) ++m_commits;
                for (Job* job : group)
                    job->done = true;
            }
            m_finished.notify_all();
        }
        // The connection was made on this thread and has to be closed by it, before the
        // destructor's join returns.
        m_store.closeThreadConnection();
    }

    // One transaction for the group; false when it did not commit (then each
    // job has its error).
    bool runGroup(const std::vector<Job*>& group) {
        try {
            // From here on this thread's depth is 1, so a begin inside a job's body joins the
            // group's transaction, and the matching commit only counts down.
            m_store.begin(true);
        } catch (...) {
            for (Job* job : group)
                job->error = std::current_exception();
            return false;
        }
        // Once set, the remaining jobs are not run: their work could not be kept. If the first of
        // three jobs succeeds and the second loses the transaction, the third is skipped and all
        // three report the loss.
        std::exception_ptr lost; // the transaction itself failed
        for (Job* job : group) {
            if (lost) {
                job->error = lost;
                continue;
            }
            try {
                // The savepoint keeps one job's failure to itself: if the second of three throws,
                // its changes are undone and the first and third still commit.
                m_store.execDirect(QStringLiteral("SAVEPOINT store"));
            } catch (...) {
                lost = job->error = std::current_exception();
                continue;
            }
            try {
                (*job->body)();
                m_store.execDirect(QStringLiteral("RELEASE store"));
            } catch (...) {
                job->error = std::current_exception();
                try {
                    // ROLLBACK TO undoes the changes but leaves the savepoint open, so it still
                    // has to be released or the next job would nest inside it.
                    m_store.execDirect(QStringLiteral("ROLLBACK TO store"));
                    m_store.execDirect(QStringLiteral("RELEASE store"));
                } catch (...) {
                    // SQLite ends the whole transaction by itself on some errors, a full disk for
                    // one; the savepoint is then gone, this fails, and the group is lost. The job
                    // keeps its own first error.
                    lost = std::current_exception();
                }
            }
        }
        if (lost) {
            // What the others wrote went with the transaction.
            for (Job* job : group)
                if (!job->error) job->error = lost;
            m_store.rollback();
            return false;
        }
        try {
            // Jobs hear of success only after this returns, so a writer released from run has its
            // record on the disk. On failure commit has already rolled back, and a job that failed
            // by itself keeps its own error.
            m_store.commit();
            return true;
        } catch (...) {
            for (Job* job : group)
                if (!job->error) job->error = std::current_exception();
            return false;
        }
    }

    const Store& m_store;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    std::deque<Job*> m_waiting;
    bool m_stop = false;
    bool m_held = false;
    qint64 m_commits = 0;
    std::thread m_thread; // last: starts once the rest is there
};

Store::TextRows::TextRows(sqlite3_stmt* statement, std::weak_ptr<Connection> home)
    : m_statement(statement), m_home(std::move(home)) {}

Store::TextRows::TextRows(Rows&& rows) : m_rows(std::make_unique<Rows>(std::move(rows))) {}

// Leaves the source without a statement, which its destructor takes as nothing to return.
Store::TextRows::TextRows(TextRows&& other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr)), m_home(std::move(other.m_home)),
      m_rows(std::move(other.m_rows)), m_values(std::move(other.m_values)) {}

Store::TextRows::~TextRows() {
    if (!m_statement) return;
    // Reset ends the read, so that an idle statement holds no snapshot open. Clearing the bindings
    // drops the copied texts and, for eachRow, the pointer to a RowSinkCall that no longer exists.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    const std::shared_ptr<Connection> home = m_home.lock();
    if (!home) {
        sqlite3_finalize(m_statement);
        return;
    }
    // The statement's own text is the key, the same string textRowsFrom looks it up by. One
    // statement is kept per text: when two readers of the same SQL overlap, the one that ends
    // second is freed.
    const QString sql = QString::fromUtf8(sqlite3_sql(m_statement));
    if (home->textStatements.contains(sql)) sqlite3_finalize(m_statement); // another one is kept
    else home->textStatements.insert(sql, m_statement);
}

bool Store::TextRows::next() {
    if (m_rows) {
        // On this path the values are converted to UTF-8 and kept here, so the views that text
        // returns hold until the next call, as they do with SQLite.
        m_values.clear();
        if (!m_rows->next()) return false;
        const int n = m_rows->record().count();
        for (int i = 0; i < n; ++i)
            m_values.append(m_rows->value(i).toString().toUtf8());
        return true;
    }
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE)
        throw StoreError{QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statement))) + QStringLiteral(" in ") +
                         QString::fromUtf8(sqlite3_sql(m_statement))};
    return false;
}

int Store::TextRows::columns() const {
    if (m_rows) return m_rows->record().count();
    return sqlite3_column_count(m_statement);
}

QByteArrayView Store::TextRows::text(int column) const {
    if (m_rows) return column >= 0 && column < m_values.size() ? QByteArrayView(m_values.at(column)) : QByteArrayView("");
    // A block of 60 contracts is some 2,800 values: the column's value is
    // taken once and read through the value routines, which do not take the
    // connection's lock or check for a failed allocation on every call as the
    // column routines do. The value is valid until the next step, as the
    // text is; this statement and its connection belong to this thread alone,
    // which is what the value routines ask of a column's value.
    sqlite3_value* v = sqlite3_column_value(m_statement, column);
    const auto* p = v ? reinterpret_cast<const char*>(sqlite3_value_text(v)) : nullptr;
    return p ? QByteArrayView(p, sqlite3_value_bytes(v)) : QByteArrayView("");
}

qint64 Store::TextRows::integer(int column) const {
    if (m_rows) return column >= 0 && column < m_values.size() ? m_values.at(column).toLongLong() : 0;
    return sqlite3_column_int64(m_statement, column);
}

Store::Rows::Rows(QSqlQuery query, QString sql, std::weak_ptr<Connection> home)
    : m_query(std::move(query)), m_sql(std::move(sql)), m_home(std::move(home)) {}

Store::Rows::Rows(Rows&& other) noexcept
    : m_query(std::move(other.m_query)), m_sql(std::move(other.m_sql)), m_home(std::move(other.m_home)) {
    // The source must have no home left, or its destructor would put an emptied query into the
    // pool.
    other.m_home.reset();
}

Store::Rows::~Rows() {
    const std::shared_ptr<Connection> home = m_home.lock();
    // The connection has been closed or the query handed out by the conversion below; there is no
    // pool to return to.
    if (!home) return;
    m_query.finish(); // ends the statement so that it holds no read snapshot
    QList<QSqlQuery>& idle = home->idle[m_sql];
    // Up to four idle copies are kept per SQL text, for nested or overlapping use of the same
    // statement. A fifth is destroyed with this object.
    if (idle.size() < 4) idle.append(std::move(m_query));
}

Store::Rows::operator QSqlQuery() && {
    // The caller now owns the query for good: without a home the destructor leaves it alone, and
    // it does not come back to the pool.
    m_home.reset();
    return std::move(m_query);
}

// Whatever lacks one of the two prefixes is taken as an SQLite file name, ":memory:" included.
Store::Engine Store::engineOf(const QString& path) {
    return path.startsWith(QLatin1String("postgresql://")) || path.startsWith(QLatin1String("postgres://"))
               ? Engine::PostgreSQL
               : Engine::SQLite;
}

Store::Store(QString path)
    : m_path(std::move(path)), m_engine(engineOf(m_path)), m_name(QStringLiteral("kaden-server-%1").arg(storeCounter.fetchAndAddRelaxed(1))) {}

Store::~Store() {
    // Goes first, because the thread uses this Store's connections and members until it has ended.
    m_group.reset(); // its thread closes its own connection
    // Connections of threads that are gone cannot be closed from here; the
    // workers close theirs before they end.
    closeThreadConnection();
    QMutexLocker lock(&m_mutex);
    for (const auto& c : std::as_const(m_connections)) {
        c->dropStatements();
        c->handle = QSqlDatabase();
        QSqlDatabase::removeDatabase(c->name);
    }
    m_connections.clear();
}

bool Store::openConnection(Connection& c, QString* error) const {
    // SQLite's memory statistics take one lock for the whole process on
    // every allocation; the server's workers would queue on it. It can only
    // be switched off before SQLite starts, so the first call does it.
    static const bool quiet = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    Q_UNUSED(quiet);
    if (m_engine == Engine::PostgreSQL) return openPostgreSQL(c, error);
    c.handle = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c.name);
    QSqlDatabase& db = c.handle;
    db.setDatabaseName(m_path);
    // Up to five seconds for locks that m_writer does not cover: those of other processes, and of
    // statements run outside begin.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        if (error) *error = db.lastError().text();
        return false;
    }
    // An acknowledged record must survive a power loss, not only a crash of
    // the process: every commit waits for the disk.
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA foreign_keys=ON", "PRAGMA synchronous=FULL"}) {
        // foreign_keys and synchronous belong to the connection and not to the file, so each new
        // connection has to set them again.
        QSqlQuery q(db);
        if (!q.exec(QString::fromLatin1(pragma))) {
            if (error) *error = q.lastError().text();
            return false;
        }
    }
    // Takes any number of arguments. DIRECTONLY bars the function from triggers, views and other
    // parts of the schema. It is registered per connection, as eachRow may run on whichever thread
    // asks.
    if (sqlite3_create_function_v2(c.raw(), "row_to_sink", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, rowToSink,
                                   nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (error) *error = QString::fromUtf8(sqlite3_errmsg(c.raw()));
        return false;
    }
    return true;
}

bool Store::openPostgreSQL(Connection& c, QString* error) const {
    const QUrl url(m_path);
    if (!url.isValid() || url.path().size() < 2) {
        if (error) *error = QStringLiteral("the address wants the form postgresql://USER@HOST:PORT/NAME");
        return false;
    }
    c.handle = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), c.name);
    QSqlDatabase& db = c.handle;
    if (!db.isValid()) {
        if (error) *error = QStringLiteral("Qt's PostgreSQL driver (QPSQL) is not installed");
        return false;
    }
    db.setHostName(url.host());
    db.setPort(url.port(5432));
    db.setUserName(url.userName());
    // Left unset when the address has none, so that libpq can look in its own places, such as the
    // password file.
    if (!url.password().isEmpty()) db.setPassword(url.password());
    db.setDatabaseName(url.path().mid(1));
    db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=kaden-server"));
    if (!db.open()) {
        if (error) *error = db.lastError().text();
        return false;
    }
    // Notices (an extension or an index that is there already) are not for
    // the server's log; an acknowledged record waits for the disk.
    for (const char* set : {"SET client_min_messages = warning", "SET synchronous_commit = on"}) {
        QSqlQuery q(db);
        if (!q.exec(QString::fromLatin1(set))) {
            if (error) *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

// Finds or makes the calling thread's connection; Qt allows a connection to be used only from the
// thread that made it. A failed open is logged and the entry kept, so later calls get the same
// closed connection until closeThreadConnection drops it. Threads must call that before they end:
// the system may give their id to a new thread, which would then find the old entry here.
std::shared_ptr<Store::Connection> Store::connection() const {
    const Qt::HANDLE thread = QThread::currentThreadId();
    QMutexLocker lock(&m_mutex);
    auto it = m_connections.constFind(thread);
    if (it != m_connections.constEnd()) return *it;
    auto c = std::make_shared<Connection>();
    c->name = QStringLiteral("%1-%2").arg(m_name).arg(quintptr(thread), 0, 16);
    // Before open has set m_open the entry is made without a handle, which is why open drops it
    // first.
    if (m_open && !openConnection(*c, &c->openError))
        qWarning("kaden-server: cannot open %s: %s", qPrintable(m_path), qPrintable(c->openError));
    m_connections.insert(thread, c);
    return c;
}

void Store::closeThreadConnection() const {
    std::shared_ptr<Connection> c;
    {
        QMutexLocker lock(&m_mutex);
        // Only the removal from the table needs the mutex; the closing below touches what this
        // thread alone uses.
        c = m_connections.take(QThread::currentThreadId());
    }
    if (!c) return;
    c->dropStatements();
    if (c->handle.isValid()) c->handle.close();
    // Qt wants no copy of the handle left when the name is removed, so the member is emptied
    // first.
    c->handle = QSqlDatabase();
    QSqlDatabase::removeDatabase(c->name);
}

// The order matters. The file gets its mode before SQLite writes to it, then the calling thread
// connects, the schema is migrated, and the key is written into a table that the migrations have
// made. The mode is set again at the end for the -wal and -shm files that exist by then. The
// writer thread comes last and is started once, even if open is called again.
bool Store::open(QString* error) {
    ownerOnly(m_path);
    m_open = true;
    // An entry made before m_open was set has no open handle and would otherwise be found again
    // below.
    closeThreadConnection();
    const std::shared_ptr<Connection> c = connection();
    if (!c->db().isOpen()) {
        if (error) *error = c->openError;
        closeThreadConnection();
        m_open = false;
        return false;
    }
    if (!migrate(error)) return false;
    try {
        // The key behind the client IDs the server hands out, made once.
        const QByteArray key = QByteArray::fromStdString([] {
            std::string bytes(32, '\0');
            QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
            return bytes;
        }());
        writeTransaction([&] {
            exec(QStringLiteral("INSERT INTO server_keys (name, value) VALUES ('clientid', ?) ON CONFLICT DO NOTHING"),
                 {key});
        });
    } catch (const StoreError& e) {
        if (error) *error = e.message;
        return false;
    }
    ownerOnly(m_path);
    // Each connection to ":memory:" is a database of its own: no writer thread there.
    if (m_engine == Engine::SQLite && m_path != QLatin1String(":memory:") && m_groupMost > 0 && !m_group)
        m_group = std::make_unique<GroupWriter>(*this);
    return true;
}

namespace {
// The pages of `from` copied into `to` in one step, as one read of `from`.
bool copyPages(sqlite3* to, sqlite3* from, QString* error) {
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    if (!b) {
        *error = QString::fromUtf8(sqlite3_errmsg(to));
        return false;
    }
    int rc = SQLITE_OK;
    // 200 tries 25 ms apart give other writers about five seconds. A step of -1 asks for all the
    // remaining pages, so success is SQLITE_DONE and anything else means an incomplete copy.
    for (int tries = 0; tries < 200; ++tries) {
        rc = sqlite3_backup_step(b, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
        sqlite3_sleep(25); // another process writes
    }
    // Has to run on failure too: it frees the backup and ends its hold on both databases.
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errstr(rc));
        return false;
    }
    return true;
}
} // namespace

bool Store::backup(const QString& file, QString* error) const {
    QString ignored;
    if (!error) error = &ignored;
    if (m_engine == Engine::PostgreSQL) {
        *error = QStringLiteral("a PostgreSQL database is backed up with pg_dump");
        return false;
    }
    if (QFile::exists(file)) {
        *error = QStringLiteral("%1 is there already").arg(file);
        return false;
    }
    sqlite3* from = connection()->raw();
    if (!from) {
        *error = QStringLiteral("no database connection");
        return false;
    }
    // Made under another name and renamed when whole: a file of that name is
    // always a whole backup.
    const QString part = file + QStringLiteral(".part");
    // A leftover from an attempt that was cut short.
    QFile::remove(part);
    {
        // Made here and not by SQLite, so that the owner-only mode is set before the first page is
        // written. The open below therefore does not ask for the file to be created.
        QFile f(part);
        if (!f.open(QIODevice::WriteOnly)) {
            *error = f.errorString();
            return false;
        }
        f.setPermissions(kOwnerOnly);
    }
    sqlite3* to = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(part).constData(), &to, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (!ok) *error = QString::fromUtf8(sqlite3_errmsg(to));
    ok = ok && copyPages(to, from, error);
    // The copy has the source's journal mode; a backup file stands alone.
    if (ok && sqlite3_exec(to, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(to));
        ok = false;
    }
    // Also after a failed open: SQLite usually returns a handle then too, and the error text was
    // read from it.
    sqlite3_close(to);
    // QFile::rename does not overwrite, so a file that has taken the name since the check above is
    // kept and the backup fails instead.
    if (ok && !QFile::rename(part, file)) {
        *error = QStringLiteral("cannot name the backup %1").arg(file);
        ok = false;
    }
    if (!ok) QFile::remove(part);
    return ok;
}

// Replaces the contents of the open database with those of the file. The file is opened read-only
// and checked before the first page is copied, so a refused one leaves the database as it was.
bool Store::restore(const QString& file, QString* error) {
    QString ignored;
    if (!error) error = &ignored;
    if (m_engine == Engine::PostgreSQL) {
        *error = QStringLiteral("a PostgreSQL database is restored with pg_restore or psql");
        return false;
    }
    sqlite3* from = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(file).constData(), &from, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    if (!ok) *error = QString::fromUtf8(sqlite3_errmsg(from));
    // Only a database of this server, of a version it knows.
    if (ok) {
        sqlite3_stmt* st = nullptr;
        int version = -1;
        bool known = false;
        if (sqlite3_prepare_v2(from, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        if (sqlite3_prepare_v2(from, "SELECT 1 FROM sqlite_master WHERE name = 'server_keys'", -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            known = true;
        sqlite3_finalize(st);
        // With 9 migrations known, versions 1 to 9 pass; 0, which a new file has, and 10, from a
        // newer server, are refused. The -1 set above stands for a version that could not be read.
        if (!known || version < 1 || version > int(schema::migrations().size())) {
            *error = QStringLiteral("%1 is no backup of this server's database").arg(file);
            ok = false;
        }
    }
    sqlite3* to = connection()->raw();
    if (ok && !to) {
        *error = QStringLiteral("no database connection");
        ok = false;
    }
    if (ok) {
        connection()->dropStatements(); // prepared against the old tables
        ok = copyPages(to, from, error);
    }
    sqlite3_close(from);
    // An older backup has brought its old schema along; the missing migrations are run on it now.
    ok = ok && migrate(error);
    ownerOnly(m_path);
    return ok;
}

// To be set before open, which starts the writer thread only for a value above 0. A negative
// number counts as 0.
void Store::setCommitGroup(int most) {
    m_groupMost = qMax(0, most);
}

// Counts transactions, not jobs: eleven writers in groups of 8 and 3 add 2.
qint64 Store::groupCommits() const {
    return m_group ? m_group->commits() : 0;
}

void Store::holdGroups(bool hold) const {
    if (m_group) m_group->hold(hold);
}

int Store::waitingWriters() const {
    return m_group ? m_group->waiting() : 0;
}

// Whether a write of this thread should go to the writer thread. The writer thread itself must run
// it directly, and so must a thread with a transaction open: the work belongs to that transaction,
// and waiting for another writer while holding m_writer would not end.
bool Store::grouped() const {
    return m_group && !m_group->isWriterThread() && connection()->depth == 0;
}

void Store::runGrouped(const std::function<void()>& body) const {
    m_group->run(body);
}

bool Store::isOpen() const {
    return m_open && database().isOpen();
}

QSqlDatabase Store::database() const {
    return connection()->db();
}

// 0 stands for a database without a schema yet. to_regclass gives NULL for a missing table instead
// of an error, which inside a transaction would spoil the statements after it. In a new SQLite
// file user_version is 0 already.
int Store::schemaVersion() const {
    if (m_engine == Engine::PostgreSQL) {
        if (scalar(QStringLiteral("SELECT to_regclass('schema_version') IS NOT NULL")).toBool())
            return scalar(QStringLiteral("SELECT version FROM schema_version")).toInt();
        return 0;
    }
    return scalar(QStringLiteral("PRAGMA user_version")).toInt();
}

// Goes past the statement pool and the reader check of exec. It serves migrations and savepoints,
// whose statements are not worth keeping prepared.
void Store::execDirect(const QString& sql) const {
    QSqlQuery q(connection()->db());
    if (!q.exec(sql)) throw storeError(q.lastError(), sql);
}

// Entry n of the list leads from version n to n+1: at version 3 of 5, entries 3 and 4 are run. A
// database newer than the list is left alone, as the loop does not start.
bool Store::migrate(QString* error) {
    const QList<QStringList> steps = schema::migrations(m_engine);
    try {
        if (m_engine == Engine::PostgreSQL) {
            // Two servers starting at once: one migrates, the other waits for it.
            writeTransaction([&] {
                execDirect(QStringLiteral("SELECT pg_advisory_xact_lock(7391)"));
                execDirect(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"));
                execDirect(QStringLiteral("INSERT INTO schema_version (version) SELECT 0"
                                          " WHERE NOT EXISTS (SELECT 1 FROM schema_version)"));
                // The version is read after the lock is held and the row exists. All the steps
                // share this one transaction, so a failure takes back the whole run.
                for (int version = schemaVersion(); version < steps.size(); ++version) {
                    for (const QString& sql : steps.at(version))
                        execDirect(sql);
                    execDirect(QStringLiteral("UPDATE schema_version SET version = %1").arg(version + 1));
                }
            });
            return true;
        }
        for (int version = schemaVersion(); version < steps.size(); ++version) {
            // Here each step is a transaction of its own. user_version is stored in the file and
            // commits together with the step, so after a failure the next start resumes at the
            // step that failed.
            writeTransaction([&] {
                for (const QString& sql : steps.at(version))
                    execDirect(sql);
                // PRAGMA takes no bound parameters; the number is ours.
                execDirect(QStringLiteral("PRAGMA user_version=%1").arg(version + 1));
            });
        }
    } catch (const StoreError& e) {
        if (error) *error = e.message;
        return false;
    }
    return true;
}

// Runs one statement with its values by position. binds has to fill every placeholder: a statement
// from the pool still carries the values of its last use. On failure a StoreError is thrown, with
// conflict set when the whole transaction may be run again.
Store::Rows Store::exec(const QString& sql, const QVariantList& binds) const {
    const std::shared_ptr<Connection> c = connection();
    // Thrown before the statement reaches the database, so nothing has been changed by it. Outside
    // a transaction the test does not apply.
    if (c->depth > 0 && !c->writer && !onlyReads(sql)) throw NeedsWriter{};
    auto idle = c->idle.find(sql);
    QSqlQuery q = idle != c->idle.end() && !idle->isEmpty() ? idle->takeLast() : QSqlQuery(c->db());
    // A query from the pool has its text already and skips the prepare; a new one is read forward
    // only, which spares Qt from caching the rows.
    if (!q.isActive() && q.lastQuery().isEmpty()) {
        q.setForwardOnly(true);
        if (!q.prepare(sql)) throw storeError(q.lastError(), sql);
    }
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant& v = binds.at(i);
        // A null QString would bind as NULL; text columns hold "" for "no value".
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            q.bindValue(i, QStringLiteral(""));
        else
            q.bindValue(i, v);
    }
    if (!q.exec()) {
        const StoreError e = storeError(q.lastError(), sql);
        // Kept prepared: freeing it now would be refused in the failed transaction.
        q.finish();
        QList<QSqlQuery>& kept = c->idle[sql];
        if (kept.size() < 4) kept.append(std::move(q));
        throw e;
    }
    return Rows(std::move(q), sql, c);
}

Store::TextRows Store::textRows(const QString& sql, const QVariantList& binds) const {
    return textRowsFrom(sql, binds, 1);
}

// Hands each row to the sink as UTF-8 views and returns how many rows there were. The views hold
// only during the call, so a sink that keeps text must copy it. columns and rest are put into the
// SQL as they stand; values belong in binds.
qint64 Store::eachRow(const QString& columns, const QString& rest, const QVariantList& binds, const RowSink& row) const {
    if (m_engine == Engine::PostgreSQL) {
        TextRows rows(exec(QStringLiteral("SELECT ") + columns + QLatin1Char(' ') + rest, binds));
        QVarLengthArray<QByteArrayView, 64> values;
        qint64 n = 0;
        while (rows.next()) {
            values.resize(rows.columns());
            for (int i = 0; i < values.size(); ++i)
                values[i] = rows.text(i);
            row(values.constData(), int(values.size()));
            ++n;
        }
        return n;
    }
    // Columns "id, name" become SELECT row_to_sink(?, id, name), so SQLite calls the sink while it
    // steps and the result column stays NULL. The sink takes parameter 1, and the caller's binds
    // start at 2.
    TextRows rows = textRowsFrom(QStringLiteral("SELECT row_to_sink(?, ") + columns + QStringLiteral(") ") + rest, binds, 2);
    RowSinkCall call;
    call.row = &row;
    if (sqlite3_bind_pointer(rows.statement(), 1, &call, kRowSinkType, nullptr) != SQLITE_OK)
        throw StoreError{QStringLiteral("cannot bind the row's reader")};
    try {
        while (rows.next()) {
        }
    } catch (const StoreError&) {
        // The statement's failure is then only the echo of the sink's exception; the caller gets
        // the original one, of whatever type.
        if (call.error) std::rethrow_exception(call.error);
        throw;
    }
    return call.rows;
}

Store::TextRows Store::textRowsFrom(const QString& sql, const QVariantList& binds, int firstParameter) const {
    if (!onlyReads(sql)) throw StoreError{QStringLiteral("textRows is for reads: ") + sql};
    if (m_engine == Engine::PostgreSQL) {
        Q_ASSERT(firstParameter == 1);
        return TextRows(exec(sql, binds));
    }
    const std::shared_ptr<Connection> c = connection();
    sqlite3* db = c->raw();
    if (!db) throw StoreError{QStringLiteral("no database connection")};
    // Taken out of the table while in use, so a second reader of the same SQL on this thread
    // prepares its own and does not disturb this one.
    sqlite3_stmt* st = c->textStatements.take(sql);
    if (!st) {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
            SQLITE_OK)
            throw StoreError{QString::fromUtf8(sqlite3_errmsg(db)) + QStringLiteral(" in ") + sql};
    }
    // Takes charge of the statement before the binds, so that a throw below still resets it and
    // returns it.
    TextRows rows(st, c);
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant& v = binds.at(i);
        int rc = SQLITE_OK;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(st, firstParameter + i, v.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(st, firstParameter + i, v.toDouble());
            break;
        default:
            // A null QString goes on to the text branch and is bound as "", as exec does; other
            // null values become NULL.
            if (v.isNull() && v.typeId() != QMetaType::QString) {
                rc = sqlite3_bind_null(st, firstParameter + i);
            } else {
                const QByteArray text = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, as the array is gone at the end of
                // this block.
                rc = sqlite3_bind_text(st, firstParameter + i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        if (rc != SQLITE_OK) throw StoreError{QString::fromUtf8(sqlite3_errmsg(db)) + QStringLiteral(" in ") + sql};
    }
    return rows;
}

// The first column of the first row. No row gives an invalid QVariant, which siteExists relies on
// to tell a hit from a miss.
QVariant Store::scalar(const QString& sql, const QVariantList& binds) const {
    Rows q = exec(sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

// For PostgreSQL the clause is appended to the text, so the table needs an id column and the
// statement must not have a RETURNING of its own.
qint64 Store::insert(const QString& sql, const QVariantList& binds) const {
    if (m_engine == Engine::PostgreSQL) return scalar(sql + QStringLiteral(" RETURNING id"), binds).toLongLong();
    return exec(sql, binds).lastInsertId().toLongLong();
}

void Store::conflictPause(int attempt) {
    // Apart, so that the same two do not meet again at once.
    QThread::usleep(QRandomGenerator::global()->bounded(200u << qMin(attempt, 6)));
}

// Returns true when this call opened the transaction and false when it joined one. Joining does
// not change the kind: a writer begun inside a reader stays in the reader, and its first write
// throws NeedsWriter from exec.
bool Store::begin(bool writer) const {
    const std::shared_ptr<Connection> c = connection();
    if (c->depth++ > 0) return false;
    c->writer = writer;
    // PostgreSQL keeps its writers apart itself (serializable transactions,
    // across processes as well); SQLite has one writer at a time, and the
    // threads of this process queue here rather than on its busy handler.
    if (writer && m_engine == Engine::SQLite) {
        // Taken before BEGIN IMMEDIATE and kept until the outermost commit or rollback. The flag
        // records it on the connection, since readers and PostgreSQL pass through the same ending
        // without it.
        m_writer.lock();
        c->lockHeld = true;
    }
    QSqlQuery q(c->db());
    const QString sql = m_engine == Engine::PostgreSQL
                            ? (writer ? QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE")
                                      : QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY"))
                            : (writer ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    if (!q.exec(sql)) {
        const QString message = q.lastError().text();
        // Puts the count and the lock back as they were, so a caller that gets this exception must
        // not call rollback for it.
        --c->depth;
        if (c->lockHeld) {
            c->lockHeld = false;
            m_writer.unlock();
        }
        throw StoreError{message};
    }
    return true;
}

void Store::commit() const {
    const std::shared_ptr<Connection> c = connection();
    // The depth reaches 0 before COMMIT is sent, so a rollback called after a failed commit finds
    // nothing open and returns.
    if (--c->depth > 0) return;
    QSqlQuery q(c->db());
    const bool ok = q.exec(QStringLiteral("COMMIT"));
    // PostgreSQL may report a serialization conflict as late as COMMIT, so the code is kept and
    // not just the text.
    const StoreError failure = ok ? StoreError{} : storeError(q.lastError());
    // A failed COMMIT has ended PostgreSQL's transaction; SQLite's may still be open.
    if (!ok && m_engine == Engine::SQLite) QSqlQuery(c->db()).exec(QStringLiteral("ROLLBACK"));
    // Released after SQLite's transaction has ended either way; sooner, the next writer would run
    // into it.
    if (c->lockHeld) {
        c->lockHeld = false;
        m_writer.unlock();
    }
    if (!ok) throw failure;
}

void Store::rollback() const {
    // An inner failure rolls back the whole outer transaction. After a failed
    // COMMIT (which has ended the transaction) there is nothing left to undo.
    const std::shared_ptr<Connection> c = connection();
    if (c->depth <= 0) return;
    // An inner level only counts down, and its writes stay in the transaction until the outermost
    // level ends it. The error therefore has to travel on to that level.
    if (--c->depth > 0) return;
    QSqlQuery(c->db()).exec(QStringLiteral("ROLLBACK"));
    if (c->lockHeld) {
        c->lockHeld = false;
        m_writer.unlock();
    }
}

bool Store::siteExists(const QString& site) const {
    return scalar(QStringLiteral("SELECT 1 FROM sites WHERE site = ?"), {site}).isValid();
}

void Store::ensureSite(const QString& site) const {
    exec(QStringLiteral("INSERT INTO sites (site) VALUES (?) ON CONFLICT DO NOTHING"), {site});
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
    Rows q = exec(QStringLiteral("SELECT key, value FROM settings WHERE site = ? ORDER BY key"), {site});
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

// Each part of the date can be pinned by itself, and a missing one comes from today. A mix that is
// no date falls back to today as a whole: mon set to 2 alone, on the 31st, would be 31 February.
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

// Pinned or not, the result is in seconds since the epoch.
qint64 Store::siteTime(const QString& site) const {
    bool ok = false;
    const qint64 pinned = setting(site, QStringLiteral("zikoku")).toLongLong(&ok);
    return ok ? pinned : QDateTime::currentSecsSinceEpoch();
}

// A memberId of 0 or less is stored as NULL, for entries without a member. The time is the real
// clock's, even where siteTime is pinned.
void Store::log(const QString& site, qint64 memberId, const QString& command, const QString& text) const {
    exec(QStringLiteral("INSERT INTO activity (site, member_id, at, command, text) VALUES (?, ?, ?, ?, ?)"),
         {site, memberId > 0 ? QVariant(memberId) : QVariant(), QDateTime::currentSecsSinceEpoch(), command,
          text});
}
