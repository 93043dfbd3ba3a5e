/*
 * Samples progress from a timer while step runs, then compares the samples with the values at
 * either end.
 */
#include "support/ArrivalWatch.h"

#include <QList>

#include <algorithm>
#include <QTimer>

bool uiRanWhileArriving(const std::function<void()> &step, const std::function<qint64()> &progress)
{
    const qint64 before = progress();
    QList<qint64> readings;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] { readings.append(progress()); });
    ticker.start(0);
    step();
    ticker.stop();
    const qint64 after = progress();
    // Going from 0 to 100, a reading of 40 counts, but 0 or 100 does not.
    return std::any_of(readings.cbegin(), readings.cend(),
                       [&](qint64 reading) { return qMin(before, after) < reading && reading < qMax(before, after); });
}
