#include "db/RecordSet.h"

#include "db/DbConnection.h"
#include "db/LibraryLog.h"
#include "db/Statements.h"
#include "db/StoredText.h"

#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Qt binds a null QString as SQL NULL, and NULL equals nothing, not even another empty text.
// A text without a value is the empty text, so it is stored and compared as one. The server takes
// texts as UTF-8 and drops no byte-order mark.
void bindAll(QSqlQuery &query, const Bindings &values, Dialect dialect)
{
    for (const auto &[placeholder, value] : values) {
        if (value.typeId() != QMetaType::QString)
            query.bindValue(placeholder, value);
        else if (dialect == Dialect::Postgres)
            query.bindValue(placeholder, StoredText::readBack(value.toString()));
        else
            query.bindValue(placeholder, StoredText::toBind(value.toString()));
    }
}

// Prepares, binds and runs; a failure leaves its cause in the log and tells the connection.
bool run(DbConnection &connection, QSqlQuery &query, const QString &statement, const Bindings &values)
{
    bool ran = query.prepare(statement);
    if (ran) {
        bindAll(query, values, connection.dialect());
        ran = query.exec();
    }
    if (!ran) {
        LibraryLog::failedQuery(query);
        connection.noteFailure(query.lastError());
    }
    return ran;
}

} // namespace

RecordSet::RecordSet() = default;

RecordSet::~RecordSet() = default;

bool RecordSet::SetOptions(const QString &options)
{
    return options.isEmpty();
}

void RecordSet::SetConnection(DbConnection &connection)
{
    Close();
    m_connection = &connection;
}

QSqlDatabase RecordSet::database() const
{
    if (!m_connection)
        return {};
    m_connection->reconnectIfLost();
    return m_connection->database();
}

Dialect RecordSet::dialect() const
{
    return m_connection ? m_connection->dialect() : Dialect::Sqlite;
}

void RecordSet::noteFailure(const QSqlError &error)
{
    if (m_connection)
        m_connection->noteFailure(error);
}

bool RecordSet::Open(const QString &source, Kind kind, const Bindings &values)
{
    Close();
    if (!m_connection || !m_connection->reconnectIfLost())
        return false;
    if (!m_connection->fileInPlace()) {
        qCWarning(lcLibrary) << "the library file was replaced or removed under the program; refused:" << source;
        return false;
    }
    return kind == Kind::Table ? openTable(source) : openStatement(source, values);
}

void RecordSet::Close()
{
    m_table.clear();
    m_tableColumns.clear();
    m_tableRowsPending = false;
    // Destroying the query finalizes its statement, and with it any read lock.
    m_query.reset();
    m_columns.clear();
    m_columnIndex.clear();
    m_onQueryRow = false;
    m_row.reset();
    m_readAhead.clear();
    m_rowsPassed = 0;
    m_pendingRow.reset();
    m_rowsChanged = 0;
    m_newRowId = 0;
}

bool RecordSet::openTable(const QString &table)
{
    m_tableColumns = m_connection->columns(table);
    if (m_tableColumns.isEmpty()) {
        qCWarning(lcLibrary) << "no table" << table << "in the library";
        return false;
    }
    m_table = table;
    m_tableRowsPending = true;
    return true;
}

bool RecordSet::openStatement(const QString &statement, const Bindings &values)
{
    auto query = std::make_unique<QSqlQuery>(m_connection->database());
    // Without it QtSQLite would keep every row it has passed.
    query->setForwardOnly(true);
    if (!run(*m_connection, *query, statement, values))
        return false;
    if (query->isSelect()) {
        m_query = std::move(query);
        startRows();
    } else {
        m_rowsChanged = query->numRowsAffected();
    }
    return true;
}

bool RecordSet::runTableStatement()
{
    m_tableRowsPending = false;
    m_query = std::make_unique<QSqlQuery>(m_connection->database());
    m_query->setForwardOnly(true);
    if (!m_query->prepare(Statements::selectWholeTable(m_table)) || !m_query->exec()) {
        LibraryLog::failedQuery(*m_query);
        m_connection->noteFailure(m_query->lastError());
        m_query.reset();
        return false;
    }
    return true;
}

void RecordSet::startRows()
{
    const QSqlRecord record = m_query->record();
    m_columns.clear();
    for (int i = 0; i < record.count(); ++i)
        m_columns << record.fieldName(i);
    m_columnIndex.clear();
    m_readAhead.clear();
    m_rowsPassed = 0;
    m_row.reset();
    m_onQueryRow = nextQueryRow();
}

bool RecordSet::nextQueryRow()
{
    if (!m_query || !m_query->isActive())
        return false;
    if (!m_query->next()) {
        // Past the last row. The driver reset the statement on reaching its end, and SQLite's read
        // lock went with it; finish() only marks the query inactive, so that the record set reads
        // as at its end without asking the driver again.
        m_query->finish();
        return false;
    }
    return true;
}

QVariantList RecordSet::copyQueryRow() const
{
    QVariantList row;
    row.reserve(m_columns.size());
    // The values share the driver's text buffers; a large text is not copied again.
    for (int i = 0; i < m_columns.size(); ++i)
        row << m_query->value(i);
    return row;
}

void RecordSet::MoveFirst()
{
    if (m_tableRowsPending) {
        if (runTableStatement())
            startRows();
        return;
    }
    if (!m_query || m_rowsPassed == 0)
        return;
    m_onQueryRow = false;
    m_row.reset();
    m_readAhead.clear();
    if (m_query->exec()) {
        startRows();
    } else {
        LibraryLog::failedQuery(*m_query);
        m_connection->noteFailure(m_query->lastError());
    }
}

void RecordSet::MoveNext()
{
    if (IsEof())
        return;
    ++m_rowsPassed;
    if (m_onQueryRow)
        m_onQueryRow = nextQueryRow();
    else if (m_readAhead.isEmpty())
        m_row.reset();
    else
        m_row = m_readAhead.takeFirst();
}

bool RecordSet::IsEof() const
{
    return !m_onQueryRow && !m_row;
}

int RecordSet::RecordCount()
{
    if (m_tableRowsPending)
        MoveFirst();
    if (m_onQueryRow) {
        // Reading ahead moves the query on, so the current row is copied aside first.
        m_row = copyQueryRow();
        m_onQueryRow = false;
        while (nextQueryRow())
            m_readAhead << copyQueryRow();
    }
    return m_rowsPassed + (m_row ? 1 : 0) + int(m_readAhead.size());
}

int RecordSet::columnIndex(const QString &column) const
{
    for (const auto &[name, index] : std::as_const(m_columnIndex)) {
        if (name == column)
            return index;
    }
    // SQLite matches names without regard to ASCII letter case; a file made by another tool
    // may spell "ID" as "id".
    int index = -1;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(column, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    m_columnIndex.append({column, index});
    return index;
}

QVariant RecordSet::currentValue(const QString &column) const
{
    if (IsEof())
        return {};
    const int index = columnIndex(column);
    if (index < 0)
        return {};
    return m_onQueryRow ? m_query->value(index) : m_row->at(index);
}

QString RecordSet::ReadText(const QString &column) const
{
    return currentValue(column).toString();
}

QVariant RecordSet::ReadValue(const QString &column) const
{
    return currentValue(column);
}

qint64 RecordSet::ReadInt(const QString &column) const
{
    // SQLite hands out every integer as a 64-bit one, which QVariant then gives back as it is.
    return currentValue(column).toLongLong();
}

void RecordSet::AddNew()
{
    if (m_table.isEmpty())
        return;
    m_pendingRow.emplace();
}

bool RecordSet::WriteText(const QString &column, const QString &value)
{
    if (!m_pendingRow)
        return false;
    const auto tableColumn = std::find_if(m_tableColumns.cbegin(), m_tableColumns.cend(), [&](const QString &name) {
        return name.compare(column, Qt::CaseInsensitive) == 0;
    });
    if (tableColumn == m_tableColumns.cend())
        return false;
    const auto written = std::find_if(m_pendingRow->begin(), m_pendingRow->end(),
                                      [&](const auto &entry) { return entry.first == *tableColumn; });
    if (written != m_pendingRow->end())
        written->second = value;
    else
        m_pendingRow->append({*tableColumn, value});
    return true;
}

qint64 RecordSet::RowsChanged() const
{
    return m_rowsChanged;
}

qint64 RecordSet::NewRowId() const
{
    return m_newRowId;
}

bool RecordSet::Update()
{
    m_rowsChanged = 0;
    m_newRowId = 0;
    if (!m_pendingRow)
        return false;
    const QList<std::pair<QString, QString>> row = std::move(*m_pendingRow);
    m_pendingRow.reset();
    QStringList columns;
    Bindings values;
    for (const auto &[column, value] : row) {
        values.append({Statements::valueParam(columns.size()), value});
        columns << column;
    }
    QSqlQuery insert(m_connection->database());
    const Dialect dialect = m_connection->dialect();
    if (!run(*m_connection, insert, Statements::insertRow(m_table, columns, dialect), values))
        return false;
    m_rowsChanged = insert.numRowsAffected();
    if (dialect == Dialect::Postgres)
        m_newRowId = insert.next() ? insert.value(0).toLongLong() : 0;
    else
        m_newRowId = insert.lastInsertId().toLongLong();
    return true;
}
