#pragma once

class QWidget;

// A window that would reach beyond the available area of its screen (at twice the scale a window
// laid out for 1600 pixels no longer fits) is made as large as that area holds, frame included,
// and centred on it; a window that fits is left as it is. Call before the window is shown.
void fitToScreen(QWidget *window);
