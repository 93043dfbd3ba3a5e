#pragma once

#include <QString>

// How to open a library that is only to be read. Read only, so that nothing (a hot journal
// included) can be written to it; but a file in WAL mode read only would leave its -wal and -shm
// behind, since only a connection that may write removes them at its close. Reads through such
// a connection change nothing in the file.
namespace ReadingFlags {

int of(const QString &path);

} // namespace ReadingFlags
