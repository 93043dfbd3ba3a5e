#pragma once

#include "ui/MessageRoutine.h"

#include <QString>

// Runs the program on the library in programDir until its main window has been closed. Returns the
// exit status: non-zero when the library could not be opened.
int runProgram(const QString &programDir, const MessageRoutine &messages);
