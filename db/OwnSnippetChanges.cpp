/*
 * Collects the row IDs that SQLite's update hook reports for the snippet table on one connection,
 * until take hands them over. Beside them, othersVersion reads the connection's data version.
 */
#include "db/OwnSnippetChanges.h"

#include "db/SqliteStatement.h"
#include "db/Statements.h"

#include <QLoggingCategory>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcOwnSnippetChanges, "vantrel.db.ownsnippetchanges")

namespace {

// SQLite reports a row by its row ID; that is the snippet's ID only when the ID column is the
// table's INTEGER PRIMARY KEY. Files from other tools may declare it otherwise.
bool idIsRowId(sqlite3 *connection)
{
    SqliteStatement check(connection, Statements::kSnippetIdIsRowid);
    return check.next() && check.integer(0) == 1;
}

} // namespace

OwnSnippetChanges::OwnSnippetChanges(const QSqlDatabase &connection)
    : m_connection(sqliteHandleOf(connection))
{
    if (!m_connection)
        return;
    // Without a hook the list stays empty, so an empty take means no change only while isWatching
    // is true.
    m_watching = idIsRowId(m_connection);
    if (!m_watching) {
        qCInfo(lcOwnSnippetChanges) << "the snippets' IDs are not their row IDs: every change counts as unknown";
        return;
    }
    // SQLite keeps the bare pointer to this object, so the destructor has to remove the hook.
    sqlite3_update_hook(m_connection, &OwnSnippetChanges::onUpdate, this);
}

OwnSnippetChanges::~OwnSnippetChanges()
{
    if (m_watching)
        sqlite3_update_hook(m_connection, nullptr, nullptr);
}

bool OwnSnippetChanges::isWatching() const
{
    return m_watching;
}

qint64 OwnSnippetChanges::othersVersion() const
{
    if (!m_connection)
        return -1;
    SqliteStatement version(m_connection, Statements::kDataVersion);
    return version.next() ? version.integer(0) : -1;
}

std::vector<OwnSnippetChanges::Change> OwnSnippetChanges::take()
{
    // Autocommit is off inside a transaction: the caller gets a copy, and the same rows come again
    // at the next call.
    if (m_connection && sqlite3_get_autocommit(m_connection) == 0)
        return m_changes;
    return std::exchange(m_changes, {});
}

void OwnSnippetChanges::onUpdate(void *self, int operation, const char *database, const char *table, qint64 rowid)
{
    // Tables of the same name in temporary or attached databases do not count.
    if (qstrcmp(database, "main") != 0 || QString::fromUtf8(table) != Statements::kSnippetTable)
        return;
    static_cast<OwnSnippetChanges *>(self)->m_changes.push_back(
        {rowid, operation == SQLITE_DELETE ? Kind::Deleted : Kind::Written});
}
