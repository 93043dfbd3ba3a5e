#pragma once

#include <QElapsedTimer>
#include <QString>

// A line on stderr that tells how far long work has come: done, of how much, and about how long it
// still takes. Shown only on a terminal, and only once the work has taken more than a second
// (VANTREL_PROGRESS_DELAY_MS sets another delay); cleared when the work ends.
class ProgressLine
{
public:
    // What is counted: things (snippets, pages), or bytes, shown in MB.
    enum class Unit { Items, Bytes };

    explicit ProgressLine(QString what, Unit unit = Unit::Items);
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    // total < 0 when it is not known; then no estimate is given.
    void update(qint64 done, qint64 total = -1);

private:
    QString amount(qint64 count) const;
    QString estimate(qint64 done, qint64 total) const;

    QString m_what;
    Unit m_unit;
    bool m_terminal = false;
    bool m_shown = false;
    qint64 m_delayMs = 1000;
    QElapsedTimer m_timer;
    qint64 m_lastShownMs = 0;
};
