/*
 * Exercises TreeItemModel from both sides: by item number, as the program uses it, and by
 * QModelIndex, as views use it. Qt Test runs init and cleanup around each test slot, so every test
 * starts with an empty model watched by a QAbstractItemModelTester. Items are numbered from 0 in
 * the order of adding, whatever their depth, so the literal numbers in the checks depend on the
 * exact sequence of AddItem calls. A Batch holds rows back from the views until it is flushed or
 * goes out of scope.
 */
#include "browser/TreeItemModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestTreeItemModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void itemsAreNumberedInTheOrderOfAdding();
    void indexesThatNameNoItem();
    void clearingStartsTheNumberingAgain();
    void emptyCategoriesShowAnExpander();
    void batchReachesTheViewsInOneInsertion();
    void textsReadBackExactly();

private:
    std::unique_ptr<TreeItemModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestTreeItemModel::init()
{
    m_model = std::make_unique<TreeItemModel>();
    m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestTreeItemModel::cleanup()
{
    // The tester watches the model without owning it, so it goes first.
    m_tester.reset();
    m_model.reset();
}

void TestTreeItemModel::itemsAreNumberedInTheOrderOfAdding()
{
    TreeItemModel &m = *m_model;
    QCOMPARE(m.AddItem(TreeItemModel::kNoItem, u"分类查询"_s, 1), 0);
    QCOMPARE(m.AddItem(0, u"甲"_s, 3), 1);
    QCOMPARE(m.AddItem(0, u"乙"_s, 3), 2);
    // A snippet beneath the first category is numbered after the second category.
    QCOMPARE(m.AddItem(1, u"片段"_s, 2), 3);
    m.SetItemValue(3, 42);

    QCOMPARE(m.ItemCount(), 4);
    QCOMPARE(m.ItemText(2), u"乙"_s);
    QCOMPARE(m.ItemValue(1), 0);
    QCOMPARE(m.ItemValue(3), 42);
    QVERIFY(m.HasChildren(0));
    QVERIFY(m.HasChildren(1));
    QVERIFY(!m.HasChildren(2));
    QCOMPARE(m.childItems(0), (QList<int>{1, 2}));

    // The views see the same shape.
    const QModelIndex root = m.index(0, 0);
    QCOMPARE(m.rowCount(root), 2);
    // Row 0 of the root is item 1, and row 0 beneath that is item 3: rows count within a parent,
    // item numbers across the whole tree.
    QCOMPARE(m.index(0, 0, m.index(0, 0, root)).data().toString(), u"片段"_s);
    QCOMPARE(m.itemAt(m.index(1, 0, root)), 2);
    QCOMPARE(m.indexOfItem(3).parent(), m.index(0, 0, root));
}

void TestTreeItemModel::indexesThatNameNoItem()
{
    m_model->AddItem(TreeItemModel::kNoItem, u"根"_s, 1);
    // With one item only 0 is valid; 1 is the first number past the end. Reads give defaults, and
    // the write must pass without effect.
    for (const int item : {-1, 1, 99}) {
        QCOMPARE(m_model->ItemText(item), QString());
        QCOMPARE(m_model->ItemValue(item), 0);
        QVERIFY(!m_model->HasChildren(item));
        m_model->SetItemValue(item, 7);
    }
    QCOMPARE(m_model->AddItem(5, u"无父"_s, 2), TreeItemModel::kNoItem);
    QCOMPARE(m_model->ItemCount(), 1);
}

void TestTreeItemModel::clearingStartsTheNumberingAgain()
{
    m_model->AddItem(TreeItemModel::kNoItem, u"分类查询"_s, 1);
    m_model->AddItem(0, u"甲"_s, 3);
    m_model->ClearItems();
    QCOMPARE(m_model->ItemCount(), 0);
    QCOMPARE(m_model->rowCount(), 0);
    QCOMPARE(m_model->AddItem(TreeItemModel::kNoItem, u"搜索结果"_s, 1), 0);
    QCOMPARE(m_model->ItemText(0), u"搜索结果"_s);
}

void TestTreeItemModel::emptyCategoriesShowAnExpander()
{
    TreeItemModel &m = *m_model;
    m.AddItem(TreeItemModel::kNoItem, u"分类查询"_s, 1);
    m.AddItem(0, u"空分类"_s, 3);
    m.AddItem(0, u"命中"_s, 2);
    // Here the third argument of AddItem decides: the item added with 3 is a category, those added
    // with 1 and 2 are not.
    QVERIFY(m.isCategoryItem(1));
    QVERIFY(!m.isCategoryItem(2));
    QVERIFY(!m.isCategoryItem(0));
    QVERIFY(!m.HasChildren(1));
    // Differs from the line above only in case: HasChildren reports actual children, while
    // hasChildren answers the view and is true for an empty category.
    QVERIFY(m.hasChildren(m.indexOfItem(1)));
    QVERIFY(!m.hasChildren(m.indexOfItem(2)));
    // A view lays out a large category without asking each snippet for rows of its own; the
    // category itself, empty or not, can still be opened.
    QVERIFY(!(m.flags(m.indexOfItem(1)) & Qt::ItemNeverHasChildren));
    QVERIFY(m.flags(m.indexOfItem(2)) & Qt::ItemNeverHasChildren);
}

void TestTreeItemModel::batchReachesTheViewsInOneInsertion()
{
    TreeItemModel &m = *m_model;
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    {
        TreeItemModel::Batch batch(m);
        m.AddItem(TreeItemModel::kNoItem, u"分类查询"_s, 1);
        for (int i = 0; i < 100; ++i)
            m.AddItem(0, QString::number(i), 3);
        // Known to the program at once, to the views only at the flush.
        QCOMPARE(m.ItemCount(), 101);
        QCOMPARE(m.rowCount(), 0);
        batch.flush();
        QCOMPARE(m.rowCount(m.index(0, 0)), 100);
        // One insertion for the top-level item and one for the 100 rows beneath it, instead of 101
        // separate ones.
        QCOMPARE(inserted.size(), 2);
        // Added after the flush, this item waits again until the batch's scope closes, which makes
        // the third insertion.
        m.AddItem(1, u"迟到"_s, 2);
        QCOMPARE(m.rowCount(m.indexOfItem(1)), 0);
    }
    QCOMPARE(m.rowCount(m.indexOfItem(1)), 1);
    QCOMPARE(inserted.size(), 3);
    // Outside a batch each item reaches the views at once.
    m.AddItem(0, u"单个"_s, 3);
    QCOMPARE(m.rowCount(m.index(0, 0)), 101);
}

// 100,000 names under two categories each, as the opening of two categories of one name puts
// them: what the tree shows is what it was given, code unit for code unit.
void TestTreeItemModel::textsReadBackExactly()
{
    // Unpaired surrogates would not survive a round trip through UTF-8, and text after an embedded
    // null would be lost wherever a terminator ends the string.
    const QList<QString> pieces{
        u"上传_BufferFileShow_子程序"_s,
        QString(QChar(0xD800)) + u"孤高代理"_s,
        u"孤低代理"_s + QChar(0xDC00),
        QString(QChar(0xDFFF)) + QChar(0xD83D),
        u"😀 完整的一对"_s,
        u"含\0零"_s,
        QString(),
        u"ASCII only"_s,
    };
    std::vector<QString> names;
    // Long names fall at 7, 25,020, 50,033 and 75,046, each over 70,000 code units and so beyond a
    // 16-bit length; empty ones at 3, 10,010 and so on.
    for (int i = 0; i < 100'000; ++i) {
        // Now and then a long name, or none.
        if (i % 25'013 == 7)
            names.push_back(QString(70'000, QChar(u'长')) + QString::number(i));
        else if (i % 10'007 == 3)
            names.emplace_back();
        else
            names.push_back(pieces.at(i % pieces.size()) + QString::number(i));
    }

    TreeItemModel &m = *m_model;
    {
        TreeItemModel::Batch batch(m);
        const int root = m.AddItem(TreeItemModel::kNoItem, u"分类查询"_s, 1);
        const int first = m.AddItem(root, u"甲"_s, 3);
        const int second = m.AddItem(root, u"甲"_s, 3);
        // Adding alternates between the categories, so names[k] becomes items 3 + 2k and 4 + 2k;
        // the last name ends as item 200,002.
        for (const QString &name : names) {
            m.AddItem(first, name, 2);
            m.AddItem(second, name, 2);
        }
    }
    // Counting leaves one comparison to report at the end, rather than stopping at the first bad
    // row.
    int mismatches = 0;
    const QModelIndex root = m.index(0, 0);
    for (int category = 0; category < 2; ++category) {
        const QModelIndex parent = m.index(category, 0, root);
        QCOMPARE(m.rowCount(parent), int(names.size()));
        for (int row = 0; row < int(names.size()); ++row) {
            const QString &name = names[size_t(row)];
            const int item = m.itemAt(m.index(row, 0, parent));
            if (m.ItemText(item) != name || m.data(m.index(row, 0, parent)).toString() != name)
                ++mismatches;
        }
    }
    QCOMPARE(mismatches, 0);
    QCOMPARE(m.ItemText(3), names.front());
    QCOMPARE(m.ItemText(m.ItemCount() - 1), names.back());

    // Emptied, the tree takes new items from the start.
    m.ClearItems();
    m.AddItem(TreeItemModel::kNoItem, names[1], 1);
    QCOMPARE(m.ItemText(0), names[1]);
}

// Supplies main; the moc output is included because the Q_OBJECT class is defined in this source
// file.
QTEST_MAIN(TestTreeItemModel)
#include "tst_treeitemmodel.moc"
