#include "db/DbConnection.h"

#include "db/AccessSignature.h"
#include "db/ConnectionName.h"
#include "db/LibraryLog.h"
#include "db/LibraryWait.h"
#include "db/ServerTimeLimits.h"
#include "db/SqliteStatement.h"
#include "db/StartCheck.h"
#include "db/LikePrefilter.h"
#include "db/Statements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <memory>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// An SQLite URI naming the file at path and nothing else: every character that a URI would
// read as a separator or an escape ('#', '?', '%') is escaped, and mode=rw keeps SQLite from creating a
// missing file. Three slashes before a drive letter or a rooted path, four before a UNC path,
// so that no part of the path is ever read as an authority.
QString fileUri(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray encoded = QUrl::toPercentEncoding(absolute, "/:");
    return u"file://"_s + (absolute.startsWith(u'/') ? u""_s : u"/"_s) + QString::fromLatin1(encoded) + u"?mode=rw"_s;
}

// The names of a table's columns, none when it does not exist; nothing when they could not be read
// (a timeout, a lost connection), which is logged as the failure it was and told in *error.
std::optional<QStringList> columnsOf(const QSqlDatabase &db, const QString &table, QSqlError *error = nullptr)
{
    QStringList names;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const bool read = dialectOf(db) == Dialect::Postgres
                          ? query.prepare(Statements::serverColumns()) &&
                                (query.bindValue(Statements::kTableParam, table), query.exec())
                          : query.exec(Statements::tableInfo(table));
    if (!read) {
        LibraryLog::failedQuery(query);
        if (error)
            *error = query.lastError();
        return std::nullopt;
    }
    const int nameField = query.record().indexOf(u"name"_s);
    while (query.next())
        names << query.value(nameField).toString();
    if (query.lastError().isValid()) {
        LibraryLog::failedQuery(query);
        if (error)
            *error = query.lastError();
        return std::nullopt;
    }
    return names;
}

// SQLite compares names without regard to ASCII letter case, and so does a record's lookup. The
// server's statements quote every name, so there a name must be spelled exactly.
bool hasColumns(const QSqlDatabase &db, const QString &table, const QStringList &required)
{
    const std::optional<QStringList> present = columnsOf(db, table);
    if (!present) {
        qCWarning(lcLibrary).noquote() << "refused: the columns of table" << table << "could not be read";
        return false;
    }
    const Qt::CaseSensitivity spelling = dialectOf(db) == Dialect::Postgres ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const QString &column : required) {
        if (!present->contains(column, spelling)) {
            qCWarning(lcLibrary).noquote() << "refused: the library has no column" << column << "in table" << table;
            return false;
        }
    }
    return true;
}

// Opening a file proves nothing about it: garbage, an empty or a truncated file only shows
// itself at the first statement, and damage inside an inner page only to quick_check.
// These checks only read, so a refused file is left exactly as it was.
bool hasLibraryTables(const QSqlDatabase &db)
{
    return hasColumns(db, Statements::kSnippetTable, Statements::snippetColumns()) &&
           hasColumns(db, Statements::kCategoryTable, Statements::categoryColumns());
}

bool isIntactLibrary(const QSqlDatabase &db, qint64 fileBytes)
{
    return StartCheck::atStart(db, fileBytes) && hasLibraryTables(db);
}

// A failure that the server did not answer carries no SQLSTATE: the connection is gone. So it is
// when the server answered that it ends the session (class 57P, a shutdown or a crash of another
// process) or that the connection failed (class 08).
bool isLostConnection(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return false;
    const QString state = error.nativeErrorCode();
    return state.isEmpty() || state.startsWith(u"57P"_s) || state.startsWith(u"08"_s);
}

// Durable settings for the journal the file already keeps: a file in WAL mode stays in WAL mode (its
// header says so to every other tool), any other is kept with a rollback journal, which leaves no side
// file beside the library once the program ends. Nothing here writes to the file.
bool makeDurable(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(Statements::kJournalMode) || !query.next()) {
        LibraryLog::failedQuery(query);
        return false;
    }
    if (query.value(0).toString().compare(u"wal"_s, Qt::CaseInsensitive) != 0) {
        if (!query.exec(Statements::kUseRollbackJournal) || !query.next()) {
            LibraryLog::failedQuery(query);
            return false;
        }
        if (query.value(0).toString().compare(u"delete"_s, Qt::CaseInsensitive) != 0) {
            qCWarning(lcLibrary).noquote() << "refused: the journal mode stays" << query.value(0).toString();
            return false;
        }
    }
    if (!query.exec(Statements::kSynchronousExtra)) {
        LibraryLog::failedQuery(query);
        return false;
    }
    return true;
}

// The last connection to a WAL library merges the log into the file as it closes. A library that is
// refused must keep its log as it found it, so while it is being checked that merge is off. Only
// when a log is there: one that SQLite made for the check itself is empty, and removing it on close
// leaves the folder as it was.
bool mergeLogOnClose(const QSqlDatabase &db, bool merge)
{
    sqlite3 *connection = sqliteHandleOf(db);
    return connection &&
           sqlite3_db_config(connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, merge ? 0 : 1, nullptr) == SQLITE_OK;
}

// A library kept by the program this one replaces is an Access file; SQLite is never let near it, so
// it stays exactly as it is, and the log tells how to bring its snippets over.
void logAccessLibrary(const QString &path, const AccessSignature &access)
{
    const QFileInfo info(path);
    const QString moved = info.dir().filePath(info.completeBaseName() + u"-access."_s + info.suffix());
    qCWarning(lcLibrary).noquote()
        << u"refused: %1 is an Access database, %2, not a Vantrel library. To bring its "
           u"snippets over, rename it to %3 and run: vantrel-db import-access \"%1\" \"%3\""_s.arg(
               QDir::toNativeSeparators(info.absoluteFilePath()), access.description(),
               QDir::toNativeSeparators(moved));
}

} // namespace

DbConnection::DbConnection()
    : m_connectionName(uniqueConnectionName(u"library"_s))
{
}

DbConnection::~DbConnection()
{
    Close();
}

bool DbConnection::ConnectAccess(const QString &path, const QString &password)
{
    Close();
    if (!password.isEmpty()) {
        qCWarning(lcLibrary) << "refused: library files have no password";
        return false;
    }
    // SQLite would read a device or a FIFO as a file: /dev/zero without end, a FIFO waiting for a
    // writer. A missing file is SQLite's to refuse, which it does without creating it.
    if (const QFileInfo file(path); file.exists() && !file.isFile()) {
        qCWarning(lcLibrary).noquote() << "refused:" << path << "is no ordinary file";
        return false;
    }
    if (const AccessSignature access = AccessSignature::ofFile(path); access.isAccess()) {
        logAccessLibrary(path, access);
        return false;
    }
    {
        QSqlDatabase db = addConnection(m_connectionName, path);
        const qint64 fileBytes = QFileInfo(path).size();
        if (!db.open()) {
            LibraryLog::failedOn(db, u"opening "_s + path);
        } else {
            const bool logThere = QFileInfo::exists(path + u"-wal"_s);
            if ((!logThere || mergeLogOnClose(db, false)) && isIntactLibrary(db, fileBytes) && makeDurable(db) &&
                mergeLogOnClose(db, true) && LikePrefilter::install(db)) {
                m_open = true;
                static std::atomic<quint64> openings = 0;
                m_openSerial = ++openings;
                m_wholeCheckDue = !StartCheck::wholeAtStart(fileBytes);
                m_wholeCheck = m_wholeCheckDue ? WholeCheck::Running : WholeCheck::NotDue;
                m_path = path;
                m_fileId = fileIdOf(path);
                m_logFound = logThere;
                return true;
            }
            qCWarning(lcLibrary).noquote() << "refused the library" << path;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    return false;
}

bool DbConnection::connect(const LibraryLocation &location)
{
    if (!location.isValid())
        return false;
    return location.kind() == LibraryLocation::Kind::Server ? connectServer(location)
                                                            : ConnectAccess(location.filePath(), QString());
}

bool DbConnection::connectServer(const LibraryLocation &location)
{
    Close();
    {
        QSqlDatabase db = addServerConnection(m_connectionName, location.server());
        if (openServer(db, location.server(), u"connecting to "_s + location.description()) && hasLibraryTables(db)) {
            m_open = true;
            m_server = true;
            m_lost = false;
            m_wholeCheckDue = false;
            m_wholeCheck = WholeCheck::NotDue;
            m_serverParameters = location.server();
            m_path.clear();
            m_fileId.reset();
            return true;
        }
        qCWarning(lcLibrary).noquote() << "refused the library on" << location.description();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    return false;
}

Dialect DbConnection::dialect() const
{
    return m_server ? Dialect::Postgres : Dialect::Sqlite;
}

void DbConnection::noteFailure(const QSqlError &error)
{
    // lock_not_available: the row lock outlasted lock_timeout.
    if (m_server && error.nativeErrorCode() == u"55P03"_s)
        m_lockWaitFailure = true;
    if (m_open && m_server && isLostConnection(error)) {
        qCWarning(lcLibrary).noquote() << "the connection to the server is lost:" << error.text();
        m_lost = true;
    }
}

bool DbConnection::reconnectIfLost()
{
    // The driver also closes a connection it finds broken, without a failure to tell of it.
    if (m_open && m_server && !database().isOpen())
        m_lost = true;
    if (!m_open || !m_lost)
        return m_open;
    // One action asks several times (its table, its statement); a server that kept the last try
    // waiting a moment ago is not waited for again within the same action. One that refused at
    // once costs nothing to try again.
    if (m_failedReconnect.isValid() && m_failedReconnect.elapsed() < kReconnectPauseMs)
        return false;
    // Statements prepared on the lost session went with it; the same connection opens a new one.
    QSqlDatabase db = database();
    db.close();
    QElapsedTimer attempt;
    attempt.start();
    if (!openServer(db, m_serverParameters, u"reconnecting to the server"_s)) {
        if (attempt.elapsed() >= kReconnectPauseMs)
            m_failedReconnect.start();
        return false;
    }
    m_failedReconnect.invalidate();
    qCInfo(lcLibrary) << "reconnected to the server";
    m_lost = false;
    return true;
}

bool DbConnection::openServer(QSqlDatabase &db, const LibraryLocation::ServerParameters &server,
                              const QString &attempted)
{
    // The trial runs on a connection of its own, made, used and removed on its thread: a Qt
    // connection belongs to the thread that made it.
    std::atomic<bool> answered = false;
    QString trialError;
    const QString trialName = uniqueConnectionName(u"trial"_s);
    const std::unique_ptr<QThread> trial(QThread::create([&] {
        {
            QSqlDatabase probe = addServerConnection(trialName, server);
            answered = probe.open();
            if (!answered)
                trialError = probe.lastError().text();
            probe.close();
        }
        QSqlDatabase::removeDatabase(trialName);
    }));
    trial->start();
    while (!trial->wait(QDeadlineTimer(kWaitTickMs))) {
        if (m_wait)
            m_wait->stillWaiting();
    }
    if (m_wait)
        m_wait->waitOver();
    if (!answered) {
        qCWarning(lcLibrary).noquote() << attempted << "failed:" << trialError;
        return false;
    }
    if (!db.open()) {
        LibraryLog::failedOn(db, attempted);
        return false;
    }
    // The statement limit is there for a window that waits; the companion tool's export of a whole
    // library is one statement that may rightly run longer.
    return limitServerSession(db, m_wait != nullptr);
}

bool DbConnection::limitServerSession(const QSqlDatabase &db, bool statementLimit)
{
    QList<std::pair<QString, int>> limits{{u"lock_timeout"_s, ServerTimeLimits::kLockTryMs}};
    if (statementLimit)
        limits.append({u"statement_timeout"_s, ServerTimeLimits::kStatementMs});
    QSqlQuery query(db);
    for (const auto &[name, ms] : std::as_const(limits)) {
        if (!query.prepare(Statements::setServerLimitUnlessSet()))
            return false;
        query.bindValue(Statements::kNameParam, name);
        query.bindValue(Statements::kValueParam, QString::number(ms));
        if (!query.exec()) {
            LibraryLog::failedQuery(query);
            return false;
        }
    }
    return true;
}

bool DbConnection::takeLockWaitFailure()
{
    return std::exchange(m_lockWaitFailure, false);
}

void DbConnection::setWait(LibraryWait *wait)
{
    m_wait = wait;
}

LibraryWait *DbConnection::wait() const
{
    return m_wait;
}

void DbConnection::wholeCheckFinished(bool intact)
{
    m_wholeCheck = intact ? WholeCheck::Passed : WholeCheck::Damaged;
    m_wholeCheckKeptOut = false;
}

void DbConnection::wholeCheckKeptOut(bool keptOut)
{
    m_wholeCheckKeptOut = keptOut;
}

bool DbConnection::mayChange()
{
    if (m_wholeCheck == WholeCheck::Running && m_wait) {
        qCInfo(lcLibrary) << "a change waits for the check of the library to pass";
        // Each call lets the window's events run, the check's verdict among them.
        QElapsedTimer keptOut;
        while (m_wholeCheck == WholeCheck::Running) {
            if (!m_wholeCheckKeptOut) {
                keptOut.invalidate();
            } else if (!keptOut.isValid()) {
                keptOut.start();
            } else if (keptOut.elapsed() >= kCheckKeptOutMs) {
                qCWarning(lcLibrary)
                    << "refused: another process has kept the check of the library out with its lock for"
                    << keptOut.elapsed() << "ms, and nothing is written before the check has passed";
                m_wait->waitOver();
                return false;
            }
            m_wait->stillWaiting();
            QThread::msleep(kWaitTickMs);
        }
        m_wait->waitOver();
    }
    if (m_wholeCheck == WholeCheck::Damaged) {
        qCWarning(lcLibrary) << "refused: the library is damaged, nothing more is written into it";
        return false;
    }
    return true;
}

void DbConnection::Close()
{
    if (!m_open)
        return;
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_open = false;
    m_server = false;
    m_lost = false;
    m_wholeCheck = WholeCheck::NotDue;
}

bool DbConnection::wholeCheckDue() const
{
    return m_open && m_wholeCheckDue;
}

QString DbConnection::path() const
{
    return m_path;
}

bool DbConnection::refuseChanges()
{
    QSqlQuery query(database());
    return m_open && query.exec(Statements::refuseChanges(dialect()));
}

void DbConnection::keepLogAsFound()
{
    if (m_open && !m_server && m_logFound)
        mergeLogOnClose(database(), false);
}

quint64 DbConnection::openSerial() const
{
    return m_openSerial;
}

bool DbConnection::isOpen() const
{
    return m_open;
}

bool DbConnection::fileInPlace() const
{
    // A server's database has no file to be replaced under the program.
    return m_open && (m_server || fileIdOf(m_path) == m_fileId);
}

QSqlDatabase DbConnection::database() const
{
    return m_open ? QSqlDatabase::database(m_connectionName, false) : QSqlDatabase();
}

std::optional<QStringList> DbConnection::columns(const QString &table)
{
    if (!m_open)
        return std::nullopt;
    QSqlError error;
    const std::optional<QStringList> names = columnsOf(database(), table, &error);
    if (!names)
        noteFailure(error);
    return names;
}

QSqlDatabase DbConnection::addConnection(const QString &connectionName, const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connectionName);
    db.setDatabaseName(fileUri(path));
    db.setConnectOptions(u"QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1"_s.arg(kBusyTimeoutMs));
    return db;
}

QSqlDatabase DbConnection::addServerConnection(const QString &connectionName,
                                               const LibraryLocation::ServerParameters &server)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connectionName);
    db.setHostName(server.hostName);
    db.setPort(server.port);
    db.setDatabaseName(server.databaseName);
    db.setUserName(server.userName);
    // A server that does not answer must not keep anyone waiting without end. libpq takes the last
    // value given for a key, so the URI's own connect_timeout comes after and wins; so does
    // PGCONNECT_TIMEOUT, which libpq reads only when the options name none.
    QStringList options;
    if (qEnvironmentVariableIsEmpty("PGCONNECT_TIMEOUT"))
        options << u"connect_timeout=%1"_s.arg(ServerTimeLimits::kConnectSeconds);
    if (!server.connectOptions.isEmpty())
        options << server.connectOptions;
    db.setConnectOptions(options.join(u';'));
    return db;
}
