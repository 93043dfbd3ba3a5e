#pragma once

#include <QtGlobal>

#include <functional>

// Runs step and tells whether the event loop ran while the step was under way and part of its
// result had arrived: a zero-time timer that fires only when the event loop runs reads progress,
// and one reading lies strictly between the value before the step and the value after it. A
// step that holds the event loop until it has finished never gives such a reading.
bool uiRanWhileArriving(const std::function<void()> &step, const std::function<qint64()> &progress);
