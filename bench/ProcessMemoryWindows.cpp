#include "bench/ProcessMemory.h"

#include <windows.h>

#include <psapi.h>

namespace ProcessMemory {

namespace {

PROCESS_MEMORY_COUNTERS counters()
{
    PROCESS_MEMORY_COUNTERS memory{};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    return memory;
}

} // namespace

double currentMb()
{
    return double(counters().WorkingSetSize) / (1024.0 * 1024.0);
}

double peakMb()
{
    return double(counters().PeakWorkingSetSize) / (1024.0 * 1024.0);
}

void resetPeak()
{
    // Windows keeps the peak working set for the life of the process.
}

double peakSinceResetMb()
{
    return peakMb();
}

} // namespace ProcessMemory
