#pragma once

#include "db/QuickSearchDirectory.h"
#include "db/QuickSearchEngine.h"
#include "db/QuickSearchIndex.h"
#include "db/QuickSearchWords.h"
#include "db/SqliteStatement.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class QuickSearch;

// One search of a library file; Waiting while the list of snippets is being read.
class QuickSearchRun : public QuickSearchSteps
{
public:
    Progress step(qint64 budgetMs, const std::function<void(const QuickSearchHit &hit)> &onHit) override;

private:
    friend class QuickSearch;
    QuickSearchRun(QuickSearch &search, QStringView typed);

    // Whether every word is in the snippet, reading its texts when name and category do not hold
    // them all; the hit found, if so.
    std::optional<QuickSearchHit> evaluate(qsizetype rank, int group);

    QuickSearch &m_search;
    QuickSearchWords m_words;
    qint64 m_version;
    std::shared_ptr<const QuickSearchDirectory> m_directory;
    enum class Phase { Names, Categories, Texts, Done } m_phase = Phase::Names;
    qsizetype m_cursor = 0;
    std::vector<bool> m_grouped;
    std::vector<qint32> m_queue;
    bool m_failed = false;
};

// The quick search of one library file: the snippets' names and categories in memory, the index
// file beside the library, both read and built on threads of their own, and both checked against
// the library (its data version) before every use. Lives on the thread that uses it.
class QuickSearch : public QuickSearchEngine
{
    Q_OBJECT
public:
    // indexPath empty: no index, every search compares all snippets' texts.
    QuickSearch(QString libraryPath, QString indexPath, QObject *parent = nullptr);
    ~QuickSearch() override;

    // Begins a search; the run must end before this object.
    std::unique_ptr<QuickSearchRun> start(QStringView typed);
    std::unique_ptr<QuickSearchSteps> begin(QStringView typed) override;
    // Starts reading the list of snippets and building the index, if they are not current, so
    // that they may be ready by the first keystroke.
    void prepare() override;
    // Reads the list of snippets now, on this thread, unless it is current; false on failure.
    bool loadNow();
    // Whether the index is current and in use.
    bool indexInUse() const;

    // ready(): the list of snippets, or the index, has become current: waiting runs can go on, and
    // runs started from now on are faster.

private:
    friend class QuickSearchRun;
    // Notes a change of the library since the last look, dropping what no longer holds and
    // starting to read and build it again. The current data version.
    qint64 refresh();
    // The library's data version as this connection sees it now.
    qint64 currentVersion();
    void startDirectoryLoad();
    void startIndexBuild();
    void adoptExistingIndex();
    void openIndex();

    const QString m_libraryPath;
    const QString m_indexPath;
    // Read only: the data version, the snippets' texts; the program's changes are another
    // connection's commits to it, as are every other program's.
    SqliteConnection m_library;
    std::unique_ptr<SqliteConnection> m_index;
    std::unique_ptr<SqliteStatement> m_texts;
    std::unique_ptr<SqliteStatement> m_version;
    qint64 m_knownVersion = -1;
    std::shared_ptr<const QuickSearchDirectory> m_directory;
    bool m_indexCurrent = false;

    // A worker and the flag that stops it; one for the list, one for the index.
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> stop;
        void end();
    };
    Worker m_directoryWorker;
    Worker m_indexWorker;
    bool m_indexFailed = false;
};
