#include "tools/ReaderLimits.h"

#include <QProcess>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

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
#ifdef Q_OS_UNIX
    return !kAddressSanitizer;
#else
    return false;
#endif
}

void apply(QProcess &process, qint64 memoryBytes, int cpuSeconds)
{
#ifdef Q_OS_UNIX
    const bool memory = limitsMemory();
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
#else
    Q_UNUSED(process);
    Q_UNUSED(memoryBytes);
    Q_UNUSED(cpuSeconds);
#endif
}

} // namespace ReaderLimits
