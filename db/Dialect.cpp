/*
 * Picks the SQL engine from the driver's name alone, so the connection need not be open.
 */
#include "db/Dialect.h"

using namespace Qt::Literals::StringLiterals;

Dialect dialectOf(const QSqlDatabase &db)
{
    return db.driverName() == u"QPSQL"_s ? Dialect::Postgres : Dialect::Sqlite;
}
