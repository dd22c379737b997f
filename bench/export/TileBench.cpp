// The tile stage of a full sphere's export: six synthetic RGB faces (noisy
// content) cut into their levels of JPEG tiles at quality 84 (JpegQuality 10)
// through the export's level cutter and the kit's writer, all six handed to
// the cutter at once as the export does at these widths:
//   2547: three levels of 637-pixel tiles (2547, 1274, 637: 16 + 4 + 1 tiles a
//         face, 126 in all);
//   1024: the default face width, one level of one tile (each face written whole).
// Each case runs on one thread and on every core (second argument 1 or 0, the
// cube faces' thread setting, CubeFace::setThreadCount). Copying the faces
// before each cut (the cut halves them in place) is not timed.
//
// Anchors, same run, same threads:
//   libvips (pkg-config "vips"): vips_dzsave of the same faces from memory, one
//     call a face, tile size the export's, overlap 0, depth "onetile", ".jpg" at
//     Q 84 with 4:2:0 chroma subsampling (the kit's), vips_concurrency_set to the
//     same number of threads;
//   TurboJPEG (pkg-config "libturbojpeg"): tjCompress2 of the same tiles, cut and
//     halved beforehand, 4:2:0, quality 84, one thread, nothing written: the
//     encode-only floor.
// Counters: tiles_per_s, MB_per_s (megabytes of face pixels per second),
// peak_rss_MiB (the process's maximum so far: run one case per process with
// --benchmark_filter for a case's own figure). BM_TileRatio runs ours and
// dzsave alternately in one loop and reports dzsave time / our time.
#include "Remap/RemapWorkers.h"
#include "export/TiledLevels.h"
#include "model/CubeFace.h"
#include "ZImage/ZImage.h"

#include <benchmark/benchmark.h>

#ifdef HAVE_VIPS
#include <vips/vips.h>
#endif
#ifdef HAVE_TURBOJPEG
#include <turbojpeg.h>
#endif

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

constexpr int kQuality = 10;  // the kit's 8 x 10 + 4 = 84

// A face width and the levels the export cuts it into (without embedding).
struct Shape
{
    int side;
    int levels;
    int tile;
    int tilesPerFace;
};

Shape ShapeOf(int side)
{
    if (side == 2547)
        return {2547, 3, 637, 16 + 4 + 1};
    return {1024, 1, 1024, 1};
}

void Widths(benchmark::internal::Benchmark* b)
{
    for (int side : {2547, 1024})
        for (int threads : {1, 0})
            b->Args({side, threads});
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

std::vector<std::unique_ptr<ZImage>>& Faces(int side)
{
    static std::map<int, std::vector<std::unique_ptr<ZImage>>> made;
    std::vector<std::unique_ptr<ZImage>>& faces = made[side];
    if (!faces.empty())
        return faces;
    InitPrimitiveLibrary();  // the processor's variant, as the program starts with
    for (int f = 0; f < 6; ++f)
    {
        auto face = std::make_unique<ZImage>(side, side, GFL_RGB, 8, false);
        for (int y = 0; y < side; ++y)
        {
            uint8_t* p = face->getData(0, y);
            for (int x = 0; x < side; ++x, p += 3)
            {
                uint32_t h = uint32_t(x + f * 7919) * 2654435761u ^ uint32_t(y) * 2246822519u;
                h ^= h >> 15;
                p[0] = uint8_t(x * 255 / side + (h & 31));
                p[1] = uint8_t(y * 255 / side + (h >> 8 & 31));
                p[2] = uint8_t(128 + 100 * ((x / 200 + y / 200 + f) % 2) + (h >> 16 & 15));
            }
        }
        faces.push_back(std::move(face));
    }
    return faces;
}

// The folder emptied: an export writes new files (a file replaced is synced
// to the disk first, which an export never pays).
std::string Folder(const std::string& name)
{
    const auto dir = std::filesystem::temp_directory_path() / ("tile-bench-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

void Report(benchmark::State& state, Clock::duration total, const Shape& shape)
{
    const double seconds = Seconds(total);
    const double n = double(state.iterations());
    state.counters["tiles_per_s"] = 6.0 * shape.tilesPerFace * n / seconds;
    state.counters["MB_per_s"] = 6.0 * shape.side * shape.side * 3 * n / 1e6 / seconds;
    state.counters["ms_per_iteration"] = seconds * 1e3 / n;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

// Ours: the export's cutter on the cube faces' threads and the kit's JPEG writer.
Clock::duration OurTiles(const Shape& shape, int threads)
{
    const std::string folder = Folder("ours");
    std::vector<std::unique_ptr<ZImage>> faces;
    std::vector<TiledPicture> cuts;
    for (const auto& face : Faces(shape.side))
    {
        faces.push_back(std::make_unique<ZImage>(*face));
        cuts.push_back({faces.back().get(), shape.levels, shape.tile});
    }
    CubeFace::setThreadCount(threads);
    const std::atomic<bool> cancel{false};
    const Clock::time_point start = Clock::now();
    cutTiledLevels(
        cuts, CubeFace::threadCount(), cancel,
        [&](const ZImage& tile, int f, int l, int r, int c) {
            tile.Write(folder + "/" + std::to_string(f) + "_" + std::to_string(l) + "_" + std::to_string(r) + "_" +
                           std::to_string(c) + ".jpg",
                       "jpg", kQuality);
        },
        [](int) {});
    return Clock::now() - start;
}

void BM_OurTiles(benchmark::State& state)
{
    const Shape shape = ShapeOf(int(state.range(0)));
    Faces(shape.side);
    Clock::duration total{};
    for (auto _ : state)
    {
        const Clock::duration once = OurTiles(shape, int(state.range(1)));
        total += once;
        state.SetIterationTime(Seconds(once));
    }
    Report(state, total, shape);
}
BENCHMARK(BM_OurTiles)->Apply(Widths)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

#ifdef HAVE_VIPS

bool StartVips()
{
    static const bool started = [] {
        if (VIPS_INIT("bench_export"))
            return false;
        vips_cache_set_max(0);
        return true;
    }();
    return started;
}

Clock::duration VipsTiles(const Shape& shape, int threads)
{
    const std::string folder = Folder("vips");
    vips_concurrency_set(int(RemapWorkers::Threads(threads)));
    const Clock::time_point start = Clock::now();
    for (size_t f = 0; f < 6; ++f)
    {
        ZImage& face = *Faces(shape.side)[f];
        VipsImage* image = vips_image_new_from_memory(face.getData(0, 0), size_t(face.bytesPerLine()) * shape.side,
                                                      shape.side, shape.side, 3, VIPS_FORMAT_UCHAR);
        const std::string base = folder + "/face" + std::to_string(f);
        if (!image || vips_dzsave(image, base.c_str(), "tile_size", shape.tile, "overlap", 0, "depth",
                                  VIPS_FOREIGN_DZ_DEPTH_ONETILE, "suffix", ".jpg[Q=84,subsample_mode=on]", nullptr))
            throw std::runtime_error(vips_error_buffer());
        g_object_unref(image);
    }
    return Clock::now() - start;
}

void BM_VipsDzsave(benchmark::State& state)
{
    if (!StartVips())
    {
        state.SkipWithError("libvips did not start");
        return;
    }
    const Shape shape = ShapeOf(int(state.range(0)));
    Faces(shape.side);
    Clock::duration total{};
    for (auto _ : state)
    {
        const Clock::duration once = VipsTiles(shape, int(state.range(1)));
        total += once;
        state.SetIterationTime(Seconds(once));
    }
    Report(state, total, shape);
}
BENCHMARK(BM_VipsDzsave)->Apply(Widths)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Both alternately in one loop: ratio = dzsave time / our time.
void BM_TileRatio(benchmark::State& state)
{
    if (!StartVips())
    {
        state.SkipWithError("libvips did not start");
        return;
    }
    const Shape shape = ShapeOf(int(state.range(0)));
    const int threads = int(state.range(1));
    Faces(shape.side);
    Clock::duration our{}, their{};
    for (auto _ : state)
    {
        const Clock::duration theirs = VipsTiles(shape, threads);
        const Clock::duration ours = OurTiles(shape, threads);
        their += theirs;
        our += ours;
        state.SetIterationTime(Seconds(ours) + Seconds(theirs));
    }
    const double n = double(state.iterations());
    state.counters["dzsave_ms"] = Seconds(their) * 1e3 / n;
    state.counters["ours_ms"] = Seconds(our) * 1e3 / n;
    state.counters["ratio"] = Seconds(their) / Seconds(our);
}
BENCHMARK(BM_TileRatio)->Apply(Widths)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

#else

void BM_VipsMissing(benchmark::State& state)
{
    for (auto _ : state)
    {
    }
    state.SkipWithError("libvips not found at configure time: the dzsave anchor is missing");
}
BENCHMARK(BM_VipsMissing);

#endif // HAVE_VIPS

#ifdef HAVE_TURBOJPEG

// The same tiles as our cut makes, in memory, encoded only, on one thread.
void BM_TurboJpegTiles(benchmark::State& state)
{
    const Shape shape = ShapeOf(int(state.range(0)));
    std::vector<std::unique_ptr<ZImage>> faces;
    std::vector<TiledPicture> cuts;
    for (const auto& source : Faces(shape.side))
    {
        faces.push_back(std::make_unique<ZImage>(*source));
        cuts.push_back({faces.back().get(), shape.levels, shape.tile});
    }
    std::vector<std::unique_ptr<ZImage>> tiles;
    const std::atomic<bool> cancel{false};
    cutTiledLevels(
        cuts, 1, cancel,
        [&](const ZImage& tile, int, int, int, int) { tiles.push_back(std::make_unique<ZImage>(tile)); },
        [](int) {});
    tjhandle handle = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    Clock::duration total{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        for (const auto& tile : tiles)
        {
            if (tjCompress2(handle, tile->getData(0, 0), tile->width(), tile->bytesPerLine(), tile->height(), TJPF_RGB,
                            &buffer, &size, TJSAMP_420, 84, 0))
            {
                state.SkipWithError(tjGetErrorStr2(handle));
                break;
            }
            benchmark::DoNotOptimize(buffer);
        }
        total += Clock::now() - start;
        state.SetIterationTime(Seconds(Clock::now() - start));
    }
    tjFree(buffer);
    tjDestroy(handle);
    Report(state, total, shape);
}
BENCHMARK(BM_TurboJpegTiles)->Arg(2547)->Arg(1024)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

#else

void BM_TurboJpegMissing(benchmark::State& state)
{
    for (auto _ : state)
    {
    }
    state.SkipWithError("TurboJPEG not found at configure time: the encode-only floor is missing");
}
BENCHMARK(BM_TurboJpegMissing);

#endif // HAVE_TURBOJPEG

} // namespace
