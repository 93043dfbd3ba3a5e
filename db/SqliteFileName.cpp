/*
 * Turns a path into the UTF-8 bytes SQLite opens.
 */
#include "db/SqliteFileName.h"

#include <QDir>

namespace SqliteFileName {

QByteArray of(const QString &path)
{
    return QDir::toNativeSeparators(path).toUtf8();
}

} // namespace SqliteFileName
