/*
 * Builds the main window in two stages and connects its parts. The constructor creates the
 * controls, the trees and the viewer around one shared record set while the library is still
 * closed. OnMainWindowCreated() then opens the library, hands the connection to that record set,
 * fills the tree and only after this adds the quick search. Button clicks go to the browser
 * classes or to dialog launchers, and the shortcuts in wireShortcuts() press those same buttons.
 * The destructor undoes the second stage in reverse order.
 */
#include "app/MainWindow.h"

#include "ui_MainWindow.h"

#include "app/DialogLauncher.h"
#include "app/KeyboardShortcuts.h"
#include "app/LibraryDamageWatch.h"
#include "ui/EdgeLayout.h"
#include "ui/MessageRoutine.h"
#include "ui/ScreenFit.h"
#include "app/Skin.h"
#include "browser/CategoryTree.h"
#include "browser/QuickSearchBox.h"
#include "db/QuickSearch.h"
#include "db/ServerQuickSearch.h"
#include "browser/SnippetDeletion.h"
#include "browser/SnippetViewer.h"
#include "browser/SnippetTree.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/CategoryManagerDialog.h"
#include "dialogs/SearchDialog.h"
#include "dialogs/SnippetEntryDialog.h"

#include "ui/PlainText.h"

#include <QDir>
#include <QLineEdit>
#include <QShortcut>

using namespace Qt::Literals::StringLiterals;

MainWindow::MainWindow(const QString &programDir, const MessageRoutine &messages, QWidget *parent)
    : MainWindow(programDir, LibraryLocation::file(QDir(programDir).filePath(LibraryLocation::kLibraryFileName)),
                 messages, parent)
{
}

MainWindow::MainWindow(const QString &programDir, const LibraryLocation &library, const MessageRoutine &messages,
                       QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::MainWindow>())
    , m_programDir(programDir)
    , m_library(library)
    , m_messages(messages)
{
    ui->setupUi(this);
    EdgeLayout::install(this);
    move(50, 50);
    fitToScreen(this);

    // The order matters: the category tree is built on m_tree, and the viewer and the deletion
    // below dereference these pointers.
    m_tree = new SnippetTree(ui->树型框1);
    m_categoryTree = new CategoryTree(*m_tree, 记录集1, m_yield, this);

    m_viewer = new SnippetViewer(*m_tree, 记录集1, m_yield, ui->编辑框1, ui->按钮_功能,
                                 {{{ui->单选框1, ui->标签_代码},
                                   {ui->单选框2, ui->标签_声明},
                                   {ui->单选框3, ui->标签_数据},
                                   {ui->单选框4, ui->标签_常量},
                                   {ui->单选框5, ui->标签_备注}}},
                                 this);
    auto *deletion = new SnippetDeletion(*m_tree, 记录集1, m_messages, *m_categoryTree, this);

    connect(ui->按钮3, &QPushButton::clicked, deletion, &SnippetDeletion::DeleteSelectedSnippet);
    connect(ui->按钮_初始, &QPushButton::clicked, m_categoryTree, &CategoryTree::LoadCategoryTree);
    connect(m_tree, &SnippetTree::expandEvent, m_categoryTree, &CategoryTree::ExpandCategory);
    connect(ui->按钮5, &QPushButton::clicked, this, [this] { m_messages.ShowMessage(u"开发中！"_s); });
    connect(ui->按钮7, &QPushButton::clicked, this, &QWidget::close);
    wireLaunchers();
    wireShortcuts();
}

MainWindow::~MainWindow()
{
    // Runs while 记录集1 and 数据库连接 still exist, as members are destroyed after this body. If the
    // library did not open, the quick search pointers are still null and deleting them does
    // nothing.
    OnMainWindowDestroyed();
}

bool MainWindow::OnMainWindowCreated()
{
    setWindowTitle(u"Vantrel v" VANTREL_VERSION ""_s);
    SkinH_AttachEx(skinFilePath(m_programDir), QString());
    // Set before connect(), so that the wait indicator is already in place while the library is
    // being opened.
    数据库连接.setWait(&m_wait);
    if (!数据库连接.connect(m_library)) {
        m_messages.ShowMessage(u"连接数据库失败！"_s, MessageRoutine::kErrorStyle);
        return false;
    }
    记录集1.SetOptions(QString());
    // The record set needs its connection before the tree is loaded, because the category tree was
    // built on this same record set.
    记录集1.SetConnection(数据库连接);
    m_categoryTree->LoadCategoryTree();
    if (数据库连接.wholeCheckDue())
        new LibraryDamageWatch(数据库连接, m_messages, this);
    // Comes last and only with an open library: a failed start returns above, so no quick search
    // exists then.
    wireQuickSearch();
    return true;
}

void MainWindow::OnMainWindowDestroyed()
{
    // The quick search's own connections end first: the last connection to a library in WAL mode
    // is the one that merges and removes its log, and a read-only one cannot.
    delete m_quickSearchBox;
    m_quickSearchBox = nullptr;
    // Deleted after the box, which was built on this engine. Both are children of the window, and
    // deleting them here also takes them off its list, so they are not deleted twice.
    delete m_quickSearch;
    m_quickSearch = nullptr;
    记录集1.Close();
    数据库连接.Close();
}

void MainWindow::wireQuickSearch()
{
    if (m_library.kind() == LibraryLocation::Kind::File) {
        const QString path = 数据库连接.path();
        m_quickSearch = new QuickSearch(path, QuickSearchIndex::pathFor(path), this);
    } else {
        m_quickSearch = new ServerQuickSearch(m_library.server(), this);
    }
    m_quickSearchBox = new QuickSearchBox(*m_quickSearch, this);
    connect(m_quickSearchBox, &QuickSearchBox::hitChosen, this, &MainWindow::showQuickSearchHit);
    // These keys have no button to press, so they do not go through bindShortcuts(). They are made
    // after the box, which is why openQuickSearch() can use its pointer unchecked.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_K), QKeySequence(Qt::CTRL | Qt::Key_P)}) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &MainWindow::openQuickSearch);
    }
}

void MainWindow::openQuickSearch()
{
    m_quickSearchBox->open();
}

void MainWindow::showQuickSearchHit(const QuickSearchHit &hit, const QString &typed)
{
    // Without the snippet in the tree there is nothing to show, so the view and the focus stay as
    // they were.
    if (!m_categoryTree->RevealSnippet(hit.category, hit.id))
        return;
    // The name and the category are seen in the tree; the code view goes with them.
    const int mode = std::max(0, hit.field - 2);
    // Fields from 2 up map to the view modes from 0 up: field 5 gives mode 3, while fields 0 and 1
    // are raised from -2 and -1 to mode 0.
    m_viewer->ShowSnippetInMode(SnippetViewer::ViewMode(mode));
    m_tree->view()->setFocus(Qt::OtherFocusReason);
    if (hit.field < 2)
        return;
    // The search runs on the text now in the box, so the mode must have been switched first. If no
    // typed word is found there, the focus stays in the tree.
    if (const auto place = QuickSearchWords(typed).firstPlace(exactPlainText(ui->编辑框1))) {
        ui->编辑框1->selectShown(place->start, place->length);
        ui->编辑框1->setFocus(Qt::OtherFocusReason);
    }
}

void MainWindow::wireShortcuts()
{
    // The tooltips take the button captions, so setupUi() must have run. Delete counts only while
    // the tree has the focus, so that pressing it in another control deletes no snippet.
    bindShortcuts(this,
                  {
                      {ui->按钮1, QKeySequence(Qt::CTRL | Qt::Key_N)},
                      {ui->按钮2, QKeySequence(Qt::CTRL | Qt::Key_F)},
                      {ui->按钮3, QKeySequence(Qt::Key_Delete), ui->树型框1, u"删除树中选中的代码"_s},
                      {ui->按钮_初始, QKeySequence(Qt::Key_F5)},
                      {ui->按钮_功能, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), nullptr, u"复制输出框中的内容"_s},
                      {ui->单选框1, QKeySequence(Qt::ALT | Qt::Key_1)},
                      {ui->单选框2, QKeySequence(Qt::ALT | Qt::Key_2)},
                      {ui->单选框3, QKeySequence(Qt::ALT | Qt::Key_3)},
                      {ui->单选框4, QKeySequence(Qt::ALT | Qt::Key_4)},
                      {ui->单选框5, QKeySequence(Qt::ALT | Qt::Key_5)},
                  });
}

void MainWindow::wireLaunchers()
{
    // The launcher belongs to the window, so its pointer need not be kept. The factories run at
    // the click, not here, and read the members as they are then.
    new DialogLauncher(ui->按钮1, this, [this](QWidget *owner) {
        return std::make_unique<SnippetEntryDialog>(记录集1, m_messages, m_yield, *m_categoryTree, owner);
    });
    new DialogLauncher(ui->按钮2, this, [this](QWidget *owner) {
        return std::make_unique<SearchDialog>(m_messages, *m_categoryTree, owner);
    });
    new DialogLauncher(ui->按钮4, this, [this](QWidget *owner) {
        return std::make_unique<CategoryManagerDialog>(记录集1, m_messages, *m_categoryTree, owner);
    });
    new DialogLauncher(ui->按钮6, this, [](QWidget *owner) { return std::make_unique<AboutDialog>(owner); });
}
