#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

// The SQLite handle beneath a Qt connection, or null when the connection has none (another
// driver, or not open).
sqlite3 *sqliteHandleOf(const QSqlDatabase &connection);

// A connection of SQLite's C library, for the work that runs beside the program's one Qt
// connection: on another thread, or reading a library's rows without Qt's conversions.
class SqliteConnection
{
public:
    enum class Mode { ReadOnly, ReadWriteCreate };
    // An absolute path is used, so that no name is ever read as an SQLite URI. A failure is
    // logged with SQLite's reason and leaves the connection closed.
    SqliteConnection(const QString &path, Mode mode);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    bool isOpen() const;
    sqlite3 *handle() const;
    // Runs a statement that returns no rows; false, logged, on failure.
    bool exec(const QString &statement);

private:
    sqlite3 *m_db = nullptr;
};

// One prepared statement; the values are bound to its named placeholders. Every failure is
// logged with the statement and SQLite's reason.
class SqliteStatement
{
public:
    SqliteStatement(sqlite3 *db, const QString &statement);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool isValid() const;
    void bind(const QString &placeholder, qint64 value);
    void bind(const QString &placeholder, QByteArrayView utf8);
    void bind(const QString &placeholder, const QString &text);
    // True while there is a row; false at the end or on failure (failed() tells).
    bool next();
    bool failed() const;
    void reset();
    qint64 integer(int column) const;
    // The column's text in UTF-8; valid until the next step.
    QByteArrayView text(int column) const;

private:
    int indexOf(const QString &placeholder) const;

    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
    QByteArray m_text;
    bool m_failed = false;
};
