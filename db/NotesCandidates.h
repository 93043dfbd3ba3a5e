#pragma once

#include "db/QuickSearchIndex.h"

#include <QByteArray>
#include <QString>

#include <optional>

class DbConnection;

// The snippets a notes search needs to look at, when the quick search's index beside the library
// can tell: those whose texts hold every trigram of the LIKE pattern. Their notes are then matched
// with the search's own LIKE, so the hits are exactly the plain statement's.
struct NotesCandidates {
    // The snippets' IDs as a JSON array, for the statement that matches their notes.
    QByteArray ids;
    qsizetype count = 0;
    // The state of the library the index was built from, which it was in when the IDs were read.
    QuickSearchIndex::LibraryStamp libraryState;

    // Whether the library finds a snippet by its ID in one seek (its ID is the rowid), as matching
    // the candidates needs.
    static bool canBeMatched(const DbConnection &library);
    // The candidates for the LIKE pattern in the library at libraryPath. Nothing when the index is
    // missing, unreadable or built from another state of the library, and when the pattern has no
    // run of three characters between its wildcards.
    static std::optional<NotesCandidates> find(const QString &libraryPath, const QString &notesPattern);
    // Whether no commit reached the library since the IDs were read. Asked after the notes were
    // matched: only then were the hits read from the state the index describes.
    bool libraryUnchanged(const QString &libraryPath) const;
};
