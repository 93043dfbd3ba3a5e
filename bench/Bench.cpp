/*
 * Times actions in the program's own main window against a floor, the same data read through
 * SqliteFloor or a bare QuickSearch with at most a plain widget around it, and prints a line per
 * case. run() makes the synthetic libraries it needs, keeps at most one window open at a time and
 * drives its controls as a user would. The cases hand a pair of callbacks to measure(), which runs
 * both, compares their counts and files the timings; the quick search has its own loop, since it
 * times keystrokes. Timings, stalls and failures gather in members and are printed once the last
 * case is over.
 */
#include "bench/Bench.h"

#include "app/LibraryDamageWatch.h"
#include "app/MainWindow.h"
#include "app/MainWindowControls.h"
#include "bench/ProcessMemory.h"
#include "bench/SqliteFloor.h"
#include "browser/OutputBox.h"
#include "browser/QuickSearchBox.h"
#include "db/QuickSearch.h"
#include "browser/TreeItemModel.h"
#include "support/DialogUser.h"
#include "dialogs/CategoryManagerControls.h"
#include "dialogs/SearchControls.h"
#include "tools/SyntheticLibrary.h"
#include "ui/UiYield.h"
#include "ui_CategoryManagerDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextStream>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
namespace Main = MainWindowControls;
namespace Manager = CategoryManagerControls;

namespace {

// These names choose the options in makeLibrary() and begin the folder names in libraryFolder(),
// so both functions have to know each of them.
const QString kMainLibrary = u"main"_s;
const QString kOneCategoryLibrary = u"one-category"_s;
const QString kManyCategoriesLibrary = u"many-categories"_s;
// In the order they are reported.
const QStringList kCases{u"startup"_s,           u"expand_10k"_s,   u"expand_100k"_s,      u"search_name_1pct"_s,
                         u"search_notes_1pct"_s, u"search_both"_s,  u"search_all_hits"_s,  u"show_5mb"_s,
                         u"category_list_10k"_s, u"quick_search"_s, u"quick_search_none"_s};
// What the quick search's list shows without scrolling: a keystroke is done when it is painted.
constexpr int kFirstScreen = 9;

// Progress goes to stderr, which leaves stdout to the result lines. The stream is made at the
// first call and shared by all later ones.
QTextStream &progress()
{
    static QTextStream stream(stderr);
    return stream;
}

// Taken from nanoseconds to keep the fraction that whole milliseconds would drop: 1,500,000 ns
// gives 1.5.
double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Lets the views lay out and paint what the last action changed.
void settle()
{
    // Handling one batch of events can post the next, a layout that asks for a repaint for
    // instance, so the queue is run three times.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
}

void reportMemory()
{
    progress() << "vantrel-bench:   memory now " << ProcessMemory::currentMb() << " MB, peak "
               << ProcessMemory::peakMb() << " MB" << Qt::endl;
}

// The least a window showing these categories can do: a stock tree widget of the program's window
// size, the names beneath one root, shown and painted.
std::unique_ptr<QWidget> shownCategoryTree(const QStringList &names, QSize size)
{
    auto tree = std::make_unique<QTreeWidget>();
    tree->setHeaderHidden(true);
    // With uniform heights the view need not measure each row, which matters with thousands of
    // names.
    tree->setUniformRowHeights(true);
    tree->resize(size);
    auto *root = new QTreeWidgetItem(tree.get(), {u"分类查询"_s});
    QList<QTreeWidgetItem *> children;
    children.reserve(names.size());
    for (const QString &name : names)
        children.append(new QTreeWidgetItem({name}));
    // The items were made without a parent and go in with one call, so the model announces one
    // insertion instead of one per name. From here on the root owns them.
    root->addChildren(children);
    root->setExpanded(true);
    tree->show();
    // Null tells the caller that the window did not come up; the tree is deleted on the way out.
    if (!QTest::qWaitForWindowExposed(tree.get()))
        return {};
    settle();
    return tree;
}

// The category manager's own form without its rows, shown and painted.
std::unique_ptr<QWidget> shownEmptyCategoryForm()
{
    auto dialog = std::make_unique<QDialog>();
    Ui::CategoryManagerDialog form;
    // The form holds only pointers. The widgets it makes here belong to the dialog, so they
    // outlive the form when the dialog is returned.
    form.setupUi(dialog.get());
    dialog->setFixedSize(dialog->size());
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog.get()))
        return {};
    settle();
    return dialog;
}

void setChecked(QCheckBox *box, bool checked)
{
    // A click makes the box emit clicked() as it does for a user, which setting the state from
    // code would not. A box already in the wanted state is left alone, because a click would flip
    // it.
    if (box->isChecked() != checked)
        box->click();
}

} // namespace

// The case names fit 100000 snippets: a tenth of them is the 10000 of expand_10k and the whole is
// the 100000 of expand_100k. Other sizes keep the names.
Bench::Scale Bench::full(int snippets)
{
    // The category manager's library keeps its size, so its line shows what the snippets' count
    // does to a list that does not hold them.
    return {snippets, 1000, snippets / 10, 5 * 1024 * 1024, 10000, 10000, 1, 7};
}

Bench::Scale Bench::smoke()
{
    // The huge code still spans several parts of the output box.
    return {400, 20, 100, 256 * 1024, 200, 200, 0, 1};
}

Bench::Bench(const Scale &scale, QString librariesFolder)
    : m_scale(scale)
    , m_folder(std::move(librariesFolder))
    , m_messages([this](const QString &text, int, const QString &) {
        // No case asks the user anything.
        fail(u"the program showed a message: "_s + text);
        // The answer lets the program go on without a user; the failure noted above still makes
        // run() return 1.
        return MessageRoutine::kOkResult;
    })
{
}

Bench::~Bench() = default;

// Returns 0 when no failure was noted, 1 when one was, and 2 for an unknown case name, which is
// found before any library is made. An empty list means every case. A stage whose library or
// window cannot be had is skipped, and the later stages still run.
int Bench::run(const QStringList &only, bool verbose)
{
    for (const QString &name : only) {
        if (!kCases.contains(name)) {
            progress() << "vantrel-bench: no case is named " << name << "; the cases: " << kCases.join(u", "_s)
                       << Qt::endl;
            return 2;
        }
    }
    m_only = only;
    m_verbose = verbose;
    // Runs before any window is opened, because each of its rounds builds and destroys a main
    // window of its own.
    if (wanted(u"startup"_s) && makeLibrary(kMainLibrary))
        startupCase();
    // All these cases work on the main library and share one window, so it is opened once if at
    // least one of them is wanted.
    if ((wanted(u"expand_10k"_s) || wanted(u"quick_search"_s) || wanted(u"quick_search_none"_s) ||
         wanted(u"search_name_1pct"_s) || wanted(u"search_notes_1pct"_s) || wanted(u"search_both"_s) ||
         wanted(u"search_all_hits"_s) || wanted(u"show_5mb"_s)) &&
        openWindow(kMainLibrary)) {
        if (wanted(u"expand_10k"_s))
            expandCase(u"expand_10k"_s);
        // Called without a check, since it looks for itself which of its four cases are wanted and
        // returns at once when none is.
        searchCases();
        if (wanted(u"show_5mb"_s))
            showHugeSnippetCase();
        if (wanted(u"quick_search"_s) || wanted(u"quick_search_none"_s))
            quickSearchCases();
    }
    // Needed even when openWindow() failed, as it can leave a window that was made but not
    // exposed. With nothing open it does no harm.
    closeWindow();
    if (wanted(u"expand_100k"_s) && openWindow(kOneCategoryLibrary))
        expandCase(u"expand_100k"_s);
    closeWindow();
    if (wanted(u"category_list_10k"_s) && openWindow(kManyCategoriesLibrary))
        categoryListCase();
    closeWindow();

    QTextStream out(stdout);
    out << "bench: size=" << m_scale.snippets << Qt::endl;
    // The cases ran grouped by library, not in the reported order: expand_100k comes after the
    // quick search but is listed right behind expand_10k.
    std::stable_sort(m_cases.begin(), m_cases.end(), [](const CaseTimings &a, const CaseTimings &b) {
        return kCases.indexOf(a.name()) < kCases.indexOf(b.name());
    });
    for (const CaseTimings &timings : std::as_const(m_cases))
        out << timings.line() << Qt::endl;
    double longestStall = 0;
    for (const auto &[name, stall] : std::as_const(m_stalls))
        longestStall = qMax(longestStall, stall);
    out << u"bench: peak_rss_mb=%1"_s.arg(ProcessMemory::peakMb(), 0, 'f', 1) << Qt::endl;
    // Gathered by measure() around the program's own runs, so the quick search cases, which do not
    // go through it, add nothing here.
    out << u"bench: program_peak_rss_mb=%1"_s.arg(m_programPeakMb, 0, 'f', 1) << Qt::endl;
    out << u"bench: max_stall_ms=%1"_s.arg(longestStall, 0, 'f', 1) << Qt::endl;
    if (m_verbose) {
        for (const auto &[name, stall] : std::as_const(m_stalls))
            progress() << "vantrel-bench: " << name << " longest stall " << stall << " ms" << Qt::endl;
    }
    // Printed after the results, so a failed case still shows the timings it gave.
    for (const QString &failure : std::as_const(m_failures))
        progress() << "vantrel-bench: FAILED: " << failure << Qt::endl;
    return m_failures.isEmpty() ? 0 : 1;
}

const QList<CaseTimings> &Bench::cases() const
{
    return m_cases;
}

bool Bench::wanted(const QString &name) const
{
    return m_only.isEmpty() || m_only.contains(name);
}

// True when the library is there, whether found or just made. A file found is reused without a
// look inside, as its folder's name carries the sizes. After a change to what SyntheticLibrary
// writes for the same sizes, folders kept from earlier runs still hold the old contents.
bool Bench::makeLibrary(const QString &name)
{
    const QString path = QDir(libraryFolder(name)).filePath(u"db.Mdb"_s);
    if (QFileInfo::exists(path))
        return true;
    SyntheticLibrary::Options options;
    // The one-category library passes the whole snippet count where the main one passes its big
    // category's share, so that category takes every snippet.
    if (name == kMainLibrary)
        options = {m_scale.snippets, m_scale.categories, 1, m_scale.bigCategorySnippets, m_scale.hugeCodeBytes};
    else if (name == kOneCategoryLibrary)
        options = {m_scale.snippets, m_scale.categories, 2, m_scale.snippets, 0};
    else
        options = {m_scale.manyCategoriesSnippets, m_scale.manyCategories, 3, -1, 0};
    QElapsedTimer timer;
    timer.start();
    QString error;
    // Made under another name and renamed when whole, so that a folder kept between runs never
    // holds half a library.
    const QString partial = path + u".part"_s;
    // Clears what a run killed in the middle of the making may have left under this name.
    QFile::remove(partial);
    if (!QDir(m_folder).mkpath(libraryFolder(name)) || !SyntheticLibrary(options).create(partial, &error) ||
        !QFile::rename(partial, path)) {
        QFile::remove(partial);
        fail(u"cannot make the %1 library: %2"_s.arg(name, error));
        return false;
    }
    progress() << "vantrel-bench: made the " << name << " library (" << QFileInfo(path).size() / (1024 * 1024)
               << " MB) in " << qRound(msSince(timer)) << " ms" << Qt::endl;
    if (m_verbose)
        reportMemory();
    return true;
}

// Named by what it holds, so that runs at several sizes, and later runs, find the ones made before.
QString Bench::libraryFolder(const QString &name) const
{
    // For full(100000) the folders are main-100000-1000-10000-5242880,
    // one-category-100000-1000-100000-0 and many-categories-10000-10000. A size that shapes a
    // library but is missing from its name would let a run pick up the wrong one.
    const QString holds = name == kManyCategoriesLibrary
                              ? u"%1-%2"_s.arg(m_scale.manyCategoriesSnippets).arg(m_scale.manyCategories)
                              : u"%1-%2-%3-%4"_s.arg(m_scale.snippets)
                                    .arg(m_scale.categories)
                                    .arg(name == kMainLibrary ? m_scale.bigCategorySnippets : m_scale.snippets)
                                    .arg(name == kMainLibrary ? m_scale.hugeCodeBytes : 0);
    return QDir(m_folder).filePath(name + u'-' + holds);
}

void Bench::startupCase()
{
    const QString folder = libraryFolder(kMainLibrary);
    // Set by the program's round and read by the floor's, which measure() calls after it, so that
    // both windows have the same size.
    QSize windowSize;
    // Until the window stands on screen with its tree painted; a large library's whole check runs
    // after that, on a thread of its own. The floor reads the categories into strings and shows
    // them in a bare window.
    measure(
        u"startup"_s,
        [&](double *ms) {
            QElapsedTimer timer;
            timer.start();
            // The window is destroyed when the callback returns, after the time was taken, so its
            // closing is not timed.
            auto window = std::make_unique<MainWindow>(folder, m_messages);
            const bool started = window->OnMainWindowCreated();
            if (started) {
                window->show();
                if (!QTest::qWaitForWindowExposed(window.get()))
                    fail(u"startup: the main window was never shown"_s);
                settle();
            }
            *ms = msSince(timer);
            windowSize = window->size();
            const auto *model = qobject_cast<TreeItemModel *>(window->findChild<QTreeView *>(Main::kTree)->model());
            // The top level holds the categories, to be compared with the number the floor read. A
            // failed start gives -1, which measure() reports.
            return started ? int(model->childItems(0).size()) : -1;
        },
        [&](double *ms) {
            QElapsedTimer timer;
            timer.start();
            QStringList names;
            const int named = SqliteFloor::startup(QDir(folder).filePath(u"db.Mdb"_s), &names);
            // A failed read shows no window and hands its negative count on to measure().
            const std::unique_ptr<QWidget> shown = named < 0 ? nullptr : shownCategoryTree(names, windowSize);
            *ms = msSince(timer);
            if (named >= 0 && !shown)
                fail(u"startup: the floor's window was never shown"_s);
            return named;
        });
}

void Bench::expandCase(const QString &name)
{
    const QString category = SyntheticLibrary::categoryName(0);
    measure(
        name,
        [&](double *ms) {
            // Expanding an item that is already expanded does nothing, so each round starts from a
            // reloaded tree. The reload stays outside the timing, and the item is looked up again
            // after it.
            reloadCategoryTree();
            const int item = categoryItem(category);
            const QModelIndex index = items().indexOfItem(item);
            *ms = timedInWindow([&] { tree()->expand(index); });
            return int(items().childItems(item).size());
        },
        [&](double *ms) {
            QElapsedTimer timer;
            timer.start();
            const int rows = m_floor->snippetsOfCategory(category);
            *ms = msSince(timer);
            return rows;
        });
}

// The cases share one open search dialog, so its opening is not timed: a round is one more click
// on the search button with the keywords already in place.
void Bench::searchCases()
{
    struct Search {
        QString name;
        // A null keyword leaves its check box unchecked.
        QString nameKeyword;
        QString notesKeyword;
    };
    const QList<Search> searches{
        {u"search_name_1pct"_s, SyntheticLibrary::keyword(), {}},
        {u"search_notes_1pct"_s, {}, SyntheticLibrary::keyword()},
        {u"search_both"_s, SyntheticLibrary::keyword(), SyntheticLibrary::keyword()},
        {u"search_all_hits"_s, SyntheticLibrary::nameWord(), {}},
    };
    if (std::none_of(searches.cbegin(), searches.cend(), [this](const Search &search) { return wanted(search.name); }))
        return;
    // The speed-up of the notes search is told against the floor of a connection as it was before.
    SqliteFloor plain(m_floorPath, SqliteFloor::Reads::Plain);
    withDialog(Main::kSearchButton, [&](QDialog *dialog) {
        for (const Search &search : searches) {
            if (!wanted(search.name))
                continue;
            // Both boxes are set for each case, because the dialog still shows the choice of the
            // case before.
            setChecked(dialog->findChild<QCheckBox *>(SearchControls::kByNameCheck), !search.nameKeyword.isNull());
            setChecked(dialog->findChild<QCheckBox *>(SearchControls::kByNotesCheck), !search.notesKeyword.isNull());
            if (!search.nameKeyword.isNull())
                dialog->findChild<QLineEdit *>(SearchControls::kNameBox)->setText(search.nameKeyword);
            if (!search.notesKeyword.isNull())
                dialog->findChild<QLineEdit *>(SearchControls::kNotesBox)->setText(search.notesKeyword);
            QPushButton *run = dialog->findChild<QPushButton *>(SearchControls::kSearchButton);
            measure(
                search.name,
                [&](double *ms) {
                    *ms = timedInWindow([&] { run->click(); });
                    // The hits stand at the top level of the main window's tree, where the
                    // categories stand after a reload.
                    return int(items().childItems(0).size());
                },
                [&](double *ms) {
                    QElapsedTimer timer;
                    timer.start();
                    const int hits = m_floor->search(search.nameKeyword, search.notesKeyword);
                    *ms = msSince(timer);
                    return hits;
                },
                search.nameKeyword.isNull() ? Run([&](double *ms) {
                    QElapsedTimer timer;
                    timer.start();
                    // This third timing belongs to the search by notes alone, as the statement
                    // takes a notes keyword and no name.
                    const int hits = plain.searchNotesWithoutIndex(search.notesKeyword);
                    *ms = msSince(timer);
                    return hits;
                })
                                            : Run());
            // Timings taken through the index and by scanning cannot be compared with each other,
            // so the log tells which way the floor's last search went.
            if (!search.notesKeyword.isNull())
                progress() << "vantrel-bench:   " << search.name
                           << (m_floor->lastSearchUsedIndex()
                                   ? " (floor and program) went through the quick search's index"
                                   : " (floor and program) scanned: the quick search's index is missing or not current")
                           << Qt::endl;
        }
    });
}

void Bench::showHugeSnippetCase()
{
    reloadCategoryTree();
    const int category = categoryItem(SyntheticLibrary::categoryName(0));
    tree()->expand(items().indexOfItem(category));
    settle();
    int huge = TreeItemModel::kNoItem;
    int other = TreeItemModel::kNoItem;
    // Any snippet but the huge one will do as the other, so the last one met stays. Both must be
    // found, since every round moves from one to the other.
    for (const int item : items().childItems(category))
        (items().ItemText(item) == SyntheticLibrary::hugeSnippetName() ? huge : other) = item;
    if (huge == TreeItemModel::kNoItem || other == TreeItemModel::kNoItem) {
        fail(u"show_5mb: the huge snippet is not in the tree"_s);
        return;
    }
    auto *output = m_window->findChild<OutputBox *>(Main::kOutputBox);
    // Selecting the row that is already current changes nothing, so the huge snippet has to be
    // selected from another one. Each round of the program ends back here.
    tree()->setCurrentIndex(items().indexOfItem(other));
    settle();

    // The floor's box is the program's own kind, of the same size, font and line mode, and takes
    // the text as the program hands it over: in parts, yielding between them.
    OutputBox bare;
    bare.resize(output->size());
    bare.setFont(output->font());
    bare.setLineWrapMode(output->lineWrapMode());
    bare.show();
    if (!QTest::qWaitForWindowExposed(&bare))
        fail(u"show_5mb: the floor's box was never shown"_s);

    // Each box lets go of the huge text before the other one takes it, so that the bench holds it
    // once, as the program does. Both boxes must end up showing the same lines.
    size_t shownLines = 0;
    UiYield floorYield;
    measure(
        u"show_5mb"_s,
        [&](double *ms) {
            *ms = timedInWindow([&] { tree()->setCurrentIndex(items().indexOfItem(huge)); });
            const int shown = int(output->text().size());
            // Only a hash of the lines is kept for the comparison, which spares holding a second
            // copy of the huge text until the floor's turn.
            shownLines = qHash(output->toPlainText());
            tree()->setCurrentIndex(items().indexOfItem(other));
            settle();
            return shown;
        },
        [&](double *ms) {
            QElapsedTimer timer;
            timer.start();
            // The floor's time takes in the read from the database and the decoding as well as the
            // box.
            const QString code = QString::fromUtf8(m_floor->code(items().ItemValue(huge)));
            {
                UiYield::Loop loop(floorYield);
                bare.setText(code, [&loop] { loop.YieldToUi(); });
            }
            settle();
            *ms = msSince(timer);
            // The hash comes from the program's round just before, which works because measure()
            // runs the program first and the floor second.
            if (qHash(bare.toPlainText()) != shownLines)
                fail(u"show_5mb: the output box shows other lines than a box given the whole text"_s);
            bare.setText(u"x"_s);
            settle();
            return int(code.size());
        });
}

// Types each word letter by letter and times every keystroke by itself, so a word of five letters
// gives five pairs of timings per counted run. The box stays open for both words.
void Bench::quickSearchCases()
{
    struct Typing {
        QString name;
        QString word;
    };
    // The keyword stands in 1 % of the names and notes; no text holds a "j".
    const QList<Typing> typings{{u"quick_search"_s, SyntheticLibrary::keyword()}, {u"quick_search_none"_s, u"jqxwv"_s}};
    // The shortcut belongs to the active window; the dialogs of the cases before had the focus.
    m_window->activateWindow();
    if (!QTest::qWaitForWindowActive(m_window.get()))
        fail(u"quick_search: the main window never became active"_s);
    QTest::keyClick(m_window.get(), Qt::Key_K, Qt::ControlModifier);
    auto *box = m_window->findChild<QuickSearchBox *>();
    const auto *search = m_window->findChild<QuickSearch *>();
    if (!box || !search || !box->isVisible()) {
        fail(u"quick_search: Ctrl+K opened no quick search"_s);
        return;
    }
    // The index is built once, on its thread, and kept beside the library for later runs.
    QElapsedTimer building;
    building.start();
    // The wait ends after an hour, so an index that does not come is reported below instead of
    // blocking the bench.
    while (!search->indexInUse() && building.elapsed() < 60 * 60 * 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    progress() << "vantrel-bench: the quick search index was ready " << qRound(msSince(building))
               << " ms after the box opened ("
               << QFileInfo(QuickSearchIndex::pathFor(m_floorPath)).size() / (1024 * 1024) << " MB)" << Qt::endl;
    QuickSearch floor(m_floorPath, QuickSearchIndex::pathFor(m_floorPath));
    // Both sides must go through the index, or the timings would compare two different ways of
    // searching.
    if (!search->indexInUse() || !floor.loadNow() || !floor.indexInUse()) {
        fail(u"quick_search: the index never became ready"_s);
        return;
    }
    QListView *list = box->hitList();
    QLineEdit *edit = box->lineEdit();
    const auto waitForTheSearch = [&] {
        // Ends with a screenful of rows or with the search itself. For a word without hits the row
        // count stays at zero, and only the end of the search stops the loop.
        while (box->isSearching() && list->model()->rowCount() < kFirstScreen)
            QCoreApplication::processEvents();
    };
    for (const Typing &typing : typings) {
        if (!wanted(typing.name))
            continue;
        progress() << "vantrel-bench: " << typing.name << Qt::endl;
        CaseTimings timings(typing.name, CaseTimings::Summary::P95);
        m_watch.reset();
        for (int run = 0; run < m_scale.warmUps + m_scale.runs; ++run) {
            // Emptying the box starts a search of its own account, so it is waited for here and
            // stays out of the first letter's time.
            edit->clear();
            waitForTheSearch();
            settle();
            // typed counts the letters in the box after the keystroke: at 3, "jqxwv" gets its "x"
            // from at(2), and the floor searches for "jqx".
            for (qsizetype typed = 1; typed <= typing.word.size(); ++typed) {
                const double oursMs = timedInWindow([&] {
                    DialogUser::type(edit, typing.word.at(typed - 1));
                    waitForTheSearch();
                });
                // The list may hold more than a screenful by now while the floor stops at one, so
                // both are cut to nine: 40 listed agrees with 9 found, but 3 listed does not.
                const int listed = std::min(list->model()->rowCount(), kFirstScreen);
                // The floor: the same search without the window, until it has a screenful.
                QElapsedTimer timer;
                timer.start();
                int found = 0;
                const std::unique_ptr<QuickSearchRun> floorRun = floor.start(typing.word.left(typed));
                QuickSearchRun::Progress step = QuickSearchRun::Progress::More;
                // Goes on step by step until the ninth hit is in or the search has nothing more to
                // give; without hits the second condition ends it.
                while (found < kFirstScreen && step == QuickSearchRun::Progress::More)
                    step = floorRun->step(1, [&found](const QuickSearchHit &) { ++found; });
                const double floorMs = msSince(timer);
                if (listed != std::min(found, kFirstScreen))
                    fail(u"%1: the box listed %2 hits for %3 where the search alone found %4"_s.arg(typing.name)
                             .arg(listed)
                             .arg(typing.word.left(typed))
                             .arg(found));
                if (m_verbose)
                    progress() << "vantrel-bench:   " << typing.word.left(typed) << " ours " << oursMs << " ms, floor "
                               << floorMs << " ms, " << listed << " listed" << Qt::endl;
                // Warm-up runs go through the same check of the hits; just their times are left
                // out.
                if (run >= m_scale.warmUps) {
                    timings.addOurs(oursMs);
                    timings.addFloor(floorMs);
                }
            }
        }
        m_cases.append(timings);
        m_stalls.append({typing.name, m_watch.longestGapMs()});
        if (m_verbose)
            reportMemory();
    }
    box->close();
    settle();
}

void Bench::categoryListCase()
{
    // The floor reads the categories into strings and shows the form without its rows.
    measure(
        u"category_list_10k"_s,
        [&](double *ms) {
            // From the click until the dialog stands painted, its list filled.
            int rows = -1;
            QElapsedTimer timer;
            // timedInWindow() would not do here, because it stops after the action and the dialog
            // is closed by then. The watch and the timer are therefore run by hand and stopped
            // inside the dialog.
            m_watch.start();
            timer.start();
            withDialog(Main::kCategoryManagerButton, [&](QDialog *dialog) {
                *ms = msSince(timer);
                m_watch.stop();
                rows = dialog->findChild<QTreeView *>(Manager::kCategoryList)->model()->rowCount();
            });
            // Covers the case where no dialog opened and the stop inside was not reached; rows is
            // then still -1, and measure() reports it.
            m_watch.stop();
            return rows;
        },
        [&](double *ms) {
            QElapsedTimer timer;
            timer.start();
            const int rows = m_floor->categoryList();
            const std::unique_ptr<QWidget> shown = rows < 0 ? nullptr : shownEmptyCategoryForm();
            *ms = msSince(timer);
            if (rows >= 0 && !shown)
                fail(u"category_list_10k: the floor's form was never shown"_s);
            return rows;
        });
}

// In each round ours runs first and floor second, an order the callers rely on, since their floor
// callbacks read what the program's round left. A callback stores its own milliseconds and returns
// a count, negative when it failed. naive may be empty and is then skipped.
void Bench::measure(const QString &name, const Run &ours, const Run &floor, const Run &naive)
{
    progress() << "vantrel-bench: " << name << Qt::endl;
    CaseTimings timings(name);
    // Reset once per case, so the longest gap reported covers the warm-up rounds too.
    m_watch.reset();
    double programPeakMb = 0;
    for (int run = 0; run < m_scale.warmUps + m_scale.runs; ++run) {
        double oursMs = 0;
        double floorMs = 0;
        // The peak is reset before the program's callback and read right after it, which keeps the
        // memory of the floor and the naive statement out of the program's figure.
        ProcessMemory::resetPeak();
        const int listed = ours(&oursMs);
        programPeakMb = std::max(programPeakMb, ProcessMemory::peakSinceResetMb());
        const int read = floor(&floorMs);
        // Two sides that both failed would agree at -1, so a negative count is tested for
        // separately.
        if (listed < 0 || listed != read)
            fail(u"%1: the program listed %2 where the floor read %3"_s.arg(name).arg(listed).arg(read));
        double naiveMs = 0;
        // There is no m_floor during the startup case, which runs without openWindow().
        const double sortMs = m_floor ? m_floor->lastSortMs() : 0;
        if (naive && naive(&naiveMs) != read)
            fail(u"%1: the naive statement read other rows than the floor"_s.arg(name));
        if (run < m_scale.warmUps) {
            // The first warm-up is kept apart as the case's first timing and the others are
            // dropped. A scale without warm-ups sets no first timing.
            if (run == 0)
                timings.setFirst(oursMs, floorMs);
            if (m_verbose)
                progress() << "vantrel-bench:   warm-up: ours " << oursMs << " ms, floor " << floorMs << " ms"
                           << Qt::endl;
            continue;
        }
        timings.addOurs(oursMs);
        timings.addFloor(floorMs);
        // A floor of 12 ms with 5 ms of sorting in it adds 7 ms as the unsorted figure; a floor
        // that did not sort adds none.
        if (sortMs > 0)
            timings.addFloorUnsorted(floorMs - sortMs);
        if (naive)
            timings.addNaive(naiveMs);
        if (m_verbose)
            progress() << "vantrel-bench:   ours " << oursMs << " ms, floor " << floorMs << " ms, " << listed
                       << " listed, memory " << ProcessMemory::currentMb() << " MB" << Qt::endl;
    }
    m_cases.append(timings);
    m_programPeakMb = std::max(m_programPeakMb, programPeakMb);
    if (m_verbose) {
        reportMemory();
        progress() << "vantrel-bench:   the program's runs held at most " << programPeakMb << " MB" << Qt::endl;
    }
    // The startup callbacks do not start the watch, so there is no stall to report for them.
    if (name != u"startup"_s)
        m_stalls.append({name, m_watch.longestGapMs()});
}

// The time includes settle(), so the painting that the action causes counts as part of it. The
// watch runs over the same stretch, which keeps preparations and checks between timings from
// counting as stalls.
double Bench::timedInWindow(const std::function<void()> &action)
{
    QElapsedTimer timer;
    m_watch.start();
    timer.start();
    action();
    settle();
    const double ms = msSince(timer);
    m_watch.stop();
    return ms;
}

// launcher is the object name of a button in the main window. body runs while the dialog is open;
// if none opens, body does not run and a failure is noted, so callers need a result that stands
// for that.
void Bench::withDialog(const QString &launcher, const std::function<void(QDialog *)> &body)
{
    const bool driven = DialogUser::whileOpen(button(launcher), [&](QDialog *dialog) {
        // Paints the dialog before body sees it. The category list case counts this as part of its
        // opening time.
        settle();
        body(dialog);
    });
    if (!driven)
        fail(launcher + u" opened no dialog that could be driven"_s);
    settle();
}

// On success m_floorPath, m_floor and m_window all belong to the same library, the window is on
// screen and the whole check, where there is one, is over. False means a failure was noted, here
// or in makeLibrary().
bool Bench::openWindow(const QString &library)
{
    if (!makeLibrary(library))
        return false;
    const QString folder = libraryFolder(library);
    m_floorPath = QDir(folder).filePath(u"db.Mdb"_s);
    m_floor = std::make_unique<SqliteFloor>(m_floorPath);
    m_window = std::make_unique<MainWindow>(folder, m_messages);
    if (!m_window->OnMainWindowCreated()) {
        fail(u"the program could not open "_s + folder);
        m_window.reset();
        return false;
    }
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get())) {
        fail(u"the main window was never shown"_s);
        return false;
    }
    settle();
    // A large library is checked whole once the window shows: the cases wait until that is over.
    if (const auto *watch = m_window->findChild<LibraryDamageWatch *>()) {
        QElapsedTimer timer;
        timer.start();
        while (!watch->isDone())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        progress() << "vantrel-bench: the whole check took " << qRound(msSince(timer)) << " ms after the window showed"
                   << Qt::endl;
    }
    return true;
}

void Bench::closeWindow()
{
    m_window.reset();
    m_floor.reset();
    // Handles the events left by the closing window before the next library's window is built.
    settle();
}

QTreeView *Bench::tree() const
{
    return m_window->findChild<QTreeView *>(Main::kTree);
}

// Neither this nor tree() tests for null, so both may be called only while a window is open. The
// reference ends with that window.
TreeItemModel &Bench::items() const
{
    return *qobject_cast<TreeItemModel *>(tree()->model());
}

QAbstractButton *Bench::button(const QString &name) const
{
    return m_window->findChild<QAbstractButton *>(name);
}

// Compares the texts of the items under the root, item 0. After a search those are hits and not
// categories, so the callers reload the tree first.
int Bench::categoryItem(const QString &name) const
{
    for (const int item : items().childItems(0)) {
        if (items().ItemText(item) == name)
            return item;
    }
    return TreeItemModel::kNoItem;
}

void Bench::reloadCategoryTree()
{
    button(Main::kReloadButton)->click();
    settle();
}

// Notes the failure and lets the case go on, so one run can report several of them.
void Bench::fail(const QString &what)
{
    m_failures.append(what);
}
