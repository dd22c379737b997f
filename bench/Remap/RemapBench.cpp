// Cube faces from an 8000 x 4000 RGB8 equirectangular picture: the six 90-degree
// views of the export at 512 and 2048 pixels, on one thread and on every core, and
// the preview's 512-pixel faces from the picture reduced to 2276 x 1138. Figures
// are nanoseconds per face pixel (ns_per_pixel), wall-clock, threads included.
//
// The anchor, when OpenCV is installed: what one would write with OpenCV for the
// same faces. Maps from a vectorised single-precision loop (per-row ray terms, the
// ray of each pixel from them, a polynomial arc tangent, four pixels at a time),
// then cv::remap, bilinear, columns wrapped. One thread: cv::setNumThreads(1);
// every core: OpenCV's default threads, the maps through cv::parallel_for_.
//
// Stages, one thread, both sides: source positions (ours) against the maps
// (anchor), sampling (ours) against cv::remap (anchor). BM_OneThreadRatio runs both
// whole pipelines in one loop and reports anchor time / our time.
#include "Remap/Remap.h"
#include "Remap/RemapKernels.h"
#include "Remap/RemapRows.h"
#include "ZImage/ZImage.h"

#include <benchmark/benchmark.h>

#ifdef HAVE_OPENCV
#include <emmintrin.h>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "model/CubeFaceAnchor.h"
#endif

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

const int kSrcWidth = 8000;
const int kSrcHeight = 4000;
const float kFaces[6][2] = {{0, 0}, {90, 0}, {180, 0}, {270, 0}, {0, 90}, {0, -90}}; // yaw, pitch

// A picture with detail everywhere: smooth colour ramps plus a hashed texture.
ZImage* MakeSource(int width, int height)
{
    auto* img = new ZImage(width, height, GFL_RGB, 8, false);
    for (int y = 0; y < height; ++y) {
        uint8_t* p = img->getData(0, y);
        for (int x = 0; x < width; ++x) {
            uint32_t h = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 2246822519u;
            h ^= h >> 15;
            p[3 * x + 0] = static_cast<uint8_t>(x * 255 / width);
            p[3 * x + 1] = static_cast<uint8_t>(y * 255 / height);
            p[3 * x + 2] = static_cast<uint8_t>(h);
        }
    }
    return img;
}

ZImage& Source()
{
    static ZImage* image = MakeSource(kSrcWidth, kSrcHeight);
    return *image;
}

// The size the preview locks a picture at for its 512-pixel faces.
ZImage& PreviewSource()
{
    static ZImage* image = MakeSource(2276, 1138);
    return *image;
}

using Clock = std::chrono::steady_clock;

double Nanoseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::nano>(d).count();
}

// CPU time of the whole process (every thread), nanoseconds.
double ProcessCpuNanoseconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e9 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e3;
}

// Wall-clock time per face pixel, and the CPU time of all threads per run
// (cpu_ms): on a machine shared with other work, cpu_ms / threads is what the run
// would take with the cores to itself.
class PixelClock
{
public:
    void Start()
    {
        m_start = Clock::now();
        m_cpuStart = ProcessCpuNanoseconds();
    }
    void Stop()
    {
        m_total += Clock::now() - m_start;
        m_cpu += ProcessCpuNanoseconds() - m_cpuStart;
    }
    void Add(Clock::duration d) { m_total += d; }
    void Report(benchmark::State& state, int size) const
    {
        const double pixels = 6.0 * size * size * static_cast<double>(state.iterations());
        state.counters["ns_per_pixel"] = Nanoseconds(m_total) / pixels;
        if (m_cpu > 0)
            state.counters["cpu_ms"] = m_cpu / 1e6 / static_cast<double>(state.iterations());
    }

private:
    Clock::time_point m_start;
    Clock::duration m_total{};
    double m_cpuStart = 0.0;
    double m_cpu = 0.0;
};

RemapInput FaceInput(ZImage& src, ZImage* dst, int face, int size)
{
    RemapInput input;
    input.m_pZSrc = &src;
    input.m_pZDst = dst;
    input.yaw = kFaces[face][0];
    input.pitch = kFaces[face][1];
    input.hfov = input.vfov = 90.0f;
    input.width = input.height = size;
    return input;
}

std::vector<std::unique_ptr<ZImage>> MakeFaces(int size)
{
    std::vector<std::unique_ptr<ZImage>> faces;
    for (int f = 0; f < 6; ++f)
        faces.push_back(std::make_unique<ZImage>(size, size, GFL_RGB, 8, true));
    return faces;
}

void OurSixFaces(ZImage& src, std::vector<std::unique_ptr<ZImage>>& faces, int size, int threads,
                 RemapVariant variant)
{
    for (int f = 0; f < 6; ++f) {
        Remap remap;
        remap.Init(FaceInput(src, faces[f].get(), f, size));
        remap.Do(threads, variant);
    }
}

// Args: face size, threads (0: every core).
void RemapSixFaces(benchmark::State& state, ZImage& src)
{
    const int size = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    auto faces = MakeFaces(size);
    PixelClock clock;
    for (auto _ : state) {
        clock.Start();
        OurSixFaces(src, faces, size, threads, RemapBestVariant());
        clock.Stop();
        benchmark::DoNotOptimize(faces[0]->getData(0, 0));
    }
    clock.Report(state, size);
    state.counters["threads"] = threads > 0 ? threads : std::thread::hardware_concurrency();
    state.SetLabel(RemapVariantName(RemapBestVariant()));
}
void BM_RemapSixFaces(benchmark::State& state)
{
    RemapSixFaces(state, Source());
}
// Face sizes 512 and 2048, each on one thread (1) and on every core (0).
void FaceSizesAndThreads(benchmark::internal::Benchmark* b)
{
    for (int size : {512, 2048})
        for (int threads : {1, 0})
            b->Args({size, threads});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_RemapSixFaces)->Apply(FaceSizesAndThreads);
// How the 2048-pixel faces scale with the number of threads.
BENCHMARK(BM_RemapSixFaces)->Args({2048, 2})->Args({2048, 4})->Unit(benchmark::kMillisecond)->UseRealTime();

// The preview's case: 512-pixel faces from the picture at 2276 x 1138.
void BM_RemapSixPreviewFaces(benchmark::State& state)
{
    RemapSixFaces(state, PreviewSource());
}
BENCHMARK(BM_RemapSixPreviewFaces)->Args({512, 1})->Args({512, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

// Each processor variant of the fast path the machine runs, 2048-pixel faces, one thread.
void BM_RemapSixFacesVariant(benchmark::State& state)
{
    const RemapVariant variant = static_cast<RemapVariant>(state.range(0));
    if (RemapUsableVariant(variant) != variant) {
        state.SkipWithError("this processor does not run the variant");
        return;
    }
    const int size = 2048;
    auto faces = MakeFaces(size);
    PixelClock clock;
    for (auto _ : state) {
        clock.Start();
        OurSixFaces(Source(), faces, size, 1, variant);
        clock.Stop();
    }
    clock.Report(state, size);
    state.SetLabel(RemapVariantName(variant));
}
BENCHMARK(BM_RemapSixFacesVariant)
    ->DenseRange(0, RemapVariantCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same six faces through the one-pixel-at-a-time reference loop.
void BM_RemapSixFacesReference(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    ZImage face(size, size, GFL_RGB, 8, true);
    PixelClock clock;
    for (auto _ : state) {
        clock.Start();
        for (int f = 0; f < 6; ++f) {
            Remap remap;
            remap.Init(FaceInput(Source(), &face, f, size));
            remap.DoReference();
        }
        clock.Stop();
    }
    clock.Report(state, size);
}
BENCHMARK(BM_RemapSixFacesReference)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fast path's two stages apart, tile by tile as Do runs them, one thread.
struct FaceKernels
{
    FaceKernels(int face, int size, ZImage& dst) : kernels(RemapKernelsFor(RemapBestVariant()))
    {
        camera.SetRectilinearView(size, size, 90, kFaces[face][0], kFaces[face][1], 0);
        reference = std::make_unique<RemapRows>(camera, size, kSrcWidth, kSrcHeight);
        view = MakeRemapFastView(camera, Source(), dst, *reference);
    }

    Camera camera;
    std::unique_ptr<RemapRows> reference;
    RemapFastView view{};
    const RemapKernels& kernels;
};

// Arg: the stage, 0 positions, 1 sampling.
void BM_RemapStage(benchmark::State& state)
{
    const bool sampling = state.range(0) == 1;
    const int size = 2048;
    auto faces = MakeFaces(size);
    std::vector<RemapRun> runs(kRemapTileRows);
    RemapLog log;
    PixelClock clock;
    for (auto _ : state) {
        for (int f = 0; f < 6; ++f) {
            FaceKernels face(f, size, *faces[f]);
            for (int row = 0; row < size; row += kRemapTileRows)
                for (int column = 0; column < size; column += kRemapTileColumns) {
                    const Clock::time_point start = Clock::now();
                    for (int j = 0; j < kRemapTileRows; ++j)
                        face.kernels.positions(face.view, row + j, column, kRemapTileColumns, runs[j]);
                    const Clock::time_point middle = Clock::now();
                    if (sampling)
                        for (int j = 0; j < kRemapTileRows; ++j)
                            face.kernels.sample(face.view, runs[j], row + j, column, kRemapTileColumns, log);
                    clock.Add(sampling ? Clock::now() - middle : middle - start);
                }
        }
        benchmark::DoNotOptimize(runs[0].x[0]);
    }
    clock.Report(state, size);
    state.SetLabel(sampling ? "sampling" : "positions");
}
BENCHMARK(BM_RemapStage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef HAVE_OPENCV

// The anchor's maps of one face: the benchmarks' shared cube-face yardstick.
void AnchorMapRows(const Camera& camera, int size, cv::Mat& mapX, cv::Mat& mapY, int first, int end)
{
    ::AnchorMapRows(camera.backward.data, size, kSrcWidth, kSrcHeight, mapX, mapY, first, end);
}

void AnchorMaps(int face, int size, bool parallel, cv::Mat& mapX, cv::Mat& mapY)
{
    Camera camera;
    camera.SetRectilinearView(size, size, 90, kFaces[face][0], kFaces[face][1], 0);
    mapX.create(size, size, CV_32FC1);
    mapY.create(size, size, CV_32FC1);
    if (parallel)
        cv::parallel_for_(cv::Range(0, size), [&](const cv::Range& range) {
            AnchorMapRows(camera, size, mapX, mapY, range.start, range.end);
        });
    else
        AnchorMapRows(camera, size, mapX, mapY, 0, size);
}

// OpenCV's threads for the run: one, or its default.
class OpenCVThreads
{
public:
    explicit OpenCVThreads(int threads) : m_saved(cv::getNumThreads()) { cv::setNumThreads(threads == 1 ? 1 : -1); }
    ~OpenCVThreads() { cv::setNumThreads(m_saved); }

private:
    int m_saved;
};

struct Anchor
{
    explicit Anchor(int size) : source(kSrcHeight, kSrcWidth, CV_8UC3, Source().getData(0, 0), Source().bytesPerLine())
    {
        for (cv::Mat& face : faces)
            face.create(size, size, CV_8UC3);
    }
    void Maps(int size, bool parallel)
    {
        for (int f = 0; f < 6; ++f)
            AnchorMaps(f, size, parallel, mapX[f], mapY[f]);
    }
    // The maps and faces allocated and touched once, before any timing.
    void WarmUp(int size)
    {
        Maps(size, false);
        Sample();
    }
    void Sample()
    {
        for (int f = 0; f < 6; ++f)
            cv::remap(source, faces[f], mapX[f], mapY[f], cv::INTER_LINEAR, cv::BORDER_WRAP);
    }

    cv::Mat source;
    cv::Mat mapX[6], mapY[6], faces[6];
};

// Args: face size, threads (1 or 0: OpenCV's default).
void BM_AnchorSixFaces(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    OpenCVThreads scope(threads);
    Anchor anchor(size);
    anchor.WarmUp(size);
    PixelClock clock;
    for (auto _ : state) {
        clock.Start();
        anchor.Maps(size, threads != 1);
        anchor.Sample();
        clock.Stop();
    }
    clock.Report(state, size);
    state.counters["threads"] = cv::getNumThreads();
}
BENCHMARK(BM_AnchorSixFaces)->Apply(FaceSizesAndThreads);

// Arg: the stage, 0 maps, 1 cv::remap; one thread, 2048-pixel faces.
void BM_AnchorStage(benchmark::State& state)
{
    const bool sampling = state.range(0) == 1;
    const int size = 2048;
    OpenCVThreads scope(1);
    Anchor anchor(size);
    anchor.WarmUp(size);
    PixelClock clock;
    for (auto _ : state) {
        clock.Start();
        if (sampling)
            anchor.Sample();
        else
            anchor.Maps(size, false);
        clock.Stop();
    }
    clock.Report(state, size);
    state.SetLabel(sampling ? "cv::remap" : "maps");
}
BENCHMARK(BM_AnchorStage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both whole pipelines, one thread, 2048-pixel faces, alternating in one loop so that
// both see the same machine: ratio = anchor time / our time.
void BM_OneThreadRatio(benchmark::State& state)
{
    const int size = 2048;
    OpenCVThreads scope(1);
    Anchor anchor(size);
    anchor.WarmUp(size);
    auto faces = MakeFaces(size);
    Clock::duration ours{}, theirs{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        anchor.Maps(size, false);
        anchor.Sample();
        const Clock::time_point middle = Clock::now();
        OurSixFaces(Source(), faces, size, 1, RemapBestVariant());
        ours += Clock::now() - middle;
        theirs += middle - start;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["anchor_ms"] = Nanoseconds(theirs) / n / 1e6;
    state.counters["ours_ms"] = Nanoseconds(ours) / n / 1e6;
    state.counters["ratio"] = Nanoseconds(theirs) / Nanoseconds(ours);
}
BENCHMARK(BM_OneThreadRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

#else

void BM_AnchorMissing(benchmark::State& state)
{
    for (auto _ : state) {
    }
    state.SkipWithError("OpenCV not found at configure time: the anchor (OpenCV maps + cv::remap) is missing");
}
BENCHMARK(BM_AnchorMissing);

#endif // HAVE_OPENCV

} // namespace
