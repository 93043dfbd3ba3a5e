/*
 * Creates new libraries, as a SQLite file or as tables in a server database, and opens existing
 * files directly. Both create functions open a connection under a unique name, run their
 * statements through createTables() in one transaction, then close the connection and remove its
 * name. The QSqlDatabase handle lives in an inner block because Qt wants the handles gone before
 * removeDatabase(). Failures give false with the reason in *error, which must not be null.
 */
#include "db/Schema.h"

#include "db/ConnectionName.h"
#include "db/DbConnection.h"
#include "db/SqlTransaction.h"
#include "db/Statements.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcSchema, "vantrel.db.schema")

namespace Schema {

namespace {

// Commit is reached only after the last statement has succeeded. The first one that fails ends the
// loop, and its own error, not the connection's, goes to *error.
bool createTables(const QSqlDatabase &db, const QStringList &statements, QString *error)
{
    SqlTransaction transaction(db);
    if (!transaction.isActive()) {
        *error = db.lastError().text();
        return false;
    }
    for (const QString &statement : statements) {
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
    // exists() follows links and is false for a link whose target is missing, so isSymLink() is
    // needed to refuse that case too.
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
    // The file stays behind empty, which SQLite opens as a database without tables.
    file.close();

    const QString connectionName = uniqueConnectionName(u"new-library"_s);
    bool created = false;
    {
        QSqlDatabase db = DbConnection::addConnection(connectionName, path);
        if (db.open())
            created = createTables(db, Statements::createLibrary(), error);
        else
            *error = db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    // NewOnly made the file in this call, so a half-made library can be removed and the same path
    // tried again.
    if (!created)
        QFile::remove(path);
    return created;
}

bool createServerLibrary(const LibraryLocation::ServerParameters &server, QString *error)
{
    const QString connectionName = uniqueConnectionName(u"new-library"_s);
    bool created = false;
    {
        QSqlDatabase db = DbConnection::addServerConnection(connectionName, server);
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            // Never beside or over tables of the same names: those are somebody's library.
            bool empty = true;
            // A row from serverColumns() means the table exists. A check that cannot be run also
            // clears empty, and the && below then keeps createTables() from running.
            for (const QString &table : {Statements::kCategoryTable, Statements::kSnippetTable}) {
                QSqlQuery columns(db);
                if (!columns.prepare(Statements::serverColumns())) {
                    *error = columns.lastError().text();
                    empty = false;
                    break;
                }
                columns.bindValue(Statements::kTableParam, table);
                if (!columns.exec()) {
                    *error = columns.lastError().text();
                    empty = false;
                    break;
                }
                if (columns.next()) {
                    *error = u"the database already has a table %1"_s.arg(table);
                    empty = false;
                    break;
                }
            }
            // The server changes its tables inside a transaction too: all of them are made, or none.
            created = empty && createTables(db, Statements::createServerLibrary(), error);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return created;
}

bool addServerQuickSearchIndex(const QSqlDatabase &db, QString *error)
{
    if (createTables(db, Statements::createServerQuickSearchIndex(), error))
        return true;
    qCWarning(lcSchema).noquote() << "no trigram index for the quick search:" << *error;
    return false;
}

QSqlDatabase openDirect(const QString &path, const QString &connectionName)
{
    QSqlDatabase db = DbConnection::addConnection(connectionName, path);
    db.open();
    return db;
}

void closeDirect(const QString &connectionName)
{
    // The false keeps database() from opening a closed connection again. The temporary handle dies
    // with this statement, before the name is removed.
    QSqlDatabase::database(connectionName, false).close();
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace Schema
