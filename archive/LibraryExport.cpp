/*
 * Streams a library's categories and snippets from SQL queries into an ExportSink, row by row. A
 * whole export runs sink.begin(), the categories, the snippets and then sink.end(); a step that
 * fails before the last puts a reason in *error, returns false and leaves end() uncalled. With
 * JsonExportWriter as the sink, such a file lacks its end record, which is how ExportReader can
 * tell that it was cut. The copies of one snippet or one category keep the same order.
 */
#include "archive/LibraryExport.h"

#include "archive/ExportSink.h"
#include "db/Statements.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;
namespace S = Statements;

namespace {

// The columns come as their stored bytes. No value reads as the empty text, as everywhere in the
// program.
StoredSnippet recordOf(const QSqlQuery &query)
{
    StoredSnippet snippet;
    // Goes by position: the statement has to select the seven texts in the order of StoredSnippet,
    // starting at column 0.
    for (size_t i = 0; i < snippet.texts.size(); ++i)
        snippet.texts[i] = query.value(int(i)).toByteArray();
    return snippet;
}

// The result is false on every call, so that a caller can record the reason and return in one
// statement.
bool failed(const QSqlQuery &query, QString *error)
{
    *error = u"%1: %2"_s.arg(query.lastQuery(), query.lastError().text());
    return false;
}

bool written(bool ok, QString *error)
{
    if (!ok)
        *error = u"the export file could not be written (is the disk full?)"_s;
    return ok;
}

} // namespace

LibraryExport::LibraryExport(QSqlDatabase db)
    : m_db(std::move(db))
{
}

void LibraryExport::setProgress(std::function<void(qint64)> progress)
{
    m_progress = std::move(progress);
}

bool LibraryExport::write(ExportSink &sink, const std::optional<QString> &category, bool grouped, QString *error)
{
    if (!written(sink.begin(), error))
        return false;
    {
        // The block ends this query before the snippets are read, so the two are not open on the
        // connection at once. Forward-only spares Qt from keeping the rows already passed.
        QSqlQuery categories(m_db);
        categories.setForwardOnly(true);
        if (!categories.prepare(S::selectCategoriesForExport(category.has_value(), dialectOf(m_db))))
            return failed(categories, error);
        // The same has_value() chose the statement above, so the value is bound just when a
        // category was asked for.
        if (category)
            categories.bindValue(S::kCategoryParam, *category);
        if (!categories.exec())
            return failed(categories, error);
        while (categories.next()) {
            if (!written(sink.category(categories.value(0).toByteArray()), error))
                return false;
        }
        if (categories.lastError().isValid())
            return failed(categories, error);
    }
    // The && keeps end() from running after a failed read or write: the closing counts are written
    // once the last snippet is out.
    return writeSnippets(sink, S::selectSnippetsForExport(category.has_value(), grouped, dialectOf(m_db)), category,
                         error) &&
           written(sink.end(), error);
}

bool LibraryExport::writeSnippets(ExportSink &sink, const QString &statement, const std::optional<QString> &category,
                                  QString *error)
{
    QSqlQuery snippets(m_db);
    snippets.setForwardOnly(true);
    if (!snippets.prepare(statement))
        return failed(snippets, error);
    if (category)
        snippets.bindValue(S::kCategoryParam, *category);
    if (!snippets.exec())
        return failed(snippets, error);
    qint64 count = 0;
    while (snippets.next()) {
        if (!written(sink.snippet(recordOf(snippets)), error))
            return false;
        // The row just written is counted, so the first call gets 1.
        if (m_progress)
            m_progress(++count);
    }
    // A read that stops early (a damaged page) must not pass for the end of the rows.
    if (snippets.lastError().isValid())
        return failed(snippets, error);
    return true;
}

bool LibraryExport::writeSnippet(ExportSink &sink, qint64 id, QString *error)
{
    // Read before begin(), so an ID without a snippet leaves the sink untouched.
    const std::optional<StoredSnippet> record = snippet(id, error);
    if (!record) {
        if (error->isEmpty())
            *error = u"no snippet has the ID %1"_s.arg(id);
        return false;
    }
    // Stops at the first call the sink refuses. No category goes out, so JsonExportWriter closes
    // such a file with 0 categories and 1 snippet.
    return written(sink.begin() && sink.snippet(*record) && sink.end(), error);
}

bool LibraryExport::writeCategory(ExportSink &sink, qint64 id, const QString &name, QString *error)
{
    if (!written(sink.begin(), error))
        return false;
    {
        QSqlQuery category(m_db);
        category.setForwardOnly(true);
        if (!category.prepare(S::selectCategoryName(dialectOf(m_db))))
            return failed(category, error);
        category.bindValue(S::kIdParam, id);
        if (!category.exec())
            return failed(category, error);
        // The category's name is taken from its row as stored bytes, while the snippets below are
        // matched by the name passed in.
        if (category.next() && !written(sink.category(category.value(0).toByteArray()), error))
            return false;
    }
    return writeSnippets(sink, S::selectSnippetsForExport(true, true, dialectOf(m_db)), name, error) &&
           written(sink.end(), error);
}

std::optional<StoredSnippet> LibraryExport::snippet(qint64 id, QString *error)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.prepare(S::selectSnippetForExport(dialectOf(m_db)))) {
        failed(query, error);
        return std::nullopt;
    }
    query.bindValue(S::kIdParam, id);
    if (!query.exec()) {
        failed(query, error);
        return std::nullopt;
    }
    // With no row and no failure *error is emptied, even if it held an older text: writeSnippet()
    // takes an empty *error to mean that the ID does not exist.
    if (!query.next()) {
        *error = query.lastError().isValid() ? query.lastError().text() : QString();
        return std::nullopt;
    }
    return recordOf(query);
}
