#include "archive/ReadingFlags.h"

#include <QFile>

#include <sqlite3.h>

namespace ReadingFlags {

int of(const QString &path)
{
    // Bytes 18 and 19 of the header: 2 and 2 for a file in WAL mode.
    QFile file(path);
    const QByteArray header = file.open(QIODevice::ReadOnly) ? file.read(20) : QByteArray();
    const bool wal =
        header.size() == 20 && header.startsWith("SQLite format 3") && header.at(18) == 2 && header.at(19) == 2;
    return wal ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
}

} // namespace ReadingFlags
