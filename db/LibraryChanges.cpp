#include "db/LibraryChanges.h"

#include "db/DbConnection.h"
#include "db/LibraryLog.h"
#include "db/LibraryWait.h"
#include "db/ServerTimeLimits.h"
#include "db/RecordSet.h"
#include "db/SnippetFields.h"
#include "db/SqlTransaction.h"
#include "db/Statements.h"
#include "db/StoredText.h"

#include <QElapsedTimer>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace S = Statements;

LibraryChanges::LibraryChanges(RecordSet &records)
    : m_records(records)
{
}

bool LibraryChanges::begun(const SqlTransaction &transaction)
{
    if (!transaction.isActive())
        m_records.noteFailure(transaction.error());
    return transaction.isActive();
}

bool LibraryChanges::commits(SqlTransaction &transaction)
{
    m_records.Close();
    if (transaction.commit())
        return true;
    m_records.noteFailure(transaction.error());
    return false;
}

bool LibraryChanges::fails()
{
    m_records.Close();
    return false;
}

bool LibraryChanges::changed(const QString &change, qint64 expected)
{
    if (m_records.RowsChanged() == expected)
        return true;
    qCWarning(lcLibrary).noquote() << change << "changed" << m_records.RowsChanged() << "rows instead of" << expected;
    return false;
}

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

bool LibraryChanges::snippetsFiledUnder(const QString &category, QList<qint64> *ids)
{
    if (!m_records.Open(S::selectSnippetsFiledUnder(m_records.dialect()), RecordSet::Kind::Statement,
                        {{S::kCategoryParam, category}}))
        return false;
    for (; !m_records.IsEof(); m_records.MoveNext())
        ids->append(m_records.ReadInt(S::kId));
    return true;
}

LibraryChanges::Row LibraryChanges::category(const Category &shown)
{
    if (!m_records.Open(S::selectCategoryToChange(m_records.dialect()), RecordSet::Kind::Statement,
                        {{S::kIdParam, shown.id}}))
        return Row::Unread;
    if (m_records.IsEof()) {
        qCWarning(lcLibrary) << "category" << shown.id << "is gone";
        return Row::Gone;
    }
    if (m_records.ReadText(S::kCategoryName) == shown.name)
        return Row::AsShown;
    qCWarning(lcLibrary) << "category" << shown.id << "no longer bears the name shown: another hand renamed it";
    return Row::Changed;
}

LibraryChanges::Row LibraryChanges::snippet(const ShownSnippet &shown)
{
    if (!m_records.Open(S::selectSnippetToChange(m_records.dialect()), RecordSet::Kind::Statement,
                        {{S::kIdParam, shown.id}}))
        return Row::Unread;
    if (m_records.IsEof())
        return Row::Gone;
    if (m_records.ReadText(S::kSnippetName) == shown.name &&
        (!shown.category || m_records.ReadText(S::kSnippetCategory) == *shown.category))
        return Row::AsShown;
    qCWarning(lcLibrary) << "snippet" << shown.id
                         << "is no longer the one shown: another hand renamed it, moved it, or gave its ID to another";
    return Row::Changed;
}

bool LibraryChanges::insertRow(const QString &table, const Columns &columns, const QString *filedUnder)
{
    SqlTransaction transaction(m_records.database());
    if (!begun(transaction))
        return fails();
    if (filedUnder) {
        if (!m_records.Open(S::selectCategoryToFileUnder(m_records.dialect()), RecordSet::Kind::Statement,
                            {{S::kNameParam, *filedUnder}}))
            return fails();
        if (m_records.IsEof()) {
            qCWarning(lcLibrary) << "no category bears the name the snippet is filed under: another hand deleted or "
                                    "renamed it";
            return fails();
        }
    }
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

bool LibraryChanges::whole(const std::function<bool()> &change)
{
    DbConnection *connection = m_records.connection();
    if (!connection || !connection->mayChange())
        return false;
    // Only what this change meets counts.
    connection->takeLockWaitFailure();
    QElapsedTimer waited;
    waited.start();
    bool done = false;
    bool locked = false;
    for (;;) {
        done = change();
        // A row that another client keeps locked: the change rolled back, and is tried again whole,
        // the window painting in between, until the lock wait is over.
        if (done || !connection->takeLockWaitFailure())
            break;
        if (!locked)
            qCInfo(lcLibrary) << "a row is locked by another client: the change is tried again";
        locked = true;
        if (waited.elapsed() >= ServerTimeLimits::kLockWaitMs) {
            qCWarning(lcLibrary) << "the change waited" << waited.elapsed()
                                 << "ms for rows another client keeps locked";
            break;
        }
        if (LibraryWait *wait = connection->wait())
            wait->stillWaiting();
    }
    if (locked && connection->wait())
        connection->wait()->waitOver();
    return done;
}

bool LibraryChanges::storeSnippet(const Snippet &snippet)
{
    Columns columns;
    for (const SnippetField &field : snippetFields())
        columns.append({field.column, snippet.*field.member});
    return whole([&] { return insertRow(S::kSnippetTable, columns, &snippet.category); });
}

bool LibraryChanges::addCategory(const QString &name)
{
    return whole([&] { return insertRow(S::kCategoryTable, {{S::kCategoryName, name}}); });
}

bool LibraryChanges::renameCategory(const Category &shown, const QString &newName)
{
    return whole([&] { return renameCategoryOnce(shown, newName); });
}

bool LibraryChanges::deleteCategory(const Category &shown, const BeforeDelete &beforeDelete)
{
    return whole([&] { return deleteCategoryOnce(shown, beforeDelete); });
}

bool LibraryChanges::deleteSnippet(const ShownSnippet &shown, const BeforeDelete &beforeDelete)
{
    return whole([&] { return deleteSnippetOnce(shown, beforeDelete); });
}

bool LibraryChanges::renameCategoryOnce(const Category &shown, const QString &newName)
{
    SqlTransaction transaction(m_records.database());
    if (!begun(transaction))
        return fails();

    if (category(shown) != Row::AsShown)
        return fails();
    const qint64 id = shown.id;
    const QString &oldName = shown.name;
    if (!m_records.Open(S::selectOtherCategoryNamed(m_records.dialect()), RecordSet::Kind::Statement,
                        {{S::kNameParam, oldName}, {S::kIdParam, id}}))
        return fails();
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

bool LibraryChanges::deleteCategoryOnce(const Category &shown, const BeforeDelete &beforeDelete)
{
    SqlTransaction transaction(m_records.database());
    if (!begun(transaction))
        return fails();
    QList<qint64> filed;
    if (category(shown) != Row::AsShown || !snippetsFiledUnder(shown.name, &filed))
        return fails();
    if (beforeDelete && !beforeDelete())
        return fails();
    // A snippet that a trigger keeps is still there; one that another tool filed under the name since
    // the rows were saved is not in the backup, so the count must be the one saved.
    const QString deleteSnippets = S::deleteSnippetsOfCategory(m_records.dialect());
    if (!m_records.Open(S::deleteCategory(), RecordSet::Kind::Statement, {{S::kIdParam, shown.id}}) ||
        !changed(S::deleteCategory(), 1) ||
        !m_records.Open(deleteSnippets, RecordSet::Kind::Statement, {{S::kCategoryParam, shown.name}}) ||
        !changed(deleteSnippets, filed.size()))
        return fails();
    if (!m_records.Open(S::selectCategory(), RecordSet::Kind::Statement, {{S::kIdParam, shown.id}}))
        return fails();
    if (!m_records.IsEof()) {
        qCWarning(lcLibrary) << "category" << shown.id << "is still there once deleted";
        return fails();
    }
    QList<qint64> left;
    if (!snippetsFiledUnder(shown.name, &left))
        return fails();
    if (!left.isEmpty()) {
        qCWarning(lcLibrary) << left.size() << "snippets of the category are still there once deleted";
        return fails();
    }
    return commits(transaction);
}

bool LibraryChanges::deleteSnippetOnce(const ShownSnippet &shown, const BeforeDelete &beforeDelete)
{
    SqlTransaction transaction(m_records.database());
    if (!begun(transaction))
        return fails();
    switch (snippet(shown)) {
    case Row::AsShown: break;
    // Already gone is what the user asked for.
    case Row::Gone: return commits(transaction);
    case Row::Changed:
    case Row::Unread: return fails();
    }
    if (beforeDelete && !beforeDelete())
        return fails();
    if (!m_records.Open(S::deleteSnippet(), RecordSet::Kind::Statement, {{S::kIdParam, shown.id}}) ||
        !m_records.Open(S::selectSnippet(), RecordSet::Kind::Statement, {{S::kIdParam, shown.id}}))
        return fails();
    if (!m_records.IsEof()) {
        qCWarning(lcLibrary) << "snippet" << shown.id << "is still there once deleted";
        return fails();
    }
    return commits(transaction);
}
