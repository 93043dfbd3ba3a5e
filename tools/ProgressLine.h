#pragma once

#include <QElapsedTimer>
#include <QString>

// A line on stderr that tells how far long work has come. Shown only on a terminal, and only once
// the work has taken more than a second; cleared when the work ends.
class ProgressLine
{
public:
    explicit ProgressLine(QString what);
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    // total < 0 when it is not known.
    void update(qint64 done, qint64 total = -1);

private:
    QString m_what;
    bool m_terminal = false;
    bool m_shown = false;
    QElapsedTimer m_timer;
    qint64 m_lastShownMs = 0;
};
