#pragma once

#include <QList>
#include <QString>

// The timed runs of one case, the program's and the floor's, and the line that reports them.
class CaseTimings
{
public:
    explicit CaseTimings(QString name);

    void addOurs(double ms);
    void addFloor(double ms);
    // The same action done the way it was before it was made faster, at the floor.
    void addNaive(double ms);
    // The floor's run less the time its sort of the names took, collation keys included.
    void addFloorUnsorted(double ms);

    const QString &name() const;
    double oursMs() const;
    double floorMs() const;
    // The program's median over the floor's.
    double ratio() const;
    // bench: CASE ours_ms=X floor_ms=Y ratio=Z, then floor_unsorted_ms=U when the floor sorted, and
    // naive_ms=N speedup=N/X when there is a naive time.
    QString line() const;

private:
    static double median(QList<double> samples);

    QString m_name;
    QList<double> m_ours;
    QList<double> m_floor;
    QList<double> m_naive;
    QList<double> m_floorUnsorted;
};
