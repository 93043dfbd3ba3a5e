// Windows: the C runtime opens the standard streams in text mode, which writes "\r\n" for every
// "\n" and ends a read at the first Ctrl+Z byte.
#include "tools/StandardStreams.h"

#include <cstdio>
#include <fcntl.h>
#include <initializer_list>
#include <io.h>

#include <windows.h>

namespace StandardStreams {

void makeExact()
{
    for (std::FILE *stream : {stdin, stdout, stderr})
        _setmode(_fileno(stream), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
}

bool stderrIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

} // namespace StandardStreams
