/*
 * Draws one hotspot's symbol and tells whether a point hits it. paint() maps the normalised centre
 * into the panorama's rectangle and keeps the result in screenPoint, which contains() tests later,
 * so a hit goes by the last painted position.
 */
#include "board/GfxSpot.h"

#include "board/BoardGeometry.h"
#include "model/ORTSpot.h"

#include <QPainter>

GfxSpot::GfxSpot(ORTSpot* s)
    : spot(s), shownLink(s->linkPano)
{
    centre = BoardGeometry::spotCentre(spot->Point);
    connect(spot, &ORTSpot::linkChanged, this, &GfxSpot::update);
    connect(spot, &ORTSpot::hasBeenModified, this, &GfxSpot::followLink);
}

void GfxSpot::update()
{
    centre = BoardGeometry::spotCentre(spot->Point);
    shownLink = spot->linkPano;
    emit updateNeeded();
}

void GfxSpot::followLink()
{
    // The signal also comes for changes that leave the link alone; those need no new arrow.
    if (spot->linkPano == shownLink)
        return;
    shownLink = spot->linkPano;
    emit updateNeeded();
}

bool GfxSpot::contains(const QPoint& p, ORTSpot** hit)
{
    if (!BoardGeometry::insideRadius(screenPoint, p, radius))
        return false;
    selected = true;
    if (hit)
        *hit = spot;
    return true;
}

void GfxSpot::paint(QPainter* painter, const QRect& itemRect, QVector<QPair<QPoint, ORTPano*>>* links)
{
    // Put back at the end, since the board draws its links with the pen the panorama's item has
    // set.
    const QPen savedPen = painter->pen();
    const QBrush savedBrush = painter->brush();

    QPen pen(selected ? QColor(Qt::black) : QColor(Qt::white), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(pen);
    painter->setBrush(selected ? QBrush(Qt::white) : QBrush(QColor(0, 0, 0, 96)));

    screenPoint = BoardGeometry::spotScreenPoint(itemRect, centre);
    const int x = screenPoint.x();
    const int y = screenPoint.y();
    if (spot->Point.size() == 1)
    {
        // With radius 6 the rectangle is 11 pixels wide and starts 6 left of the point.
        painter->drawEllipse(QRect(x - radius, y - radius, 2 * radius - 1, 2 * radius - 1));
    }
    else
    {
        const QPoint triangle[3] = {QPoint(x, y - radius), QPoint(x - radius, y + radius),
                                    QPoint(x + radius, y + radius)};
        painter->drawPolygon(triangle, 3, Qt::OddEvenFill);
    }
    if (links && spot->linkPano)
        links->append(qMakePair(screenPoint, spot->linkPano));

    painter->setPen(savedPen);
    painter->setBrush(savedBrush);
}
