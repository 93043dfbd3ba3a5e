#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <optional>
#include <vector>

class QuickSearchWords;
struct sqlite3;

// The quick search's index: a file of its own beside the library (the library's name with
// ".quicksearch" added), an FTS5 table of the trigrams of every snippet's seven fields, folded as
// the search folds them. The library file itself is never changed. The index only narrows down
// which snippets may hold a word; every candidate is still compared with the library's row. It is
// trusted only for the state of the library it was built from, told by the file's change counter
// and size in pages and the time it was last written (a library in WAL mode does not count its
// commits there, so its index is made again at each start); it can be deleted at any time.
namespace QuickSearchIndex {

QString pathFor(const QString &libraryPath);

// What identifies one state of a library file: its header, and when the file was last written, so
// that another library put in its place with as many commits and pages is not taken for it.
struct LibraryStamp {
    quint32 changeCounter = 0;
    quint32 pageCount = 0;
    qint64 modifiedMs = 0;
    bool wal = false;
    bool operator==(const LibraryStamp &) const = default;
};
// The header of the library at path; nothing when it cannot be read.
std::optional<LibraryStamp> stampOf(const QString &libraryPath);
// The state the index file at indexPath was built from; nothing when the file is missing,
// unreadable or not an index.
std::optional<LibraryStamp> builtFrom(sqlite3 *index);

// The snippets written since the index was built, which every search must compare beside its
// candidates; nothing when they cannot be read, and the index is then not to be trusted.
std::optional<std::vector<qint64>> writtenSince(sqlite3 *index);
// Marks the index at indexPath as holding the library in the state stamp, provided the snippets
// written are compared beside it; false, logged, on failure, and the index stays as it was.
bool restamp(const QString &indexPath, const LibraryStamp &stamp, const std::vector<qint64> &written);

enum class BuildResult { Built, LibraryChanged, Stopped, Failed };
// Builds the index of the library afresh, in a file beside indexPath that takes its place when
// complete. The library is read in short transactions, so that the program's own changes never wait
// long; when another connection committed meanwhile, the new file is thrown away (LibraryChanged).
BuildResult build(const QString &libraryPath, const QString &indexPath, const std::atomic<bool> &stop);

// Makes the index's list of trigrams readable on the connection; once, after opening it.
bool openTerms(sqlite3 *index);
// The IDs of the snippets whose fields may hold every word, or nothing when no word has a run the
// index can look up (every snippet may then hold them).
std::optional<std::vector<qint64>> candidates(sqlite3 *index, const QuickSearchWords &words);

} // namespace QuickSearchIndex
