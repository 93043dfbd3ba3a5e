#pragma once

#include <QtGlobal>

class QProcess;

// The limits a reader of untrusted files runs under, set in the child process before it starts:
// at most memoryBytes of memory, cpuSeconds of processor time, and no core file. The caller keeps
// the wall-clock limit itself.
namespace ReaderLimits {

// True when the system lets this process limit the memory of its children (POSIX rlimits; not
// under AddressSanitizer, whose shadow memory any address-space limit forbids).
bool limitsMemory();
void apply(QProcess &process, qint64 memoryBytes, int cpuSeconds);

} // namespace ReaderLimits
