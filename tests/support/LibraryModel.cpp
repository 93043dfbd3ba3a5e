/*
 * Keeps a picture of the library in memory, made either by applying changes one after another or
 * by reading the tables, so that the two can be compared. Categories are a list in which order and
 * repeated names count; snippets are a map keyed by name. Changes must be applied in the order
 * they happened, since renaming and deleting act on what is there at that moment.
 */
#include "support/LibraryModel.h"

#include "support/TestLibrary.h"

using namespace Qt::Literals::StringLiterals;

void LibraryModel::apply(const LibraryChange &change)
{
    switch (change.kind) {
    case LibraryChange::Kind::AddSnippet:
        // The change carries only the two names; the texts are computed again from them. A snippet
        // already held under the name is replaced.
        m_snippets.insert(change.name, LibraryChange::snippetTexts(change.name, change.other));
        break;
    case LibraryChange::Kind::AddCategory: m_categories.append(change.name); break;
    case LibraryChange::Kind::RenameCategory: {
        // The snippets go along, unless another category still bears the old name.
        const qsizetype category = m_categories.indexOf(change.name);
        // An unknown category changes nothing, not even snippets that bear its name.
        if (category < 0)
            break;
        m_categories.replace(category, change.other);
        // Checked after the replacement: with categories A, A, renaming A to B gives B, A, and the
        // snippets stay with A.
        if (!m_categories.contains(change.name)) {
            for (Snippet &texts : m_snippets) {
                if (texts.category == change.name)
                    texts.category = change.other;
            }
        }
        break;
    }
    case LibraryChange::Kind::DeleteCategory:
        m_categories.removeOne(change.name);
        // Unlike a rename, this does not look for a second category of the same name: one entry
        // leaves the list, and all snippets filed under the name go.
        m_snippets.removeIf([&](const auto &snippet) { return snippet.value().category == change.name; });
        break;
    }
}

LibraryModel LibraryModel::read(TestLibrary &library)
{
    LibraryModel model;
    for (const QVariantList &row : library.rows(u"SELECT 名称分类 FROM 分类名称 ORDER BY \"ID\""_s))
        model.m_categories.append(row.at(0).toString());
    for (const QVariantList &row : library.rows(
             u"SELECT 源码名称, 源码分类, 代码区域, \"引用Api\", 引用数据, 引用常量, 源码备注 FROM 源码数据库"_s)) {
        const Snippet texts{.name = row.at(0).toString(),
                            .category = row.at(1).toString(),
                            .code = row.at(2).toString(),
                            .dllDeclarations = row.at(3).toString(),
                            .dataTypes = row.at(4).toString(),
                            .constants = row.at(5).toString(),
                            .notes = row.at(6).toString()};
        // A second row of one name would vanish in the map; keep it visible as a difference.
        model.m_snippets.insert(model.m_snippets.contains(texts.name) ? texts.name + u" (again)"_s : texts.name, texts);
    }
    return model;
}

QStringList LibraryModel::categories() const
{
    return m_categories;
}

QStringList LibraryModel::snippetsOf(const QString &category) const
{
    QStringList names;
    // Goes by the name in the texts, not the map's key, so a row that read() stored as "(again)"
    // is listed under its plain name, which then appears twice.
    for (const Snippet &texts : m_snippets) {
        if (texts.category == category)
            names.append(texts.name);
    }
    names.sort();
    return names;
}

int LibraryModel::snippetCount() const
{
    return int(m_snippets.size());
}

// Empty exactly when the two pictures are equal. The first loop reports snippets that are missing
// from other or differ there, the second only those missing here, so no snippet is named twice.
QString LibraryModel::differenceFrom(const LibraryModel &other) const
{
    QStringList lines;
    if (m_categories != other.m_categories)
        lines << u"categories: %1 | %2"_s.arg(m_categories.join(u','), other.m_categories.join(u','));
    for (auto snippet = m_snippets.cbegin(); snippet != m_snippets.cend(); ++snippet) {
        const auto theirs = other.m_snippets.constFind(snippet.key());
        if (theirs == other.m_snippets.cend())
            lines << u"snippet %1 only here"_s.arg(snippet.key());
        else if (*theirs != *snippet)
            lines << u"snippet %1 differs"_s.arg(snippet.key());
    }
    for (auto snippet = other.m_snippets.cbegin(); snippet != other.m_snippets.cend(); ++snippet) {
        if (!m_snippets.contains(snippet.key()))
            lines << u"snippet %1 only there"_s.arg(snippet.key());
    }
    return lines.join(u'\n');
}
