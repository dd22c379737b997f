// Painting the tour board: 50, 200 and 500 items (600 x 300 thumbnails, two
// hotspot symbols each, half of them selected with one link each) at zoom 0.9
// into an ARGB32_Premultiplied image, as a still frame and as a drag frame
// (the drag offset changes at every frame). Anchor: a plain QPainter drawing
// the same picture from images scaled once beforehand. Also timed: the draw
// that rescales every full thumbnail at every paint, for comparison.
#include "board/GfxPano.h"
#include "board/GfxSpot.h"
#include "board/UICentral.h"
#include "board/ZoomFactor.h"
#include "imagefiles/ImageDefCache2.h"
#include "model/ORTProject.h"
#include "ZImage/ZImage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPainterPath>

#include <map>
#include <memory>

namespace
{
// Times one frame of the board against two hand-written draws of the same items. SceneOf builds a
// Scene for each item count on first use and keeps it until exit, so the benchmarks share boards,
// items and thumbnails, and setup stays outside the timed loops. The still and drag benchmarks go
// through Scene::render and so through the widget's own painting, while the other two read the
// items' rectangles, thumbnails and spots and paint straight into the scene's image. Shared state
// such as zoomFactor and moveDelta therefore has to be put back between benchmarks.
constexpr int kColumns = 20;

QApplication& App()
{
    // QApplication keeps using argc and argv after construction, so both are static. The platform
    // variable has to be set before the constructor reads it; offscreen lets the widgets paint
    // without a display. The object is never deleted, so it still exists when the static scenes
    // are destroyed at exit.
    static int argc = 1;
    static char name[] = "bench_board";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

QString Picture()
{
    static const QString path = [] {
        const QString file = QDir::tempPath() + "/bench_board_pano.jpg";
        ZImage image(240, 120, GFL_RGB, 8, false);
        for (int y = 0; y < 120; ++y)
        {
            uint8_t* p = image.getData(0, y);
            for (int x = 0; x < 240; ++x, p += 3)
            {
                p[0] = uint8_t(x);
                p[1] = uint8_t(y * 2);
                // The sum reaches 239 + 119 = 358, which wraps to 102 in a byte.
                p[2] = uint8_t(x + y);
            }
        }
        image.Write(file.toStdString(), "jpeg", 10);
        return file;
    }();
    return path;
}

// A board of n items in a grid, every other one selected and linked onward.
struct Scene
{
    explicit Scene(int n)
    {
        // A QWidget can't be created before the QApplication, so this comes ahead of the
        // UICentral.
        App();
        static ImageDefCache2 cache;
        zoomFactor = 0.9;
        board.reset(new UICentral(nullptr, nullptr));
        board->setProject(&project);
        for (int i = 0; i < n; ++i)
        {
            ORTPano* pano = new ORTPano(Picture());
            project.addPano(pano);
            pano->addSpot(QPolygonF(QVector<QPointF>{{0.3, 0.5}}));
            pano->addSpot(QPolygonF(QVector<QPointF>{{0.6, 0.3}, {0.8, 0.3}, {0.7, 0.6}}));
        }
        // A second loop, because a link needs the next pano to exist already. Even items link to
        // the odd one after them, 0 to 1 and 2 to 3; the modulo only matters for an odd n, whose
        // last item links back to 0.
        for (int i = 0; i < n; ++i)
        {
            ORTPano* pano = project.panos[i];
            if (i % 2 == 0)
                pano->spots[0]->setLinkPano(project.panos[(i + 1) % n], true);
            GfxPano* item = new GfxPano(pano);
            // Item 23 lands in column 3 of row 1, moved by (510, 90).
            item->boardRect.translate((i % kColumns) * 170, (i / kColumns) * 90);
            item->selected = i % 2 == 0;
            board->addGfxPano(item);
        }
        // The order matters: the widget takes the minimum size as it stands after adjustBoardSize,
        // and the image then takes the widget's size, so a rendered frame fits it exactly.
        board->adjustBoardSize();
        board->resize(board->minimumSize());
        image = QImage(board->size(), QImage::Format_ARGB32_Premultiplied);
    }
    ~Scene()
    {
        // Detaches the project while both objects are alive; the members then go in reverse order:
        // image, board, project.
        board->setProject(nullptr);
    }
    void render()
    {
        image.fill(Qt::white);
        // Empty render flags leave out the window background and child widgets, so the fill above
        // is what clears the last frame.
        board->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    }
    ORTProject project;
    std::unique_ptr<UICentral> board;
    QImage image;
};

Scene& SceneOf(int n)
{
    static std::map<int, std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Scene>& scene = scenes[n];
    if (!scene)
        scene.reset(new Scene(n));
    // The constructor doesn't run again for a stored scene, so the global zoom is set on each
    // call.
    zoomFactor = 0.9;
    return *scene;
}

void BM_BoardStillFrame(benchmark::State& state)
{
    Scene& scene = SceneOf(int(state.range(0)));
    scene.board->moveDelta = QPoint();
    for (auto _ : state)
    {
        scene.render();
        benchmark::DoNotOptimize(scene.image.constBits());
    }
}
BENCHMARK(BM_BoardStillFrame)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_BoardDragFrame(benchmark::State& state)
{
    Scene& scene = SceneOf(int(state.range(0)));
    int i = 0;
    for (auto _ : state)
    {
        ++i;
        // Both offsets change from frame to frame, and the pair repeats after 200 frames, the
        // least common multiple of 40 and 25.
        scene.board->moveDelta = QPoint(i % 40, i % 25);
        scene.render();
        benchmark::DoNotOptimize(scene.image.constBits());
    }
    scene.board->moveDelta = QPoint();
}
BENCHMARK(BM_BoardDragFrame)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

// The same picture drawn by hand: images scaled once, the same frames,
// symbols and Bezier links, antialiased.
void BM_Anchor_PlainQPainter(benchmark::State& state)
{
    Scene& scene = SceneOf(int(state.range(0)));
    struct Plain
    {
        QRect rect;
        QImage image;
        bool selected;
        QVector<QPoint> points;
        QVector<bool> round;
        QPoint linkFrom;
        QRect linkTo;
        bool linked;
    };
    QVector<Plain> plain;
    for (GfxPano* item : scene.board->items)
    {
        Plain p;
        p.rect = item->rect();
        p.image = item->thumbnail.scaled(p.rect.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        p.selected = item->selected;
        p.linked = false;
        for (GfxSpot* spot : item->spots)
        {
            p.points.append(QPoint(int(p.rect.left() + p.rect.width() * spot->centre.x()),
                                   int(p.rect.top() + p.rect.height() * spot->centre.y())));
            // A spot with a single point is drawn as a circle, one with more points as a triangle.
            p.round.append(spot->spot->Point.size() == 1);
            if (spot->spot->linkPano)
            {
                p.linked = true;
                p.linkFrom = p.points.last();
                p.linkTo = scene.board->findGfxPano(spot->spot->linkPano)->rect();
            }
        }
        plain.append(p);
    }
    const QPen frame(Qt::black, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    const QPen thin(Qt::black, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    const QPen white(Qt::white, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    for (auto _ : state)
    {
        scene.image.fill(Qt::white);
        QPainter painter(&scene.image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (const Plain& p : plain)
        {
            painter.drawImage(p.rect.topLeft(), p.image);
            if (p.selected)
            {
                painter.setPen(frame);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(p.rect.adjusted(-1, -1, 0, 0));
            }
            painter.setPen(p.selected ? frame : white);
            painter.setBrush(p.selected ? QBrush(Qt::white) : QBrush(QColor(0, 0, 0, 96)));
            for (int s = 0; s < p.points.size(); ++s)
            {
                const QPoint c = p.points[s];
                if (p.round[s])
                    painter.drawEllipse(QRect(c.x() - 6, c.y() - 6, 11, 11));
                else
                {
                    const QPoint t[3] = {{c.x(), c.y() - 6}, {c.x() - 6, c.y() + 6}, {c.x() + 6, c.y() + 6}};
                    painter.drawPolygon(t, 3, Qt::OddEvenFill);
                }
            }
        }
        // Links come in a second pass, so that no picture drawn later covers them.
        painter.setPen(thin);
        for (const Plain& p : plain)
        {
            if (!p.selected || !p.linked)
                continue;
            const QPoint tip(p.linkTo.left(), p.linkTo.center().y());
            painter.setBrush(Qt::black);
            const QPoint arrow[3] = {tip, tip + QPoint(-6, -3), tip + QPoint(-6, 3)};
            painter.drawPolygon(arrow, 3, Qt::OddEvenFill);
            painter.setBrush(Qt::NoBrush);
            // The curve stops at the arrow's base, not its tip. With linkFrom (20, 10) and tip
            // (100, 50), end is (94, 50) and o is (37, 0), so both control points have x = 57 and
            // the curve leaves and arrives horizontally.
            const QPointF end = tip - QPoint(6, 0);
            const QPointF o((end.x() - p.linkFrom.x()) * 0.5, 0);
            QPainterPath path(p.linkFrom);
            path.cubicTo(QPointF(p.linkFrom) + o, end - o, end);
            painter.drawPath(path);
        }
        // Finishes painting before the image is read; the painter would otherwise stay active
        // until the end of the scope.
        painter.end();
        benchmark::DoNotOptimize(scene.image.constBits());
    }
}
BENCHMARK(BM_Anchor_PlainQPainter)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

// For comparison: every full thumbnail rescaled into its rectangle at every paint.
void BM_RescalingDraw(benchmark::State& state)
{
    Scene& scene = SceneOf(int(state.range(0)));
    const QPen frame(Qt::black, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    for (auto _ : state)
    {
        scene.image.fill(Qt::white);
        QPainter painter(&scene.image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QVector<QPair<QPoint, ORTPano*>> links;
        for (GfxPano* item : scene.board->items)
        {
            const QRect r = item->rect();
            painter.drawImage(QRectF(r), item->thumbnail, QRectF(item->thumbnail.rect()));
            if (item->selected)
            {
                painter.setPen(frame);
                // The same rectangle as the anchor's adjusted(-1, -1, 0, 0), since a QRect's
                // bottomRight is at left + width - 1 and top + height - 1.
                painter.drawRect(QRect(QPoint(r.left() - 1, r.top() - 1), r.bottomRight()));
            }
            for (GfxSpot* spot : item->spots)
                spot->paint(&painter, r, item->selected ? &links : nullptr);
        }
        painter.end();
        benchmark::DoNotOptimize(scene.image.constBits());
    }
}
BENCHMARK(BM_RescalingDraw)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);
} // namespace
