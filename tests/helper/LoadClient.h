#pragma once

#include "db/DbConnection.h"
#include "db/LibraryLocation.h"
#include "db/RecordSet.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

// One of many clients of a server library in the load test: a user who, round after round, adds,
// searches, renames and deletes through the program's own changes and statements, in categories
// of its own (named PREFIX-round) or, when shared is given, in that one category only, next to
// another client. It reports every step as a tab-separated line:
//   DONE|FAILED  kind  name  other  milliseconds
// with kind one of add-category, add-snippet, search, rename, expand, delete-snippet,
// delete-category; "LEAK name" when a record set holds a row that is not the client's, "MISSING
// name" when it lacks one that the client saw acknowledged, and at the end "END operations
// slowest-milliseconds last-round". A failed step ends its round: the client waits a moment, as a
// user reads the message, and starts another round in its place.
class LoadClient
{
public:
    LoadClient(const LibraryLocation &library, const QString &prefix, const QString &shared);

    // The code a snippet of this name is stored with, the same in every process: from one line to
    // some kilobytes, with quotes, backslashes and line breaks.
    static QString codeOf(const QString &name)
    {
        return (QStringLiteral("// ") + name + QStringLiteral("\r\nSetWindowPos(hWnd, 'a\"b', \\n);\n"))
            .repeated(1 + int(qHash(name) % 50));
    }

    // Status 0 once rounds rounds have been done, or three times as many tried; 1 when the library
    // could not be opened at all.
    int run(int rounds);

private:
    using Step = std::function<bool()>;
    bool step(const QString &kind, const QString &name, const QString &other, const Step &work);
    // True when every step of the round was done.
    bool ownRound(int round);
    bool sharedRound(int round);
    bool addSnippet(const QString &name, const QString &category);
    // The search by name and the expansion of a category: what they hold must be exactly the
    // client's names that are there (expected), and those that start with the others' prefix
    // (allowed) and nothing else.
    bool search(const QString &pattern, const QStringList &expected, const QString &allowedPrefix);
    bool expand(const QString &category, const QStringList &expected, const QString &allowedPrefix);
    bool holdsExactly(const QString &what, const QStringList &expected, const QString &allowedPrefix);
    qint64 categoryId(const QString &name);
    qint64 snippetId(const QString &category, const QString &name);

    const LibraryLocation m_library;
    const QString m_prefix;
    const QString m_shared;
    DbConnection m_connection;
    RecordSet m_records;
    // The snippets of a shared category that this client added and keeps.
    QStringList m_kept;
    int m_operations = 0;
    qint64 m_slowestMs = 0;
};
