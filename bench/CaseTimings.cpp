#include "bench/CaseTimings.h"

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

CaseTimings::CaseTimings(QString name)
    : m_name(std::move(name))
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

const QString &CaseTimings::name() const
{
    return m_name;
}

double CaseTimings::oursMs() const
{
    return median(m_ours);
}

double CaseTimings::floorMs() const
{
    return median(m_floor);
}

double CaseTimings::ratio() const
{
    const double floor = floorMs();
    return floor > 0 ? oursMs() / floor : 0;
}

QString CaseTimings::line() const
{
    QString line = u"bench: %1 ours_ms=%2 floor_ms=%3 ratio=%4"_s.arg(m_name)
                       .arg(oursMs(), 0, 'f', 2)
                       .arg(floorMs(), 0, 'f', 2)
                       .arg(ratio(), 0, 'f', 2);
    if (!m_floorUnsorted.isEmpty())
        line += u" floor_unsorted_ms=%1"_s.arg(median(m_floorUnsorted), 0, 'f', 2);
    if (m_naive.isEmpty())
        return line;
    const double naive = median(m_naive);
    const double ours = oursMs();
    return line + u" naive_ms=%1 speedup=%2"_s.arg(naive, 0, 'f', 2).arg(ours > 0 ? naive / ours : 0, 0, 'f', 2);
}

double CaseTimings::median(QList<double> samples)
{
    if (samples.isEmpty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const qsizetype middle = samples.size() / 2;
    return samples.size() % 2 ? samples.at(middle) : (samples.at(middle - 1) + samples.at(middle)) / 2;
}
