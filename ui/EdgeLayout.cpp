#include "ui/EdgeLayout.h"

#include <QGroupBox>
#include <QLoggingCategory>
#include <QWidget>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcLayout, "vantrel.layout")

// Where an edge designed at position ends up when the container's extent goes from designed to
// actual: with the share of the growth, or in proportion while the container is smaller.
int placeEdge(int position, double share, int designed, int actual)
{
    if (actual >= designed)
        return position + int(std::lround(share * (actual - designed)));
    return int(std::lround(double(position) * actual / designed));
}

} // namespace

EdgeLayout::EdgeLayout(QWidget *container)
    : QLayout(container)
    , m_designSize(container->size())
{
    setContentsMargins(0, 0, 0, 0);
    // A group box's own minimum would stop its window's layout from shrinking it in proportion.
    setSizeConstraint(container->isWindow() ? SetDefaultConstraint : SetNoConstraint);
    for (QWidget *child : container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        m_placed.append({new QWidgetItem(child), child->geometry(), anchorsOf(child)});
    }
}

EdgeLayout::~EdgeLayout()
{
    for (const Placed &placed : std::as_const(m_placed))
        delete placed.item;
}

void EdgeLayout::install(QWidget *window)
{
    new EdgeLayout(window);
    for (QGroupBox *box : window->findChildren<QGroupBox *>())
        new EdgeLayout(box);
}

EdgeLayout::Anchors EdgeLayout::anchorsOf(const QWidget *widget)
{
    const QVariant value = widget->property(kAnchorsProperty);
    if (!value.isValid())
        return {};
    const QStringList parts = value.toString().split(u' ', Qt::SkipEmptyParts);
    QList<double> shares;
    for (const QString &part : parts) {
        bool ok = false;
        const double share = part.toDouble(&ok);
        if (ok && share >= 0 && share <= 1)
            shares.append(share);
    }
    if (shares.size() != 4) {
        qCWarning(lcLayout) << "anchors of" << widget->objectName() << "are not four shares from 0 to 1:" << value;
        return {};
    }
    return {shares.at(0), shares.at(1), shares.at(2), shares.at(3)};
}

void EdgeLayout::addItem(QLayoutItem *item)
{
    // Items come only from the container's own children, taken at construction.
    m_placed.append({item, item->geometry(), {}});
}

QLayoutItem *EdgeLayout::itemAt(int index) const
{
    return index >= 0 && index < m_placed.size() ? m_placed.at(index).item : nullptr;
}

QLayoutItem *EdgeLayout::takeAt(int index)
{
    if (index < 0 || index >= m_placed.size())
        return nullptr;
    return m_placed.takeAt(index).item;
}

int EdgeLayout::count() const
{
    return int(m_placed.size());
}

QSize EdgeLayout::sizeHint() const
{
    return m_designSize;
}

QSize EdgeLayout::minimumSize() const
{
    // By hand a window goes no smaller than its layout; only the fit to a small screen, which
    // sets the window's minimum itself, makes it smaller.
    return m_designSize;
}

void EdgeLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    // The .ui places children relative to the container's whole area, not its contents rectangle.
    const QSize actual = parentWidget() ? parentWidget()->size() : rect.size();
    for (const Placed &placed : std::as_const(m_placed)) {
        QWidget *widget = placed.item->widget();
        if (!widget)
            continue;
        const QRect &d = placed.designed;
        const int left = placeEdge(d.left(), placed.anchors.left, m_designSize.width(), actual.width());
        const int right = placeEdge(d.left() + d.width(), placed.anchors.right, m_designSize.width(), actual.width());
        const int top = placeEdge(d.top(), placed.anchors.top, m_designSize.height(), actual.height());
        const int bottom =
            placeEdge(d.top() + d.height(), placed.anchors.bottom, m_designSize.height(), actual.height());
        widget->setGeometry(left, top, right - left, bottom - top);
    }
}
