#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

// The items of the main tree, addressed by index in the order they were added: item 0 is the first
// item added after the tree was emptied. Each item has a text, an image index and a value (0 until
// set). Items of a category (image kCategoryImage, beneath the root) that hold nothing yet still
// show an expander, so the user can ask for their contents.
//
// While a batch is open, added items are announced to the views only when the batch is flushed, so
// the rows a long loop adds between two repaints reach the view in one insertion.
//
// A million items must not take much more memory than their names: each item is 48 bytes in
// blocks of its own, its name is shared with the listing that read it, and only items that hold
// children have a list of them. What the views ask of every row as they lay out a large category
// (its index, its flags) is answered without a lookup: snippets tell the views they never have
// children, so the views ask no more of them.
class TreeItemModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    static constexpr int kNoItem = -1;
    static constexpr int kRootImage = 1;
    static constexpr int kSnippetImage = 2;
    static constexpr int kCategoryImage = 3;

    // Keeps additions from the views until flush() or the end of the batch.
    class Batch
    {
    public:
        explicit Batch(TreeItemModel &model);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
        void flush();
        // Hands over the items of each parent only once they are at least as many as the views
        // already show beneath it: a loop that adds 100,000 rows then has its view laid out again
        // a few times, not at every repaint, and the first rows still show at once.
        void flushGrown();

    private:
        TreeItemModel &m_model;
    };

    explicit TreeItemModel(QObject *parent = nullptr);

    void ClearItems();
    // parent kNoItem adds a top-level item. Returns the new item's index.
    int AddItem(int parent, const QString &text, int image);
    int ItemCount() const;
    // An index that names no item gives the empty text, 0 and false.
    QString ItemText(int item) const;
    // A snippet item's value is its ID, which is 64-bit.
    qint64 ItemValue(int item) const;
    void SetItemValue(int item, qint64 value);
    // Whether children have been added to the item, announced to the views or not. Not Qt's
    // hasChildren below, which tells the views whether to draw an expander.
    bool HasChildren(int item) const;

    int itemImage(int item) const;
    int itemParent(int item) const;
    QList<int> childItems(int item) const;
    bool isCategoryItem(int item) const;
    // Beneath a category, or a hit beneath the root: an item whose value is a snippet's ID.
    bool isSnippetItem(int item) const;

    // Hands the items added so far to the views.
    void announcePending();

    QModelIndex indexOfItem(int item) const;
    int itemAt(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // True also for a category that has not been opened yet, so that the view draws its expander
    // and the user can open it; HasChildren above says what the item holds.
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // The children of one item, or the top-level items.
    struct Level {
        std::vector<int> children;
        // How many of the children the views know of; the rest wait for the batch's flush.
        int announced = 0;
    };
    struct Item {
        // Shared with the listing that read it, which the kept order may hold on to.
        QString text;
        qint64 value = 0;
        qint32 parent = kNoItem;
        qint32 row = 0;
        qint32 image = 0;
        // Its place in m_levels once it has children: the views ask for an item's level at every
        // row they lay out, a million times in a row beneath a large category.
        qint32 level = kNoItem;
    };

    // All pending items, or only those of parents whose pending items have grown to the number
    // already announced.
    void announce(bool grownOnly);
    bool isItem(int item) const;
    Item &entry(int item);
    const Item &entry(int item) const;
    Level &levelOf(int item);
    const Level &levelOf(int item) const;

    // Items in blocks of a fixed size: the store grows without copying what it holds, so that
    // a million items never stand in memory twice.
    std::vector<std::unique_ptr<Item[]>> m_itemBlocks;
    int m_itemCount = 0;
    Level m_topLevel;
    // Only items with children have a level; its address stays put as others are added.
    std::deque<Level> m_levels;
    std::vector<int> m_pendingParents;
    int m_batchDepth = 0;
    QList<QIcon> m_images;
};
