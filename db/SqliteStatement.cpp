/*
 * Wraps SQLite's C interface in two owners, one closing a connection and one finalizing a prepared
 * statement. A caller passes the connection's handle to a statement, binds values, steps with
 * next() and reads columns while it returns true. Failures are logged and kept as state, not
 * thrown; without a statement, binding, stepping and resetting do nothing.
 */
#include "db/SqliteStatement.h"

#include "db/DbConnection.h"
#include "db/SqliteFileName.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcSqlite, "vantrel.db.sqlite")

SqliteConnection::SqliteConnection(const QString &path, Mode mode)
{
    const QByteArray file = SqliteFileName::of(QFileInfo(path).absoluteFilePath());
    const int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(file.constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        qCWarning(lcSqlite) << "cannot open" << path << ":" << sqlite3_errmsg(m_db);
        // A failed open usually still yields a handle, which holds the error text and must be
        // closed; isOpen() and exec() test for the null set next.
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    sqlite3_busy_timeout(m_db, DbConnection::kBusyTimeoutMs);
}

SqliteConnection::~SqliteConnection()
{
    // Unlike sqlite3_close, this defers the real close until statements still prepared on the
    // connection are finalized.
    sqlite3_close_v2(m_db);
}

bool SqliteConnection::isOpen() const
{
    return m_db != nullptr;
}

sqlite3 *SqliteConnection::handle() const
{
    return m_db;
}

bool SqliteConnection::exec(const QString &statement)
{
    if (!m_db)
        return false;
    char *message = nullptr;
    if (sqlite3_exec(m_db, statement.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    qCWarning(lcSqlite) << "failed:" << statement << ":" << message;
    sqlite3_free(message);
    return false;
}

SqliteStatement::SqliteStatement(sqlite3 *db, const QString &statement)
    : m_db(db)
    , m_text(statement.toUtf8())
{
    // Empty or comment-only SQL prepares without error yet yields no statement: isValid() and
    // failed() are then both false.
    if (!m_db || sqlite3_prepare_v2(m_db, m_text.constData(), int(m_text.size()), &m_statement, nullptr) != SQLITE_OK) {
        qCWarning(lcSqlite) << "cannot prepare" << statement << ":" << (m_db ? sqlite3_errmsg(m_db) : "no connection");
        m_failed = true;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

bool SqliteStatement::isValid() const
{
    return m_statement != nullptr;
}

int SqliteStatement::indexOf(const QString &placeholder) const
{
    return m_statement ? sqlite3_bind_parameter_index(m_statement, placeholder.toUtf8().constData()) : 0;
}

void SqliteStatement::bind(const QString &placeholder, qint64 value)
{
    if (m_statement)
        sqlite3_bind_int64(m_statement, indexOf(placeholder), value);
}

void SqliteStatement::bind(const QString &placeholder, QByteArrayView utf8)
{
    // A null pointer would bind SQL NULL, so a null view is bound as empty text. SQLITE_TRANSIENT
    // makes SQLite copy the bytes, since the QString overload passes a temporary.
    if (m_statement)
        sqlite3_bind_text64(m_statement, indexOf(placeholder), utf8.data() ? utf8.data() : "",
                            sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void SqliteStatement::bind(const QString &placeholder, const QString &text)
{
    bind(placeholder, QByteArrayView(text.toUtf8()));
}

bool SqliteStatement::next()
{
    if (!m_statement)
        return false;
    const int step = sqlite3_step(m_statement);
    if (step == SQLITE_ROW)
        return true;
    if (step != SQLITE_DONE) {
        m_failed = true;
        qCWarning(lcSqlite) << "failed:" << m_text << ":" << sqlite3_errmsg(m_db);
    }
    return false;
}

bool SqliteStatement::failed() const
{
    return m_failed;
}

void SqliteStatement::reset()
{
    // sqlite3_reset alone keeps the bound values; clearing them makes each parameter NULL until
    // bound again. m_failed is left as it was.
    if (m_statement) {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QByteArrayView SqliteStatement::text(int column) const
{
    // Fetched before its size, because the fetch may convert the value and change its byte count;
    // NULL gives an empty view.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QByteArrayView(data, data ? sqlite3_column_bytes(m_statement, column) : 0);
}

sqlite3 *sqliteHandleOf(const QSqlDatabase &connection)
{
    const QVariant handle = connection.driver() ? connection.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant holds the pointer itself, so constData() is the address of a sqlite3*.
    return *static_cast<sqlite3 *const *>(handle.constData());
}
