// Windows: FlushFileBuffers for a file's contents, MoveFileExW with MOVEFILE_WRITE_THROUGH for a
// name, a byte-range lock for a claimed file (let go of by the system when the process ends). NTFS keeps a folder's
// entries in its journal and has no call that flushes one folder alone: a name is durable once the move that made it
// returned, and a new file's entry once the file's own flush has committed the journal.
#include "archive/DurableFile.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

using namespace Qt::Literals::StringLiterals;

namespace DurableFile {

namespace {

std::wstring nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

QString lastErrorText()
{
    const DWORD code = GetLastError();
    wchar_t *text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString message = length ? QString::fromWCharArray(text, int(length)).trimmed() : u"error %1"_s.arg(code);
    LocalFree(text);
    return message;
}

} // namespace

bool sync(const QString &path, QString *error)
{
    // Flushing needs write access; the sharing flags let it run beside SQLite's own handles.
    const HANDLE file =
        CreateFileW(nativePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool flushed = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
    if (!flushed)
        *error = u"cannot flush %1 to the disk: %2"_s.arg(path, lastErrorText());
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return flushed;
}

bool syncFolder(const QString &folder, QString *error)
{
    if (!QFileInfo(folder).isDir()) {
        *error = u"cannot flush %1 to the disk: no such folder"_s.arg(folder);
        return false;
    }
    return true;
}

bool linkNew(const QString &from, const QString &to, QString *error)
{
    // Without MOVEFILE_REPLACE_EXISTING the move refuses a name that is taken.
    if (!MoveFileExW(nativePath(from).c_str(), nativePath(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
        *error = u"cannot name the copy %1: %2"_s.arg(to, lastErrorText());
        return false;
    }
    return true;
}

namespace {

// A byte far beyond any file's end, so that SQLite's own locks on the same file never meet it.
constexpr DWORD kClaimOffsetHigh = 0x7fffffff;

OVERLAPPED claimRange()
{
    OVERLAPPED range{};
    range.OffsetHigh = kClaimOffsetHigh;
    return range;
}

bool lockClaim(HANDLE file)
{
    OVERLAPPED range = claimRange();
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range);
}

} // namespace

qintptr claimNew(const QString &path, QString *error)
{
    const HANDLE file = CreateFileW(nativePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE || !lockClaim(file)) {
        *error = u"cannot make %1: %2"_s.arg(path, lastErrorText());
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            DeleteFileW(nativePath(path).c_str());
        }
        return -1;
    }
    return reinterpret_cast<qintptr>(file);
}

void release(qintptr hold)
{
    if (hold >= 0)
        CloseHandle(reinterpret_cast<HANDLE>(hold));
}

bool isClaimed(const QString &path)
{
    const HANDLE file =
        CreateFileW(nativePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A file that cannot be looked at may well be held: only a file that is gone is certainly not.
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        return code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND;
    }
    const bool free = lockClaim(file);
    const bool held = !free && GetLastError() == ERROR_LOCK_VIOLATION;
    if (free) {
        OVERLAPPED range = claimRange();
        UnlockFileEx(file, 0, 1, 0, &range);
    }
    CloseHandle(file);
    return held;
}

} // namespace DurableFile
