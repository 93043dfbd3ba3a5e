#pragma once

#include <QString>
#include <QtGlobal>

// Files that must be on the disk, not in a cache, before the program goes on; and files that one
// process makes and holds while it works on them. Every call to the system is here.
namespace DurableFile {

// Flushes the file's contents to the disk.
bool sync(const QString &path, QString *error);
// Flushes a folder's entries, so that a file just made or named there survives a power cut.
bool syncFolder(const QString &folder, QString *error);
// Gives the file at from the new name to, refusing when something exists there. The old name may
// stay as a second one (a hard link where the system has them) or go (a move): the caller removes it.
bool linkNew(const QString &from, const QString &to, QString *error);

// Makes a new, empty file at path and holds it until release(): a lock of its own, which the
// system lets go of when the process ends in any way, a kill included. -1 with a reason when the
// file cannot be made (or exists).
qintptr claimNew(const QString &path, QString *error);
void release(qintptr hold);
// True while a process holds the file made by claimNew.
bool isClaimed(const QString &path);

} // namespace DurableFile
