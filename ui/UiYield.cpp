#include "ui/UiYield.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>

#include <utility>

UiYield::Loop::Loop(UiYield &yield, std::function<void()> beforeYield)
    : m_yield(yield)
    , m_beforeYield(std::move(beforeYield))
{
    m_yield.enterLoop(&m_beforeYield);
}

UiYield::Loop::~Loop()
{
    if (m_beforeYield)
        m_beforeYield();
    m_yield.leaveLoop();
}

void UiYield::Loop::YieldToUi()
{
    m_yield.yieldIfDue();
}

UiYield::UiYield(QObject *parent)
    : QObject(parent)
{
}

UiYield::~UiYield()
{
    if (loopRunning())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool UiYield::loopRunning() const
{
    return !m_beforeYield.isEmpty();
}

void UiYield::enterLoop(std::function<void()> *beforeYield)
{
    if (!loopRunning()) {
        m_yielded = false;
        m_sinceYield.start();
        QCoreApplication::instance()->installEventFilter(this);
    }
    m_beforeYield.append(beforeYield);
}

void UiYield::leaveLoop()
{
    m_beforeYield.removeLast();
    if (loopRunning())
        return;

    QCoreApplication::instance()->removeEventFilter(this);
    // Input held back during the yields sits in the window system's queue, but the wake-up that
    // announced it was used up by the yields: without a fresh one a held click would wait for the
    // next unrelated event.
    if (m_yielded) {
        if (QAbstractEventDispatcher *dispatcher = QCoreApplication::eventDispatcher())
            dispatcher->wakeUp();
    }
    // Closing from inside the handler would pull the window away from under it: close once the
    // handler has returned to the event loop.
    for (const QPointer<QWidget> &window : std::exchange(m_heldCloses, {})) {
        if (window)
            QMetaObject::invokeMethod(
                window.data(), [window] { window->close(); }, Qt::QueuedConnection);
    }
}

void UiYield::yieldIfDue()
{
    if (m_sinceYield.elapsed() >= kYieldIntervalMs)
        yieldNow();
}

void UiYield::yieldNow()
{
    for (std::function<void()> *beforeYield : std::as_const(m_beforeYield)) {
        if (*beforeYield)
            (*beforeYield)();
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_yielded = true;
    m_sinceYield.start();
}

bool UiYield::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow()) {
            if (!m_heldCloses.contains(widget))
                m_heldCloses.append(widget);
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
