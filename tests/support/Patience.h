#pragma once

#include <QEventLoop>
#include <QTimer>

// How long a test waits for something that must happen before it calls it a failure. Every wait
// ends as soon as what it waits for has happened, so this only bounds a test that went wrong: far
// beyond the slowest correct run (the sanitizer build on a machine that runs many suites at once),
// and within CTest's limit for a whole suite, so a stuck test still fails with its own message.
constexpr int kPatienceMs = 120'000;

// Runs the event loop until something quits it; false when the patience ran out first.
inline bool execPatiently(QEventLoop &loop)
{
    bool ranOut = false;
    QTimer::singleShot(kPatienceMs, &loop, [&] {
        ranOut = true;
        loop.quit();
    });
    loop.exec();
    return !ranOut;
}
