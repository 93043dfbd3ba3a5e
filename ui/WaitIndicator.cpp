/*
 * The first stillWaiting() sets cursor and loop together; later calls only yield.
 */
#include "ui/WaitIndicator.h"

#include <QApplication>
#include <QCursor>

WaitIndicator::WaitIndicator(UiYield &yield)
    : m_yield(yield)
{
}

WaitIndicator::~WaitIndicator()
{
    waitOver();
}

void WaitIndicator::stillWaiting()
{
    if (!m_loop) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_loop.emplace(m_yield);
    }
    m_loop->YieldToUi();
}

void WaitIndicator::waitOver()
{
    // The destructor also comes here; an unmatched restore could pop another override cursor.
    if (!m_loop)
        return;
    m_loop.reset();
    QApplication::restoreOverrideCursor();
}
