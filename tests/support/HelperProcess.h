#pragma once

#include "support/Patience.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

// One run of the test helper (tests/helper) as a process of its own: a second program on the
// same library, a holder of a lock, a user who is killed in the middle of work. It answers in
// lines on its standard output; what it writes to its error output (a sanitizer's report, say)
// goes straight to the test's.
class HelperProcess
{
public:
    HelperProcess();
    // A helper still running is killed.
    ~HelperProcess();
    HelperProcess(const HelperProcess &) = delete;
    HelperProcess &operator=(const HelperProcess &) = delete;

    // The mode comes first; the helper's own usage lists them.
    bool start(const QStringList &arguments);
    // The next line the helper writes, or nothing when it ends or stays silent that long.
    std::optional<QString> nextLine(int timeoutMs = kPatienceMs);
    // Reads on until a line starting with prefix; that line, or nothing.
    std::optional<QString> lineStartingWith(const QString &prefix, int timeoutMs = kPatienceMs);
    // Every line read so far, in order, including those nextLine() has returned.
    QStringList lines() const;
    void writeLine(const QString &line);
    // SIGKILL: the helper gets no chance to finish anything. Waits until it is gone, then
    // collects whatever it had written.
    void kill();
    // Waits for the helper to end; true when it exited on its own with status 0.
    bool finish(int timeoutMs = kPatienceMs);

private:
    void collect();

    QProcess m_process;
    QByteArray m_partial;
    QStringList m_lines;
    qsizetype m_returned = 0;
};
