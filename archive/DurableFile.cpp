#include "archive/DurableFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace DurableFile {

namespace {

bool syncPath(const QString &path, int flags, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        *error = u"cannot flush %1 to the disk: %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    return ::close(fd) == 0;
}

} // namespace

bool sync(const QString &path, QString *error)
{
    return syncPath(path, O_RDONLY, error);
}

bool syncFolder(const QString &folder, QString *error)
{
    return syncPath(folder, O_RDONLY | O_DIRECTORY, error);
}

bool linkNew(const QString &from, const QString &to, QString *error)
{
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        *error = u"cannot name the copy %1: %2"_s.arg(to, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

qintptr claimNew(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // flock, not fcntl: SQLite's own fcntl locks on the same file neither see it nor undo it.
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *error = u"cannot make %1: %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0) {
            ::close(fd);
            ::unlink(QFile::encodeName(path).constData());
        }
        return -1;
    }
    return fd;
}

void release(qintptr hold)
{
    if (hold >= 0)
        ::close(int(hold));
}

bool isClaimed(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be looked at may well be held: only a file that is gone is certainly not.
    if (fd < 0)
        return errno != ENOENT;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace DurableFile
