#pragma once

#include "db/Dialect.h"
#include "db/LibraryLocation.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <optional>
#include <QStringList>

// The program's one connection to its library: a file, or a database on a PostgreSQL server. It never
// creates a library: a file that is missing, empty, damaged, locked, foreign or encrypted is refused,
// and so is a server that cannot be reached or a database without both tables and their columns.
class LibraryWait;

class DbConnection
{
public:
    // How long a statement waits for another process's lock before it fails.
    static constexpr int kBusyTimeoutMs = 1000;
    // How often a wait lets the window paint.
    static constexpr int kWaitTickMs = 20;
    // How long a change waits for the background check while another process keeps the check out
    // of the file with a lock: as long as a change on a server waits for another client's row lock.
    static constexpr int kCheckKeptOutMs = 5000;

    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    // True when the file at path is an intact SQLite library with both tables and all
    // their columns. The password must be empty: library files are not encrypted.
    // When false, the connection is closed and the file is exactly as it was.
    bool ConnectAccess(const QString &path, const QString &password);
    // The library at location, file or server, with the checks that suit it.
    bool connect(const LibraryLocation &location);
    // Harmless on a connection that was never opened.
    void Close();

    bool isOpen() const;
    // A number that no other opening of a library file in this process has had: what another
    // opening read tells nothing about this one.
    quint64 openSerial() const;
    // True when the file was too large to be checked whole at opening: BackgroundCheck does it.
    bool wholeCheckDue() const;
    QString path() const;
    // From now on every change fails, as it does on a read-only file; for a file found damaged.
    bool refuseChanges();
    // For a tool that only reads: a WAL log found beside the file at opening is left as it is at the
    // close, instead of being merged into the file, which would change it.
    void keepLogAsFound();
    // True while the path the library was opened from still names that same file. A library
    // replaced or deleted under the running program is no longer the user's library: the old
    // file is gone for everyone else, so reads from it would show data that exists nowhere.
    bool fileInPlace() const;
    // The Qt connection the record set and transactions run on; invalid while closed.
    QSqlDatabase database() const;
    // The names of a table's columns as the file spells them; empty when the table does not exist,
    // nothing when the connection is closed or the query failed (logged as that failure).
    std::optional<QStringList> columns(const QString &table);
    // The engine the statements are written for.
    Dialect dialect() const;
    // Told of every statement that failed. A server connection that the failure shows to be gone
    // is opened again at the next reconnectIfLost(), that is at the user's next action.
    void noteFailure(const QSqlError &error);
    // False while the connection is closed or the server still cannot be reached.
    bool reconnectIfLost();
    // Whether a failure noted since the last call was a row lock that another client held longer
    // than one try waits: the change may be tried again.
    bool takeLockWaitFailure();

    // What keeps the window painting while the library makes it wait; none by default.
    void setWait(LibraryWait *wait);
    LibraryWait *wait() const;
    // The background check's verdict, once it has one.
    void wholeCheckFinished(bool intact);
    // Whether another process's lock keeps the background check from reading the file, for now.
    void wholeCheckKeptOut(bool keptOut);
    // Whether a change may be written now. While the background check of a large file runs, a change
    // waits for it (with the window painting, when there is a wait to show): nothing is written into
    // a file before the check has passed, and nothing once it found damage. A wait that another
    // process's lock makes endless ends after kCheckKeptOutMs with the change refused.
    bool mayChange();

    // Registers, under connectionName, a Qt connection (not yet opened) to the existing
    // file at path: read and write, never creating the file, with the busy timeout.
    static QSqlDatabase addConnection(const QString &connectionName, const QString &path);
    // The same for a database on a server; the password comes from libpq's own sources.
    static QSqlDatabase addServerConnection(const QString &connectionName,
                                            const LibraryLocation::ServerParameters &server);
    // The session time limits of an open server connection (ServerTimeLimits), the statement limit
    // when a window waits for it; a limit that the URI's options, the role or the database set is
    // kept. Failures are logged.
    static bool limitServerSession(const QSqlDatabase &db, bool statementLimit);

private:
    // What identifies the opened file on this system (device and inode), to tell when another
    // file has taken its name.
    struct FileId {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileId &) const = default;
    };
    static std::optional<FileId> fileIdOf(const QString &path);
    bool connectServer(const LibraryLocation &location);
    // Opens the server connection: first a trial connection on a thread of its own, so that a server
    // that does not answer keeps the window painting until the connect time limit, then the real
    // one; then the time limits of the session.
    // Every failure is logged, with what was attempted.
    bool openServer(QSqlDatabase &db, const LibraryLocation::ServerParameters &server, const QString &attempted);

    QString m_connectionName;
    QString m_path;
    std::optional<FileId> m_fileId;
    bool m_open = false;
    quint64 m_openSerial = 0;
    bool m_wholeCheckDue = false;
    bool m_server = false;
    bool m_lost = false;
    bool m_logFound = false;
    bool m_lockWaitFailure = false;
    enum class WholeCheck { NotDue, Running, Passed, Damaged };
    WholeCheck m_wholeCheck = WholeCheck::NotDue;
    bool m_wholeCheckKeptOut = false;
    LibraryLocation::ServerParameters m_serverParameters;
    LibraryWait *m_wait = nullptr;
    // When the last reconnect that waited and failed ended.
    QElapsedTimer m_failedReconnect;
    static constexpr qint64 kReconnectPauseMs = 1000;
};
