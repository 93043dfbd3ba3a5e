#pragma once

#include "ui/MessageRoutine.h"

#include <QString>
#include <QStringList>

// Runs the program until its main window has been closed, on the library that the command line
// (arguments, the program's name first) or the settings file in programDir names, by default db.Mdb
// in programDir. Returns the exit status: non-zero when the library could not be opened. A command line
// that asks for help or the version is answered, and one that is wrong refused, without a window.
int runProgram(const QString &programDir, const MessageRoutine &messages, const QStringList &arguments = {});
