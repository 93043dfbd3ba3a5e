#pragma once

#include <QString>

struct sqlite3;

// How to open a library that is only to be read. Read only, so that nothing (a hot journal
// included) can be written to it; but a file in WAL mode read only would leave its -wal and -shm
// behind, since only a connection that may write removes them at its close. Reads through such
// a connection change nothing in the file.
namespace ReadingFlags {

int of(const QString &path);

// Opens the library at path to be read only, as sqlite3_open_v2 does through the VFS named (the
// default when none), the handle to be closed whatever the result. A WAL log that lies beside it stays as it is: the
// last connection would otherwise merge it into the file at its close, which changes the file, as the program's own
// connection never does.
int open(const QString &path, sqlite3 **db, const char *vfs = nullptr);

} // namespace ReadingFlags
