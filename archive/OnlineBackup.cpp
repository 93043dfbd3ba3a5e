#include "archive/OnlineBackup.h"

#include "archive/ArchiveLog.h"
#include "archive/DurableFile.h"
#include "archive/ReadingFlags.h"
#include "db/SqliteFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// How long a step waits for another connection's lock before the copy gives up.
constexpr int kBusyTimeoutMs = 1000;
constexpr int kBusyRetries = 30;

class Handle
{
public:
    Handle() = default;
    ~Handle() { sqlite3_close_v2(m_db); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    bool open(const QString &path, int flags, QString *error)
    {
        // A plain file name, never a URI: no character of the path can add options.
        const int rc = sqlite3_open_v2(SqliteFileName::of(path).constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            *error = u"cannot open %1: %2"_s.arg(path, QString::fromUtf8(sqlite3_errstr(rc)));
            return false;
        }
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        return true;
    }
    sqlite3 *get() const { return m_db; }
    QString message() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

private:
    sqlite3 *m_db = nullptr;
};

bool copyPages(sqlite3 *source, sqlite3 *destination, const OnlineBackup::Options &options, QString *error)
{
    sqlite3_backup *backup = sqlite3_backup_init(destination, "main", source, "main");
    if (!backup) {
        *error = QString::fromUtf8(sqlite3_errmsg(destination));
        return false;
    }
    int rc = SQLITE_OK;
    int busy = 0;
    while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (options.stop && options.stop->load()) {
            sqlite3_backup_finish(backup);
            *error = u"the copy was stopped"_s;
            return false;
        }
        rc = sqlite3_backup_step(backup, options.pagesPerStep);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++busy > kBusyRetries)
                break;
            sqlite3_sleep(100);
            continue;
        }
        busy = 0;
        if (options.progress)
            options.progress(sqlite3_backup_remaining(backup), sqlite3_backup_pagecount(backup));
        if (rc == SQLITE_OK && options.pauseMs > 0)
            sqlite3_sleep(options.pauseMs);
    }
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE || finished != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errstr(rc != SQLITE_DONE ? rc : finished)) + u": "_s +
                 QString::fromUtf8(sqlite3_errmsg(destination));
        return false;
    }
    return true;
}

// Only read: the copy never changes, journals or converts the library.
bool openSource(Handle &handle, const QString &path, QString *error)
{
    if (!QFileInfo(path).isFile()) {
        *error = u"%1 is not a file"_s.arg(path);
        return false;
    }
    return handle.open(path, ReadingFlags::of(path), error);
}

QString temporaryName(const QString &destination)
{
    const QFileInfo info(destination);
    for (int i = 0;; ++i) {
        const QString candidate = info.dir().filePath(u".%1.part%2"_s.arg(info.fileName()).arg(i));
        if (!QFileInfo::exists(candidate) && !QFileInfo::exists(candidate + u"-journal"_s))
            return candidate;
    }
}

} // namespace

bool OnlineBackup::toNewFile(const QString &source, const QString &destination, const Options &options, QString *error)
{
    const QFileInfo target(destination);
    if (target.exists() || target.isSymLink()) {
        *error = u"%1 already exists"_s.arg(destination);
        return false;
    }
    const QString part = temporaryName(destination);
    bool copied = false;
    {
        Handle from;
        Handle to;
        copied = openSource(from, source, error) &&
                 to.open(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE, error) &&
                 copyPages(from.get(), to.get(), options, error);
    }
    copied = copied && DurableFile::sync(part, error);
    // A rename would replace a file that appeared meanwhile; a hard link refuses to.
    if (copied && !DurableFile::linkNew(part, destination, error))
        copied = false;
    QFile::remove(part);
    QFile::remove(part + u"-journal"_s);
    if (copied)
        copied = DurableFile::syncFolder(target.absolutePath(), error);
    if (!copied)
        qCWarning(lcArchive) << "backup of" << source << "to" << destination << "failed:" << *error;
    return copied;
}

bool OnlineBackup::intoExisting(const QString &source, const QString &destination, const Options &options,
                                QString *error)
{
    Handle from;
    Handle to;
    const bool copied = openSource(from, source, error) && to.open(destination, SQLITE_OPEN_READWRITE, error) &&
                        copyPages(from.get(), to.get(), options, error);
    if (!copied)
        qCWarning(lcArchive) << "copy of" << source << "into" << destination << "failed:" << *error;
    return copied;
}
