/*
 * Serves a tree of numbered items to Qt's views while letting them see only part of it. Added
 * items go straight into the store and into their parent's list of children, but a view learns of
 * them when announce() raises that list's announced count inside a row insertion. Rows, indexes
 * and parents given to the views all respect that count, while lookups by item number see
 * everything stored. An open Batch delays the announcement, and a parent with unannounced children
 * waits in m_pendingParents.
 */
#include "browser/TreeItemModel.h"

#include "browser/TreeImages.h"

#include <algorithm>

namespace {

constexpr int kItemsPerBlock = 4096;

} // namespace

// The views call these at every row they lay out, a million times beneath a large category: kept
// inline, within this file only.
inline bool TreeItemModel::isItem(int item) const
{
    return item >= 0 && item < m_itemCount;
}

inline TreeItemModel::Item &TreeItemModel::entry(int item)
{
    // Item 5000 is slot 904 of block 1. There is no range check here, so callers test isItem()
    // first or use a number taken from the store.
    return m_itemBlocks[size_t(item / kItemsPerBlock)][item % kItemsPerBlock];
}

inline const TreeItemModel::Item &TreeItemModel::entry(int item) const
{
    return m_itemBlocks[size_t(item / kItemsPerBlock)][item % kItemsPerBlock];
}

inline TreeItemModel::Level &TreeItemModel::levelOf(int item)
{
    if (item == kNoItem)
        return m_topLevel;
    Item &it = entry(item);
    // The first child creates the level. The deque leaves earlier levels where they are, so
    // references to them survive this.
    if (it.level == kNoItem) {
        it.level = qint32(m_levels.size());
        m_levels.emplace_back();
    }
    return m_levels[size_t(it.level)];
}

inline const TreeItemModel::Level &TreeItemModel::levelOf(int item) const
{
    // One shared empty level answers for childless and unknown items, so a const lookup never
    // creates a level and the returned reference stays valid.
    static const Level kNoChildren;
    if (item == kNoItem)
        return m_topLevel;
    if (!isItem(item))
        return kNoChildren;
    const qint32 level = entry(item).level;
    return level == kNoItem ? kNoChildren : m_levels[size_t(level)];
}

TreeItemModel::Batch::Batch(TreeItemModel &model)
    : m_model(model)
{
    ++m_model.m_batchDepth;
}

TreeItemModel::Batch::~Batch()
{
    --m_model.m_batchDepth;
    // Announces everything pending, including what flushGrown() left waiting.
    m_model.announcePending();
}

void TreeItemModel::Batch::flush()
{
    m_model.announcePending();
}

void TreeItemModel::Batch::flushGrown()
{
    m_model.announce(true);
}

TreeItemModel::TreeItemModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_images(TreeImages::icons())
{
}

void TreeItemModel::ClearItems()
{
    // The views drop their indexes in this reset, so the numbering can start again at 0. The batch
    // depth is untouched: a batch open now stays open.
    beginResetModel();
    m_itemBlocks.clear();
    m_itemBlocks.shrink_to_fit();
    m_itemCount = 0;
    m_topLevel = {};
    m_levels = {};
    m_pendingParents.clear();
    endResetModel();
}

int TreeItemModel::AddItem(int parent, const QString &text, int image)
{
    if (parent != kNoItem && !isItem(parent))
        return kNoItem;
    const int item = m_itemCount;
    Level &siblings = levelOf(parent);
    const int row = int(siblings.children.size());
    // Taken before the child is appended: row equals the announced count only if no sibling is
    // pending. A parent is thus queued once, however many children follow.
    const bool firstPending = row == siblings.announced;
    // A new block is due at items 0, 4096, 8192 and so on, before entry() can reach the slot.
    if (item % kItemsPerBlock == 0)
        m_itemBlocks.push_back(std::make_unique<Item[]>(kItemsPerBlock));
    entry(item) = Item{text, 0, parent, row, image, kNoItem};
    ++m_itemCount;
    siblings.children.push_back(item);
    if (firstPending)
        m_pendingParents.push_back(parent);
    if (m_batchDepth == 0)
        announcePending();
    return item;
}

int TreeItemModel::ItemCount() const
{
    return m_itemCount;
}

QString TreeItemModel::ItemText(int item) const
{
    if (!isItem(item))
        return {};
    return entry(item).text;
}

qint64 TreeItemModel::ItemValue(int item) const
{
    return isItem(item) ? entry(item).value : 0;
}

void TreeItemModel::SetItemValue(int item, qint64 value)
{
    if (isItem(item))
        entry(item).value = value;
}

bool TreeItemModel::HasChildren(int item) const
{
    return isItem(item) && !levelOf(item).children.empty();
}

int TreeItemModel::itemImage(int item) const
{
    return isItem(item) ? entry(item).image : 0;
}

int TreeItemModel::itemParent(int item) const
{
    return isItem(item) ? entry(item).parent : kNoItem;
}

QList<int> TreeItemModel::childItems(int item) const
{
    if (item != kNoItem && !isItem(item))
        return {};
    const std::vector<int> &children = levelOf(item).children;
    return QList<int>(children.begin(), children.end());
}

bool TreeItemModel::isCategoryItem(int item) const
{
    if (!isItem(item))
        return false;
    const Item &it = entry(item);
    // True only at the second level: the item has a parent, and that parent is top-level.
    return it.image == kCategoryImage && it.parent != kNoItem && itemParent(it.parent) == kNoItem;
}

bool TreeItemModel::isSnippetItem(int item) const
{
    return itemParent(item) != kNoItem && !isCategoryItem(item);
}

QModelIndex TreeItemModel::indexOfItem(int item) const
{
    if (!isItem(item))
        return {};
    const Item &it = entry(item);
    // With 3 of 5 children announced, those in rows 3 and 4 have no index yet.
    if (it.row >= levelOf(it.parent).announced)
        return {};
    // The item's number travels in the index as its internal id, which itemAt() reads back.
    return createIndex(it.row, 0, quintptr(item));
}

int TreeItemModel::itemAt(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this ? int(index.internalId()) : kNoItem;
}

QModelIndex TreeItemModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const int parentItem = itemAt(parent);
    // Another model's index also comes back as kNoItem, which levelOf() would take for the top
    // level; only an invalid parent may mean that.
    if (parent.isValid() && parentItem == kNoItem)
        return {};
    const Level &level = levelOf(parentItem);
    if (row >= level.announced)
        return {};
    return createIndex(row, 0, quintptr(level.children[size_t(row)]));
}

QModelIndex TreeItemModel::parent(const QModelIndex &child) const
{
    const int item = itemAt(child);
    return item == kNoItem ? QModelIndex() : indexOfItem(entry(item).parent);
}

int TreeItemModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const int item = itemAt(parent);
    if (parent.isValid() && item == kNoItem)
        return 0;
    return levelOf(item).announced;
}

int TreeItemModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool TreeItemModel::hasChildren(const QModelIndex &parent) const
{
    const int item = itemAt(parent);
    if (!parent.isValid())
        return m_topLevel.announced > 0;
    // A category whose children are all still pending shows no expander until they are announced;
    // one with no children at all does.
    return rowCount(parent) > 0 || (isCategoryItem(item) && !HasChildren(item));
}

QVariant TreeItemModel::data(const QModelIndex &index, int role) const
{
    const int item = itemAt(index);
    if (!isItem(item))
        return {};
    const Item &it = entry(item);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole: return it.text;
    case Qt::DecorationRole:
        return it.image >= 0 && it.image < m_images.size() ? QVariant(m_images.at(it.image)) : QVariant();
    default: return {};
    }
}

Qt::ItemFlags TreeItemModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int item = itemAt(index);
    return isItem(item) && entry(item).image == kSnippetImage ? flags | Qt::ItemNeverHasChildren : flags;
}

void TreeItemModel::announcePending()
{
    announce(false);
}

void TreeItemModel::announce(bool grownOnly)
{
    // Parents are queued in the order their first pending child was added, which puts every
    // parent before its own children: each insertion names a parent the views already know. A
    // parent that waits keeps its place, and so do the parents beneath it, unknown to the views.
    std::vector<int> waiting;
    for (const int parent : std::exchange(m_pendingParents, {})) {
        Level &level = levelOf(parent);
        const int first = level.announced;
        const int last = int(level.children.size()) - 1;
        if (last < first)
            continue;
        const bool parentKnown = parent == kNoItem || indexOfItem(parent).isValid();
        // The pending rows must at least match those shown. With 100 announced, 50 more wait and
        // 100 more go in; with none announced, any number goes in at once. A parent without an
        // index must wait too, as its rows would otherwise be inserted at the top level.
        if (grownOnly && (!parentKnown || last - first + 1 < first)) {
            waiting.push_back(parent);
            continue;
        }
        beginInsertRows(indexOfItem(parent), first, last);
        // The count changes between begin and end, because Qt expects rowCount() to grow only
        // inside that bracket.
        level.announced = last + 1;
        endInsertRows();
    }
    m_pendingParents = std::move(waiting);
}
