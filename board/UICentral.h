// The tour board: every panorama of the project as a GfxPano item at its own
// board position, shown in a scroll area; zoom, board size, links between
// panoramas and tool tips. Lives on the GUI thread and owns its items.
//
// The add and open jobs make items on their threads through makeItem,
// moveItemToThread and translateItem, and hand them over with addItem; an
// item handed over from another thread is posted to the GUI thread, in order.
#pragma once

#include "model/ORTProject.h"

#include <QMenu>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QVector>
#include <QWidget>

class GfxPano;
class ORTPano;
class ORTSpot;
class QScrollArea;
class QThread;

class UICentral : public QWidget
{
    Q_OBJECT

public:
    UICentral(QWidget* parent, QScrollArea* scrollArea);
    // Deletes the items still held.
    ~UICentral() override;

    // With a project held: clears selection and items (emitting the edition
    // and selection signals); then stores project. Without one it only stores,
    // so items handed over meanwhile stay.
    void setProject(ORTProject* project);
    // Appends item on top. Off the GUI thread the call is posted there.
    void addGfxPano(GfxPano* item);
    GfxPano* findGfxPano(ORTPano* pano) const;
    // The topmost item whose screenRect holds p, -1 for none.
    int indexAt(const QPoint& p) const;
    // Board position of each panorama's item, in project order ((0, 0) for a
    // panorama without one).
    QVector<QPoint> panoPositions() const;
    // Recomputes boardSize (the minimum size) and repaints, keeping a pending
    // wheel-zoom centre in view.
    void adjustBoardSize();

    // The jobs' side of the board; items are GfxPano behind QObject pointers.
    double zoomFactor() const;
    QObject* makeItem(ORTPano* pano);
    void moveItemToThread(QObject* item, QThread* thread);
    void translateItem(QObject* item, const QPoint& offset);
    void addItem(QObject* item);

signals:
    void panoEditionNeeded(ORTPano* pano);
    void spotEditionNeeded(ORTSpot* spot);
    void selectedPanoChanged(PanoVector panos);
    void selectedSpotChanged(SpotVector spots);

public slots:
    void unselectDeletedSpot(ORTSpot* spot);
    void bestFit();
    void defaultFit();

protected:
    bool event(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // Extent of the items at the current zoom, margin included.
    QSize itemsExtent();

public:
    bool panning = false;
    ORTProject* project = nullptr;      // not owned
    QWidget* mainWindow = nullptr;
    QScrollArea* scrollArea = nullptr;
    QPointF zoomCentre = QPointF(-1, -1);
    QSize boardSize = QSize(-1, -1);
    QVector<GfxPano*> items;            // owned; the last is drawn on top
    QPoint pressPoint = QPoint(-1, -1);
    QPoint pressScroll = QPoint(0, 0);
    QPoint moveDelta = QPoint(0, 0);
    QRect selectionBounds;
    ORTPano* currentPano = nullptr;
    ORTSpot* currentSpot = nullptr;
    PanoVector selectedPanos;
    SpotVector selectedSpots;
    QMenu contextMenu;
};
