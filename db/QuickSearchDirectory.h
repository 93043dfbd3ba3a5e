#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

// The ID, name and category of every snippet, held in memory in the order the tree lists names
// (SnippetsByName), for the quick search: names and categories are matched here on every
// keystroke, and a hit's place in that order is its rank. About 60 bytes a snippet.
class QuickSearchDirectory
{
public:
    // Reads every snippet's ID, name and category from the open library. Nothing when the read
    // failed or stop was set meanwhile.
    static std::shared_ptr<const QuickSearchDirectory> load(sqlite3 *library, const std::atomic<bool> &stop);
    // A copy in which the snippets of the given IDs are read again from the open library: taken
    // out when gone, put in their place when new or changed. Nothing when a read failed.
    std::shared_ptr<const QuickSearchDirectory> withRowsReadAgain(sqlite3 *library, std::vector<qint64> ids) const;

    qsizetype size() const;
    qint64 id(qsizetype rank) const;
    // The name as stored, in UTF-8.
    QByteArrayView nameUtf8(qsizetype rank) const;
    QString name(qsizetype rank) const;
    int categoryOf(qsizetype rank) const;
    const QStringList &categories() const;
    QByteArrayView categoryUtf8(int category) const;
    // The ranks of the snippets filed under the category, ascending.
    const std::vector<qint32> &membersOf(int category) const;
    // The rank of the snippet with that ID.
    std::optional<qsizetype> rankOf(qint64 id) const;

private:
    class Builder;

    struct Entry {
        qint64 id;
        quint32 nameOffset;
        quint32 nameLength;
        qint32 category;
    };
    std::vector<Entry> m_entries;
    QByteArray m_names;
    QStringList m_categories;
    std::vector<QByteArray> m_categoriesUtf8;
    std::vector<std::vector<qint32>> m_members;
    // (ID, rank), by ID.
    std::vector<std::pair<qint64, qint32>> m_ranksById;
};
