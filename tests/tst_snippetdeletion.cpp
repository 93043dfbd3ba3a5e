#include "support/MainWindowFixture.h"

#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

using Shown = ScriptedMessages::Shown;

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
    for (const QVariantList &row : m_fixture->library().rows(u"SELECT ID FROM 源码数据库 ORDER BY ID"_s))
        ids.append(row.at(0).toInt());
    return ids;
}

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
    QTest::addColumn<QString>("current"); // "root", "none", "甲" or a snippet item as "#n" (n-th under 甲)
    QTest::addColumn<bool>("expand");
    QTest::addColumn<QString>("fault"); // "", "gone" (row deleted meanwhile) or "refused" (the engine refuses)
    QTest::addColumn<int>("answer");
    QTest::addColumn<QList<Shown>>("messages");
    QTest::addColumn<bool>("deleted"); // the current item's snippet
    QTest::addColumn<bool>("rebuilt");

    const Shown category{u"不支持删除分类名称，目前只支持删除命令！"_s, 16, u"提示"_s};
    const Shown select{u"选择要删除的命令"_s, 16, u"提示"_s};
    const auto ask = [](const QString &name) {
        return Shown{u"是否要删除选中的： "_s + name + u" ？"_s, 68, u"提示"_s};
    };
    const Shown failed{u"删除失败！"_s, 16, u"提示"_s};

    QTest::newRow("root with children: the category refusal comes first")
        << u"root"_s << false << QString() << 5 << QList<Shown>{category} << false << false;
    QTest::newRow("no current item") << u"none"_s << false << QString() << 5 << QList<Shown>{select} << false << false;
    QTest::newRow("an expanded category")
        << u"甲"_s << true << QString() << 5 << QList<Shown>{category} << false << false;
    QTest::newRow("an unexpanded category is no snippet either")
        << u"甲"_s << false << QString() << 5 << QList<Shown>{category} << false << false;
    QTest::newRow("answer no") << u"#3"_s << true << QString() << 6 << QList<Shown>{ask(u"a"_s)} << false << false;
    QTest::newRow("answer yes") << u"#3"_s << true << QString() << 5 << QList<Shown>{ask(u"a"_s)} << true << true;
    QTest::newRow("two of one name: only the current one goes")
        << u"#1"_s << true << QString() << 5 << QList<Shown>{ask(u"同"_s)} << true << true;
    QTest::newRow("an empty name") << u"#0"_s << true << QString() << 5
                                   << QList<Shown>{{u"是否要删除选中的：  ？"_s, 68, u"提示"_s}} << true << true;
    QTest::newRow("a row already gone still succeeds")
        << u"#3"_s << true << u"gone"_s << 5 << QList<Shown>{ask(u"a"_s)} << true << true;
    QTest::newRow("a refused deletion keeps row and tree")
        << u"#3"_s << true << u"refused"_s << 5 << QList<Shown>{ask(u"a"_s), failed} << false << false;
}

void TestSnippetDeletion::situations()
{
    QFETCH(QString, current);
    QFETCH(bool, expand);
    QFETCH(QString, fault);
    QFETCH(int, answer);
    QFETCH(QList<Shown>, messages);
    QFETCH(bool, deleted);
    QFETCH(bool, rebuilt);

    QVERIFY(m_fixture->start());
    if (expand)
        m_fixture->doubleClick(1);
    if (current == u"root")
        m_fixture->click(0);
    else if (current == u"none")
        m_fixture->tree()->selectionModel()->clear();
    else if (current == u"甲")
        m_fixture->click(1);
    else
        m_fixture->click(m_fixture->items().childItems(1).at(current.mid(1).toInt()));
    if (fault == u"gone")
        QVERIFY(m_fixture->library().exec(u"DELETE FROM 源码数据库 WHERE 源码名称 = 'a'"_s));
    if (fault == u"refused")
        QVERIFY(m_fixture->library().exec(
            u"CREATE TRIGGER keep BEFORE DELETE ON 源码数据库 BEGIN SELECT RAISE(ABORT, 'kept'); END"_s));

    const int currentId = m_fixture->items().ItemValue(m_fixture->items().itemAt(m_fixture->tree()->currentIndex()));
    const QString shapeBefore = treeShape();
    const QString outputBefore = m_fixture->control<QWidget>(u"编辑框1"_s)->property("plainText").toString();
    m_fixture->messages().takeShown();
    m_fixture->messages().answerNext(answer);
    m_fixture->control<QPushButton>(u"按钮3"_s)->click();

    QCOMPARE(m_fixture->messages().takeShown(), messages);
    QList<int> remaining = m_ids;
    if (deleted)
        remaining.removeOne(currentId);
    if (fault == u"gone")
        remaining.removeOne(m_ids.at(0));
    QCOMPARE(snippetIds(), remaining);
    QCOMPARE(treeShape(), rebuilt ? u"[分类查询][甲][乙] current 1"_s : shapeBefore);
    // The viewer is not touched by a deletion.
    QCOMPARE(m_fixture->control<QWidget>(u"编辑框1"_s)->property("plainText").toString(), outputBefore);
}

void TestSnippetDeletion::withoutCategoriesNothingCanBeSelected()
{
    QVERIFY(m_fixture->library().exec(u"DELETE FROM 分类名称"_s));
    QVERIFY(m_fixture->start());
    const Shown select{u"选择要删除的命令"_s, 16, u"提示"_s};
    m_fixture->control<QPushButton>(u"按钮3"_s)->click();
    m_fixture->click(0);
    QCOMPARE(m_fixture->items().itemAt(m_fixture->tree()->currentIndex()), 0);
    m_fixture->control<QPushButton>(u"按钮3"_s)->click();
    QCOMPARE(m_fixture->messages().takeShown(), (QList<Shown>{select, select}));
    QCOMPARE(snippetIds(), m_ids);
}

QTEST_MAIN(TestSnippetDeletion)
#include "tst_snippetdeletion.moc"
