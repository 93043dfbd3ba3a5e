#include "browser/SnippetTree.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QTreeView>

SnippetTree::SnippetTree(QTreeView *view)
    : QObject(view)
    , m_view(view)
{
    m_view->setModel(&m_items);
    m_view->setHeaderHidden(true);
    // Every row is one line of text with a 16 x 16 image: the view need not measure 100,000 rows.
    m_view->setUniformRowHeights(true);
    m_view->setIconSize(QSize(16, 16));
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);

    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &SnippetTree::onCurrentChanged);
    connect(m_view, &QTreeView::expanded, this, &SnippetTree::onExpanded);
    connect(m_view, &QTreeView::pressed, this, &SnippetTree::onPressed);
    m_view->viewport()->installEventFilter(this);
    connect(&m_items, &QAbstractItemModel::rowsInserted, this, &SnippetTree::expandTopLevel);
}

TreeItemModel &SnippetTree::items()
{
    return m_items;
}

const TreeItemModel &SnippetTree::items() const
{
    return m_items;
}

QTreeView *SnippetTree::view() const
{
    return m_view;
}

int SnippetTree::CurrentItem() const
{
    return m_items.itemAt(m_view->currentIndex());
}

void SnippetTree::setCurrentItem(int item)
{
    const QScopedValueRollback guard(m_programChange, true);
    m_items.announcePending();
    const QModelIndex index = m_items.indexOfItem(item);
    if (index.isValid()) {
        m_view->setCurrentIndex(index);
        m_view->scrollTo(index);
    } else {
        m_view->selectionModel()->clear();
    }
}

void SnippetTree::onCurrentChanged()
{
    m_pressChangedCurrent = true;
    if (!m_programChange)
        emit selectionEvent();
}

bool SnippetTree::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the viewport's last events come while the view around it is being destroyed,
    // when the view can no longer be asked for anything.
    if (event->type() == QEvent::MouseButtonPress && watched == m_view->viewport())
        m_pressChangedCurrent = false;
    return QObject::eventFilter(watched, event);
}

void SnippetTree::onPressed()
{
    // The program makes the first category or hit current after every rebuild; a click on it is
    // the user choosing it.
    if (!m_pressChangedCurrent)
        emit currentItemClicked();
}

void SnippetTree::onExpanded(const QModelIndex &index)
{
    if (m_programChange)
        return;
    const int item = m_items.itemAt(index);
    // The expander can be opened on an item that is not current; the handler works on the
    // current item, so the item opened becomes current first, as a click on it would make it.
    if (item != CurrentItem())
        m_view->setCurrentIndex(index);
    emit expandEvent();
    // A category that turned out to hold nothing keeps its closed expander, so it can be asked again.
    if (!m_items.HasChildren(item)) {
        const QScopedValueRollback guard(m_programChange, true);
        m_view->collapse(m_items.indexOfItem(item));
    }
}

void SnippetTree::expandTopLevel(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    // The root item always stands open on what lies beneath it.
    const QScopedValueRollback guard(m_programChange, true);
    for (int row = first; row <= last; ++row)
        m_view->expand(m_items.index(row, 0));
}
