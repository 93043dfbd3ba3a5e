#pragma once

#include <QByteArray>
#include <QByteArrayView>

class QSqlDatabase;
struct sqlite3;

// A test that every text LIKE a pattern passes, and most others fail, at the cost of a memory
// search rather than SQLite's character-by-character matcher. The notes search runs it in front of
// its LIKE, which alone decides what is a hit: the test only spares LIKE the texts that cannot match.
//
// It looks for the longest run of the pattern without wildcards, ASCII letters in either case as
// LIKE folds them. SQLite's reader maps some malformed byte sequences onto ordinary characters, so a
// run holding non-ASCII characters is only conclusive in a text of well-formed UTF-8; any other
// text passes.
class LikePrefilter
{
public:
    explicit LikePrefilter(QByteArrayView pattern);

    // False only when text cannot be LIKE the pattern.
    bool mayMatch(QByteArrayView text) const;

    // Makes the test available as Statements::kLikePrefilterFunction(text, pattern) on a connection.
    static bool install(sqlite3 *db);
    static bool install(const QSqlDatabase &db);

private:
    // The run, ASCII letters in lower case.
    QByteArray m_anchor;
    bool m_asciiOnly = true;
    bool m_hasLetters = false;
};
