#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// How long the window goes without a chance to paint or take input: a 1 ms timer, which fires only
// when the event loop runs, notes the longest gap between two of its firings while it watches.
class StallWatch : public QObject
{
    Q_OBJECT

public:
    explicit StallWatch(QObject *parent = nullptr);

    // A stretch starts now; the time to the first firing counts as a gap too.
    void start();
    // The stretch ends now, and so does its last gap.
    void stop();
    // The longest gap of every stretch since the last reset, in milliseconds.
    double longestGapMs() const;
    void reset();

private:
    void note();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};
