#include "db/QuickSearchDirectory.h"

#include "db/SnippetsByName.h"
#include "db/SqliteStatement.h"
#include "db/Statements.h"

#include <QHash>

#include <algorithm>

std::shared_ptr<const QuickSearchDirectory> QuickSearchDirectory::load(sqlite3 *library, const std::atomic<bool> &stop)
{
    SqliteStatement rows(library, Statements::kQuickSearchDirectory);
    SnippetsByName byName;
    std::vector<qint32> categoryOfRow;
    std::vector<qint64> idOfRow;
    QHash<QString, qint32> categoryIndex;
    auto directory = std::make_shared<QuickSearchDirectory>();
    while (rows.next()) {
        if ((categoryOfRow.size() & 0xFFF) == 0 && stop)
            return {};
        const QString category = QString::fromUtf8(rows.text(2));
        const auto found = categoryIndex.constFind(category);
        qint32 index = 0;
        if (found == categoryIndex.cend()) {
            index = qint32(directory->m_categories.size());
            categoryIndex.insert(category, index);
            directory->m_categories.append(category);
            directory->m_categoriesUtf8.push_back(category.toUtf8());
        } else {
            index = *found;
        }
        byName.add(rows.integer(0), QString::fromUtf8(rows.text(1)));
        idOfRow.push_back(rows.integer(0));
        categoryOfRow.push_back(index);
    }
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
    directory->m_members.resize(size_t(directory->m_categories.size()));
    directory->m_entries.reserve(size_t(byName.size()));
    directory->m_ranksById.reserve(size_t(byName.size()));
    for (qsizetype rank = 0; rank < byName.size(); ++rank) {
        const SnippetsByName::IdAndName &snippet = byName.at(rank);
        const QByteArray name = snippet.name.toUtf8();
        const qint32 category = categoryOfRow[size_t(rowOfId.value(snippet.id))];
        directory->m_entries.push_back(
            {snippet.id, quint32(directory->m_names.size()), quint32(name.size()), category});
        directory->m_names.append(name);
        directory->m_members[size_t(category)].push_back(qint32(rank));
        directory->m_ranksById.emplace_back(snippet.id, qint32(rank));
    }
    std::sort(directory->m_ranksById.begin(), directory->m_ranksById.end());
    return directory;
}

qsizetype QuickSearchDirectory::size() const
{
    return qsizetype(m_entries.size());
}

qint64 QuickSearchDirectory::id(qsizetype rank) const
{
    return m_entries[size_t(rank)].id;
}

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
    const auto at = std::lower_bound(m_ranksById.cbegin(), m_ranksById.cend(), std::pair<qint64, qint32>(id, 0));
    if (at == m_ranksById.cend() || at->first != id)
        return std::nullopt;
    return at->second;
}
