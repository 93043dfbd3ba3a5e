#pragma once

#include "db/Category.h"
#include "db/ShownSnippet.h"
#include "db/Snippet.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <utility>

class RecordSet;
class SqlTransaction;

// The changes a user makes to the library, each one whole or not at all. A change is reported done
// only when it changed exactly the rows it meant to and what it stored reads back exactly as given:
// a column of numeric affinity that turns "007" into 7, a trigger that drops or alters the row, or
// a row that another process removed meanwhile is a failure, and the change is rolled back. Every
// failure leaves its cause in the log. The changes run on the shared record set and leave it
// without a source.
//
// Other hands change the library between the user's look and the click: a change acts only on the
// rows the user saw. Inside its transaction it checks that they are still there as shown (the
// category's ID and name, the snippet's ID, name and category) and otherwise changes nothing and
// fails; on a server it keeps them locked until it commits.
class LibraryChanges
{
public:
    // Runs inside a delete's transaction once its rows are checked and before any is deleted, to
    // save what is about to go; when it returns false nothing is deleted.
    using BeforeDelete = std::function<bool()>;

    explicit LibraryChanges(RecordSet &records);

    // A new snippet row; its ID is the library's to give, snippet.id is not used. Its category must
    // exist: a snippet filed under a name no category bears would show nowhere.
    bool storeSnippet(const Snippet &snippet);
    bool addCategory(const QString &name);
    // Gives the category its new name and takes the snippets filed under its old name along, unless
    // another category still bears that old name: its snippets then stay with it.
    bool renameCategory(const Category &shown, const QString &newName);
    // The category row and every snippet filed under exactly its name.
    bool deleteCategory(const Category &shown, const BeforeDelete &beforeDelete = {});
    // A snippet that is already gone counts as deleted; another one that now bears its ID is kept.
    bool deleteSnippet(const ShownSnippet &shown, const BeforeDelete &beforeDelete = {});

private:
    using Columns = QList<std::pair<QString, QString>>;

    // Runs a change once the library may be changed, and again while another client's row lock
    // makes it fail, up to the lock wait.
    bool whole(const std::function<bool()> &change);
    bool renameCategoryOnce(const Category &shown, const QString &newName);
    bool deleteCategoryOnce(const Category &shown, const BeforeDelete &beforeDelete);
    bool deleteSnippetOnce(const ShownSnippet &shown, const BeforeDelete &beforeDelete);

    // Inserts one row and reads it back; filedUnder, when given, is a category that must exist.
    bool insertRow(const QString &table, const Columns &columns, const QString *filedUnder = nullptr);
    // What became of a row the user saw, read (and on a server locked) inside the transaction.
    enum class Row { AsShown, Gone, Changed, Unread };
    Row category(const Category &shown);
    Row snippet(const ShownSnippet &shown);
    // Whether the last change (a statement, or the saving of a new row) changed exactly the rows
    // expected; change names it in the log.
    bool changed(const QString &change, qint64 expected);
    // The current row's column reads back, as the program reads it, exactly as what was stored.
    bool readsBack(const QString &table, const QString &column, const QString &stored);
    // The IDs of the snippets filed under exactly the category; false when the query failed.
    bool snippetsFiledUnder(const QString &category, QList<qint64> *ids);
    // Whether the transaction started, and the commit succeeded; a failure may show the server
    // connection lost, which the next action then opens again.
    bool begun(const SqlTransaction &transaction);
    bool commits(SqlTransaction &transaction);
    // Lets go of the record set, so that the transaction can roll back; always false.
    bool fails();

    RecordSet &m_records;
};
