#include "tools/ReaderLimits.h"

// No limits are set on Windows: its build has no reader to run (libmdb is not built for it, and
// import-access says so), and the caller's wall-clock limit stays in force whatever the system.
namespace ReaderLimits {

bool limitsMemory()
{
    return false;
}

void apply(QProcess &, qint64, int) {}

} // namespace ReaderLimits
