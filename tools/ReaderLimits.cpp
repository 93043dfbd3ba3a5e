/*
 * Hooks resource limits into a QProcess so that they bind the child and not this process. apply()
 * must come before the process is started, since the hook runs only then.
 */
#include "tools/ReaderLimits.h"

#include <QProcess>

#include <sys/resource.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

} // namespace

namespace ReaderLimits {

bool limitsMemory()
{
    return !kAddressSanitizer;
}

void apply(QProcess &process, qint64 memoryBytes, int cpuSeconds)
{
    const bool memory = limitsMemory();
    // Captured by value, as the hook runs after apply() has returned; limitsMemory() is asked
    // beforehand, in the parent.
    process.setChildProcessModifier([memory, memoryBytes, cpuSeconds] {
        // Only async-signal-safe calls here: this runs between fork and exec.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const rlimit cpu{rlim_t(cpuSeconds), rlim_t(cpuSeconds)};
        setrlimit(RLIMIT_CPU, &cpu);
        if (memory) {
            const rlimit addressSpace{rlim_t(memoryBytes), rlim_t(memoryBytes)};
            setrlimit(RLIMIT_AS, &addressSpace);
        }
    });
}

} // namespace ReaderLimits
