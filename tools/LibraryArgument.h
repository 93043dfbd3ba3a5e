#pragma once

#include <QString>

class DbConnection;

// What the verbs take where they take a library: the path of a file, or a PostgreSQL connection URI
// naming a database on a server. Every verb goes through here, so a library named some other way is
// taught to the tool in this one place.
namespace LibraryArgument {

// Opens the library with the program's own checks. False with a reason in *error.
bool open(const QString &argument, DbConnection &connection, QString *error);
// True when the argument is a connection URI rather than a path, valid or not.
bool isServer(const QString &argument);
// True, with the reason in *error, when the argument names a server for a verb that works on a file as
// a whole; instead tells what does it on a server.
bool refusesServer(const QString &argument, const QString &onServer, QString *error);
// The file the argument names, for the verbs that work on the file as a whole.
QString file(const QString &argument);

} // namespace LibraryArgument
