#pragma once

// The memory this process holds, in MB, as the system counts it.
namespace ProcessMemory {

// Resident now, for the progress lines.
double currentMb();
// The most it has held resident since it started.
double peakMb();
// Starts a new high-water mark from what is resident now, after handing the memory freed so far
// back to the system, so that peakSinceResetMb() tells what one stretch of work needed on top of
// what stays. Where the system keeps no resettable mark, the mark stays the process's own.
void resetPeak();
double peakSinceResetMb();

} // namespace ProcessMemory
