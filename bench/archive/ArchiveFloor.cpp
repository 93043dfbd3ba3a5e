/*
 * Does the bare work of an export, an import and a backup with SQLite's C API alone, as the
 * measure for the program's own. Each function opens its own connections, does its work in one
 * pass and closes everything at a single exit, which works because SQLite's finalize and close
 * calls accept null. The row functions return the rows handled, or -1 when they could not start.
 */
#include "bench/archive/ArchiveFloor.h"

#include <QFile>

#include <cstdio>
#include <sqlite3.h>

namespace ArchiveFloor {

namespace {

// kInsert names the same seven columns in the same order, so column i of a row goes to parameter i
// + 1. Change both together, along with the loops that count to 7.
const char *const kSelect =
    "SELECT 源码名称, 源码分类, 代码区域, 引用Api, 引用数据, 引用常量, 源码备注 FROM 源码数据库 ORDER BY ID";
const char *const kInsert =
    "INSERT INTO 源码数据库 (源码名称, 源码分类, 代码区域, 引用Api, 引用数据, 引用常量, 源码备注) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)";

sqlite3 *open(const QString &path, int flags)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle that has to be closed.
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

} // namespace

qint64 exportRows(const QString &library, const QString &output)
{
    sqlite3 *db = open(library, SQLITE_OPEN_READONLY);
    std::FILE *out = std::fopen(QFile::encodeName(output).constData(), "wb");
    sqlite3_stmt *select = nullptr;
    // Stays -1 unless both files open and the statement is prepared, which tells a failure from an
    // empty library, whose result is 0.
    qint64 rows = -1;
    if (db && out && sqlite3_prepare_v2(db, kSelect, -1, &select, nullptr) == SQLITE_OK) {
        rows = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            for (int column = 0; column < 7; ++column) {
                std::fwrite(sqlite3_column_text(select, column), 1, size_t(sqlite3_column_bytes(select, column)), out);
                std::fputc('\t', out);
            }
            std::fputc('\n', out);
            ++rows;
        }
    }
    sqlite3_finalize(select);
    if (out)
        std::fclose(out);
    sqlite3_close_v2(db);
    return rows;
}

qint64 insertRows(const QString &source, const QString &target)
{
    sqlite3 *from = open(source, SQLITE_OPEN_READONLY);
    sqlite3 *to = open(target, SQLITE_OPEN_READWRITE);
    sqlite3_stmt *select = nullptr;
    sqlite3_stmt *insert = nullptr;
    qint64 rows = -1;
    // The synchronous setting cannot change inside a transaction, so it comes before BEGIN. One
    // transaction holds all the rows, so there is one commit for the whole import.
    if (from && to &&
        sqlite3_exec(to, "PRAGMA synchronous=FULL; BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(from, kSelect, -1, &select, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(to, kInsert, -1, &insert, nullptr) == SQLITE_OK) {
        rows = 0;
        while (rows >= 0 && sqlite3_step(select) == SQLITE_ROW) {
            // SQLite copies each text here, as the pointers from the select last only until its
            // next step.
            for (int column = 0; column < 7; ++column)
                sqlite3_bind_text(insert, column + 1,
                                  reinterpret_cast<const char *>(sqlite3_column_text(select, column)),
                                  sqlite3_column_bytes(select, column), SQLITE_TRANSIENT);
            // A failed insert sets -1, which ends the loop and skips the COMMIT; closing the
            // connection then rolls the rows back.
            rows = sqlite3_step(insert) == SQLITE_DONE ? rows + 1 : -1;
            // A statement has to be reset before new values can be bound to it.
            sqlite3_reset(insert);
        }
        if (rows >= 0 && sqlite3_exec(to, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            rows = -1;
    }
    sqlite3_finalize(select);
    sqlite3_finalize(insert);
    sqlite3_close_v2(from);
    sqlite3_close_v2(to);
    return rows;
}

bool backup(const QString &source, const QString &destination)
{
    sqlite3 *from = open(source, SQLITE_OPEN_READONLY);
    sqlite3 *to = open(destination, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    bool done = false;
    if (from && to) {
        sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
        // The -1 copies all remaining pages in this one step.
        done = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        // Finish stands before done so that it runs even after a failed step, since it also
        // releases the backup.
        done = sqlite3_backup_finish(backup) == SQLITE_OK && done;
    }
    sqlite3_close_v2(from);
    sqlite3_close_v2(to);
    return done;
}

} // namespace ArchiveFloor
