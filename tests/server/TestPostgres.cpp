#include "TestPostgres.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QThread>
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");
const QString kUser = QStringLiteral("kaden");

quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}
} // namespace

bool TestPostgres::wanted() {
    return qEnvironmentVariable("KADEN_TEST_ENGINE").compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0;
}

TestPostgres& TestPostgres::instance() {
    // The tests' data need not survive a power loss.
    static TestPostgres server({QStringLiteral("fsync=off"), QStringLiteral("full_page_writes=off")});
    static const bool started = [] {
        QString error;
        if (!server.start(&error)) qFatal("cannot start the test's PostgreSQL: %s", qPrintable(error));
        return true;
    }();
    Q_UNUSED(started);
    return server;
}

TestPostgres::TestPostgres(const QStringList& settings)
    : m_settings(settings), m_dir(QStringLiteral("/tmp/kaden-postgres-XXXXXX")) {}

TestPostgres::~TestPostgres() {
    if (m_server && m_server->state() != QProcess::NotRunning) {
        ::kill(pid_t(m_server->processId()), SIGINT); // fast shutdown
        if (!m_server->waitForFinished(30000)) m_server->kill();
    }
    m_server.reset();
    // The cluster's files belong to its owner; the folder goes all the same.
}

bool TestPostgres::runAsOwner(const QString& program, const QStringList& arguments, QString* output) {
    QProcess p;
    const unsigned uid = m_uid, gid = m_gid;
    p.setChildProcessModifier([uid, gid] {
        if (uid != 0 && ::getuid() == 0) {
            ::setgroups(0, nullptr);
            if (::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(127);
        }
    });
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output) *output = QString::fromLocal8Bit(p.readAll());
    return ok;
}

bool TestPostgres::start(QString* error) {
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    if (::getuid() == 0) {
        // PostgreSQL does not run as root: the cluster belongs to nobody.
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) {
            *error = QStringLiteral("running as root and there is no user nobody");
            return false;
        }
        m_uid = nobody->pw_uid;
        m_gid = nobody->pw_gid;
        if (::chown(QFile::encodeName(m_dir.path()).constData(), m_uid, m_gid) != 0) {
            *error = QStringLiteral("cannot give %1 to nobody").arg(m_dir.path());
            return false;
        }
    }
    const QString data = m_dir.filePath(QStringLiteral("data"));
    QString output;
    if (!runAsOwner(kBin + QStringLiteral("initdb"),
                    {QStringLiteral("-D"), data, QStringLiteral("-U"), kUser, QStringLiteral("--auth=trust"),
                     QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"),
                     QStringLiteral("--no-sync")},
                    &output)) {
        *error = QStringLiteral("initdb failed: ") + output;
        return false;
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freePort();
        QStringList arguments{QStringLiteral("-D"), data, QStringLiteral("-p"), QString::number(m_port),
                              QStringLiteral("-k"), m_dir.path(), QStringLiteral("-c"),
                              QStringLiteral("listen_addresses=127.0.0.1"), QStringLiteral("-c"),
                              QStringLiteral("max_connections=400"), QStringLiteral("-c"),
                              QStringLiteral("shared_buffers=32MB")};
        for (const QString& s : m_settings)
            arguments << QStringLiteral("-c") << s;
        m_server = std::make_unique<QProcess>();
        const unsigned uid = m_uid, gid = m_gid;
        m_server->setChildProcessModifier([uid, gid] {
            if (uid != 0 && ::getuid() == 0) {
                ::setgroups(0, nullptr);
                if (::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(127);
            }
            // Set after the change of user, which clears it: the server stops
            // at once when the test process dies.
            ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
        });
        m_server->setProcessChannelMode(QProcess::MergedChannels);
        m_server->start(kBin + QStringLiteral("postgres"), arguments);
        if (!m_server->waitForStarted(30000)) {
            *error = QStringLiteral("postgres did not start");
            return false;
        }
        // Ready once it takes a connection.
        const QDeadlineTimer deadline(60000);
        QString last;
        while (!deadline.hasExpired() && m_server->state() == QProcess::Running) {
            if (admin(QStringLiteral("SELECT 1"), &last)) {
                // The tests' own reads find a word in a text as they do on SQLite.
                return admin(QStringLiteral("CREATE FUNCTION instr(text, text) RETURNS integer LANGUAGE sql"
                                            " IMMUTABLE AS 'SELECT strpos($1, $2)'"),
                             error, QStringLiteral("template1"));
            }
            QThread::msleep(20);
        }
        output = QString::fromLocal8Bit(m_server->readAll());
        if (m_server->state() == QProcess::Running) {
            m_server->kill();
            m_server->waitForFinished();
            *error = QStringLiteral("postgres takes no connection: ") + last;
            return false;
        }
        // The port was taken in between: another one.
        if (!output.contains(QLatin1String("could not bind"))) break;
    }
    *error = QStringLiteral("postgres stopped: ") + output;
    return false;
}

bool TestPostgres::admin(const QString& sql, QString* error, const QString& database) {
    const QString name = QStringLiteral("kaden-test-postgres-admin");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(m_port);
        db.setUserName(kUser);
        db.setDatabaseName(database);
        if (!db.open()) {
            if (error) *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok && error) *error = q.lastError().text();
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QString TestPostgres::createDatabase(const QString& copyOf) {
    const QString name = QStringLiteral("db%1").arg(++m_databases);
    QString error;
    const QString sql = copyOf.isEmpty() ? QStringLiteral("CREATE DATABASE %1").arg(name)
                                         : QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, copyOf);
    if (!admin(sql, &error)) {
        qWarning("cannot create a test database: %s", qPrintable(error));
        return {};
    }
    return address(name);
}

QString TestPostgres::address(const QString& database) const {
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(kUser).arg(m_port).arg(database);
}
