/*
 * Search hits and the list of categories each replace the whole tree through rebuild(), while
 * ExpandCategory() adds rows to the tree as it stands. Snippets read from LibraryReads are
 * collected and ordered in a SnippetsByName before they become items, and m_order carries an order
 * over from one listing to the next. The loops over library rows call YieldToUi() as they go, and
 * the loop's callback flushes the open batch to the view.
 */
#include "browser/CategoryTree.h"

#include "browser/SnippetTree.h"
#include "db/LibraryReads.h"

#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

CategoryTree::CategoryTree(SnippetTree &tree, RecordSet &records, UiYield &yield, QObject *parent)
    : QObject(parent)
    , m_tree(tree)
    , m_records(records)
    , m_yield(yield)
{
}

void CategoryTree::rebuild(const QString &rootText, bool grown,
                           const std::function<void(int root, UiYield::Loop &loop)> &fill)
{
    // The inner scope ends the loop and the batch before an item is made current. The loop's
    // callback refers to the batch, so the batch is declared first and destroyed last.
    TreeItemModel &items = m_tree.items();
    {
        TreeItemModel::Batch batch(items);
        UiYield::Loop loop(m_yield, [&batch, grown] { grown ? batch.flushGrown() : batch.flush(); });
        items.ClearItems();
        fill(items.AddItem(TreeItemModel::kNoItem, rootText, TreeItemModel::kRootImage), loop);
    }
    // Items are numbered from 0 in the order they are added after ClearItems(): the root is 0, and
    // 1 is the first item fill put beneath it.
    m_tree.setCurrentItem(1);
}

void CategoryTree::LoadCategoryTree()
{
    TreeItemModel &items = m_tree.items();
    rebuild(u"分类查询"_s, false, [this, &items](int root, UiYield::Loop &loop) {
        LibraryReads(m_records).categoryNames([&](const QString &name) {
            if (!name.isEmpty())
                items.AddItem(root, name, TreeItemModel::kCategoryImage);
            loop.YieldToUi();
        });
    });
}

void CategoryTree::ShowSearchHits(const SnippetSearch &search, HitOrder order)
{
    TreeItemModel &items = m_tree.items();
    rebuild(u"搜索结果"_s, true, [this, &items, &search, order](int root, UiYield::Loop &loop) {
        SnippetsByName hits(&m_order);
        LibraryReads reads(m_records);
        // Null and empty keywords are different searches.
        const auto keyword = [](const std::optional<QString> &word) { return word ? u'+' + *word : u"-"_s; };
        // The key under which this listing's order is remembered. A name keyword "sort" without a
        // notes keyword gives the lines "search", "+sort" and "-"; an empty notes keyword would
        // make the last line "+". The first line keeps searches apart from the "category" keys of
        // ExpandCategory().
        const QString source = u"search\n"_s + keyword(search.nameKeyword) + u'\n' + keyword(search.notesKeyword);
        // When the remembered order serves, the library is not queried for the hits; otherwise
        // they are read and collected here.
        if (!hits.takeRemembered(source, reads.rowsVersion(), [&loop] { loop.YieldToUi(); })) {
            reads.searchHits(
                search,
                [&](qint64 id, const QString &name) {
                    if (!name.isEmpty())
                        hits.add(id, name);
                },
                [&loop] { loop.YieldToUi(); });
        }
        hits.sort([&loop] { loop.YieldToUi(); });
        // Descending is the exact reverse of ascending, twins included.
        const bool descending = order == HitOrder::Descending;
        for (qsizetype i = 0; i < hits.size(); ++i) {
            const SnippetsByName::IdAndName &hit = hits.at(descending ? hits.size() - 1 - i : i);
            // The id kept as the item's value is what ties a row to its snippet; names may repeat.
            items.SetItemValue(items.AddItem(root, hit.name, TreeItemModel::kSnippetImage), hit.id);
            loop.YieldToUi();
        }
        hits.clear([&loop] { loop.YieldToUi(); });
    });
}

bool CategoryTree::RevealSnippet(const QString &category, qint64 id)
{
    TreeItemModel &items = m_tree.items();
    const int root = 0;
    // The first child tells which listing the tree holds, since search hits are not category
    // items. An empty root gives kNoItem.
    if (!items.isCategoryItem(items.childItems(root).value(0, TreeItemModel::kNoItem)))
        LoadCategoryTree();
    for (const int categoryItem : items.childItems(root)) {
        if (!items.isCategoryItem(categoryItem) || items.ItemText(categoryItem) != category)
            continue;
        // ExpandCategory() works on the current item, so the category has to be made current
        // first.
        m_tree.setCurrentItem(categoryItem);
        ExpandCategory();
        m_tree.view()->expand(items.indexOfItem(categoryItem));
        for (const int snippetItem : items.childItems(categoryItem)) {
            if (items.ItemValue(snippetItem) == id) {
                m_tree.setCurrentItem(snippetItem);
                m_tree.view()->scrollTo(items.indexOfItem(snippetItem));
                return true;
            }
        }
        // Only the first category of this name is tried. After a miss it stays current and opened.
        return false;
    }
    return false;
}

void CategoryTree::ExpandCategory()
{
    TreeItemModel &items = m_tree.items();
    const int current = m_tree.CurrentItem();
    // A category that already has rows is not read again, while one that turned out empty is
    // queried at each call.
    if (!items.isCategoryItem(current) || items.HasChildren(current))
        return;

    // Every category of this exact name that is still empty receives the rows; one query serves them all.
    const QString key = items.ItemText(current);
    // Collected before any row goes in, because a category with rows no longer counts as empty.
    // With two empty items of the same name, both are targets; if one is filled already, only the
    // other is.
    QList<int> targets;
    for (const int item : items.childItems(items.itemParent(current))) {
        if (items.isCategoryItem(item) && !items.HasChildren(item) && items.ItemText(item) == key)
            targets.append(item);
    }

    TreeItemModel::Batch batch(items);
    UiYield::Loop loop(m_yield, [&batch] { batch.flushGrown(); });
    SnippetsByName snippets(&m_order);
    LibraryReads reads(m_records);
    if (!snippets.takeRemembered(u"category\n"_s + key, reads.rowsVersion(), [&loop] { loop.YieldToUi(); })) {
        // The read compares the category byte for byte, as the tree does.
        reads.snippetsOfCategory(key, [&](qint64 id, const QString &name) {
            snippets.add(id, name);
            loop.YieldToUi();
        });
    }
    snippets.sort([&loop] { loop.YieldToUi(); });
    for (qsizetype i = 0; i < snippets.size(); ++i) {
        const SnippetsByName::IdAndName &snippet = snippets.at(i);
        // A snippet goes beneath all targets before the next yield, so categories of the same name
        // hold the same new rows whenever the window gets its turn.
        for (const int target : std::as_const(targets))
            items.SetItemValue(items.AddItem(target, snippet.name, TreeItemModel::kSnippetImage), snippet.id);
        loop.YieldToUi();
    }
    snippets.clear([&loop] { loop.YieldToUi(); });
}
