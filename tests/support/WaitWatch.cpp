/*
 * Watches the events of the whole application through a filter on the QApplication, which must
 * therefore exist first. The timer and the filter both go by the override cursor.
 */
#include "support/WaitWatch.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

WaitWatch::WaitWatch()
{
    QApplication::instance()->installEventFilter(this);
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, this, [] {
        if (!busyCursorShown())
            return;
        // update() only schedules a paint, so the count grows only if the program keeps handling
        // events while it waits.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible())
                window->update();
        }
    });
    m_timer.start();
}

WaitWatch::~WaitWatch()
{
    QApplication::instance()->removeEventFilter(this);
}

int WaitWatch::paintsWhileBusy() const
{
    return m_paints;
}

bool WaitWatch::busyCursorShown()
{
    const QCursor *cursor = QApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::BusyCursor;
}

bool WaitWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && busyCursorShown())
        ++m_paints;
    return QObject::eventFilter(watched, event);
}
