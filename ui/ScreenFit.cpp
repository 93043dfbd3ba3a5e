#include "ui/ScreenFit.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace {

// The frame the window system will put around the window: known once it has been shown, else
// the style's notion of a title bar and border.
QMargins frameOf(QWidget *window)
{
    if (const QWindow *handle = window->windowHandle(); handle && handle->isVisible())
        return handle->frameMargins();
    const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {border, title + border, border, border};
}

} // namespace

void fitToScreen(QWidget *window)
{
    QScreen *screen = window->screen();
    if (const QWidget *parent = window->parentWidget())
        screen = parent->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = frameOf(window);
    const QSize outer = window->size().grownBy(frame);
    if (outer.width() <= available.width() && outer.height() <= available.height())
        return;
    const QSize fitted = outer.boundedTo(available.size()).shrunkBy(frame);
    window->setMinimumSize(window->minimumSize().boundedTo(fitted));
    window->resize(fitted);
    const QSize fittedOuter = fitted.grownBy(frame);
    window->move(available.left() + (available.width() - fittedOuter.width()) / 2,
                 available.top() + (available.height() - fittedOuter.height()) / 2);
}
