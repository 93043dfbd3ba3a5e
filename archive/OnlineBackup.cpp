#include "archive/OnlineBackup.h"

#include "archive/ArchiveLog.h"
#include "archive/DurableFile.h"
#include "archive/LibraryCheck.h"
#include "archive/PartFile.h"
#include "archive/ReadingFlags.h"
#include "db/SqliteFileName.h"
#include "archive/SideFiles.h"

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
// A write by another connection between two steps starts the copy over. After this many restarts
// the rest is copied in one step, which holds the library's read lock for that step alone.
constexpr int kRestartsBeforeOneStep = 3;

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
        return opened(path, sqlite3_open_v2(SqliteFileName::of(path).constData(), &m_db, flags, nullptr), error);
    }
    bool openToRead(const QString &path, QString *error)
    {
        return opened(path, ReadingFlags::open(path, &m_db), error);
    }
    sqlite3 *get() const { return m_db; }
    QString message() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

private:
    bool opened(const QString &path, int rc, QString *error)
    {
        if (rc != SQLITE_OK) {
            *error = u"cannot open %1: %2"_s.arg(path, QString::fromUtf8(sqlite3_errstr(rc)));
            return false;
        }
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        return true;
    }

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
    int restarts = 0;
    int lastRemaining = -1;
    while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (options.stop && options.stop->load()) {
            sqlite3_backup_finish(backup);
            *error = u"the copy was stopped"_s;
            return false;
        }
        rc = sqlite3_backup_step(backup, restarts < kRestartsBeforeOneStep ? options.pagesPerStep : -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++busy > kBusyRetries)
                break;
            sqlite3_sleep(100);
            continue;
        }
        busy = 0;
        const int remaining = sqlite3_backup_remaining(backup);
        if (lastRemaining >= 0 && remaining > lastRemaining)
            ++restarts;
        lastRemaining = remaining;
        if (options.progress)
            options.progress(remaining, sqlite3_backup_pagecount(backup));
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

// Only read: the copy never changes, journals, checkpoints or converts the library.
bool openSource(Handle &handle, const QString &path, QString *error)
{
    if (!QFileInfo(path).isFile()) {
        *error = u"%1 is not a file"_s.arg(path);
        return false;
    }
    return handle.openToRead(path, error);
}

// A copy counts only once SQLite finds it whole: a damaged library copies into a damaged file.
bool intact(const QString &path, const QString &what, QString *error)
{
    const QStringList problems = LibraryCheck::integrityProblems(path);
    if (problems.isEmpty())
        return true;
    *error = u"%1 is damaged: %2"_s.arg(what, problems.join(u"; "_s));
    return false;
}

} // namespace

bool OnlineBackup::toNewFile(const QString &source, const QString &destination, const Options &options, QString *error)
{
    const QFileInfo target(destination);
    bool copied = true;
    if (target.exists() || target.isSymLink()) {
        *error = u"%1 already exists"_s.arg(destination);
        copied = false;
    } else if (const QString stale = SideFiles::refusalFor(destination); !stale.isEmpty()) {
        *error = stale;
        copied = false;
    }
    PartFile part;
    copied = copied && part.make(destination, error);
    if (copied) {
        Handle from;
        Handle to;
        copied = openSource(from, source, error) && to.open(part.path(), SQLITE_OPEN_READWRITE, error) &&
                 copyPages(from.get(), to.get(), options, error);
    }
    copied = copied && DurableFile::sync(part.path(), error) && intact(part.path(), u"the copy"_s, error);
    // A journal put beside the destination meanwhile would still be played into the copy.
    if (copied) {
        if (const QString stale = SideFiles::refusalFor(destination); !stale.isEmpty()) {
            *error = stale;
            copied = false;
        }
    }
    // A rename would replace a file that appeared meanwhile; a hard link refuses to.
    copied = copied && DurableFile::linkNew(part.path(), destination, error);
    part.remove();
    copied = copied && DurableFile::syncFolder(target.absolutePath(), error);
    if (!copied)
        qCWarning(lcArchive) << "backup of" << source << "to" << destination << "failed:" << *error;
    return copied;
}

bool OnlineBackup::intoExisting(const QString &source, const QString &destination, const Options &options,
                                QString *error)
{
    bool copied = false;
    {
        Handle from;
        Handle to;
        copied = openSource(from, source, error) && to.open(destination, SQLITE_OPEN_READWRITE, error) &&
                 copyPages(from.get(), to.get(), options, error);
    }
    // The commit ends with the removal of the journal: only a synced folder keeps that removal.
    copied = copied && intact(destination, destination, error) &&
             DurableFile::syncFolder(QFileInfo(destination).absolutePath(), error);
    if (!copied)
        qCWarning(lcArchive) << "copy of" << source << "into" << destination << "failed:" << *error;
    return copied;
}
