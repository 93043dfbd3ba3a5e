#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// vantrel-db run as a user runs it, as a process of its own.
struct ToolRun {
    // -1 when the tool did not end on its own (it crashed, was killed or hung).
    int exitCode = -1;
    QByteArray out;
    QString err;
};

enum class PastTheLimit {
    // A write beyond the limit fails, as on a disk that is full beyond that size.
    Fails,
    // The tool is killed by the system at that write, halfway through its work.
    Kills,
};

// With a file size limit (where the system has one: TestPlatform says), on storage that is full
// beyond that size.
ToolRun runTool(const QStringList &arguments, std::optional<qint64> fileSizeLimit = std::nullopt,
                PastTheLimit past = PastTheLimit::Fails);
// The path of the tool, for a test that drives the process itself.
QString toolPath();
