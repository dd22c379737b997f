// The 3D preview's latency: from visualizePano to the first frame swapped with
// the widget enabled, for a 2276 x 1138 full sphere whose picture is already in
// the decoded-picture cache (visualizePano(nullptr) between rounds). Split into
//   face_ms   the face thread's run (six 512 x 512 faces),
//   upload_ms from the run's end to the widget enabled (queued delivery, six
//             texture uploads, the display list),
//   paint_ms  from there to the first frame swapped, itself split into
//             p_wait_ms (to the paint event), p_render_ms (paintGL into the
//             widget's frame buffer, to aboutToCompose) and p_compose_ms (Qt
//             composing the window and the swap, to frameSwapped);
//   f_start_ms of face_ms, from visualizePano to the face thread started.
// Runs on an X display with OpenGL (scripts/run-test.sh --xvfb, or xvfb-run with
// "+extension GLX" and LIBGL_ALWAYS_SOFTWARE=1 for Mesa's software renderer).
//
// The anchor, when OpenCV is installed (scripts/install-deps.sh --bench): the
// same six faces from the same cached source bytes as one would make them with
// OpenCV on every core: maps (bench/model/CubeFaceAnchor.h) then cv::remap,
// bilinear, columns wrapped. BM_PreviewRatio alternates both in one loop and
// reports ratio = our latency / anchor time (the target is at most 1.5); the
// min_ counters give each side's quickest round, for a machine others load.
#include "board/ComputeCubeTextures.h"
#include "board/WEditVisu3D.h"
#include "imagefiles/ImageDef.h"
#include "imagefiles/ImageDefCache2.h"
#include "model/CubeFace.h"
#include "model/ORTPano.h"
#include "model/ORTProject.h"
#include "Remap/Camera.h"
#include "ZImage/ZImage.h"

#include <benchmark/benchmark.h>

#ifdef HAVE_OPENCV
#include <emmintrin.h>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "model/CubeFaceAnchor.h"
#endif

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace
{

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A JPEG with detail everywhere: colour ramps plus a hashed texture.
QString WritePicture(const QString& folder, int width, int height)
{
    ZImage image(width, height, GFL_RGB, 8, false);
    for (int y = 0; y < height; ++y)
    {
        uint8_t* p = image.getData(0, y);
        for (int x = 0; x < width; ++x, p += 3)
        {
            uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y) * 2246822519u;
            h ^= h >> 15;
            p[0] = uint8_t(x * 255 / width);
            p[1] = uint8_t(y * 255 / height);
            p[2] = uint8_t(h);
        }
    }
    const QString path = folder + "/preview-source.jpg";
    image.Write(path.toStdString(), "jpeg", 10);
    return path;
}

// The moments of one round, written by the hooks below.
struct Round
{
    Clock::time_point start;
    std::atomic<Clock::rep> facesDone{0};  // set on the face thread
    std::atomic<Clock::rep> started{0};    // the face thread's start, set on it
    Clock::time_point enabled;
    Clock::time_point painted;
    Clock::time_point paintStart; // the first paint event after enabled
    Clock::time_point composing;  // the widget's frame drawn, about to be composed
    bool hasEnabled = false;
    bool hasPaintStart = false;
    bool hasComposing = false;
    bool hasPainted = false;
};

class EnabledHook : public QObject
{
public:
    explicit EnabledHook(Round& round) : m_round(round) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::EnabledChange && static_cast<QWidget*>(watched)->isEnabled() &&
            !m_round.hasEnabled)
        {
            m_round.enabled = Clock::now();
            m_round.hasEnabled = true;
        }
        if (m_round.hasEnabled && e->type() == QEvent::Paint && !m_round.hasPaintStart)
        {
            m_round.paintStart = Clock::now();
            m_round.hasPaintStart = true;
        }
        return false;
    }

private:
    Round& m_round;
};

// The cache, the panorama and a preview on screen, made once.
struct Fixture
{
    Fixture()
    {
        pano = std::make_unique<ORTPano>(WritePicture(folder.path(), 2276, 1138));
        preview.resize(600, 400);
        preview.show();
        preview.installEventFilter(&hook);
        // The run's end is taken before the preview's own slot is queued: taken
        // after it, a busy machine can let the GUI thread upload and paint first.
        QObject::disconnect(preview.faceThread, &QThread::finished, &preview, &WEditVisu3D::updateCube);
        QObject::connect(
            preview.faceThread, &QThread::finished, &preview,
            [this] { round.facesDone.store(Clock::now().time_since_epoch().count()); }, Qt::DirectConnection);
        QObject::connect(preview.faceThread, &QThread::finished, &preview, &WEditVisu3D::updateCube);
        QObject::connect(
            preview.faceThread, &QThread::started, &preview,
            [this] { round.started.store(Clock::now().time_since_epoch().count()); }, Qt::DirectConnection);
        QObject::connect(&preview, &QOpenGLWidget::aboutToCompose, &preview, [this] {
            if (round.hasEnabled && !round.hasComposing)
            {
                round.composing = Clock::now();
                round.hasComposing = true;
            }
        });
        QObject::connect(&preview, &QOpenGLWidget::frameSwapped, &preview, [this] {
            if (round.hasEnabled && !round.hasPainted && preview.isEnabled() && preview.isShowing())
            {
                round.painted = Clock::now();
                round.hasPainted = true;
                loop.quit();
            }
        });
        // The picture's 2276 x 1138 version goes into the cache here.
        ok = showOnce();
    }

    bool showOnce()
    {
        preview.visualizePano(nullptr);
        QApplication::processEvents();
        round.facesDone.store(0);
        round.hasEnabled = false;
        round.hasPainted = false;
        round.hasPaintStart = round.hasComposing = false;
        round.start = Clock::now();
        preview.visualizePano(pano.get());
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        if (!round.hasPainted)
            loop.exec();
        return round.hasPainted;
    }

    QTemporaryDir folder{QDir::tempPath() + "/preview-bench-XXXXXX"};
    std::unique_ptr<ORTPano> pano;
    WEditVisu3D preview;
    Round round;
    EnabledHook hook{round};
    QEventLoop loop;
    bool ok = false;
};

Fixture* theFixture = nullptr;

Clock::time_point FacesDone(const Round& r)
{
    return Clock::time_point(Clock::duration(r.facesDone.load()));
}

void BM_PreviewLatency(benchmark::State& state)
{
    Fixture& f = *theFixture;
    double faces = 0, upload = 0, paint = 0, wait = 0, render = 0, compose = 0, startup = 0;
    double minFaces = 1e9, minUpload = 1e9, minPaint = 1e9, minTotal = 1e9;
    for (auto _ : state)
    {
        if (!f.showOnce())
        {
            state.SkipWithError("the preview showed no frame within 30 s");
            return;
        }
        const Round& r = f.round;
        const double face = Milliseconds(FacesDone(r) - r.start);
        const double up = Milliseconds(r.enabled - FacesDone(r));
        const double pt = Milliseconds(r.painted - r.enabled);
        const double total = Milliseconds(r.painted - r.start);
        faces += face;
        startup += Milliseconds(Clock::time_point(Clock::duration(r.started.load())) - r.start);
        if (r.hasPaintStart && r.hasComposing)
        {
            wait += Milliseconds(r.paintStart - r.enabled);
            render += Milliseconds(r.composing - r.paintStart);
            compose += Milliseconds(r.painted - r.composing);
        }
        upload += up;
        paint += pt;
        minFaces = std::min(minFaces, face);
        minUpload = std::min(minUpload, up);
        minPaint = std::min(minPaint, pt);
        minTotal = std::min(minTotal, total);
        state.SetIterationTime(total / 1000.0);
    }
    const double n = double(state.iterations());
    state.counters["face_ms"] = faces / n;
    state.counters["upload_ms"] = upload / n;
    state.counters["paint_ms"] = paint / n;
    state.counters["p_wait_ms"] = wait / n;
    state.counters["f_start_ms"] = startup / n;
    state.counters["p_render_ms"] = render / n;
    state.counters["p_compose_ms"] = compose / n;
    // On a machine others load, the quickest round says most about our side.
    state.counters["min_ms"] = minTotal;
    state.counters["min_face_ms"] = minFaces;
    state.counters["min_upload_ms"] = minUpload;
    state.counters["min_paint_ms"] = minPaint;
    state.SetLabel("2276x1138 source cached, 512 faces, 600x400 view");
}
BENCHMARK(BM_PreviewLatency)->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef HAVE_OPENCV

// Six 512 faces with OpenCV on every core from the same cached picture.
class Anchor
{
public:
    explicit Anchor(ORTPano& pano) : m_pano(pano)
    {
        ZImage* image = pano.picture->Lock(kSource.width(), kSource.height(), false);
        m_picture = cv::Mat(image->height(), image->width(), CV_8UC3, image->getData(0, 0), image->bytesPerLine());
        for (int f = 0; f < 6; ++f)
        {
            const CubeFace::View view = CubeFace::faceView(f);
            m_cameras[f].SetRectilinearView(kSize, kSize, 90, view.yaw, view.pitch, 0);
        }
    }
    ~Anchor() { m_pano.picture->Unlock(kSource.width(), kSource.height(), false); }

    void SixFaces()
    {
        cv::Mat mapX(kSize, kSize, CV_32FC1), mapY(kSize, kSize, CV_32FC1);
        for (int f = 0; f < 6; ++f)
        {
            const double* B = m_cameras[f].backward.data;
            cv::parallel_for_(cv::Range(0, kSize), [&](const cv::Range& r) {
                AnchorMapRows(B, kSize, m_picture.cols, m_picture.rows, mapX, mapY, r.start, r.end);
            });
            cv::Mat face;
            cv::remap(m_picture, face, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_WRAP);
            benchmark::DoNotOptimize(face.data);
        }
    }

private:
    static constexpr int kSize = 512;
    const QSize kSource{2276, 1138};
    ORTPano& m_pano;
    cv::Mat m_picture;
    Camera m_cameras[6];
};

void BM_AnchorSixFaces(benchmark::State& state)
{
    Anchor anchor(*theFixture->pano);
    anchor.SixFaces();
    for (auto _ : state)
        anchor.SixFaces();
    state.counters["threads"] = cv::getNumThreads();
    state.SetLabel("OpenCV maps + cv::remap bilinear, every core");
}
BENCHMARK(BM_AnchorSixFaces)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both in one loop: ratio = our latency / anchor time.
void BM_PreviewRatio(benchmark::State& state)
{
    Fixture& f = *theFixture;
    Anchor anchor(*f.pano);
    anchor.SixFaces();
    Clock::duration ours{}, theirs{};
    Clock::duration minOurs = Clock::duration::max(), minTheirs = Clock::duration::max();
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        anchor.SixFaces();
        const Clock::duration anchorTime = Clock::now() - start;
        theirs += anchorTime;
        minTheirs = std::min(minTheirs, anchorTime);
        if (!f.showOnce())
        {
            state.SkipWithError("the preview showed no frame within 30 s");
            return;
        }
        ours += f.round.painted - f.round.start;
        minOurs = std::min(minOurs, f.round.painted - f.round.start);
    }
    const double n = double(state.iterations());
    state.counters["anchor_ms"] = Milliseconds(theirs) / n;
    state.counters["ours_ms"] = Milliseconds(ours) / n;
    state.counters["ratio"] = Milliseconds(ours) / Milliseconds(theirs);
    // Each side's quickest round: what is left once other loads are set aside.
    state.counters["min_anchor_ms"] = Milliseconds(minTheirs);
    state.counters["min_ours_ms"] = Milliseconds(minOurs);
    state.counters["min_ratio"] = Milliseconds(minOurs) / Milliseconds(minTheirs);
}
BENCHMARK(BM_PreviewRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

#else

void BM_AnchorMissing(benchmark::State& state)
{
    for (auto _ : state)
    {
    }
    state.SkipWithError("OpenCV not found at configure time: the anchor (OpenCV maps + cv::remap) is missing");
}
BENCHMARK(BM_AnchorMissing);

#endif // HAVE_OPENCV

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ImageDefCache2 cache;
    benchmark::Initialize(&argc, argv);
    {
        Fixture fixture;
        if (!fixture.ok || !fixture.preview.context())
        {
            std::fprintf(stderr, "PreviewBench: no OpenGL frame on this display (run under X with GLX)\n");
            return 1;
        }
        theFixture = &fixture;
        benchmark::RunSpecifiedBenchmarks();
        theFixture = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
