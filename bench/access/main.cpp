// vantrel-bench-access: import-access of an Access file against its floor, the same rows read
// straight through libmdb (its own text conversion, bind size raised so that no memo is cut) and
// inserted straight through SQLite's C API into a new library, in one transaction, in this process.
//
//   vantrel-bench-access ACCESS-FILE [--runs N]
//
// Prints the median of N runs (7) of each, in milliseconds, and their ratio.

#include "db/Schema.h"
#include "db/SnippetFields.h"
#include "db/Statements.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <mdbtools.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;
namespace S = Statements;

namespace {

// mdb-export's bind size: enough for every memo of the fixtures, whose longest is 23 KB.
constexpr size_t kBindSize = 200000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One table's rows, the named columns bound; each row handed to insert as its texts.
bool readTable(MdbHandle *mdb, const QString &name, const QStringList &columns, sqlite3_stmt *insert)
{
    QByteArray tableName = name.toUtf8();
    MdbTableDef *table = mdb_read_table_by_name(mdb, tableName.data(), MDB_TABLE);
    if (!table || !mdb_read_columns(table))
        return false;
    std::vector<std::vector<char>> values(size_t(columns.size()), std::vector<char>(kBindSize));
    std::vector<int> lengths(size_t(columns.size()));
    for (qsizetype i = 0; i < columns.size(); ++i) {
        QByteArray column = columns[i].toUtf8();
        if (mdb_bind_column_by_name(table, column.data(), values[size_t(i)].data(), &lengths[size_t(i)]) < 0)
            return false;
    }
    mdb_rewind_table(table);
    bool stored = true;
    while (stored && mdb_fetch_row(table)) {
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(insert, int(i) + 1, values[i].data(), lengths[i], SQLITE_STATIC);
        stored = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    mdb_free_tabledef(table);
    return stored;
}

bool floorRun(const QByteArray &accessFile, const QString &library)
{
    QString error;
    if (!Schema::createLibrary(library, &error))
        return false;
    sqlite3 *db = nullptr;
    if (sqlite3_open(library.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    MdbHandle *mdb = mdb_open(accessFile.constData(), MDB_NOFLAGS);
    bool done = mdb && mdb_read_catalog(mdb, MDB_TABLE);
    if (mdb)
        mdb_set_bind_size(mdb, kBindSize);
    QStringList snippetColumns;
    for (const SnippetField &field : snippetFields())
        snippetColumns.append(field.column);
    sqlite3_stmt *addCategory = nullptr;
    sqlite3_stmt *addSnippet = nullptr;
    const QByteArray categorySql =
        u"INSERT INTO \"%1\" (\"%2\") VALUES (?)"_s.arg(S::kCategoryTable, S::kCategoryName).toUtf8();
    const QByteArray snippetSql =
        u"INSERT INTO \"%1\" (\"%2\") VALUES (?,?,?,?,?,?,?)"_s.arg(S::kSnippetTable, snippetColumns.join(u"\",\""_s))
            .toUtf8();
    done = done && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v2(db, categorySql.constData(), -1, &addCategory, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v2(db, snippetSql.constData(), -1, &addSnippet, nullptr) == SQLITE_OK &&
           readTable(mdb, S::kCategoryTable, {S::kCategoryName}, addCategory) &&
           readTable(mdb, S::kSnippetTable, snippetColumns, addSnippet) &&
           sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_finalize(addCategory);
    sqlite3_finalize(addSnippet);
    sqlite3_close(db);
    if (mdb)
        mdb_close(mdb);
    return done;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: vantrel-bench-access ACCESS-FILE [--runs N]\n");
        return 2;
    }
    const QString accessFile = arguments.at(1);
    const int runs = arguments.size() >= 4 && arguments.at(2) == u"--runs"_s ? arguments.at(3).toInt() : 7;
    const QString tool = QCoreApplication::applicationDirPath() + u"/../tools/vantrel-db"_s;
    std::vector<double> program;
    std::vector<double> floor;
    for (int run = 0; run <= runs; ++run) {
        QTemporaryDir folder;
        QElapsedTimer timer;
        timer.start();
        QProcess import;
        import.start(tool, {u"import-access"_s, folder.filePath(u"program.Mdb"_s), accessFile});
        if (!import.waitForFinished(120000) || import.exitCode() != 0) {
            std::fprintf(stderr, "import-access failed: %s\n", import.readAllStandardError().constData());
            return 1;
        }
        const double programMs = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        if (!floorRun(accessFile.toUtf8(), folder.filePath(u"floor.Mdb"_s))) {
            std::fprintf(stderr, "the floor failed\n");
            return 1;
        }
        const double floorMs = double(timer.nsecsElapsed()) / 1e6;
        // The first run warms the caches and is not counted.
        if (run > 0) {
            program.push_back(programMs);
            floor.push_back(floorMs);
        }
    }
    std::printf("import_access %s: program %.2f ms, floor %.2f ms, ratio %.2f (median of %d runs)\n",
                qPrintable(accessFile), median(program), median(floor), median(program) / median(floor), runs);
    return 0;
}
