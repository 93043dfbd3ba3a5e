/*
 * Decides from the form of an argument whether it names a file or a database on a server, and
 * opens it on the caller's connection. open() and isServer() each parse the argument afresh
 * against the current directory, so they agree as long as that directory stays the same.
 * withoutSecrets() parses nothing: it masks by pattern, so it also works on text that is no valid
 * URI.
 */
#include "tools/LibraryArgument.h"

#include "db/DbConnection.h"
#include "db/LibraryLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace LibraryArgument {

namespace {

LibraryLocation locationOf(const QString &argument)
{
    return LibraryLocation::fromText(argument, QDir::currentPath());
}

} // namespace

bool open(const QString &argument, DbConnection &connection, QString *error)
{
    const LibraryLocation location = locationOf(argument);
    if (!location.isValid()) {
        *error = location.problemMessage();
        return false;
    }
    if (location.kind() == LibraryLocation::Kind::Server) {
        if (connection.connect(location))
            return true;
        // The URI may hold a user's names; the description holds no secret either way.
        *error = u"no library on %1: the server cannot be reached or the database lacks the two tables "
                 u"(vantrel-db create URI makes them)"_s.arg(location.description());
        return false;
    }
    if (!QFileInfo(argument).isFile()) {
        *error = u"%1 is not a file"_s.arg(argument);
        return false;
    }
    if (connection.ConnectAccess(file(argument), QString()))
        return true;
    *error = u"%1 is not a library the program can open (vantrel-db check %1 tells why)"_s.arg(argument);
    return false;
}

bool isServer(const QString &argument)
{
    const LibraryLocation location = locationOf(argument);
    // A URI refused for its form or for a password in it is still no path, so these two problems
    // count as a server although nothing can be opened from it.
    return location.kind() == LibraryLocation::Kind::Server ||
           location.problem() == LibraryLocation::Problem::PasswordInUri ||
           location.problem() == LibraryLocation::Problem::InvalidUri;
}

bool isUri(const QString &argument)
{
    return argument.contains(u"://"_s);
}

QString withoutSecrets(const QString &text)
{
    // After the user name up to the last '@' of the word, since an unencoded '@' may be part of it.
    static const QRegularExpression userPassword(u"(://[^\\s/@:]*):\\S*@"_s);
    // password='a b'&x=1 becomes password=***&x=1: the quoted form is tried first, or the mask
    // would stop at the blank.
    static const QRegularExpression passwordOption(u"((?:ssl)?password\\s*=\\s*)('[^']*'|[^&;\\s]*)"_s,
                                                   QRegularExpression::CaseInsensitiveOption);
    QString masked = text;
    masked.replace(userPassword, u"\\1:***@"_s);
    masked.replace(passwordOption, u"\\1***"_s);
    return masked;
}

QString file(const QString &argument)
{
    return argument;
}

} // namespace LibraryArgument
