#include "tools/ProgressLine.h"

#include "tools/StandardStreams.h"

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

ProgressLine::ProgressLine(QString what)
    : m_what(std::move(what))
    , m_terminal(StandardStreams::stderrIsTerminal())
{
    m_timer.start();
}

ProgressLine::~ProgressLine()
{
    if (m_shown)
        std::fputs("\r\033[K", stderr);
}

void ProgressLine::update(qint64 done, qint64 total)
{
    if (!m_terminal)
        return;
    const qint64 now = m_timer.elapsed();
    if (now < 1000 || now - m_lastShownMs < 200)
        return;
    m_lastShownMs = now;
    m_shown = true;
    const QString line =
        total >= 0 ? u"\r%1: %2 of %3"_s.arg(m_what).arg(done).arg(total) : u"\r%1: %2"_s.arg(m_what).arg(done);
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}
