// Board item of one panorama: its thumbnail at its board position with one
// GfxSpot per hotspot. Made by the add and open jobs on their own threads,
// moved to the GUI thread and handed to the board, which owns it from then on.
#pragma once

#include <QImage>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QRect>
#include <QVector>

#include "model/ORTProject.h"

class GfxSpot;
class ORTPano;
class ORTSpot;
class QPainter;
class QThread;

class GfxPano : public QObject
{
    Q_OBJECT

public:
    // Fetches the thumbnail (a ZException from the picture passes) and makes
    // a spot item for every hotspot already there.
    explicit GfxPano(ORTPano* pano);
    ~GfxPano() override;

    // screenRect refreshed from boardRect and the zoom.
    QRect rect();
    // Draws thumbnail, selection frame and spot symbols; links (may be null)
    // collects the anchors of spots linked to panoramas.
    void paint(QPainter* painter, QVector<QPair<QPoint, ORTPano*>>* links);
    // Inside screenRect as last computed (edges included): flags the item and
    // the first spot symbol under p, writing its hotspot to *spot when given.
    bool hitTest(const QPoint& p, ORTSpot** spot);
    void unselect();
    SpotVector selectAllSpots();
    // The item, then its spot items.
    void moveToThread(QThread* thread);

signals:
    void updateNeeded();

public slots:
    void addSpot(ORTSpot* spot);
    // Emits updateNeeded() whether or not the hotspot had an item.
    void deleteSpot(ORTSpot* spot);
    void update();

public:
    ORTPano* pano;                  // not owned
    QImage thumbnail;               // the picture fitted into 600 x 300
    QRect screenRect;               // board-widget pixels, as of the last rect() or paint
    QRect boardRect;                // board units: position and a quarter of the thumbnail's size
    bool selected = false;
    QVector<GfxSpot*> spots;        // owned, in the panorama's hotspot order

private:
    // thumbnail scaled to screenRect's size, made again only when that changes.
    QImage scaledThumbnail;
};
