#include "ui/ScreenFit.h"

#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// The frame the window system puts around the window: known once it has been shown, else the
// style's notion of a title bar and border.
QMargins frameOf(QWidget *window)
{
    if (const QWindow *handle = window->windowHandle(); handle && handle->isVisible())
        return handle->frameMargins();
    const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {border, title + border, border, border};
}

QScreen *screenOf(QWidget *window)
{
    if (const QWidget *parent = window->parentWidget())
        return parent->screen();
    return window->screen();
}

// Fits a window of the given size to its screen; false when it fits as it is.
bool fit(QWidget *window, const QSize &size)
{
    QScreen *screen = screenOf(window);
    if (!screen)
        return false;
    const QRect available = screen->availableGeometry();
    const QMargins frame = frameOf(window);
    const QSize outer = size.grownBy(frame);
    if (outer.width() <= available.width() && outer.height() <= available.height())
        return false;
    const QSize fitted = outer.boundedTo(available.size()).shrunkBy(frame);
    // Its layout would hold it at the layout's size; this is now the least it can be made.
    window->setMinimumSize(fitted);
    window->resize(fitted);
    const QSize fittedOuter = fitted.grownBy(frame);
    window->move(available.left() + (available.width() - fittedOuter.width()) / 2,
                 available.top() + (available.height() - fittedOuter.height()) / 2);
    return true;
}

// Fits the window once more when it has been shown, with the frame it really got.
class RefitOnShow : public QObject
{
public:
    RefitOnShow(QWidget *window, const QSize &size)
        : QObject(window)
        , m_window(window)
        , m_size(size)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show) {
            // The frame is known once the window system has put the window up.
            QTimer::singleShot(0, this, [this] {
                fit(m_window, m_size);
                deleteLater();
            });
            m_window->removeEventFilter(this);
        }
        return false;
    }

private:
    QWidget *m_window;
    const QSize m_size;
};

} // namespace

void fitToScreen(QWidget *window)
{
    const QSize size = window->size();
    if (fit(window, size))
        new RefitOnShow(window, size);
}
