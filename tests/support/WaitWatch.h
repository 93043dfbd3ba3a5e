#pragma once

#include <QObject>
#include <QTimer>

// What the program's windows did while the busy cursor showed a wait on the library: a timer asks
// them to repaint, as the window system does when a window is uncovered, and the paints that
// followed are counted.
class WaitWatch : public QObject
{
public:
    WaitWatch();
    ~WaitWatch() override;

    int paintsWhileBusy() const;
    static bool busyCursorShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTimer m_timer;
    int m_paints = 0;
};
