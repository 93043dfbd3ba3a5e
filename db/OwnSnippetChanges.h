#pragma once

#include <QSqlDatabase>
#include <QtGlobal>

#include <vector>

struct sqlite3;

// The snippet rows that the program's own connection to a library file has inserted, changed or
// deleted, as SQLite reports them statement by statement, and whether any other connection has
// committed since a given look. Together they tell the quick search when the commits it sees are
// all the program's own, so that it can bring what it holds up to date row by row instead of
// reading and indexing the whole library again. Lives on the thread of the connection.
class OwnSnippetChanges
{
public:
    enum class Kind { Written, Deleted };
    struct Change {
        qint64 id;
        Kind kind;
    };

    // Watches the connection, which must stay open until this object ends.
    explicit OwnSnippetChanges(const QSqlDatabase &connection);
    ~OwnSnippetChanges();
    OwnSnippetChanges(const OwnSnippetChanges &) = delete;
    OwnSnippetChanges &operator=(const OwnSnippetChanges &) = delete;

    // False when the rows cannot be told apart by what SQLite reports (the snippets' IDs are not
    // the table's row IDs, or the table has none): every commit must then be taken as unknown.
    bool isWatching() const;
    // The connection's data version: it changes only when another connection committed.
    qint64 othersVersion() const;
    // The rows changed so far. They are kept while the connection is inside a transaction, whose
    // changes are not committed yet, and dropped once it is outside one.
    std::vector<Change> take();

private:
    static void onUpdate(void *self, int operation, const char *database, const char *table, qint64 rowid);

    sqlite3 *m_connection = nullptr;
    bool m_watching = false;
    std::vector<Change> m_changes;
};
