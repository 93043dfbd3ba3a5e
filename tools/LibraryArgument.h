#pragma once

#include <QString>

class DbConnection;

// What the verbs take where they take a library: today the path of a file. Every verb goes through
// here, so a library named some other way is taught to the tool in this one place.
namespace LibraryArgument {

// Opens the library with the program's own checks. False with a reason in *error.
bool open(const QString &argument, DbConnection &connection, QString *error);
// The file the argument names, for the verbs that work on the file as a whole.
QString file(const QString &argument);

} // namespace LibraryArgument
