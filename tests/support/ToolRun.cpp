#include "support/ToolRun.h"

#include <QProcess>

#include <csignal>

ToolRun runTool(const QStringList &arguments, std::optional<rlim_t> fileSizeLimit, PastTheLimit past)
{
    QProcess tool;
    if (fileSizeLimit) {
        tool.setChildProcessModifier([limit = *fileSizeLimit, past] {
            std::signal(SIGXFSZ, past == PastTheLimit::Fails ? SIG_IGN : SIG_DFL);
            rlimit size{};
            getrlimit(RLIMIT_FSIZE, &size);
            size.rlim_cur = limit;
            setrlimit(RLIMIT_FSIZE, &size);
        });
    }
    tool.start(toolPath(), arguments);
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit)
        return {-1, tool.readAllStandardOutput(), QString::fromUtf8(tool.readAllStandardError())};
    return {tool.exitCode(), tool.readAllStandardOutput(), QString::fromUtf8(tool.readAllStandardError())};
}

QString toolPath()
{
    return QString::fromUtf8(VANTREL_DB_TOOL);
}
