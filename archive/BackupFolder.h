#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// The backups/ folder beside a library, and the names of the files in it.
namespace BackupFolder {

inline const QString kFolderName = QStringLiteral("backups");

// The folder beside the library at libraryPath.
QString of(const QString &libraryPath);
// The path of the library file a connection was opened on; empty when it names no local file.
QString libraryPathOf(const QSqlDatabase &db);
// Where the copies of what a connection's library loses go: beside its file, or for a database on a
// server in the program's data folder, since the server's own folders are no place of the user's. Empty when
// the connection names neither.
QString forLibrary(const QSqlDatabase &db);
// The folder, made when it is missing. False with a reason in *error.
bool ensure(const QString &folder, QString *error);
// A time stamp that sorts as the times do: 20261221-040512-123.
QString stamp(const QDateTime &when);
// The time a stamp names; invalid when it is none.
QDateTime timeOf(const QString &stamp);
// Text fit for a file name on every system: no separators, no reserved or control characters,
// at most 40 characters.
QString fileNamePart(const QString &text);

} // namespace BackupFolder
