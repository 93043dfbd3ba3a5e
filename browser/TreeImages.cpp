/*
 * Draws small pictures with QPainter and hands them out singly or as a list of icons. A number
 * picks a drawing function from a table; that function paints over a canvas already filled with
 * the ground colour, with antialiasing on. Coordinates are written directly in pixels of the 16 x
 * 16 canvas, so another side length would not scale the drawings. Within each picture later shapes
 * cover earlier ones, so the order of the calls matters.
 */
#include "browser/TreeImages.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

#include <array>

namespace {

const QColor ground(225, 236, 255);

// Light from the top left, as on the other pictures of the tree, so the balls read as glossy.
void drawBall(QPainter &painter, QPointF centre, qreal radius, const QColor &colour)
{
    const QPointF light = centre + QPointF(-radius * 0.35, -radius * 0.4);
    // The gradient spreads from the light point but ends on the ball's own edge. The light lies
    // about 0.53 of the radius from the centre, inside the circle, so the shades stretch towards
    // the bottom right.
    QRadialGradient shade(centre, radius, light);
    shade.setColorAt(0.0, colour.lighter(175));
    shade.setColorAt(0.55, colour);
    shade.setColorAt(1.0, colour.darker(160));
    painter.setPen(QPen(colour.darker(190), 0.8));
    painter.setBrush(shade);
    painter.drawEllipse(centre, radius, radius);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 210));
    painter.drawEllipse(light, radius * 0.3, radius * 0.25);
}

void drawThreeBalls(QPainter &painter)
{
    drawBall(painter, {8.0, 4.8}, 3.9, QColor(250, 205, 0));
    drawBall(painter, {4.4, 11.1}, 3.9, QColor(40, 175, 60));
    drawBall(painter, {11.6, 11.1}, 3.9, QColor(40, 110, 230));
}

void drawSegmentedBall(QPainter &painter)
{
    static constexpr std::array<QRgb, 8> segments{0xe53935, 0xfb8c00, 0xfdd835, 0x43a047,
                                                  0x00acc1, 0x1e63d6, 0x8e24aa, 0xd81b60};
    const QRectF ball(1.0, 1.0, 14.0, 14.0);
    // Qt counts pie angles in sixteenths of a degree: 5760 / 8 = 720, which is 45 degrees for each
    // segment. The number of colours should divide 5760, or a gap remains.
    constexpr int sweep = 360 * 16 / int(segments.size());
    painter.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        painter.setBrush(QColor::fromRgb(segments[i]));
        // Angle 0 points right and angles grow anticlockwise, so adding 90 * 16 starts the first
        // segment at the top and the second at 135 degrees, on the left.
        painter.drawPie(ball, 90 * 16 + int(i) * sweep, sweep);
    }

    // A shadow towards the bottom right and a highlight at the top left make the disc a ball.
    QRadialGradient shadow(ball.center(), 7.0);
    // Nothing darkens within 0.6 * 7 = 4.2 pixels of the centre, which keeps the segment colours
    // pure there.
    shadow.setColorAt(0.6, QColor(0, 0, 0, 0));
    shadow.setColorAt(1.0, QColor(0, 0, 0, 90));
    painter.setBrush(shadow);
    painter.drawEllipse(ball);
    QRadialGradient gloss(QPointF(5.5, 5.0), 5.5);
    gloss.setColorAt(0.0, QColor(255, 255, 255, 230));
    // Beyond its radius a gradient goes on with its last colour; as that is fully transparent,
    // filling the whole disc brightens only the part near the highlight.
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.setBrush(gloss);
    painter.drawEllipse(ball);

    painter.setPen(QPen(QColor(70, 70, 90), 0.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ball);
}

void drawClipboard(QPainter &painter)
{
    painter.setPen(QPen(QColor(115, 72, 34), 1.0));
    painter.setBrush(QColor(184, 126, 66));
    painter.drawRoundedRect(QRectF(2.5, 2.5, 10.0, 12.5), 1.5, 1.5);

    painter.setPen(QPen(QColor(150, 150, 150), 1.0));
    painter.setBrush(Qt::white);
    // Coordinates on half pixels let a pen 1 wide fill whole pixels: the edge at 4.5 covers 4 to 5
    // and stays sharp under antialiasing.
    painter.drawRect(QRectF(4.5, 4.5, 6.0, 9.0));
    painter.setPen(QPen(QColor(110, 135, 175), 1.0));
    for (const qreal y : {7.5, 9.5, 11.5})
        painter.drawLine(QPointF(5.5, y), QPointF(9.5, y));

    painter.setPen(QPen(QColor(85, 90, 100), 1.0));
    painter.setBrush(QColor(185, 190, 200));
    painter.drawRoundedRect(QRectF(5.5, 1.5, 4.0, 2.5), 0.8, 0.8);

    // The pencil lies across the lower right corner, its point towards the sheet.
    painter.save();
    painter.translate(8.6, 15.4);
    // From here the x axis runs along the pencil, up and to the right, with the point at the
    // origin. The pencil is 10.4 long, about 7.35 each way once turned, so its end stays just
    // inside the canvas at about (15.95, 8.05).
    painter.rotate(-45.0);
    painter.setPen(QPen(QColor(90, 60, 20), 0.6));
    painter.setBrush(QColor(240, 205, 150));
    painter.drawPolygon(QPolygonF({{0.0, 0.0}, {2.6, -1.35}, {2.6, 1.35}}));
    painter.setBrush(QColor(60, 60, 60));
    // Drawn over the wooden tip from the same origin and with nearly the same slope, so the lead
    // forms its front third.
    painter.drawPolygon(QPolygonF({{0.0, 0.0}, {0.9, -0.45}, {0.9, 0.45}}));
    painter.setBrush(QColor(250, 195, 30));
    painter.drawRect(QRectF(2.6, -1.35, 6.2, 2.7));
    painter.setBrush(QColor(240, 130, 150));
    painter.drawRect(QRectF(8.8, -1.35, 1.6, 2.7));
    painter.restore();
}

void drawBracketedBars(QPainter &painter)
{
    painter.setPen(QPen(QColor(55, 75, 110), 1.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath bracket;
    bracket.moveTo(6.0, 4.5);
    bracket.lineTo(3.0, 4.5);
    bracket.lineTo(3.0, 11.5);
    bracket.lineTo(6.0, 11.5);
    // A second moveTo starts a separate stroke, the stem that meets the bracket at half its
    // height, without joining it to the bracket's lower end.
    bracket.moveTo(0.5, 8.0);
    bracket.lineTo(3.0, 8.0);
    painter.drawPath(bracket);

    QLinearGradient green(0.0, 0.0, 0.0, 1.0);
    // Coordinates from 0 to 1 now refer to the shape being filled, so one brush gives both bars
    // the full run from light to dark.
    green.setCoordinateMode(QGradient::ObjectMode);
    green.setColorAt(0.0, QColor(140, 225, 120));
    green.setColorAt(1.0, QColor(30, 140, 45));
    painter.setPen(QPen(QColor(20, 95, 30), 1.0));
    painter.setBrush(green);
    painter.drawRoundedRect(QRectF(6.5, 2.5, 8.0, 4.0), 1.2, 1.2);
    painter.drawRoundedRect(QRectF(6.5, 9.5, 8.0, 4.0), 1.2, 1.2);
}

} // namespace

QImage TreeImages::image(int index)
{
    using Draw = void (*)(QPainter &);
    // The position in the table is the image number. A Count larger than the number of functions
    // would still compile and leave null pointers to be called.
    static constexpr std::array<Draw, Count> pictures{drawThreeBalls, drawSegmentedBall, drawClipboard,
                                                      drawBracketedBars};
    if (index < 0 || index >= Count)
        return {};

    // RGB32 has no alpha channel, so no pixel can come out transparent however a picture is drawn.
    QImage picture(Side, Side, QImage::Format_RGB32);
    picture.fill(ground);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    pictures[std::size_t(index)](painter);
    return picture;
}

QList<QIcon> TreeImages::icons()
{
    QList<QIcon> list;
    list.reserve(Count);
    // Every call paints the pictures anew; nothing is cached here.
    for (int index = 0; index < Count; ++index)
        list.append(QIcon(QPixmap::fromImage(image(index))));
    return list;
}
