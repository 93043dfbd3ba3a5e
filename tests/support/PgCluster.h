#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A PostgreSQL server of the test's own: a fresh cluster made with initdb in a temporary folder,
// listening only on a Unix socket in that folder (no TCP port is opened), run by an unprivileged
// user because the server refuses to run as root. Stopped and removed when the object goes, so a
// failed test leaves no server behind. Every call that can fail returns false and leaves the
// reason, with the server's own words, in errorString(); a test hands it to QVERIFY2.
class PgCluster
{
public:
    // The system user that owns and runs the cluster when the tests run as root; the scripts make it.
    static constexpr const char *kServerUser = "vantrel-pg";
    // The superuser role that initdb makes, and the database start() makes for the tests.
    static constexpr const char *kSuperuser = "vantrel";
    static constexpr const char *kDatabase = "vantrel";
    static constexpr int kPort = 5432;

    enum class KillMode {
        // pg_ctl stop -m immediate: every server process quits at once, without a checkpoint.
        Immediate,
        // SIGKILL to the postmaster alone, as a crash or the OOM killer would.
        Sigkill,
    };

    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster &) = delete;
    PgCluster &operator=(const PgCluster &) = delete;

    // Makes the cluster (UTF8, locale C, trust on its private socket), starts it and makes the
    // database kDatabase. False, with the install line, when the server or the QPSQL driver is
    // missing: the server tests then fail, they never pass without a server.
    bool start();
    // A clean stop; harmless when the server is not running.
    bool stop();
    // Ends the server abruptly, as a crash would; restart() brings it back on the same socket.
    bool kill(KillMode mode);
    bool restart();
    // SIGSTOP to the postmaster, or SIGCONT: a server that stops answering new connections while the
    // sessions it already serves go on.
    bool pause(bool paused);
    bool isRunning() const;
    QString errorString() const;

    // The folder holding the socket, usable as libpq's host.
    QString socketFolder() const;
    // A connection URI for database as role, e.g. postgresql://vantrel@%2Ftmp%2F...:5432/vantrel.
    QString uri(const QString &database = QString::fromLatin1(kDatabase),
                const QString &role = QString::fromLatin1(kSuperuser)) const;

    // Runs statements in order, as the superuser, in database; stops at the first failure.
    bool execute(const QString &database, const QStringList &statements);
    // A new, empty UTF8 database; extraClause is added to CREATE DATABASE (e.g. an ICU locale).
    bool createDatabase(const QString &name, const QString &extraClause = {});
    // A role that may log in to database and read every table of its public schema, those made
    // later included, and change nothing.
    bool createReadOnlyRole(const QString &role, const QString &database = QString::fromLatin1(kDatabase));

private:
    bool fail(const QString &reason);
    // Runs a server program, as kServerUser when this process is root; its output goes into
    // errorString() when it fails.
    bool runServerProgram(const QString &program, const QStringList &arguments, int timeoutMs);
    bool prepareFolder();
    bool writeSettings();
    qint64 postmasterPid() const;
    QString logTail() const;

    QTemporaryDir m_folder;
    QString m_binDir;
    QString m_dataDir;
    QString m_error;
    bool m_running = false;
};
