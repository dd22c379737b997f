// Helpers shared by the board tests: panoramas from generated JPEGs, items
// placed on a board, events sent straight to the board.
#pragma once

#include "PanoFixtures.h"

#include "board/GfxPano.h"
#include "board/UICentral.h"
#include "board/ZoomFactor.h"
#include "model/ORTPano.h"
#include "model/ORTProject.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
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
    explicit BoardFixture(QSize areaSize = QSize(810, 410))
    {
        area.resize(areaSize);
        board = new UICentral(nullptr, &area);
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
        project->addPano(pano);
        GfxPano* item = PlacedItem(pano, x, y);
        board->addGfxPano(item);
        return item;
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
