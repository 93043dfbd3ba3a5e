/*
 * Writes changes to the library: new snippets and categories, a category's new name, and
 * deletions. Each change runs in one transaction, with its statements going one after another
 * through the shared record set, so every Open replaces the rows of the one before. Before the
 * commit, the change is checked inside the same transaction, by row counts, by reading texts back
 * or by looking for what should be gone, because a statement can succeed without having done what
 * was asked. An exit through fails() never reaches the commit.
 */
#include "db/LibraryChanges.h"

#include "db/LibraryLog.h"
#include "db/RecordSet.h"
#include "db/SnippetFields.h"
#include "db/SqlTransaction.h"
#include "db/Statements.h"
#include "db/StoredText.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace S = Statements;

LibraryChanges::LibraryChanges(RecordSet &records)
    : m_records(records)
{
}

// A transaction that did not start is noted on the record set, just like a failed commit.
bool LibraryChanges::begun(const SqlTransaction &transaction)
{
    if (!transaction.isActive())
        m_records.noteFailure(transaction.error());
    return transaction.isActive();
}

// The record set is closed first, so that no open result reaches past the end of the transaction.
bool LibraryChanges::commits(SqlTransaction &transaction)
{
    m_records.Close();
    if (transaction.commit())
        return true;
    m_records.noteFailure(transaction.error());
    return false;
}

// Returns false in every case, so that a caller can leave with one statement. The record set is
// closed while the caller's transaction object still exists, since locals are destroyed only after
// the return value is made.
bool LibraryChanges::fails()
{
    m_records.Close();
    return false;
}

// Judges the last statement run, so it has to come before the next Open. Too many rows fail as
// well as too few: with 1 expected, both 0 and 2 are refused.
bool LibraryChanges::changed(const QString &change, qint64 expected)
{
    if (m_records.RowsChanged() == expected)
        return true;
    qCWarning(lcLibrary).noquote() << change << "changed" << m_records.RowsChanged() << "rows instead of" << expected;
    return false;
}

// The record set must stand on the row to be checked. The comparison is with what
// StoredText::readBack makes of the text, not with the text as handed in.
bool LibraryChanges::readsBack(const QString &table, const QString &column, const QString &stored)
{
    const QString expected = StoredText::readBack(stored);
    const QString found = m_records.ReadText(column);
    if (found == expected)
        return true;
    // The lengths say enough to tell a conversion from a loss; the texts themselves may be megabytes.
    qCWarning(lcLibrary).noquote() << table + u'.' + column << "reads back" << found.size() << "characters"
                                   << (found.size() == expected.size() ? "that differ from the" : "for the")
                                   << expected.size() << "stored: the column does not keep the text as given";
    return false;
}

// Appends to ids without clearing it and leaves the record set at its end. Finding no snippets is
// a success; false means that the query failed.
bool LibraryChanges::snippetsFiledUnder(const QString &category, QList<qint64> *ids)
{
    if (!m_records.Open(S::selectSnippetsFiledUnder(m_records.dialect()), RecordSet::Kind::Statement,
                        {{S::kCategoryParam, category}}))
        return false;
    for (; !m_records.IsEof(); m_records.MoveNext())
        ids->append(m_records.ReadInt(S::kId));
    return true;
}

bool LibraryChanges::insertRow(const QString &table, const Columns &columns)
{
    SqlTransaction transaction(m_records.database());
    if (!begun(transaction))
        return fails();
    m_records.Open(table, RecordSet::Kind::Table);
    m_records.AddNew();
    for (const auto &[column, value] : columns) {
        if (!m_records.WriteText(column, value)) {
            qCWarning(lcLibrary).noquote() << "no column" << column << "in" << table;
            return fails();
        }
    }
    // A BEFORE INSERT trigger's RAISE(IGNORE) saves nothing, yet the statement succeeds.
    if (!m_records.Update() || !changed(u"saving a new row of "_s + table, 1))
        return fails();
    // Taken before the next Open, which turns the record set from the table to a query.
    const qint64 rowId = m_records.NewRowId();
    if (!m_records.Open(S::selectRow(m_records.dialect(), table), RecordSet::Kind::Statement,
                        {{S::kRowIdParam, rowId}}))
        return fails();
    if (m_records.IsEof()) {
        qCWarning(lcLibrary).noquote() << "the new row of" << table << "is gone once saved";
        return fails();
    }
    for (const auto &[column, value] : columns) {
        if (!readsBack(table, column, value))
            return fails();
    }
    return commits(transaction);
}

// The columns come from snippetFields(), so a field added to that list is saved and read back here
// too.
bool LibraryChanges::storeSnippet(const Snippet &snippet)
{
    Columns columns;
    for (const SnippetField &field : snippetFields())
        columns.append({field.column, snippet.*field.member});
    return insertRow(S::kSnippetTable, columns);
}

bool LibraryChanges::addCategory(const QString &name)
{
    return insertRow(S::kCategoryTable, {{S::kCategoryName, name}});
}

// Snippets are tied to a category by its name, not its id, so a rename must also rewrite the
// snippets. The old name and the ids filed under it are read before the update, which overwrites
// the name they are found by.
bool LibraryChanges::renameCategory(qint64 id, const QString &newName)
{
    SqlTransaction transaction(m_records.database());
    if (!begun(transaction))
        return fails();

    // The name the row bears now is the one its snippets are filed under.
    if (!m_records.Open(S::selectCategory(), RecordSet::Kind::Statement, {{S::kIdParam, id}}))
        return fails();
    if (m_records.IsEof()) {
        qCWarning(lcLibrary) << "category" << id << "is gone: nothing to rename";
        return fails();
    }
    const QString oldName = m_records.ReadText(S::kCategoryName);
    if (!m_records.Open(S::selectOtherCategoryNamed(m_records.dialect()), RecordSet::Kind::Statement,
                        {{S::kNameParam, oldName}, {S::kIdParam, id}}))
        return fails();
    // When another category bears the same name, nothing tells whose snippets they are, so they
    // keep the old name: with categories 3 and 7 both called Qt, renaming 3 leaves them all under
    // Qt for 7.
    const bool nameShared = !m_records.IsEof();
    QList<qint64> filed;
    if (!nameShared && !snippetsFiledUnder(oldName, &filed))
        return fails();

    const QString rename = S::renameCategory();
    if (!m_records.Open(rename, RecordSet::Kind::Statement, {{S::kNameParam, newName}, {S::kIdParam, id}}) ||
        !changed(rename, 1))
        return fails();
    if (!m_records.Open(S::selectCategory(), RecordSet::Kind::Statement, {{S::kIdParam, id}}) || m_records.IsEof() ||
        !readsBack(S::kCategoryTable, S::kCategoryName, newName))
        return fails();

    if (!nameShared) {
        const QString move = S::moveSnippetsToCategory(m_records.dialect());
        if (!m_records.Open(move, RecordSet::Kind::Statement,
                            {{S::kNameParam, newName}, {S::kCategoryParam, oldName}}) ||
            !changed(move, filed.size()))
            return fails();
        if (!m_records.Open(S::selectSnippetsFiledUnder(m_records.dialect()), RecordSet::Kind::Statement,
                            {{S::kCategoryParam, newName}}))
            return fails();
        // The new name may already have had snippets, so the moved ones need only be among the
        // rows found. With 4 and 9 moved and 2 there before, rows 2, 4 and 9 empty the set; were 9
        // missing, it would remain and the rename would fail.
        QSet<qint64> unconfirmed(filed.cbegin(), filed.cend());
        for (; !m_records.IsEof(); m_records.MoveNext()) {
            if (m_records.ReadText(S::kSnippetCategory) == StoredText::readBack(newName))
                unconfirmed.remove(m_records.ReadInt(S::kId));
        }
        if (!unconfirmed.isEmpty()) {
            qCWarning(lcLibrary).noquote()
                << unconfirmed.size() << "snippets do not read back as filed under"
                << "the new name: the column" << S::kSnippetTable + u'.' + S::kSnippetCategory
                << "does not keep it as given";
            return fails();
        }
    }
    return commits(transaction);
}

bool LibraryChanges::deleteCategory(qint64 id, const QString &name)
{
    SqlTransaction transaction(m_records.database());
    if (!begun(transaction))
        return fails();
    // A category or snippet already gone is what the user asked for; one that a trigger keeps is not.
    if (!m_records.Open(S::deleteCategory(), RecordSet::Kind::Statement, {{S::kIdParam, id}}) ||
        !m_records.Open(S::deleteSnippetsOfCategory(m_records.dialect()), RecordSet::Kind::Statement,
                        {{S::kCategoryParam, name}}))
        return fails();
    // From here on the deletions are judged by what is left, not by how many rows they changed.
    if (!m_records.Open(S::selectCategory(), RecordSet::Kind::Statement, {{S::kIdParam, id}}))
        return fails();
    if (!m_records.IsEof()) {
        qCWarning(lcLibrary) << "category" << id << "is still there once deleted";
        return fails();
    }
    QList<qint64> left;
    if (!snippetsFiledUnder(name, &left))
        return fails();
    if (!left.isEmpty()) {
        qCWarning(lcLibrary) << left.size() << "snippets of the category are still there once deleted";
        return fails();
    }
    return commits(transaction);
}

// The select after the delete must find no row, so an id that was already gone also succeeds.
bool LibraryChanges::deleteSnippet(qint64 id)
{
    SqlTransaction transaction(m_records.database());
    if (!begun(transaction))
        return fails();
    if (!m_records.Open(S::deleteSnippet(), RecordSet::Kind::Statement, {{S::kIdParam, id}}) ||
        !m_records.Open(S::selectSnippet(), RecordSet::Kind::Statement, {{S::kIdParam, id}}))
        return fails();
    if (!m_records.IsEof()) {
        qCWarning(lcLibrary) << "snippet" << id << "is still there once deleted";
        return fails();
    }
    return commits(transaction);
}
