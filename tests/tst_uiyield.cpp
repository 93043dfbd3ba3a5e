#include "ui/UiYield.h"
#include "support/ArrivalWatch.h"
#include "support/WindowSystemInput.h"
#include "support/Patience.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// The yield of the row loops on its own, with no rows and no views: timers run while the loop goes
// on, and a click that arrives during a loop waits for its end and then runs at once, with
// nothing else happening to wake the program.
class TestUiYield : public QObject
{
    Q_OBJECT

private slots:
    void heldClickRunsAsSoonAsTheLoopEnds();
};

void TestUiYield::heldClickRunsAsSoonAsTheLoopEnds()
{
    QPushButton button(u"按钮"_s);
    button.resize(100, 30);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button, kPatienceMs));

    UiYield yield;
    QEventLoop eventLoop;
    bool loopRunningAtClick = true;
    connect(&button, &QPushButton::clicked, &eventLoop, [&] {
        loopRunningAtClick = yield.loopRunning();
        eventLoop.quit();
    });
    qint64 rows = 0;
    bool uiRanDuringLoop = false;
    QTimer::singleShot(0, &eventLoop, [&] {
        uiRanDuringLoop = uiRanWhileArriving(
            [&] {
                UiYield::Loop loop(yield);
                postClick(&button);
                QElapsedTimer clock;
                clock.start();
                while (clock.elapsed() < 200) {
                    ++rows;
                    loop.YieldToUi();
                }
            },
            [&] { return rows; });
    });
    QVERIFY2(execPatiently(eventLoop), "the click did not arrive after the loop");
    QVERIFY(uiRanDuringLoop);
    QVERIFY(!loopRunningAtClick);
}

QTEST_MAIN(TestUiYield)
#include "tst_uiyield.moc"
