/*
 * Builds a read-only table of snippets whose position is their rank, and answers lookups by rank,
 * category or ID. A full read and a copy with some rows read again both feed the same builder in
 * final order, and it hands out ranks as it appends. Names lie end to end in one buffer that the
 * entries point into by offset and length. Results go out as shared pointers to const, so a holder
 * of an older table can go on using it while a newer one is made. A failed read gives a null
 * pointer, not a partial table.
 */
#include "db/QuickSearchDirectory.h"

#include "db/SnippetsByName.h"
#include "db/SqliteStatement.h"
#include "db/Statements.h"

#include <QHash>

#include <algorithm>

// Makes a directory from its snippets given one by one in rank order.
class QuickSearchDirectory::Builder
{
public:
    explicit Builder(qsizetype expected)
        : m_directory(std::make_shared<QuickSearchDirectory>())
    {
        m_directory->m_entries.reserve(size_t(expected));
        m_directory->m_ranksById.reserve(size_t(expected));
    }

    // Returns the category's index, adding the category when it is new. The name, its UTF-8 form
    // and its member list are added together, so that one index fits all three.
    qint32 category(const QString &name)
    {
        const auto found = m_categoryIndex.constFind(name);
        if (found != m_categoryIndex.cend())
            return *found;
        const auto index = qint32(m_directory->m_categories.size());
        m_categoryIndex.insert(name, index);
        m_directory->m_categories.append(name);
        m_directory->m_categoriesUtf8.push_back(name.toUtf8());
        m_directory->m_members.emplace_back();
        return index;
    }

    // The entry must be added before the name, because its offset is the buffer's length so far:
    // "abc" and then "de" get offsets 0 and 3. Ranks only grow here, which keeps each member list
    // ascending. The category must be an index that category() returned.
    void append(qint64 id, QByteArrayView nameUtf8, qint32 category)
    {
        QuickSearchDirectory &directory = *m_directory;
        const auto rank = qint32(directory.m_entries.size());
        directory.m_entries.push_back({id, quint32(directory.m_names.size()), quint32(nameUtf8.size()), category});
        directory.m_names.append(nameUtf8);
        directory.m_members[size_t(category)].push_back(rank);
        directory.m_ranksById.emplace_back(id, rank);
    }

    std::shared_ptr<const QuickSearchDirectory> finish()
    {
        // Pairs arrived by rank; rankOf() searches them by ID and needs them in that order.
        std::sort(m_directory->m_ranksById.begin(), m_directory->m_ranksById.end());
        // Gives the directory away, so the builder cannot be used afterwards.
        return std::move(m_directory);
    }

private:
    std::shared_ptr<QuickSearchDirectory> m_directory;
    QHash<QString, qint32> m_categoryIndex;
};

std::shared_ptr<const QuickSearchDirectory> QuickSearchDirectory::load(sqlite3 *library, const std::atomic<bool> &stop)
{
    SqliteStatement rows(library, Statements::kQuickSearchDirectory);
    SnippetsByName byName;
    // Each category's name once, and each row's category as its place in that list.
    QStringList categories;
    QHash<QString, qint32> categoryIndex;
    std::vector<qint32> categoryOfRow;
    std::vector<qint64> idOfRow;
    while (rows.next()) {
        // Looks at the flag before the first row and then once every 4096 rows.
        if ((idOfRow.size() & 0xFFF) == 0 && stop)
            return {};
        const QString category = QString::fromUtf8(rows.text(2));
        const auto found = categoryIndex.constFind(category);
        if (found == categoryIndex.cend()) {
            categoryIndex.insert(category, qint32(categories.size()));
            categoryOfRow.push_back(qint32(categories.size()));
            categories.append(category);
        } else {
            categoryOfRow.push_back(*found);
        }
        byName.add(rows.integer(0), QString::fromUtf8(rows.text(1)));
        idOfRow.push_back(rows.integer(0));
    }
    // The loop ends on an error as it does after the last row, so the two are told apart here.
    if (rows.failed() || stop)
        return {};
    // SnippetsByName keeps the rows' order of arrival nowhere, so each name brings its row along
    // through the ID.
    QHash<qint64, qint32> rowOfId;
    rowOfId.reserve(qsizetype(idOfRow.size()));
    for (size_t row = 0; row < idOfRow.size(); ++row)
        rowOfId.insert(idOfRow[row], qint32(row));
    byName.sort();
    if (stop)
        return {};
    // The names are distinct and enter an empty builder in list order, so each gets the index that
    // categoryOfRow already holds for it.
    Builder builder(byName.size());
    for (const QString &category : std::as_const(categories))
        builder.category(category);
    for (qsizetype rank = 0; rank < byName.size(); ++rank) {
        const SnippetsByName::IdAndName &snippet = byName.at(rank);
        // Goes from rank to ID to row to category. If row 0 is ID 7 "b" and row 1 is ID 3 "a",
        // rank 0 is ID 3, whose category is at row 1.
        builder.append(snippet.id, snippet.name.toUtf8(), categoryOfRow[size_t(rowOfId.value(snippet.id))]);
    }
    return builder.finish();
}

std::shared_ptr<const QuickSearchDirectory> QuickSearchDirectory::withRowsReadAgain(sqlite3 *library,
                                                                                    std::vector<qint64> ids) const
{
    // Sorted for the binary search in readAgain; without duplicates, since an ID read twice would
    // be appended twice.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    struct Fresh {
        SnippetsByName::IdAndName snippet;
        QString category;
        // The rank of the first snippet kept that comes after it.
        qsizetype before;
    };
    std::vector<Fresh> fresh;
    SqliteStatement row(library, Statements::kQuickSearchDirectoryRow);
    for (const qint64 id : ids) {
        row.reset();
        row.bind(Statements::kIdParam, id);
        // An ID without a row adds nothing here, and the merge below skips its old entry, which
        // removes the snippet.
        if (row.next())
            fresh.push_back({{id, QString::fromUtf8(row.text(1))}, QString::fromUtf8(row.text(2)), 0});
        if (row.failed())
            return {};
    }
    row.reset();
    const auto readAgain = [&ids](qint64 id) { return std::binary_search(ids.cbegin(), ids.cend(), id); };
    // The snippets kept stay in order among themselves; each fresh one goes before the first of
    // them that it precedes.
    const SnippetsByName order;
    for (Fresh &snippet : fresh) {
        // Binary search over the old ranks, including those about to be replaced. Everything below
        // low stays ahead of the fresh snippet, everything from high on comes after it. With old
        // names a, c, e and a fresh d, low goes 0, 2 and high 3, 2, giving 2; a name after all
        // others gives size().
        qsizetype low = 0;
        qsizetype high = size();
        while (low < high) {
            const qsizetype middle = low + (high - low) / 2;
            if (order.precedes(snippet.snippet, {id(middle), name(middle)}))
                high = middle;
            else
                low = middle + 1;
        }
        snippet.before = low;
    }
    // Fresh snippets that share a place still have to be ordered among themselves.
    std::sort(fresh.begin(), fresh.end(), [&order](const Fresh &a, const Fresh &b) {
        return a.before != b.before ? a.before < b.before : order.precedes(a.snippet, b.snippet);
    });
    Builder builder(size() + qsizetype(fresh.size()));
    // New index of each old category, -1 until a kept snippet needs it. A category left without
    // snippets is thus not carried over, and indexes may differ from the old ones.
    std::vector<qint32> categoryNow(size_t(m_categories.size()), -1);
    auto next = fresh.cbegin();
    // Runs one past the last old rank, so that fresh snippets belonging at the end are appended
    // too.
    for (qsizetype rank = 0; rank <= size(); ++rank) {
        for (; next != fresh.cend() && next->before == rank; ++next)
            builder.append(next->snippet.id, next->snippet.name.toUtf8(), builder.category(next->category));
        // The end test must come first, as there is no entry at size() to take an ID from.
        if (rank == size() || readAgain(id(rank)))
            continue;
        qint32 &category = categoryNow[size_t(categoryOf(rank))];
        if (category < 0)
            category = builder.category(m_categories.at(categoryOf(rank)));
        builder.append(id(rank), nameUtf8(rank), category);
    }
    return builder.finish();
}

qsizetype QuickSearchDirectory::size() const
{
    return qsizetype(m_entries.size());
}

qint64 QuickSearchDirectory::id(qsizetype rank) const
{
    return m_entries[size_t(rank)].id;
}

// The view points into this directory's buffer and is valid only while the directory lives. The
// rank is not checked and must be below size().
QByteArrayView QuickSearchDirectory::nameUtf8(qsizetype rank) const
{
    const Entry &entry = m_entries[size_t(rank)];
    return QByteArrayView(m_names.constData() + entry.nameOffset, entry.nameLength);
}

QString QuickSearchDirectory::name(qsizetype rank) const
{
    return QString::fromUtf8(nameUtf8(rank));
}

int QuickSearchDirectory::categoryOf(qsizetype rank) const
{
    return m_entries[size_t(rank)].category;
}

const QStringList &QuickSearchDirectory::categories() const
{
    return m_categories;
}

QByteArrayView QuickSearchDirectory::categoryUtf8(int category) const
{
    return m_categoriesUtf8[size_t(category)];
}

const std::vector<qint32> &QuickSearchDirectory::membersOf(int category) const
{
    return m_members[size_t(category)];
}

std::optional<qsizetype> QuickSearchDirectory::rankOf(qint64 id) const
{
    // Ranks start at 0, so (id, 0) sorts no later than the ID's own pair and the search lands on
    // it. With (3, 1) and (7, 0), ID 3 finds rank 1, while ID 5 lands on 7 and yields nothing.
    const auto at = std::lower_bound(m_ranksById.cbegin(), m_ranksById.cend(), std::pair<qint64, qint32>(id, 0));
    if (at == m_ranksById.cend() || at->first != id)
        return std::nullopt;
    return at->second;
}
