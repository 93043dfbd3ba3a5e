#include "support/ToolRun.h"
#include "support/TestPlatform.h"

#include <QProcess>

ToolRun runTool(const QStringList &arguments, const ToolOptions &options)
{
    QProcess tool;
    if (!options.environment.isEmpty())
        tool.setProcessEnvironment(options.environment);
    tool.setWorkingDirectory(options.workingDirectory);
    if (options.fileSizeLimit)
        TestPlatform::limitFileSize(tool, *options.fileSizeLimit, options.past == PastTheLimit::Kills);
    tool.start(toolPath(), arguments);
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit)
        return {-1, tool.readAllStandardOutput(), QString::fromUtf8(tool.readAllStandardError())};
    return {tool.exitCode(), tool.readAllStandardOutput(), QString::fromUtf8(tool.readAllStandardError())};
}

QString toolPath()
{
    return QString::fromUtf8(VANTREL_DB_TOOL);
}
