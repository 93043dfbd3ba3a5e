#pragma once

#include "ui/UiYield.h"
#include "ui/WaitIndicator.h"
#include "db/DbConnection.h"
#include "db/RecordSet.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class MainWindow;
}
class CategoryTree;
class QuickSearchEngine;
class QuickSearchBox;
struct QuickSearchHit;
class SnippetViewer;
class DialogLauncher;
class MessageRoutine;
class SnippetTree;

// The program's one lasting window: it owns the library connection, the shared record set, the
// tree and the output box, and wires their events to the browser and the dialog launchers.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    // programDir holds db.Mdb and skinh.She.
    MainWindow(const QString &programDir, const MessageRoutine &messages, QWidget *parent = nullptr);
    // The same on the library at library, a file elsewhere or a database on a server.
    MainWindow(const QString &programDir, const LibraryLocation &library, const MessageRoutine &messages,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence. False when the library could not be opened: the user has been told,
    // and the program is to end without showing the window.
    bool OnMainWindowCreated();

private:
    void OnMainWindowDestroyed();
    void wireLaunchers();
    // Ctrl+K, and Ctrl+P as its alias: the quick search over the library, a file or on a server.
    void wireQuickSearch();
    void openQuickSearch();
    // The chosen hit in the tree and the output box: its field on view, the word selected.
    void showQuickSearchHit(const QuickSearchHit &hit, const QString &typed);
    void wireShortcuts();

    std::unique_ptr<Ui::MainWindow> ui;
    const QString m_programDir;
    const LibraryLocation m_library;
    const MessageRoutine &m_messages;
    UiYield m_yield;
    WaitIndicator m_wait{m_yield};
    DbConnection 数据库连接;
    RecordSet 记录集1;
    SnippetTree *m_tree;
    CategoryTree *m_categoryTree;
    SnippetViewer *m_viewer;
    QuickSearchEngine *m_quickSearch = nullptr;
    QuickSearchBox *m_quickSearchBox = nullptr;
};
