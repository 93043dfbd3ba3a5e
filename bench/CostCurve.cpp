/*
 * Gathers the summed-up times of cases measured at several library sizes and prints them in two
 * passes: first each case's times by size, then the growth between neighbouring sizes. Points sit
 * in one flat list, which is grouped by case name and sorted by size at printing, so sizes may be
 * added in any order.
 */
#include "bench/CostCurve.h"

#include <QTextStream>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

void CostCurve::add(int snippets, const QList<CaseTimings> &cases)
{
    // The sums are taken here; samples added to a case afterwards do not reach the curve.
    for (const CaseTimings &timings : cases)
        m_points.append({timings.name(), snippets, timings.oursMs(), timings.floorMs()});
}

void CostCurve::print(QTextStream &out) const
{
    const QList<QString> cases = names();
    for (const QString &name : cases) {
        for (const Point &point : pointsOf(name)) {
            out << u"bench: curve %1 size=%2 ours_ms=%3 floor_ms=%4"_s.arg(name)
                       .arg(point.snippets)
                       .arg(point.oursMs, 0, 'f', 2)
                       .arg(point.floorMs, 0, 'f', 2)
                << Qt::endl;
        }
    }
    // Going from 1000 to 2500 snippets gives 2.5; a starting value of 0 gives 0.
    const auto growth = [](double to, double from) { return from > 0 ? to / from : 0; };
    for (const QString &name : cases) {
        const QList<Point> points = pointsOf(name);
        // Starts at the second point, so a case measured at one size has no growth line.
        for (qsizetype i = 1; i < points.size(); ++i) {
            const Point &from = points.at(i - 1);
            const Point &to = points.at(i);
            out << u"bench: growth %1 %2->%3 size_x=%4 ours_x=%5 floor_x=%6"_s.arg(name)
                       .arg(from.snippets)
                       .arg(to.snippets)
                       .arg(growth(to.snippets, from.snippets), 0, 'f', 1)
                       .arg(growth(to.oursMs, from.oursMs), 0, 'f', 2)
                       .arg(growth(to.floorMs, from.floorMs), 0, 'f', 2)
                << Qt::endl;
        }
    }
}

QList<QString> CostCurve::names() const
{
    QList<QString> names;
    for (const Point &point : m_points) {
        // Keeps the order in which the names were first added.
        if (!names.contains(point.name))
            names.append(point.name);
    }
    return names;
}

QList<CostCurve::Point> CostCurve::pointsOf(const QString &name) const
{
    QList<Point> points;
    std::copy_if(m_points.cbegin(), m_points.cend(), std::back_inserter(points),
                 [&](const Point &point) { return point.name == name; });
    // Points of equal size stay in the order they were added.
    std::stable_sort(points.begin(), points.end(),
                     [](const Point &a, const Point &b) { return a.snippets < b.snippets; });
    return points;
}
