// Windows: no root, no other users to hand a folder to, processes by handle, and no per-process
// limit on file sizes.
#include "support/TestPlatform.h"

#include <windows.h>

using namespace Qt::Literals::StringLiterals;

namespace TestPlatform {

bool runningAsRoot()
{
    return false;
}

bool handTo(const QString &path, const char *user, QString *error)
{
    *error = u"cannot hand %1 to the user %2: the tests do not change owners on Windows"_s.arg(
        path, QString::fromLatin1(user));
    return false;
}

bool processGone(qint64 pid)
{
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return true;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

bool killAbruptly(qint64 pid)
{
    const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(pid));
    const bool killed = process && TerminateProcess(process, 1);
    if (process)
        CloseHandle(process);
    return killed;
}

bool makeFifo(const QString &)
{
    return false;
}

bool pauseProcess(qint64, bool)
{
    // The server tests that stop a process run on POSIX systems only.
    return false;
}

bool underWine()
{
    // Wine's ntdll has a function no Windows has.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

std::optional<QString> missing(Feature feature)
{
    switch (feature) {
    case Feature::FileSizeLimit: return u"Windows has no per-process file size limit"_s;
    case Feature::SymbolicLinks: return u"QFile::link makes a shortcut (.lnk) on Windows, not a symbolic link"_s;
    case Feature::ReplacingOpenFiles:
        return u"Windows refuses to rename over or delete a file that SQLite holds open"_s;
    case Feature::QuestionMarkInNames: return u"Windows file names cannot hold a question mark"_s;
    case Feature::Terminals: return u"the tests hand no pseudo-terminal to a process on Windows"_s;
    case Feature::Fifos: return u"Windows has no named pipes in the file system"_s;
    }
    return std::nullopt;
}

qint64 fileSizeLimit()
{
    return -1;
}

bool setFileSizeLimit(qint64)
{
    return false;
}

void limitFileSize(QProcess &, qint64, bool) {}

std::optional<QByteArray> runWithStderrOnTerminal(QProcess &, const QString &, const QStringList &)
{
    return std::nullopt;
}

} // namespace TestPlatform
