#include "bench/ProcessMemory.h"

#include <QFile>
#include <QList>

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

double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux counts in kilobytes.
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace ProcessMemory
