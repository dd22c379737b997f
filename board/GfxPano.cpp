/*
 * Draws a panorama's thumbnail with its spot symbols and tells which of them lie under a point.
 * The item's place is held in unzoomed board units, and rect() and paint() derive screenRect from
 * it, so a hit test goes by the zoom of the last such call. Spot items follow the model's added
 * and deleted signals, and their repaint requests go on to the board as this item's own.
 */
#include "board/GfxPano.h"

#include "board/BoardGeometry.h"
#include "board/GfxSpot.h"
#include "board/ZoomFactor.h"
#include "model/ORTPano.h"

#include <QPainter>

GfxPano::GfxPano(ORTPano* p)
    : pano(p)
{
    thumbnail = pano->thumbnail(QSize(600, 300));
    // A thumbnail of 600 x 300 takes 150 x 75 board units.
    boardRect = QRect(0, 0, qRound(thumbnail.width() / 4.0), qRound(thumbnail.height() / 4.0));
    rect();
    connect(pano, &ORTPano::spotAdded, this, &GfxPano::addSpot);
    connect(pano, &ORTPano::spotDeleted, this, &GfxPano::deleteSpot);
    // Hotspots made before the connections were set up send no signal, so they get their items
    // here.
    for (ORTSpot* spot : pano->spots)
        addSpot(spot);
}

GfxPano::~GfxPano()
{
    qDeleteAll(spots);
}

QRect GfxPano::rect()
{
    screenRect = BoardGeometry::zoomedRect(boardRect, zoomFactor);
    return screenRect;
}

void GfxPano::paint(QPainter* painter, QVector<QPair<QPoint, ORTPano*>>* links)
{
    rect();
    // Rescaling 600 x 300 pixels per item at every paint is what makes a
    // drag slow; the scaled copy changes only with the zoom.
    if (scaledThumbnail.size() != screenRect.size())
        scaledThumbnail = screenRect.isEmpty()
                              ? QImage()
                              : thumbnail.scaled(screenRect.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!scaledThumbnail.isNull())
        painter->drawImage(screenRect.topLeft(), scaledThumbnail);

    QPen pen(QColor(0, 0, 0, 255), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    if (selected)
    {
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRect(QPoint(screenRect.left() - 1, screenRect.top() - 1), screenRect.bottomRight()));
    }
    // The board draws its links with this pen after the items.
    pen.setWidth(1);
    painter->setPen(pen);

    for (GfxSpot* spot : spots)
        spot->paint(painter, screenRect, links);
}

bool GfxPano::hitTest(const QPoint& p, ORTSpot** spot)
{
    if (!screenRect.contains(p))
        return false;
    // A hit sets the flag and leaves others alone; clearing is up to unselect(), which lets Ctrl
    // add to a selection.
    selected = true;
    for (GfxSpot* item : spots)
    {
        if (item->contains(p, spot))
            break;
    }
    return true;
}

void GfxPano::unselect()
{
    selected = false;
    for (GfxSpot* item : spots)
        item->selected = false;
}

SpotVector GfxPano::selectAllSpots()
{
    SpotVector result;
    for (GfxSpot* item : spots)
    {
        item->selected = true;
        result.append(item->spot);
    }
    return result;
}

void GfxPano::moveToThread(QThread* thread)
{
    QObject::moveToThread(thread);
    // The spot items have no QObject parent, so moving this object does not take them along.
    for (GfxSpot* item : spots)
        item->moveToThread(thread);
}

void GfxPano::addSpot(ORTSpot* spot)
{
    GfxSpot* item = new GfxSpot(spot);
    spots.append(item);
    connect(item, &GfxSpot::updateNeeded, this, &GfxPano::update);
    emit updateNeeded();
}

void GfxPano::deleteSpot(ORTSpot* spot)
{
    for (int i = 0; i < spots.size(); ++i)
    {
        if (spots[i]->spot == spot)
        {
            delete spots.takeAt(i);
            break;
        }
    }
    emit updateNeeded();
}

void GfxPano::update()
{
    emit updateNeeded();
}
