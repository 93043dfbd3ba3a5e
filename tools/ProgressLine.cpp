/*
 * Redraws one line on stderr in place, from calls that may come far more often than the screen
 * needs. The constructor starts a clock that serves the first delay, the spacing of redraws and
 * the estimate, so the object belongs at the start of the work. update() drops calls that come too
 * soon, and the destructor erases the line only if one was drawn.
 */
#include "tools/ProgressLine.h"

#include "tools/StandardStreams.h"

#include <QLocale>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Often enough to see it move, seldom enough to cost nothing.
constexpr qint64 kRedrawMs = 200;

QString duration(qint64 seconds)
{
    // 3725 s gives 1 h 2 min: the smaller unit is cut off, not rounded.
    if (seconds < 60)
        return u"%1 s"_s.arg(seconds);
    if (seconds < 3600)
        return u"%1 min %2 s"_s.arg(seconds / 60).arg(seconds % 60);
    return u"%1 h %2 min"_s.arg(seconds / 3600).arg(seconds % 3600 / 60);
}

} // namespace

ProgressLine::ProgressLine(QString what, Unit unit)
    : m_what(std::move(what))
    , m_unit(unit)
    , m_terminal(StandardStreams::stderrIsTerminal())
{
    bool given = false;
    const int delay = qEnvironmentVariableIntValue("VANTREL_PROGRESS_DELAY_MS", &given);
    if (given && delay >= 0)
        m_delayMs = delay;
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
    if (now < m_delayMs || (m_shown && now - m_lastShownMs < kRedrawMs))
        return;
    m_lastShownMs = now;
    m_shown = true;
    QString line = u"\r\033[K%1: %2"_s.arg(m_what, amount(done));
    if (total >= 0) {
        // A count past the total stays at 100 %, and a total of 0 counts as finished, which also
        // avoids dividing by zero.
        line += u" of %1 (%2 %)"_s.arg(amount(total)).arg(total > 0 ? qMin(done, total) * 100 / total : 100);
        line += estimate(done, total);
    }
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

QString ProgressLine::amount(qint64 count) const
{
    if (m_unit == Unit::Bytes)
        return u"%1 MB"_s.arg(double(count) / (1024 * 1024), 0, 'f', 1);
    // The C locale leaves out group separators by default; clearing that option gives 1,234,567.
    static const QLocale grouped = [] {
        QLocale locale = QLocale::c();
        locale.setNumberOptions(QLocale::DefaultNumberOptions);
        return locale;
    }();
    return grouped.toString(count);
}

// The time so far, shared out over what is left at the pace so far.
QString ProgressLine::estimate(qint64 done, qint64 total) const
{
    if (done <= 0 || done >= total)
        return {};
    // After 10 s with 30 of 120 done, 10 * 90 / 30 gives 30 s.
    const double nanoseconds = double(m_timer.nsecsElapsed()) * double(total - done) / double(done);
    return u", about %1 left"_s.arg(duration(qMax(qint64(1), qint64(nanoseconds / 1e9 + 0.5))));
}
