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
    ~WEditSpot() override;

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
    // The context menu's "delete": every hotspot, or every lens flare, that
    // the right click found under the pointer.
    void deleteSpot();
    void deleteLensflare();
    void bestFit();
    void defaultFit();
    void onXSliderMoved(int value);
    void onYSliderMoved(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Ignored, so that the tool widget gets it.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    friend struct WEditSpotTestAccess;

    // r: the wished picture rectangle; a null one fits the picture.
    void updateView(QRect r);
    void scrollBy(QPoint delta);
    // False when nothing was done (a zoom past the limit, no panorama).
    bool zoomAt(QPoint c, double f);
    EditSpotGeometry::Frame frame() const;
    void drawOutline(class QPainter& p, const QPolygonF& outline, bool dots, const QPen& pen);

    // A pointer position in normalised picture coordinates, and the centre of
    // a handle placed there, on screen without the wrap rotation.
    struct PointerPoint
    {
        QPointF normalised;
        QPointF centre;
    };
    PointerPoint pointerPoint(const QPointF& s) const;
    void searchHover(const QPoint& at);
    void moveVertex(const QPointF& at, const PointerPoint& to);
    // Forgets the hovered item (a drag of it is dropped) and takes the
    // pointing hand away.
    void clearHover();
    void showHandCursor();
    void dropHandCursor();
    // Removes the handle of a lens flare unless the panorama still holds
    // another one at the same point (they share the handle).
    void dropFlareHandle(const QPointF& key);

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
    // Steps per edge of every cached outline (EditSpotGeometry::arcSegments
    // of the panorama's edges, set by updateView), also their vertex stride.
    int arcSteps = EditSpotGeometry::kArcSegments;
    // Per polygon spot, its outline in normalised coordinates and what it was
    // built from. The outline does not depend on the zoom or scroll, so
    // updateView rebuilds it only when the spot's points or the fields have
    // changed, and otherwise just maps it to the screen.
    struct NormalisedOutline
    {
        QPolygonF points;
        double hfov = 0, vfov = 0, phi = 0;
        int steps = 0;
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
    // The pointing hand this editor pushed on the application's override
    // cursors and has not taken off yet.
    bool ownsCursor = false;

    static QSize chosenSourceSize;
};
