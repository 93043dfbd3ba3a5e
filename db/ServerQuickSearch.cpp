/*
 * Runs quick searches against a library on a PostgreSQL server in one worker thread and hands the
 * hits over in steps. begin() leaves a Run in Shared::next and wakes the worker, which makes it
 * current and calls search(): candidates are listed, ordered, then judged one by one with texts
 * fetched in batches. Hits queue in the Run until ServerSteps::step() takes them. Shared's mutex
 * guards the hand-over of runs, a Run's mutex its hits and outcome; where both are held, Shared's
 * is taken first. Destroying the steps drops the Run, which ends its search.
 */
#include "db/ServerQuickSearch.h"

#include "db/ConnectionName.h"
#include "db/DbConnection.h"
#include "db/LibraryLog.h"
#include "db/QuickSearchMatch.h"
#include "db/SnippetsByName.h"
#include "db/Statements.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>

using namespace Qt::Literals::StringLiterals;
namespace S = Statements;

namespace {

// Snippets listed by one step of a search that the trigram index cannot serve: a few milliseconds
// of the server's time, so that a newer search waits no longer than that for the connection.
constexpr int kStepRows = 2000;
// Snippets whose texts one statement reads: enough to save round trips, few enough that a newer
// search waits little and that five-megabyte texts do not pile up.
constexpr int kTextBatch = 16;
// Hits found ahead of those the box has taken; the search waits there until it takes more, so that a
// word in half the snippets costs no more than a rare one.
constexpr size_t kHitsAhead = 64;

// A listed snippet, its name and category still in the UTF-8 bytes the server sent. group is the
// main sort key, lower first; kFirstTextField marks a match in the texts.
struct Candidate {
    qint64 id = 0;
    QByteArray name;
    QByteArray category;
    int group = 0;
};

// The snippets the server finds may hold the words, in no particular order; false on failure.
bool readCandidates(const QSqlDatabase &db, const QuickSearchWords &words, std::vector<Candidate> &candidates,
                    const std::function<bool()> &goOn)
{
    // The Kelvin sign and the long s fold into k and s, which the server's lower() leaves apart:
    // runs holding k or s could miss them.
    const QStringList runs = words.indexableRuns(false);
    const QStringList patterns = runs + words.indexableShortWords(false);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const auto bindPatterns = [&query, &patterns] {
        for (qsizetype i = 0; i < patterns.size(); ++i)
            query.bindValue(S::patternParam(i), S::serverLikePattern(patterns.at(i)));
    };
    const auto add = [&query, &words, &candidates] {
        Candidate candidate{query.value(0).toLongLong(), query.value(1).toByteArray(), query.value(2).toByteArray()};
        candidate.group = QuickSearchMatch::groupOf(words, candidate.name, candidate.category);
        candidates.push_back(std::move(candidate));
    };
    const auto failed = [&query] {
        LibraryLog::failedQuery(query);
        return false;
    };
    if (!runs.isEmpty()) {
        if (!query.prepare(S::selectServerQuickSearchCandidates(patterns.size())))
            return failed();
        bindPatterns();
        if (!query.exec())
            return failed();
        while (query.next()) {
            // add() follows each row here, so goOn() is asked at 0, 1024, 2048 rows and so on.
            // Stopping returns true with a partial list; search() asks goOn() again before using
            // it.
            if ((candidates.size() & 0x3FF) == 0 && !goOn())
                return true;
            add();
        }
        return query.lastError().isValid() ? failed() : true;
    }
    if (!query.prepare(S::selectServerQuickSearchStep(patterns.size())))
        return failed();
    qint64 from = std::numeric_limits<qint64>::min();
    for (;;) {
        if (!goOn())
            return true;
        query.bindValue(S::kIdParam, from);
        query.bindValue(S::kLimitParam, kStepRows);
        bindPatterns();
        if (!query.exec())
            return failed();
        int rows = 0;
        qint64 last = from;
        while (query.next()) {
            // Rows whose fourth column is false count too: the number of rows, not of matches,
            // shows whether the ids are used up, and last has to move past them.
            ++rows;
            last = query.value(0).toLongLong();
            if (query.value(3).toBool())
                add();
        }
        if (query.lastError().isValid())
            return failed();
        // A short step is the last one: 4,500 snippets take steps of 2000, 2000 and 500 rows,
        // while exactly 4,000 need a third, empty step to show the end. The test for the highest
        // id keeps last + 1 from overflowing.
        if (rows < kStepRows || last == std::numeric_limits<qint64>::max())
            return true;
        from = last + 1;
    }
}

// The candidates' positions in the box's order: by group, then as the tree orders names.
std::vector<qsizetype> inBoxOrder(const std::vector<Candidate> &candidates)
{
    SnippetsByName byName;
    for (const Candidate &candidate : candidates)
        byName.add(candidate.id, QString::fromUtf8(candidate.name));
    byName.sort();
    QHash<qint64, qsizetype> rankOfId;
    rankOfId.reserve(byName.size());
    for (qsizetype rank = 0; rank < byName.size(); ++rank)
        rankOfId.insert(byName.at(rank).id, rank);
    std::vector<std::pair<qsizetype, qsizetype>> keyed;
    keyed.reserve(candidates.size());
    // Group and rank are packed into one number. Rank stays below byName.size(), so groups cannot
    // overlap: among 10 names, group 0 with rank 9 gives 9, and group 1 with rank 3 gives 13 and
    // sorts after it.
    for (size_t i = 0; i < candidates.size(); ++i)
        keyed.emplace_back(qsizetype(candidates[i].group) * byName.size() + rankOfId.value(candidates[i].id),
                           qsizetype(i));
    std::sort(keyed.begin(), keyed.end());
    std::vector<qsizetype> order;
    order.reserve(keyed.size());
    for (const auto &[key, index] : keyed)
        order.push_back(index);
    return order;
}

// The texts of the candidates, read a few snippets at a time in the order they are judged.
class TextReader
{
public:
    // The words, candidates and order are kept as references and have to outlive the reader. A
    // failed prepare is logged here but shows in failed() only once texts are asked for.
    TextReader(const QSqlDatabase &db, const QuickSearchWords &words, const std::vector<Candidate> &candidates,
               const std::vector<qsizetype> &order)
        : m_query(db)
        , m_words(words)
        , m_candidates(candidates)
        , m_order(order)
    {
        m_query.setForwardOnly(true);
        m_prepared = m_query.prepare(S::selectServerQuickSearchTexts());
        if (!m_prepared)
            LibraryLog::failedQuery(m_query);
    }

    bool failed() const { return m_failed; }

    // The texts of the candidate at position in the order; nothing when it is gone or on failure.
    std::optional<QuickSearchMatch::Texts> textsAt(size_t position)
    {
        const qint64 id = m_candidates[size_t(m_order[position])].id;
        // m_asked, not m_texts, decides whether to read: a snippet deleted since the listing was
        // asked for but has no texts, and must not cause the batch to be read again.
        if (!m_asked.contains(id) && !readFrom(position))
            return std::nullopt;
        const auto found = m_texts.constFind(id);
        if (found == m_texts.cend())
            return std::nullopt;
        QuickSearchMatch::Texts texts;
        for (size_t column = 0; column < texts.size(); ++column)
            texts[column] = (*found)[qsizetype(column)];
        return texts;
    }

private:
    // Reads the texts of the candidate at position and of the next few that will need theirs: those
    // matched in the texts, and every one when there are several words.
    bool readFrom(size_t position)
    {
        m_asked.clear();
        m_texts.clear();
        QStringList ids;
        // The candidate at position is included whatever its group, as its texts are wanted now.
        // With a single word, later candidates outside the text group are passed over and use up
        // none of the 16 places.
        for (size_t p = position; p < m_order.size() && ids.size() < kTextBatch; ++p) {
            const Candidate &candidate = m_candidates[size_t(m_order[p])];
            if (p == position || candidate.group == QuickSearchMatch::kFirstTextField || m_words.count() > 1) {
                ids << QString::number(candidate.id);
                m_asked.insert(candidate.id);
            }
        }
        // The ids travel as one array literal such as {3,7,12}, so one prepared statement serves
        // batches of differing size.
        m_query.bindValue(S::kIdsParam, u'{' + ids.join(u',') + u'}');
        if (!m_prepared || !m_query.exec()) {
            if (m_prepared)
                LibraryLog::failedQuery(m_query);
            m_failed = true;
            return false;
        }
        while (m_query.next()) {
            QList<QByteArray> texts;
            for (int column = 1; column <= QuickSearchMatch::kTextFields; ++column)
                texts << m_query.value(column).toByteArray();
            m_texts.insert(m_query.value(0).toLongLong(), texts);
        }
        if (m_query.lastError().isValid()) {
            LibraryLog::failedQuery(m_query);
            m_failed = true;
            return false;
        }
        return true;
    }

    QSqlQuery m_query;
    const QuickSearchWords &m_words;
    const std::vector<Candidate> &m_candidates;
    const std::vector<qsizetype> &m_order;
    bool m_prepared = false;
    bool m_failed = false;
    QSet<qint64> m_asked;
    QHash<qint64, QList<QByteArray>> m_texts;
};

} // namespace

// False means that the server failed. A search stopped by goOn() or onHit() returns true, so
// work() keeps the session open after it.
bool ServerQuickSearch::search(const QSqlDatabase &db, const QuickSearchWords &words,
                               const std::function<bool(QuickSearchHit &&hit)> &onHit,
                               const std::function<bool()> &goOn)
{
    if (words.isEmpty())
        return true;
    std::vector<Candidate> candidates;
    if (!readCandidates(db, words, candidates, goOn))
        return false;
    if (!goOn())
        return true;
    const std::vector<qsizetype> order = inBoxOrder(candidates);
    TextReader texts(db, words, candidates, order);
    for (size_t position = 0; position < order.size(); ++position) {
        const Candidate &candidate = candidates[size_t(order[position])];
        // The texts are handed over as a function, so they are fetched only if judge() calls it.
        // failed() is checked before the missing hit, or a failed read would pass for a snippet
        // that does not match.
        std::optional<QuickSearchHit> hit =
            QuickSearchMatch::judge(words, candidate.name, candidate.category, candidate.group,
                                    [&texts, position] { return texts.textsAt(position); });
        if (texts.failed())
            return false;
        if (!hit)
            continue;
        hit->id = candidate.id;
        hit->name = QString::fromUtf8(candidate.name);
        hit->category = QString::fromUtf8(candidate.category);
        if (!onHit(std::move(*hit)) || !goOn())
            return true;
    }
    return true;
}

// One search as both sides see it: the worker adds the hits, the box's steps take them.
struct ServerQuickSearch::Run {
    explicit Run(QStringView typed)
        : words(typed)
    {
    }
    const QuickSearchWords words;
    // Guards hits, finished and failed. words never changes after construction and is read without
    // it.
    std::mutex mutex;
    std::condition_variable taken;
    std::deque<QuickSearchHit> hits;
    bool finished = false;
    bool failed = false;
    // Atomic because goOn() reads it without the mutex. It is still set under the mutex when the
    // worker may be waiting on taken, so that the wake-up cannot fall between the worker's test
    // and its wait.
    std::atomic<bool> dropped = false;
};

// next holds at most one search, the newest. current is the one the worker is on, kept here so
// that the destructor can drop it. server is set before the thread starts and needs no lock.
struct ServerQuickSearch::Shared {
    LibraryLocation::ServerParameters server;
    std::mutex mutex;
    std::condition_variable wake;
    std::shared_ptr<Run> next;
    std::shared_ptr<Run> current;
    bool connectWanted = false;
    bool quit = false;
};

namespace {

class ServerSteps : public QuickSearchSteps
{
public:
    explicit ServerSteps(std::shared_ptr<ServerQuickSearch::Run> run)
        : m_run(std::move(run))
    {
    }

    // Giving up the steps cancels the search. The worker may be waiting for room among the hits
    // and would otherwise stay there.
    ~ServerSteps() override
    {
        {
            const std::lock_guard lock(m_run->mutex);
            m_run->dropped = true;
        }
        m_run->taken.notify_all();
    }

    Progress step(qint64, const std::function<void(const QuickSearchHit &)> &onHit) override
    {
        std::deque<QuickSearchHit> taken;
        bool finished = false;
        bool failed = false;
        {
            // Hits and finished are read under one lock. As finished is set after the last hit,
            // Done cannot leave hits behind. onHit runs after the lock is released, so the worker
            // can add more meanwhile.
            const std::lock_guard lock(m_run->mutex);
            taken.swap(m_run->hits);
            finished = m_run->finished;
            failed = m_run->failed;
        }
        m_run->taken.notify_all();
        for (const QuickSearchHit &hit : taken)
            onHit(hit);
        if (finished)
            return failed ? Progress::Failed : Progress::Done;
        return taken.empty() ? Progress::Waiting : Progress::More;
    }

private:
    std::shared_ptr<ServerQuickSearch::Run> m_run;
};

// The search's own session: named, read only, under a window's time limits.
bool openSession(QSqlDatabase &db)
{
    if (!db.open()) {
        LibraryLog::failedOn(db, u"connecting the quick search"_s);
        return false;
    }
    QSqlQuery setUp(db);
    bool named = setUp.prepare(S::setServerSessionName());
    if (named) {
        setUp.bindValue(S::kValueParam, S::kQuickSearchSessionName);
        named = setUp.exec();
    }
    if (!named || !DbConnection::limitServerSession(db, true) || !setUp.exec(S::refuseChanges(Dialect::Postgres))) {
        if (setUp.lastError().isValid())
            LibraryLog::failedQuery(setUp);
        // Closing makes isOpen() false, so the next search goes through the whole set-up again
        // instead of using a session without its limits.
        db.close();
        return false;
    }
    return true;
}

void work(ServerQuickSearch::Shared &shared, ServerQuickSearch *engine)
{
    const auto tellEngine = [engine] {
        QMetaObject::invokeMethod(engine, &QuickSearchEngine::ready, Qt::QueuedConnection);
    };
    const QString connectionName = uniqueConnectionName(u"quick-search"_s);
    {
        // The connection is made here because Qt ties it to the thread that created it. The block
        // ends the handle's life before removeDatabase().
        QSqlDatabase db = DbConnection::addServerConnection(connectionName, shared.server);
        for (;;) {
            std::shared_ptr<ServerQuickSearch::Run> run;
            {
                std::unique_lock lock(shared.mutex);
                shared.current.reset();
                // The condition is tested before waiting, so a request made while the worker was
                // busy is not lost. quit is looked at first: a search still in next is then not
                // started.
                shared.wake.wait(lock, [&shared] { return shared.quit || shared.next || shared.connectWanted; });
                if (shared.quit)
                    break;
                run = std::exchange(shared.next, nullptr);
                shared.current = run;
                shared.connectWanted = false;
            }
            const bool connected = db.isOpen() || openSession(db);
            // prepare() wakes the worker without a run, only to have the session open ahead of a
            // search. If connecting failed, the next search tries again.
            if (!run)
                continue;
            const auto goOn = [&run] { return !run->dropped; };
            const bool searched = connected && ServerQuickSearch::search(
                                                   db, run->words,
                                                   [&run, &tellEngine](QuickSearchHit &&hit) {
                                                       std::unique_lock lock(run->mutex);
                                                       // With 64 hits waiting, the worker blocks here until
                                                       // step() takes them or the run is dropped. Shared's
                                                       // mutex is not held, so begin() and prepare() can
                                                       // still go ahead.
                                                       run->taken.wait(lock, [&run] {
                                                           return run->dropped || run->hits.size() < kHitsAhead;
                                                       });
                                                       if (run->dropped)
                                                           return false;
                                                       // Only a hit that enters an empty queue is
                                                       // announced: five hits added before the next step
                                                       // lead to one ready, as step() takes the whole
                                                       // queue.
                                                       const bool first = run->hits.empty();
                                                       run->hits.push_back(std::move(hit));
                                                       lock.unlock();
                                                       if (first)
                                                           tellEngine();
                                                       return true;
                                                   },
                                                   goOn);
            // A failed statement may have lost the session; the next search connects again.
            if (!searched)
                db.close();
            {
                // Dropped and failed runs are marked finished too. The ready that follows lets
                // step() report the end even when there was no hit.
                const std::lock_guard lock(run->mutex);
                run->finished = true;
                run->failed = !searched;
            }
            tellEngine();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace

ServerQuickSearch::ServerQuickSearch(LibraryLocation::ServerParameters server, QObject *parent)
    : QuickSearchEngine(parent)
    , m_shared(std::make_shared<Shared>())
{
    m_shared->server = std::move(server);
    // The thread uses this for its signals, so the destructor has to join it before the object
    // goes.
    m_worker = std::thread([shared = m_shared, this] { work(*shared, this); });
}

ServerQuickSearch::~ServerQuickSearch()
{
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->quit = true;
        if (m_shared->current) {
            // Setting dropped under the run's lock means a worker about to wait on taken either
            // sees it or gets the notification below. Without that, join() could wait forever.
            const std::lock_guard runLock(m_shared->current->mutex);
            m_shared->current->dropped = true;
        }
    }
    m_shared->wake.notify_all();
    {
        const std::lock_guard lock(m_shared->mutex);
        if (m_shared->current)
            m_shared->current->taken.notify_all();
    }
    m_worker.join();
}

std::unique_ptr<QuickSearchSteps> ServerQuickSearch::begin(QStringView typed)
{
    auto run = std::make_shared<Run>(typed);
    {
        const std::lock_guard lock(m_shared->mutex);
        // The worker has not taken this run, so nobody waits on its taken and no run lock is
        // needed. The current search is left alone: it ends when its own steps are destroyed.
        if (m_shared->next)
            m_shared->next->dropped = true;
        m_shared->next = run;
    }
    m_shared->wake.notify_all();
    return std::make_unique<ServerSteps>(std::move(run));
}

void ServerQuickSearch::prepare()
{
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->connectWanted = true;
    }
    m_shared->wake.notify_all();
}
