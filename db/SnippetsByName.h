#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct UCollator;

// The snippets of one listing (a category's, or a search's hits), put in the order in which a
// reader of Chinese looks for names: the collation of zh_CN (pinyin for Chinese characters,
// letters regardless of case, as QCollator orders them), then the code points, then the ID, so
// that the order is total and the same whichever library file or server delivered the rows, in
// whatever order.
class SnippetsByName
{
public:
    // A listed snippet: all a listing needs of it.
    struct IdAndName {
        qint64 id;
        QString name;
    };

    SnippetsByName();
    ~SnippetsByName();
    SnippetsByName(const SnippetsByName &) = delete;
    SnippetsByName &operator=(const SnippetsByName &) = delete;

    void add(qint64 id, const QString &name);
    // Puts what was added in order; betweenSteps runs between the steps of the sort, so that the
    // window can repaint while a million names are sorted.
    void sort(const std::function<void()> &betweenSteps = {});

    // Whether a stands before b in this order: to place a few names among many sorted already.
    bool precedes(const IdAndName &a, const IdAndName &b) const;

    qsizetype size() const;
    // Once sorted: index 0 is the first in ascending order.
    const IdAndName &at(qsizetype index) const;

private:
    // A name's place in the sort: the first bytes of its collation key, in an integer that
    // compares as they do, settle most comparisons without reading the key itself.
    struct Entry {
        quint64 keyPrefix;
        quint32 snippet;
    };
    struct CloseCollator {
        void operator()(UCollator *collator) const;
    };

    bool less(const Entry &a, const Entry &b) const;
    void releaseKeys(const std::function<void()> &betweenSteps);

    std::unique_ptr<UCollator, CloseCollator> m_collator;
    std::vector<IdAndName> m_snippets;
    // The collation keys, each computed once and ending in its 0 byte, packed into large blocks:
    // a million keys are a few dozen allocations, made and freed in a moment, where one object
    // per key took 100 ms to free at the end of a listing.
    std::vector<std::unique_ptr<char[]>> m_keyBlocks;
    // Each snippet's key, by the snippet's index.
    std::vector<const char *> m_keys;
    qsizetype m_blockUsed = 0;
    qsizetype m_blockSize = 0;
    std::vector<Entry> m_order;
};
