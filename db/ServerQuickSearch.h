#pragma once

#include "db/LibraryLocation.h"
#include "db/QuickSearchEngine.h"
#include "db/QuickSearchWords.h"

#include <QSqlDatabase>

#include <functional>
#include <memory>
#include <thread>

// The quick search of a library on a PostgreSQL server. The server only narrows the snippets down,
// through the trigram index where the words allow (lower-case LIKE on the seven fields joined);
// the program's own matcher judges every candidate, so the hits are those a library file with the
// same rows gives, in the same order. A word whose characters other characters fold into (the
// Kelvin sign into k, the long s into s, Σ and ς into σ ...) narrows nothing where such a character
// stands, and a search that no part of any word can narrow reads every snippet, in steps.
//
// The searches run on a thread of their own with a connection of their own, under the server time
// limits of a window; a newer search drops the one under way at its next step.
class ServerQuickSearch : public QuickSearchEngine
{
    Q_OBJECT
public:
    explicit ServerQuickSearch(LibraryLocation::ServerParameters server, QObject *parent = nullptr);
    ~ServerQuickSearch() override;

    std::unique_ptr<QuickSearchSteps> begin(QStringView typed) override;
    // Connects the search's own session, so that the first keystroke does not wait for it.
    void prepare() override;

    // Finds every hit of words on the open server connection db, in the box's order, handing each
    // to onHit; ends early when onHit or goOn returns false. False when a statement failed (logged).
    static bool search(
        const QSqlDatabase &db, const QuickSearchWords &words, const std::function<bool(QuickSearchHit &&hit)> &onHit,
        const std::function<bool()> &goOn = [] { return true; });

    struct Run;
    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    std::thread m_worker;
};
