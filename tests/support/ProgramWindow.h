#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Runs work on the program's window once it stands active, from the event loop of the program's
// run. A one-shot timer whose slot waited for the window could fire inside the start's own yields
// (a slow read of the categories), before the window exists, and keep the start from going on
// until its wait ran out; this looks again every few milliseconds instead. A window that comes
// only after the patience ran out is closed without work, so the test fails on its own checks
// instead of hanging.
void onProgramWindow(QObject *context, std::function<void(QWidget *window)> work);
