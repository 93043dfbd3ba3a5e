/*
 * Drives the main window through a fixture and checks that its tree shows what the snippet library
 * holds. A test usually files its rows before start(), because the category level is read there;
 * rows added later appear after a click on the reload button. Items are addressed by number: 0 is
 * the root, categories count from 1 in table order, and snippets take the following numbers as
 * their categories are opened. The last three tests use fills of 20,000 to 100,000 rows, long
 * enough to observe painting, a click and a close while a fill is still running.
 */
#include "support/ArrivalWatch.h"
#include "support/MainWindowFixture.h"
#include "support/WindowSystemInput.h"
#include "support/Patience.h"
#include "app/MainWindowControls.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
namespace Main = MainWindowControls;

namespace {

// The gestures that open a category: on the current item, or on the expander of another one.
enum class Expansion { DoubleClick, RightKey, PlusKey, ExpanderOfAnotherItem };

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template, which has to
// happen at global scope. The type can then be a test data column.
Q_DECLARE_METATYPE(Expansion)

using Snippets = QList<std::pair<QString, QString>>; // name, category

// The main tree: the category level from the category table, snippets beneath a category on
// demand, and the yield that keeps long fills painting without letting another handler in.
class TestCategoryTree : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadCategoryTree_data();
    void loadCategoryTree();
    void expandCategory_data();
    void expandCategory();
    void snippetItemsCarryTheirIds();
    void gesturesRaiseTheExpandEvent_data();
    void gesturesRaiseTheExpandEvent();
    void rebuildDropsSnippetItems();
    void categoriesArriveWhileTheWindowPaints();
    void clickDuringALoopRunsAfterIt();
    void closeDuringALoopWaitsForItsEnd();

private:
    // Each category item as "name=[child][child]...".
    QStringList categoryLevel() const;
    void fill(const QStringList &categories, const Snippets &snippets);
    // Opens the item's expander, as the user does with the mouse.
    void openExpander(int item);
    // Files count snippets named 片段000001 ... under the category.
    void addSnippets(const QString &category, int count);

    std::unique_ptr<MainWindowFixture> m_fixture;
};

void TestCategoryTree::init()
{
    // QTest calls init() before each data row as well as each plain test, so no row sees the items
    // or library rows of another, and item numbers start afresh.
    m_fixture = std::make_unique<MainWindowFixture>();
}

void TestCategoryTree::cleanup()
{
    // The fixture has to go first: its window may still be open when a test ends, and the check
    // after it is meant for windows that outlive the fixture.
    m_fixture.reset();
    verifyNoVisibleWindow();
}

QStringList TestCategoryTree::categoryLevel() const
{
    // Goes one level below the categories. A category that was never opened and one without
    // snippets both read as "甲=", so tests that must tell a repeated load from none also compare
    // the item count.
    QStringList level;
    const TreeItemModel &items = m_fixture->items();
    for (const int category : items.childItems(0)) {
        QString entry = items.ItemText(category) + u'=';
        for (const int child : items.childItems(category))
            entry += u'[' + items.ItemText(child) + u']';
        level.append(entry);
    }
    return level;
}

void TestCategoryTree::fill(const QStringList &categories, const Snippets &snippets)
{
    // Insertion order matters here: it sets the table order, and with it the item numbers that the
    // tests use.
    for (const QString &name : categories)
        m_fixture->library().addCategory(name);
    for (const auto &[name, category] : snippets)
        m_fixture->library().addSnippet(name, category);
}

void TestCategoryTree::addSnippets(const QString &category, int count)
{
    // The names get their leading zeros from the addition: i = 42 gives 1000042, and substr from
    // the second character leaves 000042. This holds up to 999999. The recursion starts at 1
    // before it looks at the limit, so a count below 1 would still insert one row. A failed
    // QVERIFY returns from this helper alone, not from the test that called it.
    QVERIFY(m_fixture->library().exec(
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :count) "
        u"INSERT INTO 源码数据库 (源码名称, 源码分类) SELECT '片段' || substr(CAST(1000000 + i AS TEXT), 2), :category FROM n"_s,
        {{u":count"_s, count}, {u":category"_s, category}}));
}

void TestCategoryTree::openExpander(int item)
{
    const QModelIndex index = m_fixture->items().indexOfItem(item);
    // expand() does nothing on an item that is already expanded, so no expand event would follow.
    // Collapsing first makes every call a real opening, which the rows that open an item twice
    // depend on.
    m_fixture->tree()->collapse(index);
    m_fixture->tree()->expand(index);
}

void TestCategoryTree::loadCategoryTree_data()
{
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QStringList>("expected");
    // The item number expected to be current after loading: the first category, or -1 when the
    // tree has no current item.
    QTest::addColumn<int>("current");

    QTest::newRow("empty table") << QStringList{} << QStringList{} << -1;
    // These names are in neither alphabetical nor code point order, so a sort slipped into the
    // query would show.
    QTest::newRow("in the order of the table") << QStringList{u"乙"_s, u"甲"_s, u"Zeta"_s, u"alpha"_s}
                                               << QStringList{u"乙="_s, u"甲="_s, u"Zeta="_s, u"alpha="_s} << 1;
    QTest::newRow("empty names get no item")
        << QStringList{QString(), u"甲"_s, QString()} << QStringList{u"甲="_s} << 1;
    QTest::newRow("only empty names") << QStringList{QString()} << QStringList{} << -1;
}

void TestCategoryTree::loadCategoryTree()
{
    QFETCH(QStringList, categories);
    QFETCH(QStringList, expected);
    QFETCH(int, current);

    fill(categories, {});
    QVERIFY(m_fixture->start());
    QCOMPARE(m_fixture->items().ItemText(0), u"分类查询"_s);
    QCOMPARE(m_fixture->items().itemImage(0), TreeItemModel::kRootImage);
    QCOMPARE(categoryLevel(), expected);
    QCOMPARE(m_fixture->items().itemAt(m_fixture->tree()->currentIndex()), current);
    QVERIFY(m_fixture->messages().shown().isEmpty());
}

void TestCategoryTree::expandCategory_data()
{
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<Snippets>("snippets");
    QTest::addColumn<QList<int>>("expand");
    QTest::addColumn<QStringList>("expected");
    // Counts the root, the categories and the loaded snippets. In "name order" that is 1 + 2 + 3 =
    // 6, since x belongs to the unopened 乙.
    QTest::addColumn<int>("itemCount");

    QTest::newRow("name order") << QStringList{u"甲"_s, u"乙"_s}
                                << Snippets{{u"c"_s, u"甲"_s}, {u"a"_s, u"甲"_s}, {u"b"_s, u"甲"_s}, {u"x"_s, u"乙"_s}}
                                << QList<int>{1} << QStringList{u"甲=[a][b][c]"_s, u"乙="_s} << 6;
    QTest::newRow("second expansion adds nothing")
        << QStringList{u"甲"_s} << Snippets{{u"a"_s, u"甲"_s}} << QList<int>{1, 1} << QStringList{u"甲=[a]"_s} << 3;
    // The other three differ from abc in case, a trailing blank or a leading blank. A looser
    // comparison would list them and raise the count above 1 + 1 + 1.
    QTest::newRow("category match is exact")
        << QStringList{u"abc"_s}
        << Snippets{{u"s1"_s, u"abc"_s}, {u"s2"_s, u"ABC"_s}, {u"s3"_s, u"abc "_s}, {u"s4"_s, u" abc"_s}}
        << QList<int>{1} << QStringList{u"abc=[s1]"_s} << 3;
    // Snippets are matched by the category's name, so both items called 甲 load the same two: 1 + 3
    // + 2 + 2 = 8. Opening 3 before 1 shows that the first load does not go to the wrong namesake.
    QTest::newRow("two categories of one name")
        << QStringList{u"甲"_s, u"乙"_s, u"甲"_s} << Snippets{{u"b"_s, u"甲"_s}, {u"a"_s, u"甲"_s}} << QList<int>{3, 1}
        << QStringList{u"甲=[a][b]"_s, u"乙="_s, u"甲=[a][b]"_s} << 8;
    // The root and two categories take 0 to 2, so the snippet 乙 becomes item 3 when 甲 is opened.
    // Opening item 3 must not load z, although its text equals a category's name; the count stays
    // at 4.
    QTest::newRow("snippet named like a category")
        << QStringList{u"甲"_s, u"乙"_s} << Snippets{{u"乙"_s, u"甲"_s}, {u"z"_s, u"乙"_s}} << QList<int>{1, 3}
        << QStringList{u"甲=[乙]"_s, u"乙="_s} << 4;
    QTest::newRow("category with a quote") << QStringList{u"O'Reilly"_s} << Snippets{{u"it's"_s, u"O'Reilly"_s}}
                                           << QList<int>{1} << QStringList{u"O'Reilly=[it's]"_s} << 3;
    QTest::newRow("empty snippet name is listed")
        << QStringList{u"甲"_s} << Snippets{{QString(), u"甲"_s}} << QList<int>{1} << QStringList{u"甲=[]"_s} << 3;
    // The one snippet is filed under 乙, which has no row in the category table, so it appears
    // nowhere.
    QTest::newRow("category without snippets, twice")
        << QStringList{u"甲"_s} << Snippets{{u"a"_s, u"乙"_s}} << QList<int>{1, 1} << QStringList{u"甲="_s} << 2;
    QTest::newRow("the root") << QStringList{u"甲"_s} << Snippets{{u"a"_s, u"甲"_s}} << QList<int>{0}
                              << QStringList{u"甲="_s} << 2;
}

void TestCategoryTree::expandCategory()
{
    QFETCH(QStringList, categories);
    QFETCH(Snippets, snippets);
    QFETCH(QList<int>, expand);
    QFETCH(QStringList, expected);
    QFETCH(int, itemCount);

    fill(categories, snippets);
    QVERIFY(m_fixture->start());
    for (const int item : expand) {
        m_fixture->click(item);
        openExpander(item);
    }
    QCOMPARE(categoryLevel(), expected);
    // Catches items that the strings cannot show, such as children added beneath a snippet.
    QCOMPARE(m_fixture->items().ItemCount(), itemCount);
}

void TestCategoryTree::snippetItemsCarryTheirIds()
{
    // The variables are named for neither insertion nor display order: the rows are added as
    // second, first, third and expected in the tree as second, third, first.
    const int second = m_fixture->library().addSnippet(u"同名"_s, u"甲"_s);
    const int first = m_fixture->library().addSnippet(u"A同名"_s, u"甲"_s);
    const int third = m_fixture->library().addSnippet(u"同名"_s, u"甲"_s);
    m_fixture->library().addCategory(u"甲"_s);
    QVERIFY(m_fixture->start());
    m_fixture->doubleClick(1);

    const TreeItemModel &items = m_fixture->items();
    const QList<int> children = items.childItems(1);
    QCOMPARE(children.size(), 3);
    // Chinese before Latin letters; of two names alike, the older snippet first.
    QCOMPARE(items.ItemValue(children.at(0)), second);
    QCOMPARE(items.ItemValue(children.at(1)), third);
    QCOMPARE(items.ItemValue(children.at(2)), first);
    for (const int child : children)
        QCOMPARE(items.itemImage(child), TreeItemModel::kSnippetImage);
    QVERIFY(m_fixture->tree()->isExpanded(items.indexOfItem(1)));
}

void TestCategoryTree::gesturesRaiseTheExpandEvent_data()
{
    QTest::addColumn<Expansion>("gesture");
    QTest::newRow("double-click") << Expansion::DoubleClick;
    QTest::newRow("right key") << Expansion::RightKey;
    QTest::newRow("plus key") << Expansion::PlusKey;
    QTest::newRow("expander of an item that is not current") << Expansion::ExpanderOfAnotherItem;
}

void TestCategoryTree::gesturesRaiseTheExpandEvent()
{
    QFETCH(Expansion, gesture);
    fill({u"甲"_s, u"乙"_s}, {{u"a"_s, u"乙"_s}, {u"b"_s, u"乙"_s}});
    QVERIFY(m_fixture->start());

    switch (gesture) {
    case Expansion::DoubleClick: m_fixture->doubleClick(2); break;
    case Expansion::ExpanderOfAnotherItem: {
        // Makes sure that item 2 is not current yet; otherwise the final check on the current item
        // would prove nothing about this gesture.
        QCOMPARE(m_fixture->items().itemAt(m_fixture->tree()->currentIndex()), 1);
        const QRect row = m_fixture->tree()->visualRect(m_fixture->items().indexOfItem(2));
        // visualRect() starts where the item's content starts, and the expander lies in the
        // indentation to the left of it. Half an indentation back hits its middle: with a left
        // edge of 40 and an indentation of 20, the click lands at x = 30.
        QTest::mouseClick(m_fixture->tree()->viewport(), Qt::LeftButton, {},
                          QPoint(row.left() - m_fixture->tree()->indentation() / 2, row.center().y()));
        break;
    }
    case Expansion::RightKey:
    case Expansion::PlusKey:
        m_fixture->click(2);
        m_fixture->pressKey(gesture == Expansion::RightKey ? Qt::Key_Right : Qt::Key_Plus);
        break;
    }
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // further macro arguments.
    QCOMPARE(categoryLevel(), (QStringList{u"甲="_s, u"乙=[a][b]"_s}));
    QCOMPARE(m_fixture->items().itemAt(m_fixture->tree()->currentIndex()), 2);
}

void TestCategoryTree::rebuildDropsSnippetItems()
{
    fill({u"甲"_s}, {{u"a"_s, u"甲"_s}});
    QVERIFY(m_fixture->start());
    m_fixture->doubleClick(1);
    QCOMPARE(categoryLevel(), QStringList{u"甲=[a]"_s});
    m_fixture->library().addCategory(u"新"_s);
    // The comparisons follow without a wait, so the rebuild has to be complete when click()
    // returns.
    m_fixture->control<QPushButton>(Main::kReloadButton)->click();
    QCOMPARE(categoryLevel(), (QStringList{u"甲="_s, u"新="_s}));
    QCOMPARE(m_fixture->items().itemAt(m_fixture->tree()->currentIndex()), 1);
}

void TestCategoryTree::categoriesArriveWhileTheWindowPaints()
{
    // Enough categories that reading them takes many yield intervals, also in a fast build.
    constexpr int kCategories = 100000;
    // Starts on an empty table so that the large fill happens inside the watched reload and not
    // during start().
    QVERIFY(m_fixture->start());
    QVERIFY(m_fixture->library().addCategories(kCategories));
    const bool uiRanWhileLoading =
        uiRanWhileArriving([&] { m_fixture->control<QPushButton>(Main::kReloadButton)->click(); },
                           [&] { return qint64(m_fixture->items().childItems(0).size()); });
    QCOMPARE(m_fixture->items().childItems(0).size(), kCategories);
    QVERIFY2(uiRanWhileLoading, "the window had no turn while the category level was filled");
}

void TestCategoryTree::clickDuringALoopRunsAfterIt()
{
    constexpr int kSnippets = 100000;
    m_fixture->library().addCategory(u"大"_s);
    addSnippets(u"大"_s, kSnippets);
    QVERIFY(m_fixture->start());

    auto *button = m_fixture->control<QPushButton>(Main::kSettingsButton);
    QEventLoop eventLoop;
    // Stays at -1 if the click never arrives, which tells that case from a click that found no
    // snippets.
    int snippetsWhenClicked = -1;
    bool uiRanDuringLoop = false;
    // The event loop is the context object, so the connection ends with this function's locals,
    // which the lambda holds by reference.
    connect(button, &QPushButton::clicked, &eventLoop, [&] {
        snippetsWhenClicked = int(m_fixture->items().childItems(1).size());
        eventLoop.quit();
    });
    // Queued rather than called directly, so that the expansion starts from inside the running
    // event loop. The inner timer is set before the expansion begins and is therefore already due
    // when the fill first yields.
    QTimer::singleShot(0, &eventLoop, [&] {
        // Runs during the first yield of the expansion below.
        QTimer::singleShot(0, &eventLoop, [&] { postClick(button); });
        uiRanDuringLoop = uiRanWhileArriving(
            [&] {
                m_fixture->click(1);
                openExpander(1);
            },
            [&] { return qint64(m_fixture->items().childItems(1).size()); });
    });
    QVERIFY2(execPatiently(eventLoop), "the click did not arrive after the expansion");
    // The tree showed part of the snippets while the rest were still being read.
    QVERIFY(uiRanDuringLoop);
    // The click waited for the expansion, which was not cut short by it.
    QCOMPARE(snippetsWhenClicked, kSnippets);
    // The button's own handler ran as well, and just once: a second message would make the list
    // longer.
    QCOMPARE(m_fixture->messages().takeShown(), (QList<ScriptedMessages::Shown>{{u"开发中！"_s, 64, u"提示"_s}}));
}

void TestCategoryTree::closeDuringALoopWaitsForItsEnd()
{
    constexpr int kSnippets = 20000;
    m_fixture->library().addCategory(u"大"_s);
    addSnippets(u"大"_s, kSnippets);
    QVERIFY(m_fixture->start());

    bool closedDuringLoop = false;
    // Queued before the expansion, to come due while it fills. The flag records whether close()
    // hid the window at once.
    QTimer::singleShot(0, &m_fixture->window(), [&] {
        m_fixture->window().close();
        closedDuringLoop = !m_fixture->window().isVisible();
    });
    m_fixture->click(1);
    openExpander(1);
    // Has to be read before the wait below, which runs events and lets the window close.
    QVERIFY(!closedDuringLoop);
    // A close that cut the fill short would leave fewer than 20,000 snippets here.
    QCOMPARE(m_fixture->items().childItems(1).size(), kSnippets);
    QTRY_VERIFY_WITH_TIMEOUT(!m_fixture->window().isVisible(), kPatienceMs);
}

// The .moc include after this line is needed because a class with Q_OBJECT is defined in a source
// file and not in a header.
QTEST_MAIN(TestCategoryTree)
#include "tst_categorytree.moc"
