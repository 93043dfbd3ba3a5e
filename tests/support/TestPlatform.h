#pragma once

#include <QProcess>
#include <QString>

#include <optional>

// What the tests ask of the system beyond Qt: who runs them, other processes, a per-process limit
// on file sizes (a full disk for this process alone). Where a system lacks something, the call says
// why, and the test that needs it skips with that reason.
namespace TestPlatform {

bool runningAsRoot();
// Gives the file or folder to the system user, or says why it cannot.
bool handTo(const QString &path, const char *user, QString *error);
// True when the process has ended (a zombie that nobody reaps counts as ended: it holds nothing).
bool processGone(qint64 pid);
// Ends the process at once, as a crash would.
bool killAbruptly(qint64 pid);
// Stops the process where it stands, as a hung server does, or lets it go on again.
bool pauseProcess(qint64 pid, bool paused);

// What a test may need of the system's files and processes.
enum class Feature {
    // A per-process limit on file sizes: a full disk for this process alone.
    FileSizeLimit,
    // QFile::link making a symbolic link.
    SymbolicLinks,
    // Renaming over, or deleting, a file that another handle holds open.
    ReplacingOpenFiles,
    // A question mark in a file or folder name.
    QuestionMarkInNames,
    // A pseudo-terminal handed to a process as its stderr.
    Terminals,
    // A named pipe in the file system, which blocks whoever opens it for reading.
    Fifos,
};
// Why this system lacks the feature, or nothing when it has it.
std::optional<QString> missing(Feature feature);
// Makes a named pipe at path.
bool makeFifo(const QString &path);
// True for a Windows executable that runs under Wine on another system.
bool underWine();
// The limit this process runs with now.
qint64 fileSizeLimit();
// A write past the limit then fails with EFBIG instead of ending the process.
bool setFileSizeLimit(qint64 bytes);
// The process, once started, runs with that limit; a write past it fails, or, with killed, ends the
// process as the system's signal does.
void limitFileSize(QProcess &process, qint64 bytes, bool killed = false);
// Runs the program to its end with its stderr on a new terminal, read meanwhile so that it never
// blocks: what it wrote there, or nothing when no terminal could be made.
std::optional<QByteArray> runWithStderrOnTerminal(QProcess &process, const QString &program,
                                                  const QStringList &arguments);

} // namespace TestPlatform
