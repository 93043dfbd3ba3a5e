#include "app/UiYield.h"
#include "support/WindowSystemInput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// The yield of the row loops on its own, with no rows and no views: a click that arrives during a
// loop waits for its end and then runs at once, with nothing else happening to wake the program.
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
    QVERIFY(QTest::qWaitForWindowExposed(&button));

    UiYield yield;
    QEventLoop eventLoop;
    bool loopRunningAtClick = true;
    bool watchdogFired = false;
    connect(&button, &QPushButton::clicked, &eventLoop, [&] {
        loopRunningAtClick = yield.loopRunning();
        eventLoop.quit();
    });
    QTimer::singleShot(0, &eventLoop, [&] {
        UiYield::Loop loop(yield);
        postClick(&button);
        QElapsedTimer rows;
        rows.start();
        while (rows.elapsed() < 200)
            loop.YieldToUi();
    });
    QTimer::singleShot(3000, &eventLoop, [&] {
        watchdogFired = true;
        eventLoop.quit();
    });
    eventLoop.exec();

    QVERIFY(!watchdogFired);
    QVERIFY(!loopRunningAtClick);
}

QTEST_MAIN(TestUiYield)
#include "tst_uiyield.moc"
