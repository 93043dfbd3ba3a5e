#include "tools/LibraryArgument.h"

#include "db/DbConnection.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace LibraryArgument {

bool open(const QString &argument, DbConnection &connection, QString *error)
{
    if (!QFileInfo(argument).isFile()) {
        *error = u"%1 is not a file"_s.arg(argument);
        return false;
    }
    if (connection.ConnectAccess(file(argument), QString()))
        return true;
    *error = u"%1 is not a library the program can open (vantrel-db check %1 tells why)"_s.arg(argument);
    return false;
}

QString file(const QString &argument)
{
    return argument;
}

} // namespace LibraryArgument
