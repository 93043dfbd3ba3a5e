#pragma once

#include "db/SnippetsByName.h"
#include "ui/TreeRequests.h"
#include "ui/UiYield.h"

#include <QObject>
#include <QString>

#include <functional>

class RecordSet;
class SnippetTree;

// Fills the main tree from the library: the categories beneath the root item, a category's
// snippets beneath its item when the user opens it, or the hits of a search in place of both.
class CategoryTree : public QObject, public TreeRequests
{
    Q_OBJECT

public:
    CategoryTree(SnippetTree &tree, RecordSet &records, UiYield &yield, QObject *parent = nullptr);

    // Rebuilds the tree from the category table; the first category becomes current.
    void LoadCategoryTree() override;
    // Places the snippets of the current category item beneath it, and beneath every other
    // category item of exactly the same name that holds none yet. Only category items expand.
    void ExpandCategory();
    // Rebuilds the tree with the hits beneath a root of their own; the first hit becomes current.
    void ShowSearchHits(const SnippetSearch &search, HitOrder order) override;
    // Makes the snippet's item current beneath the first category item of exactly that name, the
    // category opened; the tree of categories comes back first if it shows search hits. Raises no
    // selection event. False when no such item is there (the library changed meanwhile).
    bool RevealSnippet(const QString &category, qint64 id);

private:
    // Empties the tree and gives it the root rootText, which fill(root, loop) fills; the first
    // item beneath the root becomes current. grown: rows reach the view only in batches that
    // outgrow what it shows.
    void rebuild(const QString &rootText, bool grown, const std::function<void(int root, UiYield::Loop &loop)> &fill);

    SnippetTree &m_tree;
    RecordSet &m_records;
    UiYield &m_yield;
    // The order of the last long listing, for the listings after it: opening the same category
    // again, or searching among its names, then sorts nothing.
    SnippetsByName::Remembered m_order;
};
