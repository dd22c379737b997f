// Helpers shared by the board tests: panoramas from generated JPEGs, items
// placed on a board, events sent straight to the board.
#pragma once

#include "PanoFixtures.h"

#include "board/BoardHost.h"
#include "board/GfxPano.h"
#include "board/UICentral.h"
#include "board/ZoomFactor.h"
#include "model/ORTPano.h"
#include "model/ORTProject.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QMouseEvent>
#include <QScrollArea>

#include <initializer_list>
#include <memory>

inline QPolygonF Poly(std::initializer_list<QPointF> points)
{
    return QPolygonF(QVector<QPointF>(points));
}

// A panorama whose thumbnail is cols x rows scaled into 600 x 300 (the picture
// is small and flat; the thumbnail is fitted to the box whatever its size).
inline ORTPano* MakePano(const QString& name, int cols = 120, int rows = 60, QColor colour = QColor(200, 40, 90))
{
    return new ORTPano(WritePicture(name + ".jpg", cols, rows, colour));
}

// An item for pano with its board rectangle at (x, y) in board units.
inline GfxPano* PlacedItem(ORTPano* pano, int x, int y)
{
    GfxPano* item = new GfxPano(pano);
    item->boardRect.translate(x, y);
    item->rect();
    return item;
}

// A board in a scroll area of the given size, like the main window's.
struct BoardFixture
{
    explicit BoardFixture(QSize areaSize = QSize(810, 410), QWidget* window = nullptr)
    {
        area.resize(areaSize);
        board = new UICentral(window, &area);
        area.setWidgetResizable(true);
        area.setWidget(board);
        area.show();
        project = new ORTProject;
        board->setProject(project);
    }
    ~BoardFixture()
    {
        area.takeWidget();
        delete board;
        delete project;
    }
    // A panorama added to the project with its item at (x, y).
    GfxPano* add(const QString& name, int x, int y)
    {
        ORTPano* pano = MakePano(name);
        pano->setObjectName(name);
        project->addPano(pano);
        GfxPano* item = PlacedItem(pano, x, y);
        board->addGfxPano(item);
        return item;
    }
    // A hotspot named name on item's panorama.
    static ORTSpot* spot(GfxPano* item, const QString& name, QPointF at)
    {
        ORTSpot* s = item->pano->addSpot(QPolygonF(QVector<QPointF>{at}));
        s->setObjectName(name);
        return s;
    }
    QScrollArea area;
    UICentral* board = nullptr;
    ORTProject* project = nullptr;
};

// The board's top-left part (up to 2000 x 2000 pixels) painted into an image.
inline QImage Render(QWidget* w)
{
    QImage image(w->size().boundedTo(QSize(2000, 2000)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A window that records what the board asks of it.
class FakeHost : public QWidget, public BoardHost
{
public:
    bool askToSaveProject() override
    {
        calls << "ask";
        return answer;
    }
    void openProject(const QString& file) override
    {
        calls << "open " + file;
    }
    void addPanoramas(const QStringList& files, const QPoint& start) override
    {
        calls << QString("add %1,%2 ").arg(start.x()).arg(start.y()) + files.join('|');
    }
    void raiseDock(Dock dock) override
    {
        calls << QString("raise %1").arg(dock == ProjectDock ? "project" : dock == PanoDock ? "pano" : "spot");
    }
    QStringList calls;
    bool answer = true;
};

// Every signal of the board, in order, as short texts: "pano A", "panos A,B".
struct BoardLog
{
    explicit BoardLog(UICentral* board)
    {
        auto name = [](QObject* o) { return o ? o->objectName() : QString("-"); };
        QObject::connect(board, &UICentral::panoEditionNeeded, [this, name](ORTPano* p) { log << "pano " + name(p); });
        QObject::connect(board, &UICentral::spotEditionNeeded, [this, name](ORTSpot* s) { log << "spot " + name(s); });
        QObject::connect(board, &UICentral::selectedPanoChanged, [this, name](const PanoVector& v) {
            QStringList names;
            for (ORTPano* p : v)
                names << name(p);
            log << "panos " + names.join(',');
        });
        QObject::connect(board, &UICentral::selectedSpotChanged, [this, name](const SpotVector& v) {
            QStringList names;
            for (ORTSpot* s : v)
                names << name(s);
            log << "spots " + names.join(',');
        });
    }
    QStringList take()
    {
        QStringList taken = log;
        log.clear();
        return taken;
    }
    QStringList log;
};

// Mouse events with an explicit global position (the board's own mapping by default).
inline void Mouse(UICentral* board, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier, QPoint global = QPoint(-1, -1))
{
    if (global == QPoint(-1, -1))
        global = board->mapToGlobal(pos);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                  : type == QEvent::MouseMove          ? Qt::MouseButtons(Qt::LeftButton)
                                                                       : Qt::MouseButtons(button);
    QMouseEvent event(type, pos, global, type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
    QApplication::sendEvent(board, &event);
}
