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
// True when the argument has the form of a URI (scheme://...), whatever its scheme: never a path.
bool isUri(const QString &argument);
// The text with every password a URI or a connection option in it may carry replaced by ***, for
// messages: a mistyped URI must not put a password on the screen or into a log.
QString withoutSecrets(const QString &text);
// The file the argument names, for the verbs that work on the file as a whole.
QString file(const QString &argument);

} // namespace LibraryArgument
