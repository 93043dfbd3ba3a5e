#pragma once

#include "db/LibraryLocation.h"

#include <QSqlDatabase>
#include <QString>

// New library files, for the companion tool and the test fixtures.
// The program itself never creates a file or a table.
namespace Schema {

// Creates the two empty tables and their indexes in a new file at path. Refuses, with false
// and a reason in *error, when anything already exists at path, and leaves it untouched.
bool createLibrary(const QString &path, QString *error);

// The same two tables, and the index the category match reads, in a database on a server. Refuses,
// with false and a reason in *error, when the database already has a table of either name.
bool createServerLibrary(const LibraryLocation::ServerParameters &server, QString *error);

// The trigram index the quick search reads on a server library, adding pg_trgm to the database
// first where the role may; nothing is changed when both exist. False, with the server's reason
// in *error (and in the log), when either cannot be made: the quick search then reads every
// snippet.
bool addServerQuickSearchIndex(const QSqlDatabase &db, QString *error);

// Opens an existing file directly (no checks, never creating it), for tools and fixtures
// that fill or inspect it. closeDirect() closes it and removes the connection once the
// caller's copies of the handle are gone.
QSqlDatabase openDirect(const QString &path, const QString &connectionName);
void closeDirect(const QString &connectionName);

} // namespace Schema
