/*
 * Starts the tool with the given options, waits for it to end and gathers its exit code and both
 * outputs. The options must be applied before the start, since they shape the new process.
 */
#include "support/ToolRun.h"
#include "support/TestPlatform.h"

#include <QDebug>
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
    // An exit code counts only after a normal exit within 120 s; a crash or a timeout becomes -1.
    // A tool still running then is killed as the QProcess is destroyed on return.
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit) {
        // A test only sees the exit code -1; the log says which of the two it was and why.
        const QByteArray out = tool.readAllStandardOutput();
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        qWarning().noquote() << "vantrel-db" << arguments.join(u' ')
                             << (tool.state() == QProcess::NotRunning ? "crashed:" : "did not end within 120 s:")
                             << tool.errorString() << "; its error output:" << err;
        return {-1, out, err};
    }
    return {tool.exitCode(), tool.readAllStandardOutput(), QString::fromUtf8(tool.readAllStandardError())};
}

QString toolPath()
{
    return QString::fromUtf8(VANTREL_DB_TOOL);
}
