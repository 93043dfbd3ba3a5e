#include "db/QuickSearch.h"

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

} // namespace

QuickSearchRun::QuickSearchRun(QuickSearch &search, QStringView typed)
    : m_search(search)
    , m_words(typed)
    , m_version(search.refresh())
    , m_directory(search.m_directory)
{
}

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
    texts.reset();
    if (!hit)
        return std::nullopt;
    hit->id = directory.id(rank);
    hit->name = directory.name(rank);
    hit->category = directory.categories().at(directory.categoryOf(rank));
    return hit;
}

QuickSearchRun::Progress QuickSearchRun::step(qint64 budgetMs, const std::function<void(const QuickSearchHit &)> &onHit)
{
    if (m_phase == Phase::Done)
        return Progress::Done;
    if (m_search.refresh() != m_version)
        return Progress::Stale;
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
    const auto timeUp = [&clock, budgetMs] { return budgetMs >= 0 && clock.elapsed() >= budgetMs; };
    const auto size = directory.size();
    if (m_grouped.empty())
        m_grouped.assign(size_t(size), false);
    while (m_phase != Phase::Done) {
        if (m_phase == Phase::Names) {
            for (; m_cursor < size; ++m_cursor) {
                if ((m_cursor & 0x3FF) == 0 && timeUp())
                    return Progress::More;
                if (!m_words.firstPlace(directory.nameUtf8(m_cursor)))
                    continue;
                m_grouped[size_t(m_cursor)] = true;
                if (const std::optional<QuickSearchHit> hit = evaluate(m_cursor, kNameField))
                    onHit(*hit);
            }
            for (int category = 0; category < directory.categories().size(); ++category) {
                if (!m_words.firstPlace(directory.categoryUtf8(category)))
                    continue;
                for (const qint32 rank : directory.membersOf(category)) {
                    if (!m_grouped[size_t(rank)])
                        m_queue.push_back(rank);
                }
            }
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
            const std::optional<std::vector<qint64>> candidates =
                m_search.m_indexCurrent ? QuickSearchIndex::candidates(m_search.m_index->handle(), m_words)
                                        : std::nullopt;
            if (candidates) {
                for (const qint64 id : *candidates) {
                    const std::optional<qsizetype> rank = directory.rankOf(id);
                    if (rank && !m_grouped[size_t(*rank)])
                        m_queue.push_back(qint32(*rank));
                }
                std::sort(m_queue.begin(), m_queue.end());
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
    if (!m_library.isOpen())
        return;
    m_texts = std::make_unique<SqliteStatement>(m_library.handle(), Statements::kQuickSearchTexts);
    m_version = std::make_unique<SqliteStatement>(m_library.handle(), Statements::kDataVersion);
    adoptExistingIndex();
}

QuickSearch::~QuickSearch()
{
    m_directoryWorker.end();
    m_indexWorker.end();
}

void QuickSearch::openIndex()
{
    m_index.reset();
    if (QFileInfo::exists(m_indexPath))
        m_index = std::make_unique<SqliteConnection>(m_indexPath, SqliteConnection::Mode::ReadOnly);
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
    if (now && !now->wal && *now == *built) {
        m_indexCurrent = true;
        m_knownVersion = version;
    }
}

qint64 QuickSearch::currentVersion()
{
    if (!m_version)
        return -1;
    m_version->reset();
    const qint64 version = m_version->next() ? m_version->integer(0) : -1;
    m_version->reset();
    return version;
}

qint64 QuickSearch::refresh()
{
    const qint64 version = currentVersion();
    if (version != m_knownVersion) {
        m_knownVersion = version;
        m_directory.reset();
        m_indexCurrent = false;
    }
    if (!m_directory && !m_directoryWorker.thread.joinable())
        startDirectoryLoad();
    if (!m_indexCurrent && !m_indexFailed && !m_indexPath.isEmpty() && !m_indexWorker.thread.joinable())
        startIndexBuild();
    return version;
}

void QuickSearch::startDirectoryLoad()
{
    const qint64 version = m_knownVersion;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_directoryWorker.stop = stop;
    m_directoryWorker.thread = std::thread([this, stop, version, path = m_libraryPath] {
        SqliteConnection library(path, SqliteConnection::Mode::ReadOnly);
        std::shared_ptr<const QuickSearchDirectory> directory =
            library.isOpen() ? QuickSearchDirectory::load(library.handle(), *stop) : nullptr;
        if (*stop)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, directory, version] {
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

bool QuickSearch::loadNow()
{
    refresh();
    if (m_directory)
        return true;
    m_directoryWorker.end();
    const std::atomic<bool> stop = false;
    m_directory = m_library.isOpen() ? QuickSearchDirectory::load(m_library.handle(), stop) : nullptr;
    return m_directory != nullptr;
}

bool QuickSearch::indexInUse() const
{
    return m_indexCurrent;
}
