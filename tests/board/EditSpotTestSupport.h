// Helpers shared by the hotspot editor tests: a look inside the editor, an
// editor laid out with its two scroll bars like the tool widget's form, and
// wheel events.
#pragma once

#include "BoardTestMain.h"
#include "BoardTestSupport.h"

#include "board/WEditSpot.h"
#include "imagefiles/ImageDefCache2.h"

#include <QGridLayout>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

struct WEditSpotTestAccess
{
    static qint64 sourceKey(const WEditSpot& e) { return e.source.cacheKey(); }
    static QSize sourceSize(const WEditSpot& e) { return e.source.size(); }
    // A pan as a Move drag with wrap leaves it.
    static void setPan(WEditSpot& e, double pan)
    {
        e.panOffset = pan;
        e.livePan = pan;
    }
    static void zoomAt(WEditSpot& e, QPoint c, double f) { e.zoomAt(c, f); }
    static void scrollBy(WEditSpot& e, QPoint delta) { e.scrollBy(delta); }
    static int polygonCount(const WEditSpot& e) { return e.polygonCache.size(); }
    static QPolygonF outline(const WEditSpot& e, ORTSpot* spot) { return e.polygonCache.value(spot); }
    static int handleCount(const WEditSpot& e) { return e.pointHandles.size() + e.flareHandles.size(); }
    // Every outline point the editor keeps: on the screen and normalised.
    static qint64 cachedPoints(const WEditSpot& e)
    {
        qint64 n = 0;
        for (const QPolygonF& outline : e.polygonCache)
            n += outline.size();
        for (const auto& built : e.normalisedOutlines)
            n += built.outline.size();
        return n;
    }
    static int arcSteps(const WEditSpot& e) { return e.arcSteps; }
    // Every cached outline point and handle square is finite.
    static bool cachesFinite(const WEditSpot& e)
    {
        auto finite = [](double v) { return std::isfinite(v); };
        for (const QPolygonF& outline : e.polygonCache)
            for (const QPointF& p : outline)
                if (!finite(p.x()) || !finite(p.y()))
                    return false;
        for (const QRectF& r : e.pointHandles)
            if (!finite(r.x()) || !finite(r.y()))
                return false;
        for (const QRectF& r : e.flareHandles)
            if (!finite(r.x()) || !finite(r.y()))
                return false;
        return finite(e.horizonY);
    }
    // The interaction state.
    static ORTSpot* hoverSpot(const WEditSpot& e) { return e.hoverSpot; }
    static int hoverIndex(const WEditSpot& e) { return e.hoverIndex; }
    static double panOffset(const WEditSpot& e) { return e.panOffset; }
    static bool editing(const WEditSpot& e) { return !e.editScreen.isEmpty(); }
    static QPolygonF editPoints(const WEditSpot& e) { return e.editScreen; }
    static int flareHandleCount(const WEditSpot& e) { return e.flareHandles.size(); }
    static QVector<ORTSpot*> menuSpots(const WEditSpot& e) { return e.menuSpots; }
    static QList<ORTSpot*> cachedSpots(const WEditSpot& e)
    {
        return e.polygonCache.keys() + e.pointHandles.keys();
    }
    static QMenu* menu(WEditSpot& e) { return &e.contextMenu; }
};

// A wheel step at p (widget coordinates) with the given angle delta.
inline void Wheel(QWidget* w, QPoint p, QPoint angle = QPoint(0, 120))
{
    QWheelEvent event(QPointF(p), QPointF(w->mapToGlobal(p)), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// The editor and its two scroll bars in a grid, as the tool widget lays them
// out, sized so that the editor is 800 x 500 while the bars are hidden.
struct EditorFixture
{
    EditorFixture()
    {
        WEditSpot::setSourceSize(QSize(1920, 1080));
        grid = new QGridLayout(&host);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        editor = new WEditSpot(&host);
        hBar = new QScrollBar(Qt::Horizontal, &host);
        vBar = new QScrollBar(Qt::Vertical, &host);
        grid->addWidget(editor, 0, 0);
        grid->addWidget(vBar, 0, 1);
        grid->addWidget(hBar, 1, 0);
        editor->setScrollBars(hBar, vBar);
        editor->editPano(nullptr);
        host.resize(800, 500);
        host.show();
        settle();
    }
    // Layout changes (a bar shown or hidden) reach the editor as resizes.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    QWidget host;
    QGridLayout* grid = nullptr;
    WEditSpot* editor = nullptr;
    QScrollBar* hBar = nullptr;
    QScrollBar* vBar = nullptr;
};

// A test main with the decoded-picture cache the panoramas need.
#define EDITSPOT_TEST_MAIN(TestClass) BOARD_TEST_MAIN(QApplication, TestClass)
