/*
 * Recognises the notes index by its column names in their order, and creates it on request. The
 * same check decides whether a creation succeeded.
 */
#include "db/NotesIndex.h"

#include "db/DbConnection.h"
#include "db/Statements.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace NotesIndex {

namespace {

QStringList indexColumns(const DbConnection &connection)
{
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    // A failed query gives an empty list, which isPresent takes for a missing index.
    if (!query.exec(Statements::indexInfo(Statements::kNotesIndex)))
        return {};
    QStringList columns;
    const int name = query.record().indexOf(u"name"_s);
    while (query.next())
        columns << query.value(name).toString();
    return columns;
}

} // namespace

bool isPresent(const DbConnection &connection)
{
    const QStringList wanted{Statements::kSnippetName, Statements::kId, Statements::kNotes};
    const QStringList present = indexColumns(connection);
    if (present.size() != wanted.size())
        return false;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        // SQL names ignore case, but the order counts: the same three columns in another order are
        // refused.
        if (present.at(i).compare(wanted.at(i), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

bool add(DbConnection &connection, QString *error)
{
    QSqlQuery query(connection.database());
    if (!query.exec(Statements::kCreateNotesIndex)) {
        *error = query.lastError().text();
        return false;
    }
    // The statement's success alone does not prove that the index has the wanted columns.
    if (!isPresent(connection)) {
        *error = u"an index named %1 exists with other columns"_s.arg(Statements::kNotesIndex);
        return false;
    }
    return true;
}

} // namespace NotesIndex
