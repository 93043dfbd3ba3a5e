#pragma once

#include <QObject>

class RecordSet;
class SnippetTree;
class UiYield;

// Fills the main tree from the library: the categories beneath the root item, and a category's
// snippets beneath its item when the user opens it.
class CategoryTree : public QObject
{
    Q_OBJECT

public:
    CategoryTree(SnippetTree &tree, RecordSet &records, UiYield &yield, QObject *parent = nullptr);

    // Rebuilds the tree from the category table; the first category becomes current.
    void LoadCategoryTree();
    // Places the snippets of the current category item beneath it, and beneath every other
    // category item of exactly the same name that holds none yet. Only category items expand.
    void ExpandCategory();

private:
    SnippetTree &m_tree;
    RecordSet &m_records;
    UiYield &m_yield;
};
