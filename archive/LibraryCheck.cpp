/*
 * Opens a SQLite file for reading, has SQLite test it for damage, and sorts what it finds into
 * refusals, warnings and notes. run() opens the file, runs integrity_check, and goes on to the
 * columns, triggers and journal mode when no refusal has come up so far. integrityProblems() takes
 * the first two steps and returns their reasons alone. Statements go through Rows objects, which
 * live in helper functions or inner blocks and so are finalized before the handle is closed.
 */
#include "archive/LibraryCheck.h"

#include "archive/CountingReads.h"
#include "archive/ReadingFlags.h"
#include "archive/TextAffinity.h"
#include "db/SqliteFileName.h"
#include "db/Statements.h"

#include <QFileInfo>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;
namespace S = Statements;

namespace {

// One statement's rows, each as texts.
class Rows
{
public:
    // A statement that does not compile leaves m_statement null and the reason in m_error; next()
    // then reports no rows, so a caller has to ask error() to tell this from an empty result.
    Rows(sqlite3 *db, const QString &statement)
    {
        const QByteArray text = statement.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK)
            m_error = QString::fromUtf8(sqlite3_errmsg(db));
    }
    ~Rows() { sqlite3_finalize(m_statement); }
    // Two copies would finalize the same statement twice.
    Rows(const Rows &) = delete;
    Rows &operator=(const Rows &) = delete;

    // False at the end of the rows and on a failure alike. Callers stop at the first false, since
    // sqlite3_step() after SQLITE_DONE would start the statement over.
    bool next()
    {
        if (!m_statement)
            return false;
        const int rc = sqlite3_step(m_statement);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            m_error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statement)));
        return rc == SQLITE_ROW;
    }
    // SQL NULL comes as a null pointer, which fromUtf8() turns into an empty string.
    QString text(int column) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column)));
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    bool isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    QString error() const { return m_error; }

private:
    sqlite3_stmt *m_statement = nullptr;
    QString m_error;
};

// Relies on table_info giving a column's name in field 1 and its declared type in field 2. Names
// are compared without case, as SQLite does.
void checkTable(sqlite3 *db, const QString &table, const QStringList &required, LibraryCheck::Report &report)
{
    QStringList present;
    Rows info(db, S::tableInfo(table));
    while (info.next()) {
        const QString column = info.text(1);
        const QString type = info.text(2);
        present << column;
        if (column.compare(S::kId, Qt::CaseInsensitive) != 0 && required.contains(column, Qt::CaseInsensitive) &&
            TextAffinity::altersText(type)) {
            report.warnings << u"column %1.%2 is declared \"%3\": texts that look like numbers (007, 1.50, 1e3) "
                               u"would be stored as numbers"_s.arg(table, column, type);
        }
    }
    // Asked before present.isEmpty(), because a failed read may leave the list empty too and would
    // then be reported as a missing table.
    if (!info.error().isEmpty()) {
        report.refusals << u"cannot read the columns of %1: %2"_s.arg(table, info.error());
        return;
    }
    // SQLite answers table_info for an unknown table with no rows and no error.
    if (present.isEmpty()) {
        report.refusals << u"the table %1 is missing"_s.arg(table);
        return;
    }
    for (const QString &column : required) {
        if (!present.contains(column, Qt::CaseInsensitive))
            report.refusals << u"the table %1 has no column %2"_s.arg(table, column);
    }
    if (!present.contains(S::kId, Qt::CaseInsensitive))
        return;
    Rows nonInteger(db, S::countNonIntegerIds(table));
    if (nonInteger.next() && nonInteger.integer(0) > 0)
        report.warnings << u"%1 rows of %2 have an ID that is no integer"_s.arg(nonInteger.integer(0)).arg(table);
}

} // namespace

namespace {

// integrity_check first reads every page of the file, all in one step; then it reads each row again
// and looks it up in each index, which reads as much again or more, how much SQLite does not tell.
void checkIntegrity(sqlite3 *db, qint64 bytes, const LibraryCheck::Progress &progress, QStringList &problems)
{
    // With a file of 8192 bytes, 4096 read is passed on as (4096, 8192), and 12288 read as (12288,
    // -1), since the first pass is then over.
    const CountingReads::Scope counting([&progress, bytes](qint64 read) {
        if (progress)
            progress(read, read <= bytes ? bytes : -1);
    });
    Rows integrity(db, S::kIntegrityCheck);
    QStringList found;
    // An intact file gives the single row "ok"; a damaged one gives a row for each problem found.
    while (integrity.next()) {
        if (integrity.text(0) != u"ok"_s)
            found << integrity.text(0);
    }
    if (!integrity.error().isEmpty())
        problems << u"integrity_check failed: %1"_s.arg(integrity.error());
    // Of 35 rows the first 20 are kept, so a badly damaged file does not flood the report.
    for (const QString &problem : std::as_const(found).first(qMin<qsizetype>(found.size(), 20)))
        problems << u"integrity_check: %1"_s.arg(problem);
}

// The file opened to be read only, its reads counted for a progress; nullptr with the reason in
// problems.
sqlite3 *openToRead(const QString &path, bool counted, QStringList &problems)
{
    if (!QFileInfo(path).isFile()) {
        problems << u"%1 is not a file"_s.arg(path);
        return nullptr;
    }
    sqlite3 *db = nullptr;
    const int rc = ReadingFlags::open(path, &db, counted ? CountingReads::vfsName() : nullptr);
    // SQLite may hand out a handle even when opening fails, so it is closed here too; closing
    // nullptr does nothing. The text comes from the result code because there may be no handle to
    // ask.
    if (rc != SQLITE_OK) {
        problems << u"cannot open: %1"_s.arg(QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close_v2(db);
        return nullptr;
    }
    // Waits up to a second for another connection's lock before a statement fails as busy. The
    // caller now owns the handle and has to close it.
    sqlite3_busy_timeout(db, 1000);
    return db;
}

} // namespace

QStringList LibraryCheck::integrityProblems(const QString &path)
{
    QStringList problems;
    if (sqlite3 *db = openToRead(path, false, problems)) {
        checkIntegrity(db, QFileInfo(path).size(), {}, problems);
        sqlite3_close_v2(db);
    }
    return problems;
}

LibraryCheck::Report LibraryCheck::run(const QString &path, const Progress &progress)
{
    Report report;
    sqlite3 *db = openToRead(path, bool(progress), report.refusals);
    if (!db)
        return report;
    checkIntegrity(db, QFileInfo(path).size(), progress, report.refusals);
    // Damage ends the check here, so what follows reads tables that integrity_check found no fault
    // with.
    if (report.refusals.isEmpty()) {
        checkTable(db, S::kSnippetTable, S::snippetColumns(), report);
        checkTable(db, S::kCategoryTable, S::categoryColumns(), report);
        Rows triggers(db, S::kSelectTriggers);
        while (triggers.next()) {
            report.warnings << u"trigger %1 on %2 may change or swallow what the program saves"_s.arg(triggers.text(0),
                                                                                                      triggers.text(1));
        }
        Rows mode(db, S::kJournalMode);
        if (mode.next())
            report.notes << u"journal mode: %1"_s.arg(mode.text(0));
    }
    sqlite3_close_v2(db);
    return report;
}
