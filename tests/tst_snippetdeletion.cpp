/*
 * Deletes snippets through the main window's button and checks the messages, the table and the
 * tree afterwards. Each case starts from a fresh library with two categories and four snippets,
 * whose IDs are kept for comparison. A data table describes the cases; the test brings tree and
 * library into the state described, presses the button and compares the outcome with a snapshot
 * taken just before. A separate test covers a library without categories.
 */
#include "support/MainWindowFixture.h"
#include "app/MainWindowControls.h"

#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
namespace Main = MainWindowControls;

using Shown = ScriptedMessages::Shown;

namespace {

// The current item when 删除代码 is pressed: the root, none at all, the category 甲, or the n-th
// snippet under 甲.
enum class Current { Root, None, Category, Snippet };
// What happens to the library behind the program's back before the deletion.
enum class Fault { None, RowGone, Refused };

struct Situation {
    Current current;
    // Position among the children of 甲 in the tree, which runs against the order of insertion: the
    // cases expect 3 to be a, 1 to be one of the two 同, and 0 the one with the empty name.
    int snippet;
    bool expand;
    Fault fault;
    // Scripted reply to the question: 5 goes ahead with the deletion, 6 leaves everything as it
    // is. It has no effect where no question comes.
    int answer;
    QList<Shown> messages;
    // The current item's snippet.
    bool deleted;
    // The tree was built anew, with every category closed and 甲 current.
    bool rebuilt;
};

} // namespace

Q_DECLARE_METATYPE(Situation)

// Deleting the snippet of the current tree item: the refusals, the question, the deletion by ID
// and what the tree and the table look like afterwards.
class TestSnippetDeletion : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void situations_data();
    void situations();
    void withoutCategoriesNothingCanBeSelected();

private:
    QList<int> snippetIds();
    QString treeShape() const;

    std::unique_ptr<MainWindowFixture> m_fixture;
    // In order of insertion, so m_ids.at(0) is a. The IDs rise in that order, which is why the
    // list can be compared directly with snippetIds().
    QList<int> m_ids;
};

void TestSnippetDeletion::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
    TestLibrary &library = m_fixture->library();
    library.addCategory(u"甲"_s);
    library.addCategory(u"乙"_s);
    m_ids = {library.addSnippet(u"a"_s, u"甲"_s, u"code of a"_s), library.addSnippet(u"同"_s, u"甲"_s),
             library.addSnippet(u"同"_s, u"甲"_s), library.addSnippet(QString(), u"甲"_s)};
}

void TestSnippetDeletion::cleanup()
{
    m_fixture.reset();
}

QList<int> TestSnippetDeletion::snippetIds()
{
    QList<int> ids;
    for (const QVariantList &row : m_fixture->library().rows(u"SELECT \"ID\" FROM 源码数据库 ORDER BY \"ID\""_s))
        ids.append(row.at(0).toInt());
    return ids;
}

// Writes items and current index into one string, such as "[分类查询][甲][乙] current 1", so a single
// comparison covers the tree's content, its order and the current item.
QString TestSnippetDeletion::treeShape() const
{
    QString shape;
    const TreeItemModel &items = m_fixture->items();
    for (int item = 0; item < items.ItemCount(); ++item)
        shape += u'[' + items.ItemText(item) + u']';
    return shape + u" current "_s + QString::number(items.itemAt(m_fixture->tree()->currentIndex()));
}

void TestSnippetDeletion::situations_data()
{
    QTest::addColumn<Situation>("situation");

    const Shown category{u"不支持删除分类名称，目前只支持删除命令！"_s, 16, u"提示"_s};
    const Shown select{u"选择要删除的命令"_s, 16, u"提示"_s};
    const auto ask = [](const QString &name) {
        return Shown{u"是否要删除选中的： "_s + name + u" ？"_s, 68, u"提示"_s};
    };
    const Shown failed{u"删除失败！"_s, 16, u"提示"_s};

    QTest::newRow("root with children: the category refusal comes first")
        << Situation{Current::Root, 0, false, Fault::None, 5, QList<Shown>{category}, false, false};
    QTest::newRow("no current item") << Situation{Current::None,        0,     false, Fault::None, 5,
                                                  QList<Shown>{select}, false, false};
    QTest::newRow("an expanded category")
        << Situation{Current::Category, 0, true, Fault::None, 5, QList<Shown>{category}, false, false};
    QTest::newRow("an unexpanded category is no snippet either")
        << Situation{Current::Category, 0, false, Fault::None, 5, QList<Shown>{category}, false, false};
    QTest::newRow("answer no") << Situation{Current::Snippet,          3,     true, Fault::None, 6,
                                            QList<Shown>{ask(u"a"_s)}, false, false};
    QTest::newRow("answer yes") << Situation{Current::Snippet,          3,    true, Fault::None, 5,
                                             QList<Shown>{ask(u"a"_s)}, true, true};
    // Both rows have the same name, so a deletion by name would take two IDs out of the table and
    // the comparison with snippetIds() would fail.
    QTest::newRow("two of one name: only the current one goes")
        << Situation{Current::Snippet, 1, true, Fault::None, 5, QList<Shown>{ask(u"同"_s)}, true, true};
    QTest::newRow("an empty name") << Situation{Current::Snippet,
                                                0,
                                                true,
                                                Fault::None,
                                                5,
                                                QList<Shown>{{u"是否要删除选中的：  ？"_s, 68, u"提示"_s}},
                                                true,
                                                true};
    QTest::newRow("a row already gone still succeeds")
        << Situation{Current::Snippet, 3, true, Fault::RowGone, 5, QList<Shown>{ask(u"a"_s)}, true, true};
    QTest::newRow("a refused deletion keeps row and tree")
        << Situation{Current::Snippet, 3, true, Fault::Refused, 5, QList<Shown>{ask(u"a"_s), failed}, false, false};
}

void TestSnippetDeletion::situations()
{
    QFETCH(Situation, situation);

    QVERIFY(m_fixture->start());
    // Item 1 is 甲. Its snippets have to be in the tree before one can be clicked, so the snippet
    // cases set expand.
    if (situation.expand)
        m_fixture->doubleClick(1);
    switch (situation.current) {
    case Current::Root: m_fixture->click(0); break;
    // clear() drops the current index as well as the selection.
    case Current::None: m_fixture->tree()->selectionModel()->clear(); break;
    case Current::Category: m_fixture->click(1); break;
    case Current::Snippet: m_fixture->click(m_fixture->items().childItems(1).at(situation.snippet)); break;
    }
    // Comes after the tree was filled, so the tree still offers a row that the table no longer
    // has.
    if (situation.fault == Fault::RowGone)
        QVERIFY(m_fixture->library().exec(u"DELETE FROM 源码数据库 WHERE 源码名称 = 'a'"_s));
    if (situation.fault == Fault::Refused && TestLibrary::onServer())
        QSKIP("SQLite triggers and table definitions: a server library refuses through its role's rights instead");
    if (situation.fault == Fault::Refused)
        QVERIFY(m_fixture->library().exec(
            u"CREATE TRIGGER keep BEFORE DELETE ON 源码数据库 BEGIN SELECT RAISE(ABORT, 'kept'); END"_s));

    // Read before the press, because a rebuilt tree no longer has the item.
    const int currentId = m_fixture->items().ItemValue(m_fixture->items().itemAt(m_fixture->tree()->currentIndex()));
    const QString shapeBefore = treeShape();
    const QString outputBefore = m_fixture->control<QWidget>(Main::kOutputBox)->property("plainText").toString();
    m_fixture->messages().takeShown();
    m_fixture->messages().answerNext(situation.answer);
    m_fixture->control<QPushButton>(Main::kDeleteSnippetButton)->click();

    QCOMPARE(m_fixture->messages().takeShown(), situation.messages);
    QList<int> remaining = m_ids;
    if (situation.deleted)
        remaining.removeOne(currentId);
    // In the one case with this fault currentId is m_ids.at(0) too, so the second removal finds
    // nothing; it would matter if another item were current.
    if (situation.fault == Fault::RowGone)
        remaining.removeOne(m_ids.at(0));
    QCOMPARE(snippetIds(), remaining);
    QCOMPARE(treeShape(), situation.rebuilt ? u"[分类查询][甲][乙] current 1"_s : shapeBefore);
    // The viewer is not touched by a deletion.
    QCOMPARE(m_fixture->control<QWidget>(Main::kOutputBox)->property("plainText").toString(), outputBefore);
}

// Without categories the root has no children. Both with nothing clicked and with the root
// current, the answer is then the request to select a snippet, not the category refusal. The four
// snippets stay, although their category is gone.
void TestSnippetDeletion::withoutCategoriesNothingCanBeSelected()
{
    QVERIFY(m_fixture->library().exec(u"DELETE FROM 分类名称"_s));
    QVERIFY(m_fixture->start());
    const Shown select{u"选择要删除的命令"_s, 16, u"提示"_s};
    m_fixture->control<QPushButton>(Main::kDeleteSnippetButton)->click();
    m_fixture->click(0);
    QCOMPARE(m_fixture->items().itemAt(m_fixture->tree()->currentIndex()), 0);
    m_fixture->control<QPushButton>(Main::kDeleteSnippetButton)->click();
    QCOMPARE(m_fixture->messages().takeShown(), (QList<Shown>{select, select}));
    QCOMPARE(snippetIds(), m_ids);
}

QTEST_MAIN(TestSnippetDeletion)
#include "tst_snippetdeletion.moc"
