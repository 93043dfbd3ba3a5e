#include "tools/StandardStreams.h"

#include <unistd.h>

namespace StandardStreams {

// POSIX streams never translate: nothing to do.
void makeExact() {}

bool stderrIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

} // namespace StandardStreams
