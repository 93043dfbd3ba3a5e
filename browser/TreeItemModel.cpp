#include "browser/TreeItemModel.h"

#include "browser/TreeImages.h"

#include <algorithm>

TreeItemModel::Batch::Batch(TreeItemModel &model)
    : m_model(model)
{
    ++m_model.m_batchDepth;
}

TreeItemModel::Batch::~Batch()
{
    --m_model.m_batchDepth;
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
    beginResetModel();
    m_items.clear();
    m_topLevel = {};
    m_pendingParents.clear();
    endResetModel();
}

int TreeItemModel::AddItem(int parent, const QString &text, int image)
{
    if (parent != kNoItem && !isItem(parent))
        return kNoItem;
    const int item = int(m_items.size());
    const Level &siblings = levelOf(parent);
    const int row = int(siblings.children.size());
    const bool firstPending = row == siblings.announced;
    m_items.push_back(Item{text, image, 0, parent, row, {}});
    // The parent's level lives in m_items, which push_back may have moved: look it up again.
    levelOf(parent).children.push_back(item);
    if (firstPending)
        m_pendingParents.push_back(parent);
    if (m_batchDepth == 0)
        announcePending();
    return item;
}

int TreeItemModel::ItemCount() const
{
    return int(m_items.size());
}

QString TreeItemModel::ItemText(int item) const
{
    return isItem(item) ? m_items[size_t(item)].text : QString();
}

qint64 TreeItemModel::ItemValue(int item) const
{
    return isItem(item) ? m_items[size_t(item)].value : 0;
}

void TreeItemModel::SetItemValue(int item, qint64 value)
{
    if (isItem(item))
        m_items[size_t(item)].value = value;
}

bool TreeItemModel::HasChildren(int item) const
{
    return isItem(item) && !m_items[size_t(item)].level.children.empty();
}

int TreeItemModel::itemImage(int item) const
{
    return isItem(item) ? m_items[size_t(item)].image : 0;
}

int TreeItemModel::itemParent(int item) const
{
    return isItem(item) ? m_items[size_t(item)].parent : kNoItem;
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
    const Item &it = m_items[size_t(item)];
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
    const Item &it = m_items[size_t(item)];
    if (it.row >= levelOf(it.parent).announced)
        return {};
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
    return item == kNoItem ? QModelIndex() : indexOfItem(m_items[size_t(item)].parent);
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
    return rowCount(parent) > 0 || (isCategoryItem(item) && !HasChildren(item));
}

QVariant TreeItemModel::data(const QModelIndex &index, int role) const
{
    const int item = itemAt(index);
    if (!isItem(item))
        return {};
    const Item &it = m_items[size_t(item)];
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
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool TreeItemModel::isItem(int item) const
{
    return item >= 0 && item < int(m_items.size());
}

TreeItemModel::Level &TreeItemModel::levelOf(int item)
{
    return const_cast<Level &>(std::as_const(*this).levelOf(item));
}

const TreeItemModel::Level &TreeItemModel::levelOf(int item) const
{
    return item == kNoItem ? m_topLevel : m_items[size_t(item)].level;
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
        if (grownOnly && (!parentKnown || last - first + 1 < first)) {
            waiting.push_back(parent);
            continue;
        }
        beginInsertRows(indexOfItem(parent), first, last);
        level.announced = last + 1;
        endInsertRows();
    }
    m_pendingParents = std::move(waiting);
}
