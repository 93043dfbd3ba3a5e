/*
 * Asks the index beside the library which snippets can match a notes pattern, and gives an answer
 * only while the library's stamp equals the one the index was built from. The caller matches the
 * notes afterwards and then calls libraryUnchanged, which compares the library with the stamp kept
 * here.
 */
#include "db/NotesCandidates.h"

#include "db/DbConnection.h"
#include "db/LikeTrigrams.h"
#include "db/SqliteStatement.h"
#include "db/Statements.h"

#include <QFileInfo>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

bool NotesCandidates::canBeMatched(const DbConnection &library)
{
    QSqlQuery query(library.database());
    query.setForwardOnly(true);
    return query.exec(Statements::kSnippetIdIsRowid) && query.next() && query.value(0).toInt() == 1;
}

std::optional<NotesCandidates> NotesCandidates::find(const QString &libraryPath, const QString &notesPattern)
{
    const std::optional<QString> query = likeTrigramQuery(notesPattern);
    const QString indexPath = QuickSearchIndex::pathFor(libraryPath);
    if (!query || !QFileInfo::exists(indexPath))
        return std::nullopt;
    SqliteConnection index(indexPath, SqliteConnection::Mode::ReadOnly);
    // One read transaction: the state the index was built from and its answer belong together,
    // whatever keeps the index current meanwhile.
    if (!index.isOpen() || !index.exec(u"BEGIN"_s))
        return std::nullopt;
    const std::optional<QuickSearchIndex::LibraryStamp> builtFrom = QuickSearchIndex::builtFrom(index.handle());
    const std::optional<QuickSearchIndex::LibraryStamp> now = QuickSearchIndex::stampOf(libraryPath);
    if (!builtFrom || !now || *builtFrom != *now)
        return std::nullopt;
    SqliteStatement match(index.handle(), Statements::kQuickSearchIndexCandidates);
    match.bind(u":query"_s, *query);
    // IDs 4 and 9 become [4,9]. No match gives [], an answer in its own right, unlike nothing.
    NotesCandidates candidates{QByteArray("["), 0, *now};
    while (match.next()) {
        if (candidates.count++ > 0)
            candidates.ids.append(',');
        candidates.ids.append(QByteArray::number(match.integer(0)));
    }
    candidates.ids.append(']');
    // A failure ends the loop just as the last row does; the IDs read so far would silently leave
    // out hits.
    if (match.failed())
        return std::nullopt;
    return candidates;
}

bool NotesCandidates::libraryUnchanged(const QString &libraryPath) const
{
    // A stamp that cannot be read compares unequal and so counts as a change.
    return QuickSearchIndex::stampOf(libraryPath) == libraryState;
}
