/*
 * Paints one row of the hit list by hand and tells the view how large such a row is. The style
 * first draws the row without its text; then each piece of text starts where the measured width of
 * the piece before it ends, on both lines. All texts and the place of the mark are read through
 * the roles of QuickSearchHits. Painting and size share one margin and line height, so a change to
 * the layout must be made in both.
 */
#include "browser/QuickSearchHitDelegate.h"

#include "browser/QuickSearchHits.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace {

// Full width at the left and right, half of it above and below. With a line height of 16 the row
// is 2 * 16 + 4 = 36 high, and cutting 2 off each end leaves exactly the two lines.
constexpr int kMargin = 4;

} // namespace

void QuickSearchHitDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Must follow initStyleOption(), which fills in the display text; left there, the style would
    // draw the name a second time beneath the two lines.
    background.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette &palette = option.palette;
    const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QRect area = option.rect.adjusted(kMargin, kMargin / 2, -kMargin, -kMargin / 2);
    const int lineHeight = option.fontMetrics.height();

    painter->save();
    painter->setClipRect(option.rect);
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(text);
    const QString name = index.data(Qt::DisplayRole).toString();
    const QRect nameRect(area.left(), area.top(), area.width(), lineHeight);
    // Measured in the bold font it is drawn in. The name gets at most two thirds of the width, so
    // in an area of 300 at least 100 remain for category and field.
    const QString shownName = QFontMetrics(bold).elidedText(name, Qt::ElideRight, area.width() * 2 / 3);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, shownName);
    const int nameWidth = QFontMetrics(bold).horizontalAdvance(shownName);

    painter->setFont(option.font);
    QColor dim = text;
    dim.setAlphaF(0.65f);
    painter->setPen(dim);
    const QString where = u"  "_s + index.data(QuickSearchHits::CategoryRole).toString() + u" · "_s +
                          index.data(QuickSearchHits::FieldNameRole).toString();
    painter->drawText(nameRect.adjusted(nameWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(where, Qt::ElideRight, area.width() - nameWidth));

    // The context, the word on a marker's colour.
    const QString context = index.data(QuickSearchHits::ContextRole).toString();
    const auto markStart = index.data(QuickSearchHits::MarkStartRole).toLongLong();
    const auto markLength = index.data(QuickSearchHits::MarkLengthRole).toLongLong();
    // Start and length count QChars of the context: in "call Sleep now", 5 and 5 give "call ",
    // "Sleep" and " now".
    const QString before = context.left(markStart);
    const QString word = context.mid(markStart, markLength);
    const QString after = context.mid(markStart + markLength);
    int x = area.left();
    const int y = area.top() + lineHeight;
    // Little enough of the text before the word that the word itself is always in sight.
    const QString shownBefore = option.fontMetrics.elidedText(before, Qt::ElideLeft, area.width() / 3);
    painter->setPen(text);
    painter->drawText(QRect(x, y, area.right() - x, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, shownBefore);
    x += option.fontMetrics.horizontalAdvance(shownBefore);
    const int wordWidth = option.fontMetrics.horizontalAdvance(word);
    // Yellow and black are fixed, not taken from the palette, so the word looks the same in a
    // selected row.
    painter->fillRect(QRect(x, y, wordWidth, lineHeight), QColor(255, 214, 0));
    painter->setPen(Qt::black);
    painter->drawText(QRect(x, y, wordWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, word);
    x += wordWidth;
    painter->setPen(text);
    // A long word can push x past the right edge; the width then stays at 0 instead of turning
    // negative, and the clip set above cuts the word itself.
    painter->drawText(QRect(x, y, std::max(0, area.right() - x), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(after, Qt::ElideRight, std::max(0, area.right() - x)));
    painter->restore();
}

QSize QuickSearchHitDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // As wide as the list: the rows are cut to fit, never scrolled sideways.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    return {view ? view->viewport()->width() : 400, option.fontMetrics.height() * 2 + kMargin};
}
