// Board item of one hotspot: a small symbol inside its panorama's item, a
// circle for a point hotspot, a triangle otherwise. Owned by its GfxPano.
#pragma once

#include <QObject>
#include <QPair>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QVector>

class ORTPano;
class ORTSpot;
class QPainter;

class GfxSpot : public QObject
{
    Q_OBJECT

public:
    explicit GfxSpot(ORTSpot* spot);

    // Inside when strictly closer than radius to screenPoint as last painted;
    // then flags the item selected and writes *hit when given.
    bool contains(const QPoint& p, ORTSpot** hit);
    // Draws the symbol inside itemRect; with links, a spot linked to a
    // panorama adds its anchor.
    void paint(QPainter* painter, const QRect& itemRect, QVector<QPair<QPoint, ORTPano*>>* links);

signals:
    void updateNeeded();

public slots:
    // Takes the centre from the hotspot's points again.
    void update();
    // A URL, page or object replaces a panorama link without linkChanged():
    // the board's arrow goes with the link all the same.
    void followLink();

public:
    ORTSpot* spot;                  // not owned
    bool selected = false;
    QPointF centre;                 // normalised picture coordinates
    QPoint screenPoint;             // board-widget pixels, as of the last paint
    int radius = 6;                 // drawing and hit radius in pixels

private:
    ORTPano* shownLink;             // the linked panorama as last announced
};
