// A panorama's six cube faces through ORTPano::computeCubeFace, the picture in
// the decoded-picture cache (its version loaded once before timing), the cache
// lock and, for a partial panorama, the full-sphere canvas included:
//   case 0, preview: 512-pixel faces of an 8000 x 4000 full sphere, whose
//           2276 x 1138 version is cached;
//   case 1, export: 2048-pixel faces of the same full sphere (source 8000 x 4000);
//   case 2, partial: 2048-pixel faces of an 8000 x 2000 picture covering 360 x 90
//           degrees, its 8000 x 4000 canvas rebuilt in every iteration.
// Figures: nanoseconds per face pixel (ns_per_pixel), wall clock, and the process's
// peak resident memory (peak_rss_MiB; run one case per process with
// --benchmark_filter for a figure of that case alone).
//
// The anchor, when OpenCV is installed: the same faces as one would write them with
// OpenCV from the same source bytes: maps from a vectorised single-precision loop
// (the ray of each pixel from per-row terms, a polynomial arc tangent, four pixels
// at a time), then cv::remap, bilinear, columns wrapped; for the partial panorama
// a black canvas with the picture copied in first. One thread: cv::setNumThreads(1)
// and CubeFace::setThreadCount(1); every core: both sides' defaults.
// BM_CubeFaceRatio runs both sides on one thread in one loop and reports anchor
// time / our time.
#include "imagefiles/ImageDef.h"
#include "imagefiles/ImageDefCache2.h"
#include "model/CubeFace.h"
#include "model/ORTPano.h"
#include "Remap/Camera.h"
#include "ZImage/ZImage.h"

#include <benchmark/benchmark.h>

#ifdef HAVE_OPENCV
#include <emmintrin.h>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <QDir>
#include <QFileInfo>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace
{

enum Case
{
    Preview = 0,
    Export = 1,
    Partial = 2
};
const char* const kCaseNames[] = {"preview 512, full sphere 8000x4000", "export 2048, full sphere 8000x4000",
                                  "partial 2048, 8000x2000 (360x90)"};

int FaceSize(int c)
{
    return c == Preview ? 512 : 2048;
}

// A JPEG with detail everywhere: colour ramps plus a hashed texture.
QString WritePicture(const QString& folder, const QString& name, int width, int height)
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
    const QString path = folder + "/" + name;
    image.Write(path.toStdString(), "jpeg", 10);
    return path;
}

// The cache and the two panoramas, made once for the process. The picture
// files are kept in the temporary folder between runs, so that a run of one
// case does not count the memory of writing them.
struct Fixture
{
    Fixture()
    {
        InitPrimitiveLibrary();  // the processor's variant, as the program starts with
        full = std::make_unique<ORTPano>(Picture("cubeface-bench-full.jpg", 8000, 4000));
        partial = std::make_unique<ORTPano>(Picture("cubeface-bench-partial.jpg", 8000, 2000));
        partial->setVFov(90);
    }
    static QString Picture(const QString& name, int width, int height)
    {
        const QString path = QDir::tempPath() + "/" + name;
        return QFileInfo(path).isFile() ? path : WritePicture(QDir::tempPath(), name, width, height);
    }
    // The case's panorama, its picture's version loaded once before timing.
    ORTPano& pano(int c)
    {
        ORTPano& p = c == Partial ? *partial : *full;
        if (!warm[c])
            delete p.computeCubeFace(0, QSize(FaceSize(c), FaceSize(c)));
        warm[c] = true;
        return p;
    }

    ImageDefCache2 cache;
    std::unique_ptr<ORTPano> full;
    std::unique_ptr<ORTPano> partial;
    bool warm[3] = {false, false, false};
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

using Clock = std::chrono::steady_clock;

double Nanoseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::nano>(d).count();
}

void ReportPeakMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

void OurSixFaces(ORTPano& pano, int c)
{
    if (c == Partial)
        pano.canvasStale = true;  // the canvas is part of the work
    const int size = FaceSize(c);
    for (int f = 0; f < 6; ++f)
    {
        ZImage* face = pano.computeCubeFace(f, QSize(size, size));
        benchmark::DoNotOptimize(face->getData(0, 0));
        delete face;
    }
}

// Sets the face threads for the run and back.
class FaceThreads
{
public:
    explicit FaceThreads(int threads) : m_saved(CubeFace::threadCount()) { CubeFace::setThreadCount(threads); }
    ~FaceThreads() { CubeFace::setThreadCount(m_saved); }

private:
    int m_saved;
};

// Args: case, threads (1, or 0: every core).
void BM_CubeFaces(benchmark::State& state)
{
    const int c = int(state.range(0));
    ORTPano& pano = TheFixture().pano(c);
    FaceThreads threads(int(state.range(1)));
    Clock::duration total{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        OurSixFaces(pano, c);
        total += Clock::now() - start;
    }
    const int size = FaceSize(c);
    state.counters["ns_per_pixel"] = Nanoseconds(total) / (6.0 * size * size * double(state.iterations()));
    state.counters["threads"] = state.range(1) > 0 ? double(state.range(1)) : std::thread::hardware_concurrency();
    ReportPeakMemory(state);
    state.SetLabel(kCaseNames[c]);
}

void CasesAndThreads(benchmark::internal::Benchmark* b)
{
    for (int c : {Preview, Export, Partial})
        for (int threads : {1, 0})
            b->Args({c, threads});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_CubeFaces)->Apply(CasesAndThreads);

#ifdef HAVE_OPENCV

// atan(b / a) for a, b >= 0, four lanes, one division.
inline __m128 AnchorArcTangent(__m128 b, __m128 a)
{
    const __m128 tan8 = _mm_set1_ps(0.41421356f);
    const __m128 small = _mm_cmple_ps(b, _mm_mul_ps(a, tan8));
    const __m128 large = _mm_cmple_ps(a, _mm_mul_ps(b, tan8));
    auto select = [](__m128 m, __m128 t, __m128 f) { return _mm_or_ps(_mm_and_ps(m, t), _mm_andnot_ps(m, f)); };
    const __m128 numerator = select(small, b, select(large, _mm_sub_ps(_mm_setzero_ps(), a), _mm_sub_ps(b, a)));
    const __m128 denominator = select(small, a, select(large, b, _mm_add_ps(b, a)));
    const __m128 offset =
        select(small, _mm_setzero_ps(), select(large, _mm_set1_ps(1.5707964f), _mm_set1_ps(0.78539819f)));
    const __m128 t = _mm_div_ps(numerator, denominator);
    const __m128 u = _mm_mul_ps(t, t);
    __m128 p = _mm_set1_ps(0.085204920f);
    p = _mm_add_ps(_mm_mul_ps(p, u), _mm_set1_ps(-0.14024143f));
    p = _mm_add_ps(_mm_mul_ps(p, u), _mm_set1_ps(0.19991238f));
    p = _mm_add_ps(_mm_mul_ps(p, u), _mm_set1_ps(-0.33333287f));
    return _mm_add_ps(offset, _mm_add_ps(t, _mm_mul_ps(t, _mm_mul_ps(u, p))));
}

// Rows [first, end) of a face's maps into a W x H source. The ray of pixel (i, j)
// is B (j, i, 1), B the view's picture-to-world matrix (column-major).
void AnchorMapRows(const double* B, int size, int W, int H, cv::Mat& mapX, cv::Mat& mapY, int first, int end)
{
    const __m128 colX = _mm_set1_ps(float(B[3])), colY = _mm_set1_ps(float(B[4])), colZ = _mm_set1_ps(float(B[5]));
    const __m128 pi = _mm_set1_ps(3.14159265f), halfPi = _mm_set1_ps(1.5707964f);
    const __m128 xScale = _mm_set1_ps(float(W / (2 * 3.141592653589793)));
    const __m128 yScale = _mm_set1_ps(float(H / 3.141592653589793));
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 zero = _mm_setzero_ps();
    for (int j = first; j < end; ++j)
    {
        const __m128 rowX = _mm_set1_ps(float(j * B[0] + B[6]));
        const __m128 rowY = _mm_set1_ps(float(j * B[1] + B[7]));
        const __m128 rowZ = _mm_set1_ps(float(j * B[2] + B[8]));
        float* mx = mapX.ptr<float>(j);
        float* my = mapY.ptr<float>(j);
        for (int i = 0; i < size; i += 4)
        {
            const __m128 column = _mm_add_ps(_mm_set1_ps(float(i)), _mm_setr_ps(0, 1, 2, 3));
            const __m128 X = _mm_add_ps(rowX, _mm_mul_ps(column, colX));
            const __m128 Y = _mm_add_ps(rowY, _mm_mul_ps(column, colY));
            const __m128 Z = _mm_add_ps(rowZ, _mm_mul_ps(column, colZ));
            // yaw = atan2(Y, Z), pitch = atan2(-X, |(Y, Z)|)
            __m128 yaw = AnchorArcTangent(_mm_andnot_ps(sign, Y), _mm_andnot_ps(sign, Z));
            const __m128 back = _mm_cmplt_ps(Z, zero);
            yaw = _mm_or_ps(_mm_and_ps(back, _mm_sub_ps(pi, yaw)), _mm_andnot_ps(back, yaw));
            yaw = _mm_xor_ps(yaw, _mm_and_ps(Y, sign));
            const __m128 h = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(Y, Y), _mm_mul_ps(Z, Z)));
            __m128 pitch = AnchorArcTangent(_mm_andnot_ps(sign, X), h);
            pitch = _mm_xor_ps(pitch, _mm_andnot_ps(_mm_and_ps(X, sign), sign));
            _mm_storeu_ps(mx + i, _mm_mul_ps(_mm_add_ps(pi, yaw), xScale));
            _mm_storeu_ps(my + i, _mm_mul_ps(_mm_sub_ps(halfPi, pitch), yScale));
        }
    }
}

// OpenCV's threads for the run: one, or its default; and back.
class OpenCVThreads
{
public:
    explicit OpenCVThreads(int threads) : m_saved(cv::getNumThreads()) { cv::setNumThreads(threads == 1 ? 1 : -1); }
    ~OpenCVThreads() { cv::setNumThreads(m_saved); }

private:
    int m_saved;
};

// The anchor's source: the same cached version our side reads, kept locked.
class Anchor
{
public:
    explicit Anchor(int c) : m_case(c), m_size(FaceSize(c)), m_pano(TheFixture().pano(c))
    {
        ImageDef* picture = m_pano.picture;
        m_lock = c == Preview ? QSize(2276, 1138) : QSize(picture->nCols(), picture->nRows());
        ZImage* image = picture->Lock(m_lock.width(), m_lock.height(), false);
        m_picture = cv::Mat(image->height(), image->width(), CV_8UC3, image->getData(0, 0), image->bytesPerLine());
        for (int f = 0; f < 6; ++f)
        {
            const CubeFace::View view = CubeFace::faceView(f);
            m_cameras[f].SetRectilinearView(m_size, m_size, 90, view.yaw, view.pitch, 0);
        }
    }
    ~Anchor() { m_pano.picture->Unlock(m_lock.width(), m_lock.height(), false); }

    void SixFaces(bool parallel)
    {
        cv::Mat source = m_picture;
        if (m_case == Partial)
        {
            // 360 x 90 degrees centred on the horizon: the middle half of the canvas.
            cv::Mat canvas(m_picture.rows * 2, m_picture.cols, CV_8UC3, cv::Scalar::all(0));
            m_picture.copyTo(canvas(cv::Rect(0, m_picture.rows / 2, m_picture.cols, m_picture.rows)));
            source = canvas;
        }
        cv::Mat mapX(m_size, m_size, CV_32FC1), mapY(m_size, m_size, CV_32FC1);
        for (int f = 0; f < 6; ++f)
        {
            const double* B = m_cameras[f].backward.data;
            if (parallel)
                cv::parallel_for_(cv::Range(0, m_size), [&](const cv::Range& r) {
                    AnchorMapRows(B, m_size, source.cols, source.rows, mapX, mapY, r.start, r.end);
                });
            else
                AnchorMapRows(B, m_size, source.cols, source.rows, mapX, mapY, 0, m_size);
            cv::Mat face;
            cv::remap(source, face, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_WRAP);
            benchmark::DoNotOptimize(face.data);
        }
    }

private:
    int m_case;
    int m_size;
    ORTPano& m_pano;
    QSize m_lock;
    cv::Mat m_picture;
    Camera m_cameras[6];
};

// Args: case, threads (1, or 0: OpenCV's default).
void BM_AnchorCubeFaces(benchmark::State& state)
{
    const int c = int(state.range(0));
    const int threads = int(state.range(1));
    OpenCVThreads scope(threads);
    Anchor anchor(c);
    anchor.SixFaces(threads != 1);
    Clock::duration total{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        anchor.SixFaces(threads != 1);
        total += Clock::now() - start;
    }
    const int size = FaceSize(c);
    state.counters["ns_per_pixel"] = Nanoseconds(total) / (6.0 * size * size * double(state.iterations()));
    state.counters["threads"] = cv::getNumThreads();
    ReportPeakMemory(state);
    state.SetLabel(kCaseNames[c]);
}
BENCHMARK(BM_AnchorCubeFaces)->Apply(CasesAndThreads);

// Both sides on one thread, alternating in one loop so that both see the same
// machine: ratio = anchor time / our time. Arg: case.
void BM_CubeFaceRatio(benchmark::State& state)
{
    const int c = int(state.range(0));
    OpenCVThreads scope(1);
    FaceThreads threads(1);
    Anchor anchor(c);
    anchor.SixFaces(false);
    ORTPano& pano = TheFixture().pano(c);
    Clock::duration ours{}, theirs{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        anchor.SixFaces(false);
        const Clock::time_point middle = Clock::now();
        OurSixFaces(pano, c);
        ours += Clock::now() - middle;
        theirs += middle - start;
    }
    const double n = double(state.iterations());
    state.counters["anchor_ms"] = Nanoseconds(theirs) / n / 1e6;
    state.counters["ours_ms"] = Nanoseconds(ours) / n / 1e6;
    state.counters["ratio"] = Nanoseconds(theirs) / Nanoseconds(ours);
    ReportPeakMemory(state);
    state.SetLabel(kCaseNames[c]);
}
BENCHMARK(BM_CubeFaceRatio)->DenseRange(Preview, Partial)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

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
