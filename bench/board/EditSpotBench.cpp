// The hotspot editor: a 1280 x 720 editor on a 3840 x 1920 source picture of a
// full sphere with 100 polygons of 10 vertices inside the working band.
// Timed: a wheel step (zoom in and out in turn between 1.5 and 1.65 times the
// fit: placing, the outlines mapped to the screen and the fast scaling), a
// paint frame at 4 times the fit with wrap and a live pan, and building the
// outlines alone.
// Anchor: a plain QPainter frame on a 1280 x 720 image drawing the source
// stretched into the same picture rectangle and the polygons with straight
// edges, with the same pens, brush and antialiasing.
#include "board/EditSpotGeometry.h"
#include "board/WEditSpot.h"
#include "imagefiles/ImageDefCache2.h"
#include "model/ORTPano.h"
#include "model/ORTSpot.h"
#include "ZImage/ZImage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>
#include <memory>

// The editor's private pan and zoom, as the tests reach them.
struct WEditSpotTestAccess
{
    static void setPan(WEditSpot& e, double pan)
    {
        e.panOffset = pan;
        e.livePan = pan;
    }
    static void zoomAt(WEditSpot& e, QPoint c, double f) { e.zoomAt(c, f); }
    static const QImage& source(const WEditSpot& e) { return e.source; }
};

namespace
{
const QSize kWidget(1280, 720);
const QRect kFit(0, 40, 1280, 640);

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_board";
    static char* argv[] = {name, nullptr};
    // The board benchmark may have made the application already.
    static QApplication* app = [] {
        if (QApplication* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
            return existing;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

QString Picture()
{
    static const QString path = [] {
        const QString file = QDir::tempPath() + "/bench_editspot_pano.jpg";
        ZImage image(480, 240, GFL_RGB, 8, false);
        for (int y = 0; y < 240; ++y)
        {
            uint8_t* p = image.getData(0, y);
            for (int x = 0; x < 480; ++x, p += 3)
            {
                p[0] = uint8_t(x);
                p[1] = uint8_t(y);
                p[2] = uint8_t(x ^ y);
            }
        }
        image.Write(file.toStdString(), "jpeg", 10);
        return file;
    }();
    return path;
}

struct Scene
{
    Scene()
    {
        App();
        // One cache per process, shared with the board benchmark.
        static std::unique_ptr<ImageDefCache2> cache(ImageDefCache2::Instance() ? nullptr : new ImageDefCache2);
        WEditSpot::setSourceSize(QSize(3840, 2160));
        pano.reset(new ORTPano(Picture()));
        // 100 decagons in the middle half (the band of a full sphere).
        for (int i = 0; i < 100; ++i)
        {
            const double cx = 0.3 + 0.04 * (i % 10) + 0.02;
            const double cy = 0.2 + 0.06 * (i / 10) + 0.03;
            QPolygonF points;
            for (int k = 0; k < 10; ++k)
            {
                const double a = 2 * EditSpotGeometry::kPi * k / 10;
                points.append(QPointF(cx + 0.015 * std::cos(a), cy + 0.025 * std::sin(a)));
            }
            pano->addSpot(points);
        }
        editor.reset(new WEditSpot);
        editor->resize(kWidget);
        editor->show();
        QApplication::processEvents();
        editor->editPano(pano.get());
        image = QImage(kWidget, QImage::Format_ARGB32_Premultiplied);
    }
    ~Scene()
    {
        editor->editPano(nullptr);
    }
    void wheel(bool in)
    {
        const QPoint c(kWidget.width() / 2, kWidget.height() / 2);
        const QPointF at(c);
        QWheelEvent event(at, at, QPoint(), QPoint(0, in ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(editor.get(), &event);
    }
    // Zooms to factor times the fit (within a step).
    void zoomTo(double factor)
    {
        editor->bestFit();
        WEditSpotTestAccess::zoomAt(*editor, QPoint(kWidget.width() / 2, kWidget.height() / 2), factor);
    }
    std::unique_ptr<ORTPano> pano;
    std::unique_ptr<WEditSpot> editor;
    QImage image;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_EditSpotWheelStep(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.zoomTo(1.5);
    bool in = true;
    for (auto _ : state)
    {
        const double ratio = double(scene.editor->pictureRect().width()) / kFit.width();
        if (ratio < 1.5)
            in = true;
        else if (ratio > 1.65)
            in = false;
        scene.wheel(in);
        in = !in;
        benchmark::DoNotOptimize(scene.editor->pictureRect());
    }
    state.counters["zoom"] = double(scene.editor->pictureRect().width()) / kFit.width();
}
BENCHMARK(BM_EditSpotWheelStep)->Unit(benchmark::kMillisecond);

void BM_EditSpotPaintFrame(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.zoomTo(4.0);
    int i = 0;
    for (auto _ : state)
    {
        WEditSpotTestAccess::setPan(*scene.editor, 0.05 + 0.01 * (++i % 50));
        scene.image.fill(Qt::black);
        scene.editor->render(&scene.image, QPoint(), QRegion(), QWidget::RenderFlags());
        benchmark::DoNotOptimize(scene.image.constBits());
    }
    WEditSpotTestAccess::setPan(*scene.editor, 0);
}
BENCHMARK(BM_EditSpotPaintFrame)->Unit(benchmark::kMillisecond);

// The outlines of every polygon at 1.5 times the fit, built from scratch: what
// a change of the spots or fields costs (a zoom or scroll maps kept ones).
void BM_EditSpotOutlinesOnly(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.zoomTo(1.5);
    EditSpotGeometry::Frame frame;
    frame.picture = scene.editor->pictureRect();
    for (auto _ : state)
    {
        int total = 0;
        for (ORTSpot* spot : scene.pano->spots)
        {
            QVector<QPointF> screen;
            for (const QPointF& n : spot->Point)
                screen.append(EditSpotGeometry::toScreen(n, frame.picture));
            total += EditSpotGeometry::polygonPoints(screen, frame).size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_EditSpotOutlinesOnly)->Unit(benchmark::kMillisecond);

// The anchor: the source stretched into the picture rectangle of the paint
// frame, the polygons with straight edges, the same pens and brush.
void BM_Anchor_EditSpotPlainQPainter(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.zoomTo(4.0);
    const QRect picture = scene.editor->pictureRect();
    const QImage& source = WEditSpotTestAccess::source(*scene.editor);
    QVector<QPolygonF> polygons;
    for (ORTSpot* spot : scene.pano->spots)
    {
        QPolygonF screen;
        for (const QPointF& n : spot->Point)
            screen.append(EditSpotGeometry::toScreen(n, picture));
        polygons.append(screen);
    }
    const QPen pen(QColor(255, 255, 255), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    for (auto _ : state)
    {
        scene.image.fill(Qt::black);
        QPainter painter(&scene.image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(picture);
        painter.drawImage(picture, source);
        painter.setPen(pen);
        painter.setBrush(QColor(255, 255, 255, 96));
        for (const QPolygonF& polygon : polygons)
            painter.drawPolygon(polygon, Qt::OddEvenFill);
        painter.end();
        benchmark::DoNotOptimize(scene.image.constBits());
    }
}
BENCHMARK(BM_Anchor_EditSpotPlainQPainter)->Unit(benchmark::kMillisecond);
} // namespace
