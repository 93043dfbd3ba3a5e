#pragma once

#include "db/Category.h"
#include "db/RecordSet.h"
#include "db/Snippet.h"
#include "db/SnippetSearch.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

// The reads the handlers make of the library, each on the shared record set and each calling back
// once per row, so that a handler can yield and hand rows to its views in batches as they arrive.
// A read that finds nothing, or fails, calls back for no row.
class LibraryReads
{
public:
    // Handed the ID and name of each row of a listing.
    using OnIdAndName = std::function<void(qint64 id, const QString &name)>;

    explicit LibraryReads(RecordSet &records);

    // The name of every category, in the order of the category table; the record set is closed after.
    void categoryNames(const std::function<void(const QString &name)> &onRow);
    // The categories with their IDs for the category manager's list, in the order of the category
    // table. No yield fits between the rows: the list is filled in one go.
    void categoryList(const std::function<void(const Category &category)> &onRow);
    // The ID and name of every snippet filed under exactly the category (byte for byte), unordered;
    // the record set is closed after.
    void snippetsOfCategory(const QString &category, const OnIdAndName &onRow);
    // The snippet :id, whole. Long texts are made strings in parts, with betweenParts run between
    // them while no read lock is held; the rows are handed over once all are read.
    void snippet(qint64 id, const std::function<void(const Snippet &snippet)> &onRow,
                 const std::function<void()> &betweenParts = {});
    // One column of the snippet :id, and nothing else of it; the same way.
    void snippetField(qint64 id, const QString &column, const std::function<void(const QString &text)> &onRow,
                      const std::function<void()> &betweenParts = {});
    // The ID and name of every snippet that matches, unordered; the record set is closed after.
    // betweenRows runs after each row read, also where the rows are handed over only once all are
    // read.
    void searchHits(const SnippetSearch &search, const OnIdAndName &onRow,
                    const std::function<void()> &betweenRows = {});

    // What tells whether the library's rows may have changed since it was last asked: equal texts
    // mean that nothing changed them in between, neither this program nor another. None on a server.
    std::optional<QString> rowsVersion();

private:
    // Opens the statement's rows on the record set, ready at the first; false when the statement
    // could not be run.
    bool open(const QString &table, const QString &statement, const Bindings &values = {});
    // The ID and name of each row of the statement, betweenRows run after each; the record set is
    // closed after.
    void idsAndNames(const QString &statement, const Bindings &values, const OnIdAndName &onRow,
                     const std::function<void()> &betweenRows = {});
    // The search through the quick search's index, when it is current: false, with nothing handed
    // over, when it cannot tell the hits.
    bool searchHitsAmongCandidates(const SnippetSearch &search, const Bindings &patterns, const OnIdAndName &onRow,
                                   const std::function<void()> &betweenRows);

    RecordSet &m_records;
};
