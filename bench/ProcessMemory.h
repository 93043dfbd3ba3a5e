#pragma once

// The memory this process holds, in MB, as the system counts it.
namespace ProcessMemory {

// Resident now, for the progress lines.
double currentMb();
// The most it has held resident since it started.
double peakMb();

} // namespace ProcessMemory
