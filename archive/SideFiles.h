#pragma once

#include <QString>
#include <QStringList>

// The files SQLite keeps beside a library: its journal, its WAL log and the log's index. A journal or
// log left beside a path by an earlier file is played into whatever file is put there next, at its
// first opening, and that corrupts it for good; so a new library file is never put beside one.
namespace SideFiles {

inline const QStringList kSuffixes{QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

// Why no new library file may be put at path: the side file already there; empty when none is.
QString refusalFor(const QString &path);
// Removes every side file of path.
void removeAll(const QString &path);

} // namespace SideFiles
