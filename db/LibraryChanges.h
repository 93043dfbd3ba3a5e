#pragma once

#include "db/Snippet.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <utility>

class RecordSet;
class SqlTransaction;

// The changes a user makes to the library, each one whole or not at all. A change is reported done
// only when it changed exactly the rows it meant to and what it stored reads back exactly as given:
// a column of numeric affinity that turns "007" into 7, a trigger that drops or alters the row, or
// a row that another process removed meanwhile is a failure, and the change is rolled back. Every
// failure leaves its cause in the log. The changes run on the shared record set and leave it
// without a source.
class LibraryChanges
{
public:
    explicit LibraryChanges(RecordSet &records);

    // A new snippet row; its ID is the library's to give, snippet.id is not used.
    bool storeSnippet(const Snippet &snippet);
    bool addCategory(const QString &name);
    // Gives the category its new name and takes the snippets filed under its old name along, unless
    // another category still bears that old name: its snippets then stay with it.
    bool renameCategory(qint64 id, const QString &newName);
    // The category row and every snippet filed under exactly name, its name as the user saw it.
    bool deleteCategory(qint64 id, const QString &name);
    // A snippet that is already gone counts as deleted.
    bool deleteSnippet(qint64 id);

private:
    using Columns = QList<std::pair<QString, QString>>;

    // Inserts one row and reads it back.
    bool insertRow(const QString &table, const Columns &columns);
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
