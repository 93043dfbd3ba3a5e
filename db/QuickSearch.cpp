/*
 * Answers typed searches in short slices, while worker threads read the list of snippets and build
 * the full-text index. Runs and finished workers go through refresh, which compares the library's
 * data version with the last one seen, brings up to date or drops what is held, and starts
 * whatever load is missing. A run goes through names, then categories, then texts, where a current
 * index narrows the rows to read. It answers Stale once the version it began on has moved. Workers
 * hand over their results by queued calls, so the shared state changes on this object's thread.
 */
#include "db/QuickSearch.h"

#include "db/OwnSnippetChanges.h"
#include "db/QuickSearchMatch.h"
#include "db/Statements.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

#include <sqlite3.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcQuickSearch, "vantrel.db.quicksearch")

namespace {

using QuickSearchMatch::kCategoryField;
using QuickSearchMatch::kFirstTextField;
using QuickSearchMatch::kNameField;
using QuickSearchMatch::kTextFields;
// Past this many snippets written since the index was built, comparing them at every search costs
// more than building the index again.
constexpr size_t kMostOutsideIndex = 2000;

} // namespace

// refresh also sets a missing list loading, so a run can begin before there is one: its directory
// is then null and step picks it up later. The run shares ownership of the list, so its ranks keep
// their meaning when the search replaces its own.
QuickSearchRun::QuickSearchRun(QuickSearch &search, QStringView typed)
    : m_search(search)
    , m_words(typed)
    , m_version(search.refresh())
    , m_directory(search.m_directory)
{
}

// Judges one snippet for the group that found it. The texts are passed as a callback rather than
// read beforehand, so judge decides whether they are read at all. The statement belongs to the
// search and serves all its runs, hence the reset before each binding.
std::optional<QuickSearchHit> QuickSearchRun::evaluate(qsizetype rank, int group)
{
    const QuickSearchDirectory &directory = *m_directory;
    SqliteStatement &texts = *m_search.m_texts;
    std::optional<QuickSearchHit> hit =
        QuickSearchMatch::judge(m_words, directory.nameUtf8(rank), directory.categoryUtf8(directory.categoryOf(rank)),
                                group, [&]() -> std::optional<QuickSearchMatch::Texts> {
                                    texts.reset();
                                    texts.bind(Statements::kIdParam, directory.id(rank));
                                    if (!texts.next()) {
                                        // Gone since the list was read: the run will find the library changed.
                                        m_failed = texts.failed();
                                        return std::nullopt;
                                    }
                                    QuickSearchMatch::Texts read;
                                    for (int column = 0; column < kTextFields; ++column)
                                        read[size_t(column)] = texts.text(column);
                                    return read;
                                });
    // A statement left standing on its row would keep a read transaction open on the library.
    texts.reset();
    if (!hit)
        return std::nullopt;
    hit->id = directory.id(rank);
    hit->name = directory.name(rank);
    hit->category = directory.categories().at(directory.categoryOf(rank));
    return hit;
}

// Does one slice of the search. The phase, cursor and queue carry the place over to the next
// slice. Hits are handed out as they are found, so Stale can follow hits already given, which then
// no longer count.
QuickSearchRun::Progress QuickSearchRun::step(qint64 budgetMs, const std::function<void(const QuickSearchHit &)> &onHit)
{
    if (m_phase == Phase::Done)
        return Progress::Done;
    if (m_search.refresh() != m_version)
        return Progress::Stale;
    // The list may have arrived since the last slice; it fits this run, as the version was just
    // found unchanged.
    if (!m_directory) {
        m_directory = m_search.m_directory;
        if (!m_directory)
            return Progress::Waiting;
    }
    if (m_words.isEmpty()) {
        m_phase = Phase::Done;
        return Progress::Done;
    }
    const QuickSearchDirectory &directory = *m_directory;
    QElapsedTimer clock;
    clock.start();
    // A negative budget sets no limit; with 0 the first check already ends the slice.
    const auto timeUp = [&clock, budgetMs] { return budgetMs >= 0 && clock.elapsed() >= budgetMs; };
    const auto size = directory.size();
    if (m_grouped.empty())
        m_grouped.assign(size_t(size), false);
    while (m_phase != Phase::Done) {
        if (m_phase == Phase::Names) {
            for (; m_cursor < size; ++m_cursor) {
                // The clock is read at every 1024th name, but at every 64th row in the later
                // phases, where a row may cost a read of its texts. The cursor stays on a name not
                // yet looked at, and the next slice resumes there.
                if ((m_cursor & 0x3FF) == 0 && timeUp())
                    return Progress::More;
                if (!m_words.firstPlace(directory.nameUtf8(m_cursor)))
                    continue;
                // Marked whether or not it becomes a hit, so that no later phase evaluates it
                // again.
                m_grouped[size_t(m_cursor)] = true;
                if (const std::optional<QuickSearchHit> hit = evaluate(m_cursor, kNameField))
                    onHit(*hit);
            }
            // Reached once per run, after the last name, and done in one piece without a look at
            // the clock.
            for (int category = 0; category < directory.categories().size(); ++category) {
                if (!m_words.firstPlace(directory.categoryUtf8(category)))
                    continue;
                for (const qint32 rank : directory.membersOf(category)) {
                    if (!m_grouped[size_t(rank)])
                        m_queue.push_back(rank);
                }
            }
            // Puts the ranks of different categories back into list order: 5 and 9 from one, 2 and
            // 7 from another are judged as 2, 5, 7, 9.
            std::sort(m_queue.begin(), m_queue.end());
            m_phase = Phase::Categories;
            m_cursor = 0;
        } else if (m_phase == Phase::Categories) {
            for (; m_cursor < qsizetype(m_queue.size()); ++m_cursor) {
                if ((m_cursor & 0x3F) == 0 && timeUp())
                    return Progress::More;
                const qint32 rank = m_queue[size_t(m_cursor)];
                m_grouped[size_t(rank)] = true;
                if (const std::optional<QuickSearchHit> hit = evaluate(rank, kCategoryField))
                    onHit(*hit);
            }
            m_queue.clear();
            // The index knows the snippets as they stood when it was built, so those written since
            // are added from m_outsideIndex and judged by their present texts. Without an answer
            // from the index, every rank not yet grouped is queued. m_index is set whenever
            // m_indexCurrent is true.
            const std::optional<std::vector<qint64>> candidates =
                m_search.m_indexCurrent ? QuickSearchIndex::candidates(m_search.m_index->handle(), m_words)
                                        : std::nullopt;
            if (candidates) {
                for (const std::vector<qint64> *ids :
                     std::initializer_list<const std::vector<qint64> *>{&*candidates, &m_search.m_outsideIndex}) {
                    for (const qint64 id : *ids) {
                        // The index may still name a snippet deleted since; that ID has no rank in
                        // the list and drops out here.
                        const std::optional<qsizetype> rank = directory.rankOf(id);
                        if (rank && !m_grouped[size_t(*rank)])
                            m_queue.push_back(qint32(*rank));
                    }
                }
                std::sort(m_queue.begin(), m_queue.end());
                // A snippet rewritten since the build can be in both lists. With candidates 4 and
                // 7 and snippet 7 written since, its rank would otherwise be judged, and handed
                // out, twice.
                m_queue.erase(std::unique(m_queue.begin(), m_queue.end()), m_queue.end());
            } else {
                for (qsizetype rank = 0; rank < size; ++rank) {
                    if (!m_grouped[size_t(rank)])
                        m_queue.push_back(qint32(rank));
                }
            }
            m_phase = Phase::Texts;
            m_cursor = 0;
        } else {
            for (; m_cursor < qsizetype(m_queue.size()); ++m_cursor) {
                if ((m_cursor & 0x3F) == 0 && timeUp())
                    return Progress::More;
                if (const std::optional<QuickSearchHit> hit = evaluate(m_queue[size_t(m_cursor)], kFirstTextField))
                    onHit(*hit);
            }
            m_phase = Phase::Done;
        }
    }
    // Every row read belongs to the state the run began on only if nothing was committed since.
    if (m_failed || m_search.refresh() != m_version)
        return Progress::Stale;
    return Progress::Done;
}

// The flag is raised before the join, so that the wait lasts only until the worker next looks at
// it. A worker that was never started is left alone.
void QuickSearch::Worker::end()
{
    if (stop)
        *stop = true;
    if (thread.joinable())
        thread.join();
}

QuickSearch::QuickSearch(QString libraryPath, QString indexPath, QObject *parent)
    : QuickSearchEngine(parent)
    , m_libraryPath(std::move(libraryPath))
    , m_indexPath(std::move(indexPath))
    , m_library(m_libraryPath, SqliteConnection::Mode::ReadOnly)
{
    // Both statements stay null for a library that cannot be opened, and currentVersion then
    // answers -1.
    if (!m_library.isOpen())
        return;
    m_texts = std::make_unique<SqliteStatement>(m_library.handle(), Statements::kQuickSearchTexts);
    m_version = std::make_unique<SqliteStatement>(m_library.handle(), Statements::kDataVersion);
    adoptExistingIndex();
}

QuickSearch::~QuickSearch()
{
    // The workers have ended before the index is stamped, so no build is still writing to the
    // file.
    m_directoryWorker.end();
    m_indexWorker.end();
    keepIndexForNextSession();
}

void QuickSearch::openIndex()
{
    m_index.reset();
    if (QFileInfo::exists(m_indexPath))
        m_index = std::make_unique<SqliteConnection>(m_indexPath, SqliteConnection::Mode::ReadOnly);
    // An index whose terms cannot be opened is let go. One that did not open at all stays in
    // m_index, so the pointer alone does not prove a usable index.
    if (m_index && m_index->isOpen() && !QuickSearchIndex::openTerms(m_index->handle()))
        m_index.reset();
}

// An index from an earlier session holds if the library's header still shows the state it was built
// from; the header is read under the lock that the data version's read takes, so that no commit can
// come between the two.
void QuickSearch::adoptExistingIndex()
{
    if (m_indexPath.isEmpty() || !QFileInfo::exists(m_indexPath))
        return;
    openIndex();
    const std::optional<QuickSearchIndex::LibraryStamp> built =
        m_index ? QuickSearchIndex::builtFrom(m_index->handle()) : std::nullopt;
    if (!built || !m_library.exec(u"BEGIN"_s))
        return;
    const qint64 version = currentVersion();
    const std::optional<QuickSearchIndex::LibraryStamp> now = QuickSearchIndex::stampOf(m_libraryPath);
    m_library.exec(u"COMMIT"_s);
    const std::optional<std::vector<qint64>> written = QuickSearchIndex::writtenSince(m_index->handle());
    // In WAL mode a commit can leave the main file's header as it was, so equal stamps would prove
    // nothing.
    if (now && !now->wal && *now == *built && written) {
        m_indexCurrent = true;
        // The first refresh then finds this version unchanged and leaves the index in use; only
        // the list is still to be loaded.
        m_knownVersion = version;
        m_outsideIndex = *written;
    }
}

// After the program's own changes the library's header no longer shows the state the index was
// built from. When every commit since was the program's own, the index, with the snippets written
// since, still holds the library as it is now: it is stamped with that state, so that the next
// session can use it instead of building it again.
void QuickSearch::keepIndexForNextSession()
{
    if (!m_own || !m_indexCurrent)
        return;
    // Read here and again after the stamp: when both equal the base, no other connection's commit
    // can have slipped into the state that is stamped.
    const qint64 othersBefore = m_own->othersVersion();
    if (othersBefore != m_othersBase || !m_library.exec(u"BEGIN"_s))
        return;
    const qint64 version = currentVersion();
    const std::optional<QuickSearchIndex::LibraryStamp> now = QuickSearchIndex::stampOf(m_libraryPath);
    m_library.exec(u"COMMIT"_s);
    // With no commit of the program's own since the index was built or adopted, its stamp still
    // holds and is left alone.
    if (!now || now->wal || m_own->othersVersion() != m_othersBase || (!m_ownCommitted && version == m_knownVersion))
        return;
    if (version != m_knownVersion) {
        // These commits came after the last refresh and have not reached m_outsideIndex yet.
        // Deletions need no entry, since a run drops IDs that the list lacks.
        for (const OwnSnippetChanges::Change &change : m_own->take()) {
            if (change.kind == OwnSnippetChanges::Kind::Written)
                m_outsideIndex.push_back(change.id);
        }
    }
    // Past the limit the old stamp stays, so the next session finds it unequal and builds the
    // index again.
    if (m_outsideIndex.size() <= kMostOutsideIndex)
        QuickSearchIndex::restamp(m_indexPath, *now, m_outsideIndex);
}

// Gives -1 when the version cannot be read. The first reset makes the statement run afresh instead
// of stepping past its single row; the last one ends its read.
qint64 QuickSearch::currentVersion()
{
    if (!m_version)
        return -1;
    m_version->reset();
    const qint64 version = m_version->next() ? m_version->integer(0) : -1;
    m_version->reset();
    return version;
}

void QuickSearch::followOwnChanges(const QSqlDatabase &connection)
{
    m_own = std::make_unique<OwnSnippetChanges>(connection);
    // Read before the data version: a commit of another connection after it shows at a later look.
    const qint64 others = m_own->othersVersion();
    // Only then does the other connections' version belong to the list and index held here, and
    // can later looks be measured against it.
    if (currentVersion() == m_knownVersion)
        m_othersBase = others;
}

// The list and the index were current at the last look. When no other connection committed since
// (the own connection's data version, read before and after this connection's, did not move), every
// commit was the own connection's, and the rows it reported are all that changed.
qint64 QuickSearch::refresh()
{
    const qint64 othersBefore = m_own ? m_own->othersVersion() : -1;
    const qint64 version = currentVersion();
    // This connection sees the program's own commits as foreign too. When its version goes from 7
    // to 8 while the own connection's stays at 5, the commit was the program's; when both move,
    // another connection wrote and everything is dropped.
    if (version != m_knownVersion) {
        const bool onlyOwn = m_own && m_own->isWatching() && m_othersBase >= 0 && othersBefore == m_othersBase &&
                             m_own->othersVersion() == m_othersBase;
        // The base becomes the earlier of the readings: a foreign commit just after it makes the
        // next comparison fail, which costs a reload but never hides a change.
        if (!onlyOwn || !takeOwnChanges())
            dropAll(othersBefore);
        m_knownVersion = version;
    }
    // A thread stays joinable until its queued call has joined it, so this also holds back a
    // second load while a finished one waits to be taken over.
    if (!m_directory && !m_directoryWorker.thread.joinable())
        startDirectoryLoad();
    if (!m_indexCurrent && !m_indexFailed && !m_indexPath.isEmpty() && !m_indexWorker.thread.joinable())
        startIndexBuild();
    return version;
}

bool QuickSearch::takeOwnChanges()
{
    const std::vector<OwnSnippetChanges::Change> changes = m_own->take();
    // The changes have been taken but there is no list to apply them to; false makes refresh drop
    // the rest and have everything read anew.
    if (!m_directory)
        return false;
    std::vector<qint64> ids;
    ids.reserve(changes.size());
    for (const OwnSnippetChanges::Change &change : changes) {
        ids.push_back(change.id);
        if (m_indexCurrent && change.kind == OwnSnippetChanges::Kind::Written)
            m_outsideIndex.push_back(change.id);
    }
    // Gives a new list rather than changing the old one, which runs under way may still share.
    std::shared_ptr<const QuickSearchDirectory> directory = m_directory->withRowsReadAgain(m_library.handle(), ids);
    if (!directory)
        return false;
    m_directory = std::move(directory);
    m_ownCommitted = true;
    // A snippet saved ten times counts once towards the limit.
    std::sort(m_outsideIndex.begin(), m_outsideIndex.end());
    m_outsideIndex.erase(std::unique(m_outsideIndex.begin(), m_outsideIndex.end()), m_outsideIndex.end());
    if (m_outsideIndex.size() > kMostOutsideIndex) {
        // Once the index is out of use, refresh goes on to start a new build from the state just
        // taken over.
        m_indexCurrent = false;
        m_outsideIndex.clear();
    }
    return true;
}

void QuickSearch::dropAll(qint64 othersVersion)
{
    m_directory.reset();
    m_indexCurrent = false;
    m_outsideIndex.clear();
    m_ownCommitted = false;
    // The full read to come covers these rows; left in the list, they would be read again at the
    // next own commit.
    if (m_own)
        m_own->take();
    m_othersBase = othersVersion;
}

void QuickSearch::startDirectoryLoad()
{
    // The state the list is meant for, copied so that the queued call can tell whether it is still
    // the current one.
    const qint64 version = m_knownVersion;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_directoryWorker.stop = stop;
    m_directoryWorker.thread = std::thread([this, stop, version, path = m_libraryPath] {
        QuickSearchWords::prepare();
        std::shared_ptr<const QuickSearchDirectory> directory;
        {
            // Closed before the list is handed over: the window joins this thread as it takes the
            // list, and closing the connection after reading a million rows took 100 ms.
            SqliteConnection library(path, SqliteConnection::Mode::ReadOnly);
            directory = library.isOpen() ? QuickSearchDirectory::load(library.handle(), *stop) : nullptr;
        }
        // A stopped load may have left the list incomplete, so it is not handed over.
        if (*stop)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, directory, version] {
                // The worker has nothing left to do, so the wait is short; joining also clears the
                // way for refresh to start another load.
                m_directoryWorker.thread.join();
                if (!directory)
                    qCWarning(lcQuickSearch) << "could not read the snippets of" << m_libraryPath;
                // Read after the version was taken, so at least as new; a change meanwhile shows at
                // the next look and has it read again.
                const bool current = currentVersion() == version && m_knownVersion == version;
                if (current && directory && !m_directory)
                    m_directory = directory;
                refresh();
                if (current && directory)
                    emit ready();
            },
            Qt::QueuedConnection);
    });
}

void QuickSearch::startIndexBuild()
{
    const qint64 version = m_knownVersion;
    // Closes this connection to the file before the worker builds at the same path. Only reached
    // while m_indexCurrent is false, so no run is using it.
    m_index.reset();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_indexWorker.stop = stop;
    m_indexWorker.thread = std::thread([this, stop, version, library = m_libraryPath, index = m_indexPath] {
        const QuickSearchIndex::BuildResult result = QuickSearchIndex::build(library, index, *stop);
        if (*stop)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, result, version] {
                m_indexWorker.thread.join();
                // A failed build is not tried again this session: searches go on without the index.
                m_indexFailed = result == QuickSearchIndex::BuildResult::Failed;
                // Even a commit of the program's own during the build makes the result outdated,
                // because m_outsideIndex gathers nothing while no index is current. The refresh
                // below then starts another build.
                const bool current = result == QuickSearchIndex::BuildResult::Built && currentVersion() == version &&
                                     m_knownVersion == version;
                if (current) {
                    openIndex();
                    m_indexCurrent = m_index && m_index->isOpen();
                }
                refresh();
                if (m_indexCurrent)
                    emit ready();
            },
            Qt::QueuedConnection);
    });
}

std::unique_ptr<QuickSearchRun> QuickSearch::start(QStringView typed)
{
    return std::unique_ptr<QuickSearchRun>(new QuickSearchRun(*this, typed));
}

std::unique_ptr<QuickSearchSteps> QuickSearch::begin(QStringView typed)
{
    return start(typed);
}

void QuickSearch::prepare()
{
    refresh();
}

// Loads the list on the calling thread, which waits for it. refresh comes first so that a list of
// an earlier state is dropped or brought up to date rather than accepted.
bool QuickSearch::loadNow()
{
    refresh();
    if (m_directory)
        return true;
    m_directoryWorker.end();
    // Nothing raises this flag, so the load runs to its end.
    const std::atomic<bool> stop = false;
    m_directory = m_library.isOpen() ? QuickSearchDirectory::load(m_library.handle(), stop) : nullptr;
    return m_directory != nullptr;
}

bool QuickSearch::indexInUse() const
{
    return m_indexCurrent;
}
