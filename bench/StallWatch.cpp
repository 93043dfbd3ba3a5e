/*
 * Each timer firing, and stop() itself, runs note(), which measures the time since the mark before
 * it and keeps the longest.
 */
#include "bench/StallWatch.h"

StallWatch::StallWatch(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(1);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &StallWatch::note);
    m_clock.start();
}

void StallWatch::start()
{
    m_lastNs = m_clock.nsecsElapsed();
    m_timer.start();
}

void StallWatch::stop()
{
    // Counts the time since the last firing, which no later timeout would report.
    note();
    m_timer.stop();
}

double StallWatch::longestGapMs() const
{
    return double(m_longestNs) / 1e6;
}

void StallWatch::reset()
{
    m_longestNs = 0;
}

void StallWatch::note()
{
    const qint64 now = m_clock.nsecsElapsed();
    m_longestNs = qMax(m_longestNs, now - m_lastNs);
    m_lastNs = now;
}
