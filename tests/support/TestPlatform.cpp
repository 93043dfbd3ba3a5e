/*
 * Answers the tests' questions about the system with POSIX calls and Linux's /proc. What concerns
 * a child process, its file size limit or its stderr, is set by a modifier that QProcess runs in
 * the child before the program starts, so the test process keeps its own settings.
 */
#include "support/TestPlatform.h"

#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace TestPlatform {

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

bool handTo(const QString &path, const char *user, QString *error)
{
    const passwd *account = ::getpwnam(user);
    if (!account) {
        *error = u"the user %1 is missing"_s.arg(QString::fromLatin1(user));
        return false;
    }
    if (::chown(QFile::encodeName(path).constData(), account->pw_uid, account->pw_gid) != 0) {
        *error = u"cannot hand %1 to the user %2"_s.arg(path, QString::fromLatin1(user));
        return false;
    }
    return true;
}

bool processGone(qint64 pid)
{
    // Signal 0 delivers nothing; it only checks that the process can be signalled.
    if (::kill(pid_t(pid), 0) != 0)
        return true;
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state letter follows the name in parentheses, and the name may itself hold a
    // parenthesis. In "42 (a) b) Z 1" the last one is the right one, and Z stands two characters
    // after it.
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.size() > end + 2 && line.at(end + 2) == 'Z';
}

bool killAbruptly(qint64 pid)
{
    return ::kill(pid_t(pid), SIGKILL) == 0;
}

bool pauseProcess(qint64 pid, bool paused)
{
    return ::kill(pid_t(pid), paused ? SIGSTOP : SIGCONT) == 0;
}

bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool underWine()
{
    return false;
}

std::optional<QString> missing(Feature)
{
    return std::nullopt;
}

qint64 fileSizeLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Without a limit this gives -1, which setFileSizeLimit() turns back into no limit, so a test
    // can restore what it read.
    return qint64(limit.rlim_cur);
}

namespace {

bool limitThisProcess(qint64 bytes, bool killed)
{
    // An ignored signal stays ignored across exec, so the choice also holds in the started
    // program.
    std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    // Only the soft limit moves; the hard one stays, so the limit can be raised again.
    limit.rlim_cur = rlim_t(bytes);
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

} // namespace

bool setFileSizeLimit(qint64 bytes)
{
    return limitThisProcess(bytes, false);
}

void limitFileSize(QProcess &process, qint64 bytes, bool killed)
{
    process.setChildProcessModifier([bytes, killed] { limitThisProcess(bytes, killed); });
}

std::optional<QByteArray> runWithStderrOnTerminal(QProcess &process, const QString &program,
                                                  const QStringList &arguments)
{
    int terminal = -1;
    int side = -1;
    if (::openpty(&terminal, &side, nullptr, nullptr, nullptr) != 0)
        return std::nullopt;
    ::fcntl(terminal, F_SETFL, ::fcntl(terminal, F_GETFL) | O_NONBLOCK);
    process.setChildProcessModifier([side] { ::dup2(side, STDERR_FILENO); });
    process.start(program, arguments);
    ::close(side);
    QByteArray shown;
    const auto drain = [&shown, terminal] {
        char buffer[4096];
        for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, got);
    };
    // Up to 2400 waits of 50 ms, 120 s in all, with reads between them so a full terminal buffer
    // cannot stall the program.
    for (int waited = 0; !process.waitForFinished(50) && waited < 2400; ++waited)
        drain();
    // Fetches what was written after the last read in the loop.
    drain();
    ::close(terminal);
    return shown;
}

} // namespace TestPlatform
