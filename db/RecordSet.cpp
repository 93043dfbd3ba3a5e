#include "db/RecordSet.h"

#include "db/DbConnection.h"
#include "db/Statements.h"

#include <QSqlRecord>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Qt binds a null QString as SQL NULL, and NULL equals nothing, not even another empty text.
// A text without a value is the empty text, so it is stored and compared as one.
void bindAll(QSqlQuery &query, const Bindings &values)
{
    for (const auto &[placeholder, value] : values) {
        const bool nullText = value.typeId() == QMetaType::QString && value.toString().isNull();
        query.bindValue(placeholder, nullText ? QVariant(u""_s) : value);
    }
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
    return m_connection ? m_connection->database() : QSqlDatabase();
}

bool RecordSet::Open(const QString &source, Kind kind, const Bindings &values)
{
    Close();
    if (!m_connection || !m_connection->isOpen())
        return false;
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
    m_row.reset();
    m_readAhead.clear();
    m_rowsPassed = 0;
    m_pendingRow.reset();
}

bool RecordSet::openTable(const QString &table)
{
    m_tableColumns = m_connection->columns(table);
    if (m_tableColumns.isEmpty())
        return false;
    m_table = table;
    m_tableRowsPending = true;
    return true;
}

bool RecordSet::openStatement(const QString &statement, const Bindings &values)
{
    auto query = std::make_unique<QSqlQuery>(m_connection->database());
    // Without it QtSQLite would keep every row it has passed.
    query->setForwardOnly(true);
    if (!query->prepare(statement))
        return false;
    bindAll(*query, values);
    if (!query->exec())
        return false;
    if (query->isSelect()) {
        m_query = std::move(query);
        startRows();
    }
    return true;
}

bool RecordSet::runTableStatement()
{
    m_tableRowsPending = false;
    m_query = std::make_unique<QSqlQuery>(m_connection->database());
    m_query->setForwardOnly(true);
    if (!m_query->prepare(Statements::selectWholeTable(m_table)) || !m_query->exec()) {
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
    m_row = fetchRow();
}

std::optional<QVariantList> RecordSet::fetchRow()
{
    if (!m_query || !m_query->isActive())
        return std::nullopt;
    if (!m_query->next()) {
        // Past the last row: let go of the statement's read lock now, not at the next Open.
        m_query->finish();
        return std::nullopt;
    }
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
    m_row.reset();
    m_readAhead.clear();
    if (m_query->exec())
        startRows();
}

void RecordSet::MoveNext()
{
    if (!m_row)
        return;
    ++m_rowsPassed;
    m_row = m_readAhead.isEmpty() ? fetchRow() : std::optional<QVariantList>(m_readAhead.takeFirst());
}

bool RecordSet::IsEof() const
{
    return !m_row.has_value();
}

int RecordSet::RecordCount()
{
    if (m_tableRowsPending)
        MoveFirst();
    while (std::optional<QVariantList> row = fetchRow())
        m_readAhead << std::move(*row);
    return m_rowsPassed + (m_row ? 1 : 0) + int(m_readAhead.size());
}

int RecordSet::columnIndex(const QString &column) const
{
    const auto known = m_columnIndex.constFind(column);
    if (known != m_columnIndex.cend())
        return *known;
    // SQLite matches names without regard to ASCII letter case; a file made by another tool
    // may spell "ID" as "id".
    int index = -1;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(column, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    m_columnIndex.insert(column, index);
    return index;
}

QVariant RecordSet::currentValue(const QString &column) const
{
    if (!m_row)
        return {};
    const int index = columnIndex(column);
    return index < 0 ? QVariant() : m_row->at(index);
}

QString RecordSet::ReadText(const QString &column) const
{
    return currentValue(column).toString();
}

int RecordSet::ReadInt(const QString &column) const
{
    return currentValue(column).toInt();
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

bool RecordSet::Update()
{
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
    if (!insert.prepare(Statements::insertRow(m_table, columns)))
        return false;
    bindAll(insert, values);
    return insert.exec();
}
