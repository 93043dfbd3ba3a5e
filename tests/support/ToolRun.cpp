#include "support/ToolRun.h"
#include "support/TestPlatform.h"

#include <QProcess>

ToolRun runTool(const QStringList &arguments, std::optional<qint64> fileSizeLimit, PastTheLimit past)
{
    QProcess tool;
    if (fileSizeLimit)
        TestPlatform::limitFileSize(tool, *fileSizeLimit, past == PastTheLimit::Kills);
    tool.start(toolPath(), arguments);
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit)
        return {-1, tool.readAllStandardOutput(), QString::fromUtf8(tool.readAllStandardError())};
    return {tool.exitCode(), tool.readAllStandardOutput(), QString::fromUtf8(tool.readAllStandardError())};
}

QString toolPath()
{
    return QString::fromUtf8(VANTREL_DB_TOOL);
}
