/*
 * Owns a main window on a test library and drives its tree with synthetic mouse and key events.
 * The tree accessors and gestures go through the window pointer, so they need a successful start()
 * first and may not be used after destroyWindow() until the next one. Item numbers from
 * itemNamed() feed childTexts(), click() and doubleClick().
 */
#include "support/MainWindowFixture.h"

#include "support/DialogUser.h"
#include "support/Patience.h"
#include "app/MainWindowControls.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
namespace Main = MainWindowControls;

MainWindowFixture::MainWindowFixture() = default;
// The window is declared last, so it is destroyed before the messages and the library it was
// given.
MainWindowFixture::~MainWindowFixture() = default;

bool MainWindowFixture::start(const std::function<void()> &beforeShow)
{
    m_window = std::make_unique<MainWindow>(m_library.folder(), m_library.location(), m_messages.routine());
    if (!m_window->OnMainWindowCreated())
        return false;
    if (beforeShow)
        beforeShow();
    m_window->show();
    return QTest::qWaitForWindowExposed(m_window.get(), kPatienceMs);
}

void MainWindowFixture::destroyWindow()
{
    m_window.reset();
}

TestLibrary &MainWindowFixture::library()
{
    return m_library;
}

ScriptedMessages &MainWindowFixture::messages()
{
    return m_messages;
}

MainWindow &MainWindowFixture::window()
{
    return *m_window;
}

QTreeView *MainWindowFixture::tree() const
{
    return control<QTreeView>(Main::kTree);
}

TreeItemModel &MainWindowFixture::items() const
{
    // The cast needs the tree to show a TreeItemModel directly; with a proxy model in between it
    // would yield null.
    return *qobject_cast<TreeItemModel *>(tree()->model());
}

QStringList MainWindowFixture::childTexts(int item) const
{
    QStringList texts;
    for (const int child : items().childItems(item))
        texts.append(items().ItemText(child));
    return texts;
}

int MainWindowFixture::itemNamed(const QString &text) const
{
    for (int item = 0; item < items().ItemCount(); ++item) {
        if (items().ItemText(item) == text)
            return item;
    }
    return TreeItemModel::kNoItem;
}

void MainWindowFixture::click(int item)
{
    const QModelIndex index = items().indexOfItem(item);
    // The rectangle of an item outside the viewport is no place to click, so the item is scrolled
    // in first.
    tree()->scrollTo(index);
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(index).center());
}

void MainWindowFixture::doubleClick(int item)
{
    const QModelIndex index = items().indexOfItem(item);
    tree()->scrollTo(index);
    const QPoint at = tree()->visualRect(index).center();
    // The view reports a double click only on the index pressed before it, so a plain click goes
    // first, at the same point.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, at);
}

void MainWindowFixture::pressKey(Qt::Key key)
{
    QTest::keyClick(tree(), key);
}

bool MainWindowFixture::whileDialogOpen(const QString &launcher, const std::function<void(QDialog *)> &drive)
{
    return DialogUser::whileOpen(control<QPushButton>(launcher), drive);
}

void verifyNoVisibleWindow()
{
    // QVERIFY2 returns from this function alone; the calling test is marked failed but runs on.
    for (const QWidget *window : QApplication::topLevelWidgets())
        QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
}
