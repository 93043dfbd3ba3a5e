#pragma once

#include "ui/MessageRoutine.h"
#include "bench/CaseTimings.h"
#include "bench/StallWatch.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class MainWindow;
class QAbstractButton;
class QDialog;
class QTreeView;
class SqliteFloor;
class TreeItemModel;

// Measures the program's own handlers, run on a real main window through the signals a user's
// gestures raise, on large synthetic libraries, each beside its floor: the same reads done straight
// through SQLite. Every run also checks that the program listed as many rows as the floor read.
class Bench
{
public:
    struct Scale {
        int snippets;
        int categories;
        // The snippets of the first category of the main library.
        int bigCategorySnippets;
        qsizetype hugeCodeBytes;
        // The library of the category manager's case.
        int manyCategories;
        int manyCategoriesSnippets;
        int warmUps;
        int runs;
    };
    // A library of this many snippets, a tenth of them in its first category; at 100,000 about
    // 500 MB, and the whole run takes a minute or two.
    static Scale full(int snippets);
    // A few hundred snippets and one run of each case, to prove the bench works.
    static Scale smoke();

    // The libraries are made in librariesFolder, unless a run before made them there already.
    Bench(const Scale &scale, QString librariesFolder);
    ~Bench();
    Bench(const Bench &) = delete;
    Bench &operator=(const Bench &) = delete;

    // Runs the cases named in only, or all of them, and prints one line per case, then the peak
    // memory and the longest stall. Non-zero when a library could not be made or the program's
    // results differed from the floor's; 2 for an unknown case.
    int run(const QStringList &only, bool verbose);
    // What the run measured, in the order reported.
    const QList<CaseTimings> &cases() const;

private:
    // One run: does what is untimed, times the rest into *ms, and returns the number of rows
    // listed, or -1 when it failed.
    using Run = std::function<int(double *ms)>;

    bool wanted(const QString &name) const;
    // Each library is made when a case first needs it.
    bool makeLibrary(const QString &name);
    QString libraryFolder(const QString &name) const;

    void startupCase();
    void expandCase(const QString &name);
    void searchCases();
    void showHugeSnippetCase();
    void categoryListCase();
    // Types words into the quick search key by key; each keystroke is timed until the first screen
    // of hits is painted.
    void quickSearchCases();

    // naive, when given, is timed beside the floor and must read as many rows.
    void measure(const QString &name, const Run &ours, const Run &floor, const Run &naive = {});
    // Times action and the repaints it causes, watching the event loop meanwhile.
    double timedInWindow(const std::function<void()> &action);
    // Opens a modal dialog with a click on the launcher, runs body once the dialog has been
    // painted, then closes it.
    void withDialog(const QString &launcher, const std::function<void(QDialog *)> &body);

    // The program and the floor on one library.
    bool openWindow(const QString &library);
    void closeWindow();
    QTreeView *tree() const;
    TreeItemModel &items() const;
    QAbstractButton *button(const QString &name) const;
    int categoryItem(const QString &name) const;
    void reloadCategoryTree();
    void fail(const QString &what);

    Scale m_scale;
    QString m_folder;
    MessageRoutine m_messages;
    StallWatch m_watch;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<SqliteFloor> m_floor;
    QString m_floorPath;
    QList<CaseTimings> m_cases;
    QList<std::pair<QString, double>> m_stalls;
    QStringList m_failures;
    QStringList m_only;
    bool m_verbose = false;
    // The most the process held while the program's side of a case ran: the floors' own work,
    // done in the same process, is not counted in it.
    double m_programPeakMb = 0;
};
