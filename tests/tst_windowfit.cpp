/*
 * Opens the main window and its dialogs through MainWindowFixture and checks where their controls
 * stand after opening, growing, maximising and shrinking back. placesIn takes a snapshot of the
 * controls' rectangles, verifyFollows compares two snapshots with a table of Follow shares, and
 * verifyAllReachable judges one window by itself. A fresh fixture is made before each test row and
 * dropped after it, so no size carries over. An environment variable tells which screen the run is
 * on; on the small one the tests that grow windows by a fixed amount are skipped.
 */
#include "app/MainWindowControls.h"
#include "dialogs/AboutControls.h"
#include "dialogs/CategoryManagerControls.h"
#include "dialogs/SearchControls.h"
#include "dialogs/SnippetEntryControls.h"
#include "support/MainWindowFixture.h"
#include "support/Patience.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
namespace Main = MainWindowControls;
namespace Entry = SnippetEntryControls;
namespace Manager = CategoryManagerControls;
namespace Finder = SearchControls;
namespace About = AboutControls;

namespace {

// Where a control stands in its window, whatever its parents.
QRect placeOf(const QWidget *control)
{
    // A control's own geometry is relative to its parent, so one in a group box would seem to
    // stand still while the box moves. Mapping to the window makes all places comparable.
    return QRect(control->mapTo(control->window(), QPoint(0, 0)), control->size());
}

// Every control of a window that the window's .ui places, by name.
QMap<QString, QRect> placesIn(const QWidget *window)
{
    QMap<QString, QRect> places;
    for (const QWidget *control : window->findChildren<QWidget *>()) {
        const QWidget *parent = control->parentWidget();
        // Only direct children of the window and of group boxes count. The inner parts of
        // composite widgets, such as a viewport or a scroll bar, are left out, as are the names
        // beginning with qt_ that Qt gives its own helpers.
        if (!control->objectName().isEmpty() && !control->objectName().startsWith(u"qt_"_s) &&
            (parent == window || qobject_cast<const QGroupBox *>(parent)))
            places.insert(control->objectName(), placeOf(control));
    }
    return places;
}

// How a control is expected to follow a window that grows by (dx, dy): its rectangle's change,
// as shares of the growth, for x, y, width and height.
struct Follow {
    // With shares 0.25, 0, 0.75, 1 and a growth of 400 by 300, a control moves 100 to the right
    // and becomes 300 wider and 300 taller. Where x and width add up to 1, the right edge keeps
    // its distance from the window's right edge; y and height do the same for the lower edge.
    QString control;
    double x, y, width, height;
};

// The growth the window is given in the resize tests.
constexpr int kGrowX = 400;
// The quarter and half shares in the tables give whole pixels for both growths, such as 100 of 400
// and 150 of 300.
constexpr int kGrowY = 300;

} // namespace

// Needed for the follows column, whose lists are stored by meta type between the _data slot and
// the test.
Q_DECLARE_METATYPE(QList<Follow>)

// Windows that grow with the user's resizing, and that open fitted to a screen too small for
// them. Run twice: on a 1600 × 1000 screen, and on the same screen at twice the scale, where the
// main window's layout no longer fits (VANTREL_TEST_SCREEN_TOO_SMALL).
class TestWindowFit : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after every row of every test, not just once per test.
    void init();
    void cleanup();
    void mainWindowOpensFittedToItsScreen();
    void dialogsOpenFittedToTheScreen_data();
    void dialogsOpenFittedToTheScreen();
    void mainWindowGrowsAndShrinksBack();
    void maximisedTheOutputBoxTakesTheRoom();
    void dialogsGrow_data();
    void dialogsGrow();

private:
    static bool screenTooSmall();
    // Every named control lies inside the window, and no two top-level buttons overlap.
    static void verifyAllReachable(const QWidget *window);
    // A QVERIFY that fails in a helper marks the test as failed but returns from the helper only;
    // the calling test goes on with its next line.
    static void verifyFollows(const QMap<QString, QRect> &before, const QMap<QString, QRect> &after,
                              const QList<Follow> &follows, int dx, int dy);

    // Set from init to cleanup, so every test may use it without asking.
    std::unique_ptr<MainWindowFixture> m_fixture;
};

void TestWindowFit::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
}

void TestWindowFit::cleanup()
{
    // The fixture goes first, since its own window would otherwise count as one still visible.
    m_fixture.reset();
    verifyNoVisibleWindow();
}

bool TestWindowFit::screenTooSmall()
{
    // An unset variable or one that is no number reads as 0, which means the large screen.
    return qEnvironmentVariableIntValue("VANTREL_TEST_SCREEN_TOO_SMALL") == 1;
}

void TestWindowFit::verifyAllReachable(const QWidget *window)
{
    const QMap<QString, QRect> places = placesIn(window);
    QVERIFY(!places.isEmpty());
    for (auto place = places.cbegin(); place != places.cend(); ++place) {
        const QWidget *control = window->findChild<QWidget *>(place.key());
        // What is hidden on purpose need not be reachable, so its place does not matter.
        if (control->isHidden())
            continue;
        // The window's rect starts at 0,0, the same origin placeOf maps to, so the two can be
        // compared directly.
        QVERIFY2(window->rect().contains(place.value()), qPrintable(place.key()));
        // A control squeezed to no width or height could lie inside the window and still be of no
        // use.
        QVERIFY2(!place.value().isEmpty(), qPrintable(place.key()));
    }
    const QList<QPushButton *> buttons = window->findChildren<QPushButton *>();
    for (const QPushButton *a : buttons) {
        for (const QPushButton *b : buttons) {
            // geometry is relative to the parent, so only buttons with the same parent can be
            // compared this way.
            if (a != b && a->parentWidget() == b->parentWidget())
                QVERIFY2(!a->geometry().intersects(b->geometry()),
                         qPrintable(a->objectName() + u" over "_s + b->objectName()));
        }
    }
}

void TestWindowFit::verifyFollows(const QMap<QString, QRect> &before, const QMap<QString, QRect> &after,
                                  const QList<Follow> &follows, int dx, int dy)
{
    for (const Follow &follow : follows) {
        const QRect was = before.value(follow.control);
        const QRect is = after.value(follow.control);
        // The output box at 232,64 with size 576 by 304 and shares 0.25, 0, 0.75, 1 is expected at
        // 332,64 with 876 by 604 after a growth of 400 by 300.
        const QRect expected(was.x() + qRound(follow.x * dx), was.y() + qRound(follow.y * dy),
                             was.width() + qRound(follow.width * dx), was.height() + qRound(follow.height * dy));
        // One pixel either way is allowed on each value, for the rounding when a layout shares out
        // the space.
        QVERIFY2(qAbs(is.x() - expected.x()) <= 1 && qAbs(is.y() - expected.y()) <= 1 &&
                     qAbs(is.width() - expected.width()) <= 1 && qAbs(is.height() - expected.height()) <= 1,
                 qPrintable(u"%1: expected %2,%3 %4x%5, is %6,%7 %8x%9"_s.arg(follow.control)
                                .arg(expected.x())
                                .arg(expected.y())
                                .arg(expected.width())
                                .arg(expected.height())
                                .arg(is.x())
                                .arg(is.y())
                                .arg(is.width())
                                .arg(is.height())));
    }
}

void TestWindowFit::mainWindowOpensFittedToItsScreen()
{
    QVERIFY(m_fixture->start());
    MainWindow &window = m_fixture->window();
    const QRect available = window.screen()->availableGeometry();
    // The frame is checked and not just the content, so the title bar has to be on the screen as
    // well.
    QVERIFY(available.contains(window.frameGeometry()));
    verifyAllReachable(&window);
    if (!screenTooSmall()) {
        // Where and as large as its layout has it.
        QCOMPARE(window.size(), QSize(823, 426));
        QCOMPARE(window.pos(), QPoint(50, 50));
        return;
    }
    // 823 wide on a screen 800 wide: as wide as the screen, the height of its layout, centred.
    QCOMPARE(available.width(), 800);
    // At twice the scale, 1600 × 1000 becomes 800 × 500, so only the width has to give way and 426
    // still fits. The check is repeated until it holds, since the window may take its final size
    // after it is shown.
    QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry().width(), available.width(), kPatienceMs);
    QCOMPARE(window.height(), 426);
    QCOMPARE(window.frameGeometry().center().y(), available.center().y());
    // 退出 is on the screen, at the right end of its row.
    const QRect exit = placeOf(m_fixture->control<QPushButton>(Main::kExitButton));
    // right is the last pixel inside the rectangle, x + width - 1, so it has to be less than the
    // window's width.
    QVERIFY(exit.right() < window.width());
    QVERIFY(exit.left() > placeOf(m_fixture->control<QPushButton>(Main::kAboutButton)).right());
}

void TestWindowFit::dialogsOpenFittedToTheScreen_data()
{
    QTest::addColumn<QString>("launcher");
    QTest::newRow("snippet entry") << Main::kAddSnippetButton;
    QTest::newRow("search") << Main::kSearchButton;
    QTest::newRow("category manager") << Main::kCategoryManagerButton;
    QTest::newRow("about") << Main::kAboutButton;
}

void TestWindowFit::dialogsOpenFittedToTheScreen()
{
    QFETCH(QString, launcher);
    QVERIFY(m_fixture->start());
    // The checks run in the callback because the dialog can be measured only while it is open.
    QVERIFY(m_fixture->whileDialogOpen(launcher, [&](QDialog *dialog) {
        QVERIFY(dialog->screen()->availableGeometry().contains(dialog->frameGeometry()));
        verifyAllReachable(dialog);
    }));
}

void TestWindowFit::mainWindowGrowsAndShrinksBack()
{
    if (screenTooSmall())
        QSKIP("the screen at twice the scale is too small to grow the window on");
    QVERIFY(m_fixture->start());
    MainWindow &window = m_fixture->window();
    // Taken before any resizing; both the growth and the return are measured against this
    // snapshot.
    const QMap<QString, QRect> designed = placesIn(&window);
    // The layout's places, as the .ui has them.
    QCOMPARE(designed.value(Main::kOutputBox), QRect(232, 64, 576, 304));
    QCOMPARE(designed.value(Main::kExitButton), QRect(712, 8, 104, 32));

    window.resize(window.size() + QSize(kGrowX, kGrowY));
    // The layout may follow the resize a little later. Once the output box has gone from 576 to
    // 876, the places of all controls are read in one go.
    QTRY_COMPARE_WITH_TIMEOUT(placeOf(m_fixture->control<QWidget>(Main::kOutputBox)).width(), 576 + kGrowX * 3 / 4,
                              kPatienceMs);
    // The tree takes a quarter of the added width and the output box the rest, so what stands
    // below the box moves by that quarter. The upper buttons stay where they are except 退出, which
    // keeps to the right edge.
    const QList<Follow> follows{
        {Main::kOutputBox, 0.25, 0, 0.75, 1}, {Main::kOutputGroup, 0.25, 0, 0.75, 1},
        {Main::kTree, 0, 0, 0.25, 1},         {Main::kAddSnippetButton, 0, 0, 0, 0},
        {Main::kAboutButton, 0, 0, 0, 0},     {Main::kExitButton, 1, 0, 0, 0},
        {Main::kReloadButton, 0, 1, 0, 0},    {Main::kCopyButton, 0.25, 1, 0, 0},
        {Main::kCodeRadio, 0.25, 1, 0, 0},    {Main::kNotesIndicator, 0.25, 1, 0, 0},
        {Main::kProjectLink, 0, 1, 0, 0},     {Main::kProjectNameBox, 1, 1, 0, 0},
    };
    verifyFollows(designed, placesIn(&window), follows, kGrowX, kGrowY);

    // Back at its layout's size, every control is back in its place; smaller it cannot be made.
    window.resize(823, 426);
    // The whole maps are compared, without the pixel of leeway verifyFollows gives, so rounding
    // must not add up over a grow and shrink.
    QTRY_COMPARE_WITH_TIMEOUT(placesIn(&window), designed, kPatienceMs);
    window.resize(600, 300);
    // Qt holds a resize to the minimum size at once, so no waiting is needed here.
    QCOMPARE(window.size(), QSize(823, 426));
}

void TestWindowFit::maximisedTheOutputBoxTakesTheRoom()
{
    QVERIFY(m_fixture->start());
    MainWindow &window = m_fixture->window();
    const QRect available = window.screen()->availableGeometry();
    // Measured before maximising, as the starting point for the gain in width.
    const int outputWidth = placeOf(m_fixture->control<QWidget>(Main::kOutputBox)).width();
    window.showMaximized();
    QTRY_VERIFY_WITH_TIMEOUT(window.isMaximized(), kPatienceMs);
    // The maximised state can be reported before the new size arrives, so the size is waited for
    // separately.
    QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry().size(), available.size(), kPatienceMs);
    // At a width of 1600 the window has gained 777, and three quarters of that is 582.75, so the
    // share can be met only to within a pixel. On the small screen the window did not open 823
    // wide, and this sum does not apply.
    const QRect output = placeOf(m_fixture->control<QWidget>(Main::kOutputBox));
    // The output box takes three quarters of what the window gained across, the tree the rest,
    // and the box's right edge stays under the right end of the button row.
    if (!screenTooSmall())
        QVERIFY(qAbs(output.width() - outputWidth - 0.75 * (window.width() - 823)) <= 1);
    // In the layout the box ends at 232 + 576 = 808 and 退出 at 712 + 104 = 816, which is where the
    // 8 comes from.
    QCOMPARE(output.right(), placeOf(m_fixture->control<QWidget>(Main::kExitButton)).right() - 8);
    verifyAllReachable(&window);
    window.showNormal();
}

void TestWindowFit::dialogsGrow_data()
{
    QTest::addColumn<QString>("launcher");
    QTest::addColumn<QList<Follow>>("follows");

    // The boxes form two columns that share the added width equally, and two rows that share the
    // added height. The data types box, for one, moves down 150 and grows by 200 by 150, while the
    // notes box below keeps its height and takes the full width.
    QTest::newRow("snippet entry")
        << Main::kAddSnippetButton
        << QList<Follow>{{Entry::kNameBox, 0, 0, 0.5, 0},          {Entry::kCategoryChoice, 0.5, 0, 0.5, 0},
                         {Entry::kCodeBox, 0, 0, 0.5, 0.5},        {Entry::kDllDeclarationsBox, 0.5, 0, 0.5, 0.5},
                         {Entry::kDataTypesBox, 0, 0.5, 0.5, 0.5}, {Entry::kConstantsBox, 0.5, 0.5, 0.5, 0.5},
                         {Entry::kNotesBox, 0, 1, 1, 0},           {Entry::kAddButton, 1, 1, 0, 0},
                         {Entry::kBackButton, 1, 1, 0, 0}};
    QTest::newRow("search") << Main::kSearchButton
                            << QList<Follow>{
                                   {Finder::kNameBox, 0, 0, 1, 0},      {Finder::kNotesBox, 0, 0, 1, 0},
                                   {Finder::kByNameCheck, 0, 0, 0, 0},  {Finder::kDescendingRadio, 1, 0, 0, 0},
                                   {Finder::kSearchButton, 0, 1, 0, 0}, {Finder::kBackButton, 1, 1, 0, 0}};
    // The list takes all the growth in both directions, so the controls beside it move right and
    // those below it move down.
    QTest::newRow("category manager") << Main::kCategoryManagerButton
                                      << QList<Follow>{
                                             {Manager::kNewNameBox, 0, 0, 1, 0},   {Manager::kAddButton, 1, 0, 0, 0},
                                             {Manager::kCategoryList, 0, 0, 1, 1}, {Manager::kRenameToBox, 1, 0, 0, 0},
                                             {Manager::kRenameButton, 1, 0, 0, 0}, {Manager::kDeleteButton, 0, 1, 1, 0},
                                             {Manager::kBackButton, 1, 1, 0, 0}};
    QTest::newRow("about") << Main::kAboutButton
                           << QList<Follow>{{About::kBanner, 0, 0, 1, 0},
                                            {About::kContactText, 0, 0, 1, 1},
                                            {About::kVersionLabel, 0, 1, 0, 0},
                                            {About::kOkButton, 1, 1, 0, 0}};
}

// Grows the open dialog, checks each control against its shares, then goes back to the first size,
// where the places must match exactly.
void TestWindowFit::dialogsGrow()
{
    QFETCH(QString, launcher);
    QFETCH(QList<Follow>, follows);
    if (screenTooSmall())
        QSKIP("the screen at twice the scale is too small to grow the dialogs on");
    QVERIFY(m_fixture->start());
    QVERIFY(m_fixture->whileDialogOpen(launcher, [&](QDialog *dialog) {
        const QSize designed = dialog->size();
        const QMap<QString, QRect> before = placesIn(dialog);
        dialog->resize(designed + QSize(kGrowX, kGrowY));
        // The places are read only after the dialog has its new size.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->size(), designed + QSize(kGrowX, kGrowY), kPatienceMs);
        verifyFollows(before, placesIn(dialog), follows, kGrowX, kGrowY);
        verifyAllReachable(dialog);
        dialog->resize(designed);
        QTRY_COMPARE_WITH_TIMEOUT(placesIn(dialog), before, kPatienceMs);
    }));
}

QTEST_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
