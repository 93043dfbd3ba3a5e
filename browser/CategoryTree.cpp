#include "browser/CategoryTree.h"

#include "app/UiYield.h"
#include "browser/SnippetTree.h"
#include "db/SnippetsByName.h"
#include "db/RecordSet.h"
#include "db/Statements.h"

using namespace Qt::Literals::StringLiterals;

CategoryTree::CategoryTree(SnippetTree &tree, RecordSet &records, UiYield &yield, QObject *parent)
    : QObject(parent)
    , m_tree(tree)
    , m_records(records)
    , m_yield(yield)
{
}

void CategoryTree::LoadCategoryTree()
{
    TreeItemModel &items = m_tree.items();
    {
        TreeItemModel::Batch batch(items);
        UiYield::Loop loop(m_yield, [&batch] { batch.flush(); });

        m_records.Open(Statements::kCategoryTable, RecordSet::Kind::Table);
        m_records.Open(Statements::kSelectCategories, RecordSet::Kind::Statement);
        m_records.MoveFirst();
        items.ClearItems();
        const int root = items.AddItem(TreeItemModel::kNoItem, u"分类查询"_s, TreeItemModel::kRootImage);
        while (!m_records.IsEof()) {
            const QString name = m_records.ReadText(Statements::kCategoryName);
            if (!name.isEmpty())
                items.AddItem(root, name, TreeItemModel::kCategoryImage);
            m_records.MoveNext();
            loop.YieldToUi();
        }
        m_records.Close();
    }
    m_tree.setCurrentItem(1);
}

void CategoryTree::ExpandCategory()
{
    TreeItemModel &items = m_tree.items();
    const int current = m_tree.CurrentItem();
    if (!items.isCategoryItem(current) || items.HasChildren(current))
        return;

    // Every category of this exact name that is still empty receives the rows; one query serves them all.
    const QString key = items.ItemText(current);
    QList<int> targets;
    for (const int item : items.childItems(items.itemParent(current))) {
        if (items.isCategoryItem(item) && !items.HasChildren(item) && items.ItemText(item) == key)
            targets.append(item);
    }

    TreeItemModel::Batch batch(items);
    UiYield::Loop loop(m_yield, [&batch] { batch.flushGrown(); });
    SnippetsByName snippets;
    m_records.Open(Statements::kSnippetTable, RecordSet::Kind::Table);
    m_records.Open(Statements::selectSnippetsOfCategory(m_records.dialect()), RecordSet::Kind::Statement,
                   {{Statements::kCategoryParam, key}});
    m_records.MoveFirst();
    while (!m_records.IsEof()) {
        // The statement compares the category byte for byte, as the tree does.
        snippets.add(m_records.ReadInt(Statements::kId), m_records.ReadText(Statements::kSnippetName));
        m_records.MoveNext();
        loop.YieldToUi();
    }
    snippets.sort([&loop] { loop.YieldToUi(); });
    for (qsizetype i = 0; i < snippets.size(); ++i) {
        const SnippetsByName::Snippet &snippet = snippets.at(i);
        for (const int target : std::as_const(targets))
            items.SetItemValue(items.AddItem(target, snippet.name, TreeItemModel::kSnippetImage), snippet.id);
        loop.YieldToUi();
    }
}
