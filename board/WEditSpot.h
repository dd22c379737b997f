// The 2D hotspot editor: one panorama's equirectangular picture at a zoom
// chosen by the user, with its polygon and point hotspots and lens flares
// drawn over it. Polygon edges are great-circle arcs; a full 360-degree
// panorama wraps horizontally, and in modes 0 and 1 editing is limited to a
// band 180 degrees wide, the rest dimmed.
//
// Every view change goes through updateView, which rebuilds the screen caches
// (outlines and handle squares, held without the wrap rotation); painting only
// reads them. GUI thread only.
#pragma once

#include "board/EditSpotGeometry.h"

#include <QHash>
#include <QImage>
#include <QMap>
#include <QMenu>
#include <QMutex>
#include <QPoint>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QVector>
#include <QWidget>

class ORTPano;
class ORTSpot;
class QScrollBar;

class WEditSpot : public QWidget
{
    Q_OBJECT

public:
    explicit WEditSpot(QWidget* parent = nullptr);

    // The bars the tool widget lays out around the editor; not owned.
    void setScrollBars(QScrollBar* horizontal, QScrollBar* vertical);

    int currentMode() const { return mode; }
    ORTPano* currentPano() const { return pano; }
    QRect pictureRect() const { return picture; }
    QRect workingBand() const { return band; }

    // The size the panorama's picture is fetched at: the primary screen's,
    // unless a test or benchmark has chosen one (an empty size restores it).
    static void setSourceSize(QSize size);
    static QSize sourceSize();

public slots:
    // 0 Move, 1 Add Polygon, 2 Add Point, 3 Add Lens Flare.
    void setMode(int m);
    void editPano(ORTPano* pano);
    void rebuildPano();
    void bestFit();
    void defaultFit();
    void onXSliderMoved(int value);
    void onYSliderMoved(int value);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend struct WEditSpotTestAccess;

    // r: the wished picture rectangle; a null one fits the picture.
    void updateView(QRect r);
    void scrollBy(QPoint delta);
    // False when nothing was done (a zoom past the limit, no panorama).
    bool zoomAt(QPoint c, double f);
    EditSpotGeometry::Frame frame() const;
    void drawOutline(class QPainter& p, const QPolygonF& outline, bool dots, const QPen& pen);

    int mode = 0;
    int savedMode = 0;
    bool bandLimit = true;
    QScrollBar* hBar = nullptr;
    QScrollBar* vBar = nullptr;
    bool scrollBarGuard = false;
    QMutex viewMutex;
    QImage display;
    QImage source;
    QRect picture;
    QRect band;
    QSize lastSize = QSize(-1, -1);
    bool wrap = false;
    double horizonY = 0;
    double hfov = 2 * EditSpotGeometry::kPi;
    double vfov = EditSpotGeometry::kPi;
    double phi = 0;
    ORTPano* pano = nullptr;
    bool rebuildRequested = false;
    QPolygonF editScreen;
    QPolygonF editNormalised;
    QMap<ORTSpot*, QPolygonF> polygonCache;
    // Per polygon spot, its outline in normalised coordinates and what it was
    // built from. The outline does not depend on the zoom or scroll, so
    // updateView rebuilds it only when the spot's points or the fields have
    // changed, and otherwise just maps it to the screen.
    struct NormalisedOutline
    {
        QPolygonF points;
        double hfov = 0, vfov = 0, phi = 0;
        QVector<QPointF> outline;
    };
    QHash<ORTSpot*, NormalisedOutline> normalisedOutlines;
    QMap<ORTSpot*, QRectF> pointHandles;
    QMap<QPointF, QRectF> flareHandles;
    double panOffset = 0;
    double livePan = 0;
    QPoint pressPosition = QPoint(-1, -1);
    QMenu contextMenu;
    QVector<ORTSpot*> menuSpots;
    QVector<QPointF> menuFlares;
    ORTSpot* hoverSpot = nullptr;
    int hoverIndex = -1;

    static QSize chosenSourceSize;
};
