/*
 * Runs the helper program and turns its output into lines. collect() moves whatever has arrived
 * into m_partial and cuts whole lines from it into m_lines; nextLine() hands those out in order,
 * with m_returned marking how far it has got. No line is dropped, so lines() can still show what
 * has been read past.
 */
#include "support/HelperProcess.h"

#include <QDeadlineTimer>

HelperProcess::HelperProcess()
{
    m_process.setProgram(QStringLiteral(VANTREL_TEST_HELPER));
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

HelperProcess::~HelperProcess()
{
    if (m_process.state() != QProcess::NotRunning)
        kill();
}

bool HelperProcess::start(const QStringList &arguments)
{
    m_process.setArguments(arguments);
    m_process.start();
    return m_process.waitForStarted();
}

void HelperProcess::collect()
{
    m_partial += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        // A Windows C runtime writes "\r\n" to a pipe in text mode.
        const qsizetype length = end > 0 && m_partial.at(end - 1) == '\r' ? end - 1 : end;
        // Decoded only once the line is complete: a read may end inside a multi-byte UTF-8
        // character. From "ab\ncd" the line "ab" is taken and "cd" waits for its line end.
        m_lines << QString::fromUtf8(m_partial.left(length));
        m_partial.remove(0, end + 1);
    }
}

std::optional<QString> HelperProcess::nextLine(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Collecting precedes the check for the helper's end, so lines it wrote just before ending
        // are still returned.
        collect();
        if (m_returned < m_lines.size())
            return m_lines.at(m_returned++);
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired())
            return std::nullopt;
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

std::optional<QString> HelperProcess::lineStartingWith(const QString &prefix, int timeoutMs)
{
    // One deadline for the whole search: of 30 s, 10 s spent on lines that do not match leave 20 s
    // for the rest.
    const QDeadlineTimer deadline(timeoutMs);
    while (const std::optional<QString> line = nextLine(int(qMax<qint64>(0, deadline.remainingTime())))) {
        if (line->startsWith(prefix))
            return line;
    }
    return std::nullopt;
}

QStringList HelperProcess::lines() const
{
    return m_lines;
}

void HelperProcess::writeLine(const QString &line)
{
    m_process.write(line.toUtf8() + '\n');
    m_process.waitForBytesWritten();
}

void HelperProcess::kill()
{
    m_process.kill();
    m_process.waitForFinished(-1);
    collect();
}

bool HelperProcess::finish(int timeoutMs)
{
    // Qt answers false for a process that has already ended.
    const bool ended = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
    collect();
    return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}
