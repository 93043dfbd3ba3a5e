#include "bench/ProcessMemory.h"

#include <QFile>
#include <QList>

#include <algorithm>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace ProcessMemory {

double currentMb()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> pages = statm.readAll().split(' ');
    return pages.size() > 1 ? double(pages.at(1).toLongLong()) * double(getpagesize()) / (1024.0 * 1024.0) : 0;
}

namespace {

// The highest mark of the stretches before the last reset: the reset lowers the system's own.
double peakBeforeResetMb = 0;

} // namespace

double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux counts in kilobytes.
    return std::max(peakBeforeResetMb, double(usage.ru_maxrss) / 1024.0);
}

void resetPeak()
{
    peakBeforeResetMb = peakMb();
    malloc_trim(0);
    // Writing 5 resets the VmHWM of /proc/self/status to the resident size (Linux 4.0 and later);
    // getrusage keeps its own mark, which also takes in threads that have ended.
    QFile clearRefs(u"/proc/self/clear_refs"_s);
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

double peakSinceResetMb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmHWM:"))
            return double(line.mid(6).trimmed().split(' ').value(0).toLongLong()) / 1024.0;
    }
    return 0;
}

} // namespace ProcessMemory
