// Cube faces from an 8000 x 4000 RGB8 equirectangular picture: the six 90-degree
// views of the export, at 512 and 2048 pixels, on one thread and on every core
// (and the preview's 512-pixel faces from the picture reduced to 2276 x 1138).
// Figures are nanoseconds per face pixel (ns_per_pixel).
//
// With OpenCV installed, the same views through cv::remap (bilinear, columns
// wrapped) from maps computed with the same projection (RemapRows::SourcePosition,
// Camera::ToWorld per pixel): the map computation and the remap are timed apart.
#include "Remap/Remap.h"
#include "Remap/RemapRows.h"
#include "ZImage/ZImage.h"

#include <benchmark/benchmark.h>

#ifdef HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#endif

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

// Wall-clock time per face pixel, threads included.
class PixelClock
{
public:
    void Start() { m_start = std::chrono::steady_clock::now(); }
    void Stop() { m_total += std::chrono::steady_clock::now() - m_start; }
    void Report(benchmark::State& state, int size) const
    {
        const double pixels = 6.0 * size * size * static_cast<double>(state.iterations());
        state.counters["ns_per_pixel"] =
            std::chrono::duration<double, std::nano>(m_total).count() / pixels;
    }

private:
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::duration m_total{};
};

// Args: face size, threads (0: every core).
void RemapSixFaces(benchmark::State& state, ZImage& src)
{
    const int size = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    std::vector<std::unique_ptr<ZImage>> faces;
    for (int f = 0; f < 6; ++f)
        faces.push_back(std::make_unique<ZImage>(size, size, GFL_RGB, 8, true));

    PixelClock clock;
    for (auto _ : state) {
        clock.Start();
        for (int f = 0; f < 6; ++f) {
            RemapInput input;
            input.m_pZSrc = &src;
            input.m_pZDst = faces[f].get();
            input.yaw = kFaces[f][0];
            input.pitch = kFaces[f][1];
            input.hfov = input.vfov = 90.0f;
            input.width = input.height = size;
            Remap remap;
            remap.Init(input);
            remap.Do(threads);
        }
        clock.Stop();
        benchmark::DoNotOptimize(faces[0]->getData(0, 0));
    }
    clock.Report(state, size);
    state.counters["threads"] = threads > 0 ? threads : std::thread::hardware_concurrency();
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

// The preview's case: 512-pixel faces from the picture at 2276 x 1138.
void BM_RemapSixPreviewFaces(benchmark::State& state)
{
    RemapSixFaces(state, PreviewSource());
}
BENCHMARK(BM_RemapSixPreviewFaces)->Args({512, 1})->Args({512, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RemapSixFaces)->Apply(FaceSizesAndThreads);

// The same six faces through the one-pixel-at-a-time reference loop.
void BM_RemapSixFacesReference(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    ZImage& src = Source();
    ZImage face(size, size, GFL_RGB, 8, true);
    PixelClock clock;
    for (auto _ : state) {
        clock.Start();
        for (int f = 0; f < 6; ++f) {
            RemapInput input;
            input.m_pZSrc = &src;
            input.m_pZDst = &face;
            input.yaw = kFaces[f][0];
            input.pitch = kFaces[f][1];
            input.hfov = input.vfov = 90.0f;
            input.width = input.height = size;
            Remap remap;
            remap.Init(input);
            remap.DoReference();
        }
        clock.Stop();
    }
    clock.Report(state, size);
}
BENCHMARK(BM_RemapSixFacesReference)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef HAVE_OPENCV

// Source positions of every face pixel, -1 where the ray misses the picture.
void ComputeMaps(int size, cv::Mat* mapX, cv::Mat* mapY)
{
    for (int f = 0; f < 6; ++f) {
        Camera camera;
        camera.SetRectilinearView(size, size, 90, kFaces[f][0], kFaces[f][1], 0);
        const RemapRows rows(camera, size, kSrcWidth, kSrcHeight);
        mapX[f].create(size, size, CV_32FC1);
        mapY[f].create(size, size, CV_32FC1);
        cv::parallel_for_(cv::Range(0, size), [&](const cv::Range& range) {
            for (int j = range.start; j < range.end; ++j) {
                float* mx = mapX[f].ptr<float>(j);
                float* my = mapY[f].ptr<float>(j);
                for (int i = 0; i < size; ++i) {
                    double x, y;
                    const bool inside = rows.SourcePosition(i, j, x, y);
                    mx[i] = inside ? static_cast<float>(x) : -1.0f;
                    my[i] = inside ? static_cast<float>(y) : -1.0f;
                }
            }
        });
    }
}

// Args: face size, threads (0: every core).
void BM_OpenCVMaps(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const int saved = cv::getNumThreads();
    cv::setNumThreads(threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency()));
    cv::Mat mapX[6], mapY[6];
    ComputeMaps(size, mapX, mapY); // the maps' memory touched once, as for the faces
    PixelClock clock;
    for (auto _ : state) {
        clock.Start();
        ComputeMaps(size, mapX, mapY);
        clock.Stop();
    }
    cv::setNumThreads(saved);
    clock.Report(state, size);
}
BENCHMARK(BM_OpenCVMaps)->Apply(FaceSizesAndThreads);

void BM_OpenCVRemap(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    ZImage& src = Source();
    const cv::Mat source(kSrcHeight, kSrcWidth, CV_8UC3, src.getData(0, 0), src.bytesPerLine());
    cv::Mat mapX[6], mapY[6];
    ComputeMaps(size, mapX, mapY);
    cv::Mat faces[6];
    for (cv::Mat& face : faces)
        face.create(size, size, CV_8UC3);

    const int saved = cv::getNumThreads();
    cv::setNumThreads(threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency()));
    PixelClock clock;
    for (auto _ : state) {
        clock.Start();
        for (int f = 0; f < 6; ++f)
            cv::remap(source, faces[f], mapX[f], mapY[f], cv::INTER_LINEAR, cv::BORDER_WRAP);
        clock.Stop();
    }
    cv::setNumThreads(saved);
    clock.Report(state, size);
}
BENCHMARK(BM_OpenCVRemap)->Apply(FaceSizesAndThreads);

#endif // HAVE_OPENCV

} // namespace

namespace {

// The source positions alone (no sampling), one thread: the rays' share of a face.
void BM_RemapRowPositions(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    Camera camera;
    camera.SetRectilinearView(size, size, 90, 17, 11, 0); // off the axes
    const RemapRows rows(camera, size, kSrcWidth, kSrcHeight);
    RemapRowBuffers buffers(rows.paddedColumns());
    for (auto _ : state) {
        for (int j = 0; j < size; ++j)
            rows.SourcePositionsRow(j, buffers);
        benchmark::DoNotOptimize(buffers.x.data());
    }
    state.counters["ns_per_pixel"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * size * size,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RemapRowPositions)->Arg(2048)->Unit(benchmark::kMillisecond);

} // namespace
