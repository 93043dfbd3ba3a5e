#include "db/Schema.h"

#include "db/ConnectionName.h"
#include "db/DbConnection.h"
#include "db/SqlTransaction.h"
#include "db/Statements.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace Schema {

namespace {

bool createTables(const QSqlDatabase &db, QString *error)
{
    SqlTransaction transaction(db);
    if (!transaction.isActive()) {
        *error = db.lastError().text();
        return false;
    }
    for (const QString &statement : Statements::createLibrary()) {
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            *error = query.lastError().text();
            return false;
        }
    }
    if (!transaction.commit()) {
        *error = db.lastError().text();
        return false;
    }
    return true;
}

} // namespace

bool createLibrary(const QString &path, QString *error)
{
    const QFileInfo existing(path);
    if (existing.exists() || existing.isSymLink()) {
        *error = u"%1 already exists"_s.arg(path);
        return false;
    }
    // Made exclusively, so that a file appearing in the meantime is refused too, not opened.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = u"cannot create %1: %2"_s.arg(path, file.errorString());
        return false;
    }
    file.close();

    const QString connectionName = uniqueConnectionName(u"new-library"_s);
    bool created = false;
    {
        QSqlDatabase db = DbConnection::addConnection(connectionName, path);
        if (db.open())
            created = createTables(db, error);
        else
            *error = db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    if (!created)
        QFile::remove(path);
    return created;
}

QSqlDatabase openDirect(const QString &path, const QString &connectionName)
{
    QSqlDatabase db = DbConnection::addConnection(connectionName, path);
    db.open();
    return db;
}

void closeDirect(const QString &connectionName)
{
    QSqlDatabase::database(connectionName, false).close();
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace Schema
