#include "archive/ReadingFlags.h"

#include "db/SqliteFileName.h"

#include <QFile>
#include <QFileInfo>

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

int open(const QString &path, sqlite3 **db, const char *vfs)
{
    // Only a log that was there: one SQLite makes for this reading is empty, and removed at the close.
    const bool logThere = QFileInfo::exists(path + QStringLiteral("-wal"));
    const int rc = sqlite3_open_v2(SqliteFileName::of(path).constData(), db, of(path), vfs);
    if (rc == SQLITE_OK && logThere)
        sqlite3_db_config(*db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return rc;
}

} // namespace ReadingFlags
