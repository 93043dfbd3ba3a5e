#pragma once

#include "db/Dialect.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>

class DbConnection;

// The values bound to a statement's named placeholders, in any order: {":name", value}.
// Placeholders are ASCII; the Qt SQLite driver rejects others.
using Bindings = QList<std::pair<QString, QVariant>>;

// The one record set that every handler shares. It holds no source, one table, or the rows of
// one statement, read forward only. Rows are never copied whole into memory, and no read lock
// outlives the rows: a statement is finished as soon as its last row has been passed.
class RecordSet
{
public:
    enum class Kind { Table, Statement };

    RecordSet();
    ~RecordSet();
    RecordSet(const RecordSet &) = delete;
    RecordSet &operator=(const RecordSet &) = delete;

    // Record-set options, given once at start-up. The empty text asks for the defaults
    // (forward-only reading, nothing cached); no other option exists, so any other text
    // is refused with false and changes nothing.
    bool SetOptions(const QString &options);
    // Drops whatever the record set held.
    void SetConnection(DbConnection &connection);
    // The bound connection's database, for a transaction around several statements of the
    // record set; invalid while unbound. A server connection lost at an earlier action is opened
    // again first.
    QSqlDatabase database() const;
    // The engine of the bound connection, for the statements that differ between engines.
    Dialect dialect() const;
    // For a statement run on database() outside the record set, e.g. a transaction's start: a
    // failure that shows the server connection to be gone.
    void noteFailure(const QSqlError &error);

    // Replaces whatever the record set held and drops a pending new row.
    // Table: source names a table; only its column names are read, and AddNew is accepted.
    // Its rows are read from MoveFirst (or RecordCount) on; until then there is no current row.
    // Statement: a SELECT holds its rows, the first one current; any other statement is carried
    // out at once and the result tells whether it was. A failed Open reads as a source without
    // rows.
    bool Open(const QString &source, Kind kind, const Bindings &values = {});
    void Close();

    // Forward only: once rows have been passed, MoveFirst runs the source's statement again.
    void MoveFirst();
    void MoveNext();
    bool IsEof() const;
    // The number of rows of the source. Asking for it reads the remaining rows into the
    // record set, so it is meant for short sources such as the category table.
    int RecordCount();

    // The column's value in the current row; the empty text or 0 without one, and for a
    // column that holds no value or that the rows lack.
    QString ReadText(const QString &column) const;
    // The column's value as the driver gives it; QVariant() without one.
    QVariant ReadValue(const QString &column) const;
    // IDs are 64-bit: files made by other tools use the whole range SQLite allows.
    qint64 ReadInt(const QString &column) const;

    // The insert pattern: AddNew on a Table source, WriteText per column, then Update.
    void AddNew();
    // False when no new row is pending or the table has no such column.
    bool WriteText(const QString &column, const QString &value);
    // True when the statement that saves the new row ran. The row is no longer pending afterwards
    // either way. A trigger may still have dropped or changed the row: RowsChanged and NewRowId
    // tell what became of it.
    bool Update();

    // The rows that the last change (a statement carried out by Open, or Update) changed; 0 after
    // anything else.
    qint64 RowsChanged() const;
    // The rowid of the row that the last Update saved; 0 after anything else.
    qint64 NewRowId() const;

private:
    bool openTable(const QString &table);
    bool openStatement(const QString &statement, const Bindings &values);
    bool runTableStatement();
    void startRows();
    // Moves the query to its next row; false past its last one.
    bool nextQueryRow();
    QVariantList copyQueryRow() const;
    int columnIndex(const QString &column) const;
    QVariant currentValue(const QString &column) const;

    DbConnection *m_connection = nullptr;

    // A Table source: its name and columns, and whether its rows are still to be read.
    QString m_table;
    QStringList m_tableColumns;
    bool m_tableRowsPending = false;

    // The statement whose rows the record set holds; kept after its last row (finished, so it
    // holds no lock) to run again for MoveFirst.
    std::unique_ptr<QSqlQuery> m_query;
    QStringList m_columns;
    // Column lookups by name, found once per statement. A handler reads a few columns, so a short
    // list searched in order is quicker than hashing each name on every row.
    mutable QList<std::pair<QString, int>> m_columnIndex;
    // The current row is the query's own, read where it stands: rows are not copied one by one.
    bool m_onQueryRow = false;
    // Otherwise the current row is one that RecordCount copied aside, or there is none (past the
    // end or without rows).
    std::optional<QVariantList> m_row;
    // Rows read ahead by RecordCount, served before the query's own.
    QList<QVariantList> m_readAhead;
    int m_rowsPassed = 0;

    // The new row between AddNew and Update: column (as the table spells it) and value.
    std::optional<QList<std::pair<QString, QString>>> m_pendingRow;

    qint64 m_rowsChanged = 0;
    qint64 m_newRowId = 0;
};
