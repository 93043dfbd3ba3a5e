#include "db/LibraryReads.h"

#include "db/DbConnection.h"
#include "db/DirectRows.h"
#include "db/NotesCandidates.h"
#include "db/SnippetFields.h"
#include "db/Statements.h"
#include "db/StoredText.h"

#include <QLoggingCategory>

#include <tuple>

Q_LOGGING_CATEGORY(lcLibraryReads, "vantrel.db.reads", QtInfoMsg)

namespace S = Statements;

namespace {

// Walks the opened rows to their end: readRow takes the values of a row, onRow is handed them.
template <typename ReadRow, typename OnRow>
void eachRow(RecordSet &records, ReadRow readRow, OnRow onRow)
{
    while (!records.IsEof()) {
        const auto row = readRow();
        // Past the row before the caller acts on it: after the last one that finishes the statement,
        // so no read lock is held while the caller yields.
        records.MoveNext();
        std::apply(onRow, row);
    }
}

} // namespace

LibraryReads::LibraryReads(RecordSet &records)
    : m_records(records)
{
}

bool LibraryReads::open(const QString &table, const QString &statement, const Bindings &values)
{
    // Every read opens the table it reads before its statement, as the record set has always been
    // used: the table's open drops whatever another handler left in the shared record set, a new
    // row left pending included, and the statement then replaces the table. Neither result is
    // looked at: a statement that fails reads as one without rows, and so does an empty table.
    m_records.Open(table, RecordSet::Kind::Table);
    const bool opened = m_records.Open(statement, RecordSet::Kind::Statement, values);
    m_records.MoveFirst();
    return opened;
}

void LibraryReads::categoryNames(const std::function<void(const QString &name)> &onRow)
{
    open(S::kCategoryTable, S::kSelectCategories);
    eachRow(
        m_records, [&] { return std::tuple(m_records.ReadText(S::kCategoryName)); }, onRow);
    m_records.Close();
}

void LibraryReads::categoryList(const std::function<void(const Category &category)> &onRow)
{
    // Row by row as the statement hands them out: counting first would copy every row aside.
    open(S::kCategoryTable, S::kSelectCategories);
    eachRow(
        m_records,
        [&] {
            return std::tuple(Category{m_records.ReadInt(S::kId), m_records.ReadText(S::kCategoryName)});
        },
        onRow);
}

void LibraryReads::snippetsOfCategory(const QString &category, const LibraryReads::OnIdAndName &onRow)
{
    idsAndNames(S::selectSnippetsOfCategory(m_records.dialect()), {{S::kCategoryParam, category}}, onRow);
}

std::optional<QString> LibraryReads::rowsVersion()
{
    // The open of the table drops what the record set held, as every read does, and fails for a
    // library file replaced under the program.
    const bool opened = m_records.Open(S::kSnippetTable, RecordSet::Kind::Table);
    m_records.Close();
    const DbConnection *connection = m_records.connection();
    if (!opened || !connection)
        return std::nullopt;
    const std::optional<QString> version = DirectRows::rowsVersion(m_records.database());
    if (!version)
        return std::nullopt;
    return QString::number(connection->openSerial()) + u'/' + *version;
}

void LibraryReads::idsAndNames(const QString &statement, const Bindings &values, const LibraryReads::OnIdAndName &onRow,
                               const std::function<void()> &betweenRows)
{
    const auto handOver = [&](qint64 id, const QString &name) {
        onRow(id, name);
        if (betweenRows)
            betweenRows();
    };
    // The table's open drops what the record set held and makes the checks every read makes; the
    // rows of a file are then read straight on its handle, a listing's many rows being most of
    // what it costs, and read as the record set reads them.
    if (m_records.Open(S::kSnippetTable, RecordSet::Kind::Table)) {
        m_records.Close();
        const bool direct = DirectRows::forEachRow(
            m_records.database(), statement, values, {S::kId, S::kSnippetName},
            [&handOver](const QVariantList &row) { handOver(row.at(0).toLongLong(), row.at(1).toString()); });
        if (direct)
            return;
    }
    open(S::kSnippetTable, statement, values);
    eachRow(
        m_records, [&] { return std::tuple(m_records.ReadInt(S::kId), m_records.ReadText(S::kSnippetName)); },
        handOver);
    m_records.Close();
}

void LibraryReads::snippet(qint64 id, const std::function<void(const Snippet &snippet)> &onRow,
                           const std::function<void()> &betweenParts)
{
    // Read as stored bytes first, and decoded only once past the row, so that no read lock is held
    // while the decoding yields; a text that does not decode exactly sends the read back to the
    // plain statement, which then decides every field of every row.
    QList<Snippet> rows;
    for (const bool asBytes : {true, false}) {
        open(S::kSnippetTable, asBytes ? S::selectSnippetTextsAsBytesById(m_records.dialect()) : S::selectSnippetById(),
             {{S::kIdParam, id}});
        bool exact = true;
        rows.clear();
        eachRow(
            m_records,
            [&] {
                QVariantList values;
                for (const SnippetField &field : snippetFields())
                    values.append(m_records.ReadValue(field.column));
                return std::tuple(m_records.ReadInt(S::kId), values);
            },
            [&](qint64 rowId, const QVariantList &values) {
                Snippet snippet;
                snippet.id = rowId;
                for (qsizetype i = 0; i < values.size() && exact; ++i) {
                    const std::optional<QString> text =
                        asBytes ? StoredText::fromStoredBytes(values.at(i), betweenParts) : values.at(i).toString();
                    exact = text.has_value();
                    snippet.*snippetFields()[size_t(i)].member = text.value_or(QString());
                }
                rows.append(snippet);
            });
        if (exact)
            break;
    }
    for (const Snippet &snippet : std::as_const(rows))
        onRow(snippet);
}

void LibraryReads::snippetField(qint64 id, const QString &column, const std::function<void(const QString &text)> &onRow,
                                const std::function<void()> &betweenParts)
{
    QStringList rows;
    for (const bool asBytes : {true, false}) {
        open(S::kSnippetTable,
             asBytes ? S::selectSnippetFieldAsBytesById(column, m_records.dialect())
                     : S::selectSnippetFieldById(column),
             {{S::kIdParam, id}});
        bool exact = true;
        rows.clear();
        eachRow(
            m_records, [&] { return std::tuple(m_records.ReadValue(column)); },
            [&](const QVariant &value) {
                const std::optional<QString> text =
                    asBytes ? StoredText::fromStoredBytes(value, betweenParts) : value.toString();
                exact = exact && text.has_value();
                rows.append(text.value_or(QString()));
            });
        if (exact)
            break;
    }
    for (const QString &text : std::as_const(rows))
        onRow(text);
}

void LibraryReads::searchHits(const SnippetSearch &search, const LibraryReads::OnIdAndName &onRow,
                              const std::function<void()> &betweenRows)
{
    Bindings patterns;
    if (search.nameKeyword)
        patterns.append({S::kNamePatternParam, u'%' + *search.nameKeyword + u'%'});
    if (search.notesKeyword)
        patterns.append({S::kNotesPatternParam, u'%' + *search.notesKeyword + u'%'});
    if (searchHitsAmongCandidates(search, patterns, onRow, betweenRows))
        return;
    idsAndNames(S::searchSnippets(search.nameKeyword.has_value(), search.notesKeyword.has_value(), m_records.dialect()),
                patterns, onRow, betweenRows);
}

bool LibraryReads::searchHitsAmongCandidates(const SnippetSearch &search, const Bindings &patterns,
                                             const LibraryReads::OnIdAndName &onRow,
                                             const std::function<void()> &betweenRows)
{
    const DbConnection *connection = m_records.connection();
    if (!search.notesKeyword || m_records.dialect() != Dialect::Sqlite || !connection ||
        !NotesCandidates::canBeMatched(*connection))
        return false;
    const QString path = connection->path();
    const std::optional<NotesCandidates> candidates = NotesCandidates::find(path, u'%' + *search.notesKeyword + u'%');
    if (!candidates)
        return false;
    Bindings values = patterns;
    values.append({S::kIdsParam, QString::fromLatin1(candidates->ids)});
    if (!open(S::kSnippetTable, S::searchNotesAmongCandidates(search.nameKeyword.has_value()), values))
        return false;
    // Handed over only once it is sure that they were read from the state the index describes.
    QList<std::pair<qint64, QString>> hits;
    eachRow(
        m_records, [&] { return std::tuple(m_records.ReadInt(S::kId), m_records.ReadText(S::kSnippetName)); },
        [&](qint64 id, const QString &name) {
            hits.append({id, name});
            if (betweenRows)
                betweenRows();
        });
    m_records.Close();
    if (!candidates->libraryUnchanged(path))
        return false;
    qCDebug(lcLibraryReads) << "notes search: hits among" << candidates->count
                            << "candidates of the quick search's index";
    for (const auto &[id, name] : std::as_const(hits))
        onRow(id, name);
    return true;
}
