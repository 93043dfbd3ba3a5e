/*
 * Reads an export file entry by entry and adds to the library the categories and snippets it does
 * not hold yet. run() first refuses a library whose column types would alter text, then starts a
 * transaction, prepares the statements and passes each entry from ExportReader to add(). A row
 * that add() does not find goes to storedExactly(), which inserts it and reads it back, or in a
 * dry run to a table of digests. The one commit comes after the reader has reported End, so a bad
 * line late in the file also keeps the rows before it from being committed.
 */
#include "archive/LibraryImport.h"

#include "archive/ExportFormat.h"
#include "archive/ExportReader.h"
#include "archive/TextAffinity.h"
#include "db/SqlTransaction.h"
#include "db/Statements.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <span>

using namespace Qt::Literals::StringLiterals;
namespace S = Statements;
namespace F = ExportFormat;

namespace {

bool failed(const QSqlQuery &query, QString *error)
{
    *error = u"%1: %2"_s.arg(query.lastQuery(), query.lastError().text());
    return false;
}

// True when the statement found a row.
bool exists(QSqlQuery &query, bool *found, QString *error)
{
    if (!query.exec())
        return failed(query, error);
    *found = query.next();
    // One row is enough to know. finish() releases the result, so the prepared statement can be
    // bound and run again for the next entry.
    query.finish();
    return true;
}

// Binds value i to the parameter named valueParam(i), so the values must come in the order of the
// columns the statement was built from.
void bindAll(QSqlQuery &query, std::span<const QByteArray> values)
{
    for (size_t i = 0; i < values.size(); ++i)
        query.bindValue(S::valueParam(qsizetype(i)), values[i]);
}

// What the server cannot give back as stored: it refuses NUL, and its driver drops a leading U+FEFF
// as a byte-order mark when the program reads the text, so the program's own saves refuse both.
QString serverRefusal(const QByteArray &bytes)
{
    if (bytes.contains('\0'))
        return u"holds NUL (\\u0000), which the server cannot store"_s;
    // Just the start matters here: the same three bytes further on in a text are let through. An
    // empty result means the text can be stored.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return u"starts with U+FEFF, which the program could not read back from the server"_s;
    return {};
}

// A digest of a row for a dry run's count: the kind, then every value with its length.
QByteArray digestOf(char kind, std::span<const QByteArray> values)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(&kind, 1));
    for (const QByteArray &value : values) {
        // The lengths keep the borders between values apart: "ab", "c" and "a", "bc" join to the
        // same bytes, but their sizes 2, 1 and 1, 2 make the digests differ.
        const qint64 size = value.size();
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
        hash.addData(value);
    }
    return hash.result();
}

} // namespace

LibraryImport::LibraryImport(QSqlDatabase db)
    : m_db(std::move(db))
{
}

void LibraryImport::setProgress(std::function<void(qint64)> progress)
{
    m_progress = std::move(progress);
}

// True stops the import with the reason in *error: a column would alter text, or the columns could
// not be read.
bool LibraryImport::refusesText(QString *error)
{
    // mid(1) leaves out the first column, which the import does not fill from the file.
    const QList<std::pair<QString, QStringList>> tables{
        {S::kSnippetTable, S::snippetColumns().mid(1)},
        {S::kCategoryTable, S::categoryColumns().mid(1)},
    };
    for (const auto &[table, columns] : tables) {
        QSqlQuery info(m_db);
        info.setForwardOnly(true);
        // The server's statement takes the table's name as a parameter; the comma runs
        // bindValue(), which returns nothing, and makes exec() the result.
        const bool read = dialectOf(m_db) == Dialect::Postgres
                              ? info.prepare(S::serverColumns()) && (info.bindValue(S::kTableParam, table), info.exec())
                              : info.exec(S::tableInfo(table));
        // failed() returns false, and here true means refusal, hence the negation.
        if (!read)
            return !failed(info, error);
        // Looked up by name, so the two dialects' statements may list their fields in different
        // orders.
        const int nameField = info.record().indexOf(u"name"_s);
        const int typeField = info.record().indexOf(u"type"_s);
        while (info.next()) {
            const QString column = info.value(nameField).toString();
            if (columns.contains(column, Qt::CaseInsensitive) &&
                TextAffinity::altersText(info.value(typeField).toString())) {
                *error = u"column %1 of %2 is declared %3, which would store some texts altered (\"007\" as 7); "
                         u"nothing was imported"_s.arg(column, table, info.value(typeField).toString());
                return true;
            }
        }
    }
    return false;
}

// The prepared statements of one import: looking up what is stored, and adding, or for a dry run
// counting what would be added.
struct LibraryImport::Queries {
    // The seven queries share the connection that holds the transaction, so a lookup also finds
    // rows added earlier in the same import.
    explicit Queries(const QSqlDatabase &db)
        : findCategory(db)
        , findSnippet(db)
        , addCategory(db)
        , addSnippet(db)
        , readCategory(db)
        , readSnippet(db)
        , wouldAdd(db)
    {
    }
    QSqlQuery findCategory;
    QSqlQuery findSnippet;
    QSqlQuery addCategory;
    QSqlQuery addSnippet;
    QSqlQuery readCategory;
    QSqlQuery readSnippet;
    QSqlQuery wouldAdd;
};

bool LibraryImport::prepare(Queries &statements, bool dryRun, QString *error)
{
    const Dialect dialect = dialectOf(m_db);
    const QStringList snippetColumns = S::snippetColumns().mid(1);
    const QList<std::pair<QSqlQuery *, QString>> lookups{
        {&statements.findCategory, S::findCategoryNamed(dialect)},
        {&statements.findSnippet, S::findIdenticalSnippet(dialect)},
    };
    const QList<std::pair<QSqlQuery *, QString>> changes{
        {&statements.addCategory, S::insertStoredBytes(S::kCategoryTable, {S::kCategoryName}, dialect)},
        {&statements.addSnippet, S::insertStoredBytes(S::kSnippetTable, snippetColumns, dialect)},
        {&statements.readCategory, S::selectStoredBytes(S::kCategoryTable, {S::kCategoryName}, dialect)},
        {&statements.readSnippet, S::selectStoredBytes(S::kSnippetTable, snippetColumns, dialect)},
    };
    // A dry run prepares the two lookups alone; the inserting and reading statements stay
    // unprepared, and add() returns before it would use them.
    for (const auto &[query, statement] : lookups + (dryRun ? decltype(changes){} : changes)) {
        if (!query->prepare(statement))
            return failed(*query, error);
    }
    if (dryRun) {
        // Nothing of a dry run goes into the library, not even a page that SQLite would spill there.
        QSqlQuery create(m_db);
        if (!create.exec(S::createWouldAdd(dialect)))
            return failed(create, error);
        // Prepared after the table is created, because SQLite compiles a statement on prepare and
        // refuses one that names an unknown table.
        if (!statements.wouldAdd.prepare(S::addWouldAdd(dialect)))
            return failed(statements.wouldAdd, error);
    }
    return true;
}

// Inserts one row and compares what the library then holds with what was meant, byte for byte.
// Both statements must have been prepared for the same columns, in the order of values.
bool LibraryImport::storedExactly(QSqlQuery &add, QSqlQuery &read, std::span<const QByteArray> values, QString *error)
{
    bindAll(add, values);
    if (!add.exec())
        return failed(add, error);
    // A trigger may have swallowed the row.
    if (add.numRowsAffected() != 1) {
        *error = u"the row was not stored (%1 rows changed): a trigger of the library may refuse it"_s.arg(
            add.numRowsAffected());
        return false;
    }
    // On Postgres the insert itself returns the new row's ID as a result row, which has to be
    // fetched before finish() discards it; SQLite's driver reports it through lastInsertId().
    const QVariant rowId =
        dialectOf(m_db) == Dialect::Postgres ? (add.next() ? add.value(0) : QVariant()) : add.lastInsertId();
    add.finish();
    read.bindValue(S::kRowIdParam, rowId);
    if (!read.exec())
        return failed(read, error);
    if (!read.next()) {
        *error = u"the row is gone once stored: a trigger of the library may remove it"_s;
        return false;
    }
    // A null and an empty QByteArray compare equal, so an empty text that reads back as NULL
    // passes. A single value means a category, which decides the field name in the message.
    for (size_t i = 0; i < values.size(); ++i) {
        if (read.value(int(i)).toByteArray() != values[i]) {
            *error = u"the field \"%1\" reads back altered once stored: a trigger or the column's type of the "
                     u"library changes it"_s.arg(values.size() == 1 ? F::kNameKey : F::kSnippetKeys[i]);
            read.finish();
            return false;
        }
    }
    read.finish();
    return true;
}

// False means failure with a reason in *error; a row that is already there gives true with *added
// false. A category is looked up by its name, a snippet by all its texts, so a snippet that
// differs in one text is added beside the stored one.
bool LibraryImport::add(Queries &statements, bool isCategory, std::span<const QByteArray> values, bool dryRun,
                        bool *added, QString *error)
{
    QSqlQuery &find = isCategory ? statements.findCategory : statements.findSnippet;
    if (isCategory)
        find.bindValue(S::kNameParam, values[0]);
    else
        bindAll(find, values);
    bool found = false;
    if (!exists(find, &found, error))
        return false;
    *added = false;
    if (found)
        return true;
    // Comes before the dry run's branch, so a dry run reports the same refusal as a real import.
    // Rows already found in the library do not get this far.
    if (dialectOf(m_db) == Dialect::Postgres) {
        for (size_t i = 0; i < values.size(); ++i) {
            if (const QString refusal = serverRefusal(values[i]); !refusal.isEmpty()) {
                *error = u"the field \"%1\" %2"_s.arg(isCategory ? F::kNameKey : F::kSnippetKeys[i], refusal);
                return false;
            }
        }
    }
    if (dryRun) {
        // Added earlier from the same file, the row would be found stored by now.
        statements.wouldAdd.bindValue(S::kDigestParam, digestOf(isCategory ? 'c' : 's', values));
        // A new digest changes one row and counts as added. The second of two equal lines in the
        // file changes none and counts as skipped, as it would in a real import.
        if (!statements.wouldAdd.exec())
            return failed(statements.wouldAdd, error);
        *added = statements.wouldAdd.numRowsAffected() == 1;
        return true;
    }
    if (!storedExactly(isCategory ? statements.addCategory : statements.addSnippet,
                       isCategory ? statements.readCategory : statements.readSnippet, values, error))
        return false;
    *added = true;
    return true;
}

bool LibraryImport::run(QIODevice &file, bool dryRun, Counts *counts, QString *error)
{
    *counts = {};
    // Comes before the transaction and the first read of the file, so a refusal here leaves both
    // unused.
    if (refusesText(error))
        return false;
    SqlTransaction transaction(m_db);
    if (!transaction.isActive()) {
        *error = m_db.lastError().text();
        return false;
    }
    // Declared after the transaction, so the queries are destroyed before it on every way out.
    Queries statements(m_db);
    if (!prepare(statements, dryRun, error))
        return false;

    ExportReader reader(file);
    ExportReader::Entry entry;
    qint64 snippetsRead = 0;
    for (;;) {
        // A false return below leaves in *counts what was handled before the failing line, so the
        // counts stand for a result just when run() returns true.
        const ExportReader::Result result = reader.next(&entry);
        if (result == ExportReader::Result::End)
            break;
        if (result == ExportReader::Result::Invalid) {
            *error = reader.error();
            return false;
        }
        // The span points into entry and copies nothing; it holds until the next call of
        // reader.next() replaces the entry.
        const auto *category = std::get_if<ExportReader::Category>(&entry);
        const std::span<const QByteArray> values = category ? std::span<const QByteArray>(&category->name, 1)
                                                            : std::span(std::get<StoredSnippet>(entry).texts);
        bool added = false;
        // The reader still stands on the line this entry came from, so line() names the right one
        // in the message.
        if (!add(statements, category != nullptr, values, dryRun, &added, error)) {
            *error = u"line %1: %2"_s.arg(reader.line()).arg(*error);
            return false;
        }
        // Picks one of four counters by kind and outcome; being a reference, it raises the field
        // in *counts itself.
        qint64 &count = category ? (added ? counts->categoriesAdded : counts->categoriesSkipped)
                                 : (added ? counts->snippetsAdded : counts->snippetsSkipped);
        ++count;
        // Skipped snippets count here too: after 3 added and 2 skipped the progress stands at 5.
        // Categories do not move it.
        if (!category && m_progress)
            m_progress(++snippetsRead);
    }
    // A dry run ends with its counts filled in and without a commit.
    if (dryRun)
        return true;
    if (!transaction.commit()) {
        *error = m_db.lastError().text();
        return false;
    }
    return true;
}
