#pragma once

#include <QCollator>
#include <QString>

#include <functional>
#include <vector>

// The snippets of one listing (a category's, or a search's hits), put in the order in which a
// reader of Chinese looks for names: the collation of zh_CN (pinyin for Chinese characters,
// letters regardless of case), then the code points, then the ID, so that the order is total and
// the same whichever library file or server delivered the rows, in whatever order.
class SnippetsByName
{
public:
    // A listed snippet: all a listing needs of it.
    struct IdAndName {
        qint64 id;
        QString name;
    };

    SnippetsByName();

    void add(qint64 id, const QString &name);
    // Puts what was added in order; betweenSteps runs between the steps of the sort, so that the
    // window can repaint while 100,000 names are sorted.
    void sort(const std::function<void()> &betweenSteps = {});

    qsizetype size() const;
    // Once sorted: index 0 is the first in ascending order.
    const IdAndName &at(qsizetype index) const;

private:
    bool less(int a, int b) const;

    QCollator m_collator;
    std::vector<IdAndName> m_snippets;
    // Computed once per name: comparing two keys is a byte comparison, where the collator would
    // work through both names again for every comparison of the sort.
    std::vector<QCollatorSortKey> m_keys;
    std::vector<int> m_order;
};
