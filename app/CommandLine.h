#pragma once

#include <QStringList>

#include <optional>

// The program's own command line: --library LOCATION (read by LibraryLocation), --help and --version.
namespace CommandLine {

// nullopt when the program is to start. Otherwise it has answered on stdout (help, version: status 0)
// or refused the line on stderr with a usage line (status 2), and must end with that status.
// arguments starts with the program's name; Qt's own options are already taken out of it.
std::optional<int> answer(const QStringList &arguments);
// True when the line asks for help or the version, which answer() gives without a window system.
bool answersAlone(const QStringList &arguments);

} // namespace CommandLine
