#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Lets the window keep painting while a handler walks the rows of a query, without letting
// another handler start in the middle: waiting paint, timer and window events run, while mouse
// and key input is held back until the loop has ended and then delivered in order. A window that
// is asked to close during a loop closes once the handler that ran the loop has returned.
class UiYield : public QObject
{
    Q_OBJECT

public:
    // A real yield costs a re-layout and repaint of whatever changed, so it happens at most
    // this often; the calls in between cost a clock read.
    static constexpr qint64 kYieldIntervalMs = 15;

    // One row loop. Nested loops (a handler calling another) count as one.
    class Loop
    {
    public:
        // beforeYield runs before every real yield and once when the loop ends: the place to
        // hand rows gathered so far to the views in one batch.
        explicit Loop(UiYield &yield, std::function<void()> beforeYield = {});
        ~Loop();
        Loop(const Loop &) = delete;
        Loop &operator=(const Loop &) = delete;

        // Called after every row.
        void YieldToUi();

    private:
        UiYield &m_yield;
        std::function<void()> m_beforeYield;
    };

    explicit UiYield(QObject *parent = nullptr);
    ~UiYield() override;

    bool loopRunning() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void enterLoop(std::function<void()> *beforeYield);
    void leaveLoop();
    void yieldIfDue();
    void yieldNow();

    QList<std::function<void()> *> m_beforeYield;
    QList<QPointer<QWidget>> m_heldCloses;
    QElapsedTimer m_sinceYield;
    bool m_yielded = false;
};
