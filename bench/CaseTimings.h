#pragma once

#include <QList>
#include <QString>

// The timed runs of one case, the program's and the floor's, and the line that reports them.
class CaseTimings
{
public:
    // How the samples are summed up: their median, or their 95th percentile (for cases whose
    // samples are single keystrokes, where the slow ones are what a user feels).
    enum class Summary { Median, P95 };
    explicit CaseTimings(QString name, Summary summary = Summary::Median);

    void addOurs(double ms);
    void addFloor(double ms);
    // The same action done the way it was before it was made faster, at the floor.
    void addNaive(double ms);
    // The floor's run less the time its sort of the names took, collation keys included.
    void addFloorUnsorted(double ms);
    // The warm-up run, the only one that finds nothing the program kept from a run before (a
    // listing's order, its rows): what a user waits for the first time.
    void setFirst(double oursMs, double floorMs);

    const QString &name() const;
    double oursMs() const;
    double floorMs() const;
    // The program's median over the floor's.
    double ratio() const;
    // bench: CASE ours_ms=X floor_ms=Y ratio=Z, then floor_unsorted_ms=U when the floor sorted, and
    // naive_ms=N speedup=N/X when there is a naive time, first_ms=F first_ratio=R for a median case;
    // p95_ms=X in place of ours_ms for a P95 case, its floor summed up the same way.
    QString line() const;

private:
    static double median(QList<double> samples);
    double summed(const QList<double> &samples) const;

    QString m_name;
    Summary m_summary;
    QList<double> m_ours;
    QList<double> m_floor;
    QList<double> m_naive;
    QList<double> m_floorUnsorted;
    double m_firstOurs = 0;
    double m_firstFloor = 0;
};
