#pragma once

#include "app/MainWindow.h"
#include "browser/TreeItemModel.h"
#include "support/ScriptedMessages.h"
#include "support/TestLibrary.h"

#include <QTreeView>

#include <functional>

#include <memory>

// A main window started on a test library, with a scripted user at its message boxes, and ways to
// reach its tree the way a user does.
class QDialog;

class MainWindowFixture
{
public:
    MainWindowFixture();
    ~MainWindowFixture();

    // Starts the program on the library as it stands; false when start-up failed. beforeShow runs
    // once the library is open and the tree filled, before the window shows.
    bool start(const std::function<void()> &beforeShow = {});
    // Destroys the window, as the end of the program does; the library stays.
    void destroyWindow();

    TestLibrary &library();
    ScriptedMessages &messages();
    MainWindow &window();
    QTreeView *tree() const;
    TreeItemModel &items() const;

    template <typename T>
    T *control(const QString &objectName) const
    {
        return m_window->findChild<T *>(objectName);
    }

    // The texts of an item's children, in order.
    QStringList childTexts(int item) const;
    // The first item with this text, or TreeItemModel::kNoItem.
    int itemNamed(const QString &text) const;

    // DialogUser::whileOpen on the launcher button of this name.
    bool whileDialogOpen(const QString &launcher, const std::function<void(QDialog *)> &drive);

    // Gestures on the tree's items.
    void click(int item);
    void doubleClick(int item);
    void pressKey(Qt::Key key);

private:
    TestLibrary m_library;
    ScriptedMessages m_messages;
    std::unique_ptr<MainWindow> m_window;
};

// Fails the running test when a window is still on screen: every test closes what it opened.
void verifyNoVisibleWindow();
