#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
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

// Where and how the tool runs, beyond its arguments.
struct ToolOptions {
    // The tool's whole environment; empty, the test's own.
    QProcessEnvironment environment{};
    // The folder the tool runs in; empty, the test's current folder.
    QString workingDirectory{};
    // A file size limit (where the system has one: TestPlatform says), on storage that is full
    // beyond that size.
    std::optional<qint64> fileSizeLimit{};
    PastTheLimit past = PastTheLimit::Fails;
};

ToolRun runTool(const QStringList &arguments, const ToolOptions &options = {});
// The path of the tool, for a test that drives the process itself.
QString toolPath();
