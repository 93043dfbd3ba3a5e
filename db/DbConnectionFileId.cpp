/*
 * Tells which file a path names at this moment, from the device and inode the system reports.
 */
#include "db/DbConnection.h"

#include <QFile>

#include <sys/stat.h>

std::optional<DbConnection::FileId> DbConnection::fileIdOf(const QString &path)
{
    struct stat status {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileId{quint64(status.st_dev), quint64(status.st_ino)};
}
