#pragma once

#include <QStyledItemDelegate>

// Draws a quick search hit on two lines: the name, with its category and the field that matched;
// below, the line of that field around the word, the word marked.
class QuickSearchHitDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
