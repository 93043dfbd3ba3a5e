#pragma once

// The tool's standard streams carry bytes exactly: a stored text, an export, an import file. On a
// system whose C library translates line ends in text mode they are put in binary mode before
// anything is read or written.
namespace StandardStreams {

// Binary stdin, stdout and stderr; a console shows UTF-8.
void makeExact();
bool stderrIsTerminal();

} // namespace StandardStreams
