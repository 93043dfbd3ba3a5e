#pragma once

#include <QString>

// Files that must be on the disk, not in a cache, before the program goes on.
namespace DurableFile {

// Flushes the file's contents to the disk.
bool sync(const QString &path, QString *error);
// Flushes a folder's entries, so that a file just made or named there survives a power cut.
bool syncFolder(const QString &folder, QString *error);
// Gives the file at from the new name to, refusing when something exists there. The old name may
// stay as a second one (a hard link where the system has them) or go (a move): the caller removes it.
bool linkNew(const QString &from, const QString &to, QString *error);

} // namespace DurableFile
