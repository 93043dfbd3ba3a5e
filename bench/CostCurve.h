#pragma once

#include "bench/CaseTimings.h"

#include <QList>
#include <QString>

class QTextStream;

// Each case's times at several library sizes, and how they grow from one size to the next.
class CostCurve
{
public:
    void add(int snippets, const QList<CaseTimings> &cases);

    // bench: curve CASE size=N ours_ms=X floor_ms=Y, case by case in the order measured, then
    // bench: growth CASE N1->N2 size_x=.. ours_x=.. floor_x=.. for each pair of neighbouring sizes.
    void print(QTextStream &out) const;

private:
    struct Point {
        QString name;
        int snippets;
        double oursMs;
        double floorMs;
    };
    QList<QString> names() const;
    QList<Point> pointsOf(const QString &name) const;

    QList<Point> m_points;
};
