#include "support/ProgramWindow.h"

#include "support/Patience.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

void onProgramWindow(QObject *context, std::function<void(QWidget *window)> work)
{
    auto *look = new QTimer(context);
    look->setInterval(10);
    QElapsedTimer waiting;
    waiting.start();
    QObject::connect(look, &QTimer::timeout, context, [look, waiting, work = std::move(work)] {
        QWidget *window = QApplication::activeWindow();
        if (!window)
            return;
        // Stopped, not deleted: work may run the event loop, which would delete the timer, and
        // this slot with it, under work's feet.
        look->stop();
        if (waiting.hasExpired(kPatienceMs)) {
            qWarning("the program's window became active only after %d ms", kPatienceMs);
            window->close();
            return;
        }
        work(window);
    });
    look->start();
}
