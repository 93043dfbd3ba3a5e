#pragma once

#include "db/SnippetSearch.h"

// What a dialog may ask of the main tree, without knowing the tree: the main window hands the
// dialogs the browser's implementation.
class TreeRequests
{
public:
    enum class HitOrder { Ascending, Descending };

    virtual ~TreeRequests() = default;

    // Rebuilds the tree from the category table, after the library's categories or snippets changed.
    virtual void LoadCategoryTree() = 0;
    // Lists the snippets that match in place of the categories, by name in the order asked for.
    virtual void ShowSearchHits(const SnippetSearch &search, HitOrder order) = 0;

protected:
    TreeRequests() = default;
    TreeRequests(const TreeRequests &) = default;
    TreeRequests &operator=(const TreeRequests &) = default;
};
