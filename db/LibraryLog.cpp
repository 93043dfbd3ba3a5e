/*
 * Logs database failures as warnings, with the cause taken from the query or its connection.
 */
#include "db/LibraryLog.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

Q_LOGGING_CATEGORY(lcLibrary, "vantrel.library")

namespace LibraryLog {

void failedQuery(const QSqlQuery &query)
{
    // Without noquote the SQL would be logged in quotes, its own quotes escaped.
    qCWarning(lcLibrary).noquote() << "statement failed:" << query.lastQuery() << "--" << query.lastError().text();
}

void failedOn(const QSqlDatabase &db, const QString &attempted)
{
    qCWarning(lcLibrary).noquote() << attempted << "failed:" << db.lastError().text();
}

} // namespace LibraryLog
