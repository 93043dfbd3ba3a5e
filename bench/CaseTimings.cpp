/*
 * Collects the millisecond samples of one case in separate lists and turns them into figures only
 * when asked, so samples can be added between reads. The program's and the floor's samples go
 * through the same summary, which keeps their ratio like for like; the naive and unsorted ones are
 * reduced to a median whatever the summary.
 */
#include "bench/CaseTimings.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::Literals::StringLiterals;

CaseTimings::CaseTimings(QString name, Summary summary)
    : m_name(std::move(name))
    , m_summary(summary)
{
}

void CaseTimings::addOurs(double ms)
{
    m_ours.append(ms);
}

void CaseTimings::addFloor(double ms)
{
    m_floor.append(ms);
}

void CaseTimings::addNaive(double ms)
{
    m_naive.append(ms);
}

void CaseTimings::addFloorUnsorted(double ms)
{
    m_floorUnsorted.append(ms);
}

void CaseTimings::setFirst(double oursMs, double floorMs)
{
    m_firstOurs = oursMs;
    m_firstFloor = floorMs;
}

const QString &CaseTimings::name() const
{
    return m_name;
}

double CaseTimings::oursMs() const
{
    return summed(m_ours);
}

double CaseTimings::floorMs() const
{
    return summed(m_floor);
}

double CaseTimings::summed(const QList<double> &samples) const
{
    // An empty list goes to median, which gives 0, so the code below has at least one sample to
    // index.
    if (m_summary == Summary::Median || samples.isEmpty())
        return median(samples);
    QList<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    // The nearest-rank percentile: the smallest sample that 95 % of them do not exceed.
    const auto rank = qsizetype(std::ceil(0.95 * double(sorted.size())));
    // With 30 samples, 28.5 rounds up to rank 29, index 28, the second largest; with 10, rank 10
    // is the largest.
    return sorted.at(std::clamp<qsizetype>(rank - 1, 0, sorted.size() - 1));
}

double CaseTimings::ratio() const
{
    const double floor = floorMs();
    // A floor of 0, as when nothing was recorded, gives a ratio of 0 instead of a division by
    // zero.
    return floor > 0 ? oursMs() / floor : 0;
}

QString CaseTimings::line() const
{
    const QString oursKey = m_summary == Summary::P95 ? u"p95_ms"_s : u"ours_ms"_s;
    QString line = u"bench: %1 %2=%3 floor_ms=%4 ratio=%5"_s.arg(m_name, oursKey)
                       .arg(oursMs(), 0, 'f', 2)
                       .arg(floorMs(), 0, 'f', 2)
                       .arg(ratio(), 0, 'f', 2);
    if (!m_floorUnsorted.isEmpty())
        line += u" floor_unsorted_ms=%1"_s.arg(median(m_floorUnsorted), 0, 'f', 2);
    if (m_summary == Summary::Median && m_firstFloor > 0)
        line += u" first_ms=%1 first_ratio=%2"_s.arg(m_firstOurs, 0, 'f', 2).arg(m_firstOurs / m_firstFloor, 0, 'f', 2);
    if (m_naive.isEmpty())
        return line;
    const double naive = median(m_naive);
    const double ours = oursMs();
    return line + u" naive_ms=%1 speedup=%2"_s.arg(naive, 0, 'f', 2).arg(ours > 0 ? naive / ours : 0, 0, 'f', 2);
}

// Takes a copy, so sorting leaves the recorded order alone. For 1, 2, 4, 9 the middle pair is 2
// and 4, giving 3.
double CaseTimings::median(QList<double> samples)
{
    if (samples.isEmpty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const qsizetype middle = samples.size() / 2;
    return samples.size() % 2 ? samples.at(middle) : (samples.at(middle - 1) + samples.at(middle)) / 2;
}
