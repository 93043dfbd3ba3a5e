#include "db/SqlTransaction.h"

#include "db/Dialect.h"
#include "db/LibraryLog.h"
#include "db/Statements.h"

#include <QSqlError>
#include <QSqlQuery>

SqlTransaction::SqlTransaction(QSqlDatabase db)
    : m_db(std::move(db))
{
    QSqlQuery begin(m_db);
    m_active = begin.exec(Statements::beginWriteTransaction(dialectOf(m_db)));
    if (!m_active) {
        m_error = begin.lastError();
        LibraryLog::failedQuery(begin);
    }
}

SqlTransaction::~SqlTransaction()
{
    if (m_active)
        m_db.rollback();
}

QString SqlTransaction::errorText() const
{
    return m_error.text();
}

QSqlError SqlTransaction::error() const
{
    return m_error;
}

bool SqlTransaction::isActive() const
{
    return m_active;
}

bool SqlTransaction::commit()
{
    // A commit that fails (a lock, a full disk) leaves the transaction open in SQLite,
    // so it is still rolled back at the end.
    if (!m_active)
        return false;
    if (!m_db.commit()) {
        m_error = m_db.lastError();
        LibraryLog::failedOn(m_db, QStringLiteral("commit"));
        return false;
    }
    m_active = false;
    return true;
}
