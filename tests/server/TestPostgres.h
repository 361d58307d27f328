#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class QProcess;

// A PostgreSQL server of the test process's own: a cluster made with initdb in
// a temporary folder and started on a free port of 127.0.0.1, as an
// unprivileged user (nobody when the tests run as root, which PostgreSQL
// refuses to run as). It goes when the process ends, and dies with it when
// the process is killed. Nothing needs to be running beforehand.
class TestPostgres {
public:
    // The one server of this process, started on first use; the process
    // stops with a message when it cannot be started.
    static TestPostgres& instance();
    // Whether this test run is against PostgreSQL (KADEN_TEST_ENGINE=postgresql).
    static bool wanted();

    // settings are extra "-c NAME=VALUE" pairs for the server.
    explicit TestPostgres(const QStringList& settings = {});
    ~TestPostgres();
    TestPostgres(const TestPostgres&) = delete;
    TestPostgres& operator=(const TestPostgres&) = delete;

    bool start(QString* error);
    // A fresh database, empty or as a copy of `copyOf` (which nobody may be
    // connected to); returns its address for Store, "" on failure.
    QString createDatabase(const QString& copyOf = {});
    QString address(const QString& database) const;
    quint16 port() const { return m_port; }

private:
    bool runAsOwner(const QString& program, const QStringList& arguments, QString* output);
    bool admin(const QString& sql, QString* error, const QString& database = QStringLiteral("postgres"));

    QStringList m_settings;
    QTemporaryDir m_dir; // under /tmp, which its owner can reach whatever TMPDIR is
    std::unique_ptr<QProcess> m_server;
    quint16 m_port = 0;
    int m_databases = 0;
    unsigned m_uid = 0;
    unsigned m_gid = 0;
};
