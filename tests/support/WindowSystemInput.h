#pragma once

class QWidget;

// Clicks a widget through the window system's input queue, the way a real click arrives: it is
// delivered by the event loop, not on the spot as QTest's clicks are.
void postClick(QWidget *widget);
