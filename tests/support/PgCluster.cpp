/*
 * Runs a private PostgreSQL server for tests by calling the installed server programs as child
 * processes. start() finds the binaries, prepares the temporary folder, creates the cluster,
 * appends its settings, starts the server and makes the default database, each step relying on the
 * one before. The calls to initdb and pg_ctl go through runServerProgram(), which switches user
 * when the tests run as root, while SQL goes through short-lived Qt connections in execute().
 * Failures are recorded by fail(), and m_running decides whether stop(), pause(), kill() and the
 * destructor have a server to act on.
 */
#include "support/PgCluster.h"
#include "support/TestPlatform.h"

#include <QCollator>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kInstallLine = u"apt-get install -y postgresql libqt6sql6-psql"_s;
// The longest path a Unix socket may have, less room for the ".s.PGSQL.5432" the server adds.
constexpr qsizetype kMaxSocketFolderBytes = 107 - 14;
// Twice the 60 seconds given to pg_ctl in restart() and stop(), so pg_ctl gives up first and its
// own explanation reaches the error text.
constexpr int kServerProgramTimeoutMs = 120'000;

// The bin folder of the newest PostgreSQL that Debian installed, or empty.
QString findServerBinaries()
{
    QDir versions(u"/usr/lib/postgresql"_s);
    QStringList found;
    for (const QString &version : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = versions.filePath(version + u"/bin"_s);
        // A version folder can exist without the server programs, for instance with only client
        // tools in it, so both programs must be there.
        if (QFileInfo(bin + u"/pg_ctl"_s).isExecutable() && QFileInfo(bin + u"/initdb"_s).isExecutable())
            found << bin;
    }
    QCollator numeric;
    // Digit runs compare as numbers, so 16 sorts after 9.6; compared as plain text, 9.6 would come
    // last and be taken as the newest.
    numeric.setNumericMode(true);
    std::sort(found.begin(), found.end(), numeric);
    return found.isEmpty() ? QString() : found.constLast();
}

// Inside a quoted SQL identifier a double quote is written twice: a"b becomes "a""b".
QString quotedIdentifier(const QString &name)
{
    QString text = name;
    text.replace(u'"', u"\"\""_s);
    return u'"' + text + u'"';
}

// A value for postgresql.conf, which reads '' as one quote inside a quoted value.
QString quotedSetting(const QString &value)
{
    QString text = value;
    text.replace(u'\'', u"''"_s);
    return u'\'' + text + u'\'';
}

} // namespace

PgCluster::PgCluster()
    : m_folder(QDir::tempPath() + u"/vantrel-pg-XXXXXX"_s)
{
}

PgCluster::~PgCluster()
{
    // This runs before m_folder is destroyed and its files are removed, so the server is ended
    // while its data folder still exists. When the clean stop fails, m_running is still true and
    // kill() can act.
    if (m_running && !stop())
        kill(KillMode::Sigkill);
}

// Always returns false, so a caller can record the reason and leave in one statement. A later
// failure replaces the earlier text.
bool PgCluster::fail(const QString &reason)
{
    m_error = reason;
    return false;
}

QString PgCluster::errorString() const
{
    return m_error;
}

bool PgCluster::isRunning() const
{
    return m_running;
}

QString PgCluster::socketFolder() const
{
    return m_folder.path();
}

QString PgCluster::uri(const QString &database, const QString &role) const
{
    // The socket folder stands where a host name would. Its slashes must be encoded, or the first
    // one would end the host part: /tmp/x becomes %2Ftmp%2Fx.
    return u"postgresql://"_s + QString::fromLatin1(QUrl::toPercentEncoding(role)) + u'@' +
           QString::fromLatin1(QUrl::toPercentEncoding(socketFolder())) + u':' + QString::number(kPort) + u'/' +
           QString::fromLatin1(QUrl::toPercentEncoding(database));
}

// Meant for one call per object: initdb refuses a data folder that already has content. Use
// restart() to bring the same cluster back.
bool PgCluster::start()
{
    m_binDir = findServerBinaries();
    if (m_binDir.isEmpty())
        return fail(u"the PostgreSQL server (initdb, pg_ctl under /usr/lib/postgresql/*/bin) is not installed; "
                    u"install it with: "_s +
                    kInstallLine);
    if (!QSqlDatabase::isDriverAvailable(u"QPSQL"_s))
        return fail(u"Qt's PostgreSQL driver QPSQL is not installed; install it with: "_s + kInstallLine);
    if (!prepareFolder())
        return false;
    m_dataDir = m_folder.filePath(u"data"_s);
    // With trust authentication the server asks for no password, which is why uri() and execute()
    // carry none.
    if (!runServerProgram(m_binDir + u"/initdb"_s,
                          {u"--pgdata"_s, m_dataDir, u"--username"_s, QString::fromLatin1(kSuperuser), u"--auth"_s,
                           u"trust"_s, u"--encoding"_s, u"UTF8"_s, u"--locale"_s, u"C"_s, u"--no-sync"_s,
                           u"--no-instructions"_s},
                          kServerProgramTimeoutMs))
        return false;
    // initdb writes postgresql.conf, so the settings can be appended only after it and must be in
    // place before the first start.
    if (!writeSettings() || !restart())
        return false;
    return createDatabase(QString::fromLatin1(kDatabase));
}

bool PgCluster::prepareFolder()
{
    if (!m_folder.isValid())
        return fail(u"cannot make a temporary folder for the test server: "_s + m_folder.errorString());
    // The limit counts encoded bytes, not characters, and comes to 93. A folder such as
    // /tmp/vantrel-pg-XXXXXX takes 22.
    if (QFile::encodeName(socketFolder()).size() > kMaxSocketFolderBytes)
        return fail(u"the temporary folder %1 is too long to hold a Unix socket; set TMPDIR to a shorter one"_s.arg(
            socketFolder()));
    QString error;
    // Only root has to hand the folder over; otherwise the server runs as the current user, who
    // made the folder.
    if (TestPlatform::runningAsRoot() && !TestPlatform::handTo(socketFolder(), kServerUser, &error))
        return fail(u"the server refuses to run as root and runs as %1: %2; scripts/test makes the user, or: "
                    u"useradd --system --no-create-home --shell /usr/sbin/nologin %1"_s.arg(
                        QString::fromLatin1(kServerUser), error));
    // The server's user must reach the folder through every parent, not only own it.
    if (!runServerProgram(u"/usr/bin/test"_s, {u"-w"_s, socketFolder()}, kServerProgramTimeoutMs))
        return fail(u"the user %1 cannot write to %2 (a parent folder is closed to it); set TMPDIR to a folder it "
                    u"can reach, such as /tmp"_s.arg(QString::fromLatin1(kServerUser), socketFolder()));
    return true;
}

// No TCP at all, the socket in the test's own folder, and no fsync: the tests kill server
// processes, never the machine, so what a commit wrote is still in the system's cache.
bool PgCluster::writeSettings()
{
    // When a setting occurs twice, PostgreSQL uses the last one, so appending overrides whatever
    // initdb wrote. The leading line break keeps the first setting off an unfinished last line.
    QFile settings(m_dataDir + u"/postgresql.conf"_s);
    if (!settings.open(QIODevice::Append | QIODevice::Text))
        return fail(u"cannot write %1: %2"_s.arg(settings.fileName(), settings.errorString()));
    const QString lines = u"\nlisten_addresses = ''\n"_s + u"unix_socket_directories = "_s +
                          quotedSetting(socketFolder()) + u"\nport = %1\n"_s.arg(kPort) +
                          u"fsync = off\nshared_buffers = 32MB\n"_s;
    // QFile buffers writes, so a full disk may show up only at flush().
    if (settings.write(lines.toUtf8()) < 0 || !settings.flush())
        return fail(u"cannot write %1: %2"_s.arg(settings.fileName(), settings.errorString()));
    return true;
}

// Runs one program to its end and succeeds only on a normal exit with code 0. The timeout is in
// milliseconds.
bool PgCluster::runServerProgram(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    // The server's user may not be allowed into this process's working folder.
    process.setWorkingDirectory(socketFolder());
    // Error output is merged into standard output, so the readAll() below picks up both for the
    // error text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (TestPlatform::runningAsRoot())
        process.start(u"runuser"_s,
                      QStringList{u"-u"_s, QString::fromLatin1(kServerUser), u"--"_s, program} + arguments);
    else
        process.start(program, arguments);
    // This is also false when the program could not be started at all; errorString() tells the two
    // cases apart.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed process to be gone, so that the QProcess is not destroyed while its
        // child runs.
        process.waitForFinished();
        return fail(u"%1 did not finish: %2"_s.arg(program, process.errorString()));
    }
    // The exit code means nothing after a crash, so the exit status is checked as well.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return fail(u"%1 %2 failed (exit code %3): %4"_s.arg(program, arguments.join(u' '))
                        .arg(process.exitCode())
                        .arg(QString::fromLocal8Bit(process.readAll())));
    return true;
}

QString PgCluster::logTail() const
{
    QFile log(m_folder.filePath(u"server.log"_s));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = log.readAll();
    // Keeps the last 2000 bytes, where the reason for a failed start is most likely to stand.
    return QString::fromLocal8Bit(text.right(2000));
}

// Starts the server but does not stop a running one; call stop() or kill() first. It uses the
// folders that start() has set.
bool PgCluster::restart()
{
    // Server processes of a killed postmaster may hold its shared memory for a moment longer,
    // and the new one refuses to start beside them.
    QDeadlineTimer deadline(30'000);
    while (true) {
        // The --log option sends the server's output to a file. Without it the server, which
        // outlives pg_ctl, would hold on to the output pipe that runServerProgram() reads.
        if (runServerProgram(m_binDir + u"/pg_ctl"_s,
                             {u"start"_s, u"--pgdata"_s, m_dataDir, u"--log"_s, m_folder.filePath(u"server.log"_s),
                              u"--wait"_s, u"--timeout"_s, u"60"_s},
                             kServerProgramTimeoutMs)) {
            m_running = true;
            return true;
        }
        // Checked after an attempt, so at least one is made. At this point m_error holds the
        // reason of the last attempt, and the log is added to it.
        if (deadline.hasExpired())
            return fail(m_error + u"\nserver log:\n"_s + logTail());
        QThread::msleep(200);
    }
}

bool PgCluster::stop()
{
    if (!m_running)
        return true;
    // Fast mode disconnects open sessions instead of waiting for clients to leave. On failure
    // m_running stays true, so the destructor goes on to SIGKILL.
    if (!runServerProgram(
            m_binDir + u"/pg_ctl"_s,
            {u"stop"_s, u"--pgdata"_s, m_dataDir, u"--mode"_s, u"fast"_s, u"--wait"_s, u"--timeout"_s, u"60"_s},
            kServerProgramTimeoutMs))
        return false;
    m_running = false;
    return true;
}

qint64 PgCluster::postmasterPid() const
{
    QFile pidFile(m_dataDir + u"/postmaster.pid"_s);
    if (!pidFile.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    // The first line of postmaster.pid is the process ID. A missing file, unreadable text or a
    // number below 1 gives -1, so a caller never signals process 0 or a process group.
    const qint64 pid = pidFile.readLine().trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : -1;
}

// Resume the server before calling stop(): a suspended postmaster does not act on the shutdown
// request, and pg_ctl would wait until its timeout.
bool PgCluster::pause(bool paused)
{
    const qint64 pid = postmasterPid();
    if (!m_running || pid < 0)
        return fail(u"the server is not running"_s);
    if (!TestPlatform::pauseProcess(pid, paused))
        return fail(u"cannot signal the postmaster %1"_s.arg(pid));
    return true;
}

bool PgCluster::kill(KillMode mode)
{
    if (!m_running)
        return fail(u"the server is not running"_s);
    if (mode == KillMode::Immediate) {
        if (!runServerProgram(m_binDir + u"/pg_ctl"_s,
                              {u"stop"_s, u"--pgdata"_s, m_dataDir, u"--mode"_s, u"immediate"_s, u"--wait"_s},
                              kServerProgramTimeoutMs))
            return false;
        m_running = false;
        return true;
    }
    // The ID is read before the signal is sent, as the wait below needs it to tell when the
    // process is gone.
    const qint64 pid = postmasterPid();
    if (pid < 0)
        return fail(u"no postmaster.pid in "_s + m_dataDir);
    if (!TestPlatform::killAbruptly(pid))
        return fail(u"cannot kill the postmaster %1"_s.arg(pid));
    // Cleared before the wait, so the server counts as stopped even if the wait runs out. Only the
    // postmaster is waited for; its child processes may linger, which restart() allows for by
    // retrying.
    m_running = false;
    QDeadlineTimer deadline(10'000);
    while (!TestPlatform::processGone(pid)) {
        if (deadline.hasExpired())
            return fail(u"the postmaster %1 outlived SIGKILL"_s.arg(pid));
        QThread::msleep(20);
    }
    return true;
}

// Each call opens its own connection and closes it again. The statements are not wrapped in a
// transaction, since CREATE DATABASE cannot run inside one, so those before a failure stay in
// effect.
bool PgCluster::execute(const QString &database, const QStringList &statements)
{
    static int count = 0;
    // Qt replaces a connection when its name is used again, so a counter gives each call a name of
    // its own.
    const QString connectionName = u"pg-cluster-admin-%1"_s.arg(++count);
    bool ok = true;
    {
        // The inner block destroys the database handle and its queries before removeDatabase(),
        // which otherwise warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connectionName);
        // libpq takes a host that begins with a slash as a socket folder; the port then only
        // selects the socket file in it.
        db.setHostName(socketFolder());
        db.setPort(kPort);
        db.setUserName(QString::fromLatin1(kSuperuser));
        db.setDatabaseName(database);
        if (!db.open()) {
            ok = fail(u"cannot connect to %1: %2"_s.arg(database, db.lastError().text()));
        } else {
            // Set-up statements (IF EXISTS, IF NOT EXISTS) need not tell the test output what they skipped.
            QSqlQuery(u"SET client_min_messages = warning"_s, db);
            for (const QString &statement : statements) {
                QSqlQuery query(db);
                if (!query.exec(statement)) {
                    ok = fail(u"%1 failed: %2"_s.arg(statement, query.lastError().text()));
                    break;
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return ok;
}

bool PgCluster::createDatabase(const QString &name, const QString &extraClause)
{
    // template0 allows an encoding or locale that differs from the cluster's, which template1 does
    // not. extraClause is inserted as it stands, so it has to be valid SQL.
    QString statement = u"CREATE DATABASE "_s + quotedIdentifier(name) + u" ENCODING 'UTF8' TEMPLATE template0"_s;
    if (!extraClause.isEmpty())
        statement += u' ' + extraClause;
    // Connects to the postgres database, which initdb creates, because the new one does not exist
    // yet.
    return execute(u"postgres"_s, {statement});
}

bool PgCluster::createReadOnlyRole(const QString &role, const QString &database)
{
    const QString quotedRole = quotedIdentifier(role);
    // Roles belong to the whole cluster, but schema and table grants to one database, hence two
    // connections. If the grants fail, the role remains.
    return execute(u"postgres"_s, {u"CREATE ROLE "_s + quotedRole + u" LOGIN"_s}) &&
           execute(database, {
                                 u"GRANT CONNECT ON DATABASE "_s + quotedIdentifier(database) + u" TO "_s + quotedRole,
                                 u"GRANT USAGE ON SCHEMA public TO "_s + quotedRole,
                                 u"GRANT SELECT ON ALL TABLES IN SCHEMA public TO "_s + quotedRole,
                                 u"ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT ON TABLES TO "_s + quotedRole,
                             });
}
