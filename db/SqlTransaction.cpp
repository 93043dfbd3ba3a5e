#include "db/SqlTransaction.h"

#include "db/Statements.h"

#include <QSqlQuery>

SqlTransaction::SqlTransaction(QSqlDatabase db)
    : m_db(std::move(db))
    , m_active(QSqlQuery(m_db).exec(Statements::kBeginWriteTransaction))
{
}

SqlTransaction::~SqlTransaction()
{
    if (m_active)
        m_db.rollback();
}

bool SqlTransaction::isActive() const
{
    return m_active;
}

bool SqlTransaction::commit()
{
    // A commit that fails (a lock, a full disk) leaves the transaction open in SQLite,
    // so it is still rolled back at the end.
    if (!m_active || !m_db.commit())
        return false;
    m_active = false;
    return true;
}
