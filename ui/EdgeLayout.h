#pragma once

#include <QLayout>
#include <QList>
#include <QRect>

class QWidget;

// Keeps the controls of a window laid out by its .ui file where the file puts them, and lets them
// follow the window's edges when it grows. Each control may carry the dynamic property "anchors":
// four numbers, for its left, top, right and bottom edge, each the share of the container's growth
// that edge follows (0 stays with the left or top edge, 1 moves with the right or bottom edge,
// 0.5 with the middle). "0 0 1 1" grows with the window, "1 0 1 0" keeps to the top right corner;
// without the property a control keeps its place at the top left. In a container smaller than its
// layout (a window fitted to a small screen) every control shrinks in proportion, so none is cut
// off or laid over another.
class EdgeLayout : public QLayout
{
    Q_OBJECT

public:
    static inline const char *const kAnchorsProperty = "anchors";

    // Takes over the direct child widgets of container at their current geometry.
    explicit EdgeLayout(QWidget *container);
    ~EdgeLayout() override;

    // Lays out window and each of its group boxes, nested ones included. Call right after setupUi.
    static void install(QWidget *window);

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    struct Anchors {
        double left = 0, top = 0, right = 0, bottom = 0;
    };
    struct Placed {
        QLayoutItem *item;
        QRect designed;
        Anchors anchors;
    };
    static Anchors anchorsOf(const QWidget *widget);

    QList<Placed> m_placed;
    QSize m_designSize;
};
