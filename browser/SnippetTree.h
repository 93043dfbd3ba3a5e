#pragma once

#include "browser/TreeItemModel.h"

#include <QObject>

class QTreeView;

// The main window's tree control: the item model behind its view, the current item, and the two
// events the browser handles. Changes the program makes itself raise no event.
class SnippetTree : public QObject
{
    Q_OBJECT

public:
    explicit SnippetTree(QTreeView *view);

    TreeItemModel &items();
    const TreeItemModel &items() const;
    QTreeView *view() const;

    // The current item, or TreeItemModel::kNoItem.
    int CurrentItem() const;
    // Makes an item current without raising the selection event; an index that names no item
    // leaves no item current.
    void setCurrentItem(int item);

signals:
    // The user has made an item current.
    void selectionEvent();
    // The user has clicked the item that already was current.
    void currentItemClicked();
    // The user asks for the current item's contents.
    void expandEvent();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onCurrentChanged();
    void onPressed();
    void onExpanded(const QModelIndex &index);
    void expandTopLevel(const QModelIndex &parent, int first, int last);

    QTreeView *m_view;
    TreeItemModel m_items;
    bool m_programChange = false;
    // Whether the current press of the mouse changed the current item.
    bool m_pressChangedCurrent = false;
};
