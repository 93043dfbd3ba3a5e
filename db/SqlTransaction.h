#pragma once

#include <QSqlDatabase>
#include <QSqlError>

// Work that must happen together: rolls back in its destructor unless committed.
// Start it before creating the queries that run inside it. It takes the write lock at its start:
// SQLite refuses at once, without waiting out the busy timeout, to turn a transaction that has
// read into one that writes while another process holds the write lock.
class SqlTransaction
{
public:
    explicit SqlTransaction(QSqlDatabase db);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

    // False when the transaction could not be started; nothing inside it should run then.
    bool isActive() const;
    // True when every change made inside the transaction is now in the file.
    bool commit();
    // Why the start or the commit failed, as the engine put it; empty while neither has.
    QString errorText() const;
    QSqlError error() const;

private:
    QSqlDatabase m_db;
    bool m_active = false;
    QSqlError m_error;
};
