// Multi-resolution tiles of a full sphere's export: six synthetic 5000 x 5000 RGB
// faces (noisy content) cut into 4 levels of 625-pixel tiles (5000, 2500, 1250,
// 625: 85 tiles a face, 510 in all), each tile written as a JPEG file at quality 84
// (JpegQuality 10) through the export's level cutter and the kit's writer. Copying
// the face before each cut (the cut halves it in place) is not timed.
//
// Anchors, same run, one thread each:
//   libvips (pkg-config "vips"): vips_dzsave of the same faces from memory, tile
//     size 625, overlap 0, depth "onetile", ".jpg" at Q 84 with 4:2:0 chroma
//     subsampling (the kit's), concurrency 1;
//   TurboJPEG (pkg-config "libturbojpeg"): tjCompress2 of the same tiles, cut and
//     halved beforehand, 4:2:0, quality 84, nothing written: the encode-only floor.
// Counters: tiles_per_s, MB_per_s (megabytes of face pixels per second, 6 x 75 MB
// an iteration), peak_rss_MiB (the process's maximum so far: run one case per
// process with --benchmark_filter for a case's own figure). BM_TileRatio runs ours
// and dzsave alternately in one loop and reports dzsave time / our time.
#include "export/TiledLevels.h"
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
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

constexpr int kFaceSide = 5000;
constexpr int kLevels = 4;
constexpr int kTile = 625;
constexpr int kQuality = 10;  // the kit's 8 x 10 + 4 = 84
constexpr int kTilesPerFace = 64 + 16 + 4 + 1;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

std::vector<std::unique_ptr<ZImage>>& Faces()
{
    static std::vector<std::unique_ptr<ZImage>> faces = [] {
        InitPrimitiveLibrary();  // the processor's variant, as the program starts with
        std::vector<std::unique_ptr<ZImage>> made;
        for (int f = 0; f < 6; ++f)
        {
            auto face = std::make_unique<ZImage>(kFaceSide, kFaceSide, GFL_RGB, 8, false);
            for (int y = 0; y < kFaceSide; ++y)
            {
                uint8_t* p = face->getData(0, y);
                for (int x = 0; x < kFaceSide; ++x, p += 3)
                {
                    uint32_t h = uint32_t(x + f * 7919) * 2654435761u ^ uint32_t(y) * 2246822519u;
                    h ^= h >> 15;
                    p[0] = uint8_t(x * 255 / kFaceSide + (h & 31));
                    p[1] = uint8_t(y * 255 / kFaceSide + (h >> 8 & 31));
                    p[2] = uint8_t(128 + 100 * ((x / 200 + y / 200 + f) % 2) + (h >> 16 & 15));
                }
            }
            made.push_back(std::move(face));
        }
        return made;
    }();
    return faces;
}

// The folder emptied: an export writes new files (a file replaced is synced
// to the disk first, which an export never pays).
std::string Folder(const char* name)
{
    const auto dir = std::filesystem::temp_directory_path() / ("tile-bench-" + std::string(name));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

void Report(benchmark::State& state, Clock::duration total, double tiles)
{
    const double seconds = Seconds(total);
    const double n = double(state.iterations());
    state.counters["tiles_per_s"] = tiles * n / seconds;
    state.counters["MB_per_s"] = 6.0 * kFaceSide * kFaceSide * 3 * n / 1e6 / seconds;
    state.counters["ms_per_iteration"] = seconds * 1e3 / n;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

// Ours: the export's cutter and the kit's JPEG writer, one face at a time.
Clock::duration OurTiles()
{
    const std::string folder = Folder("ours");
    Clock::duration total{};
    for (size_t f = 0; f < Faces().size(); ++f)
    {
        ZImage face(*Faces()[f]);
        const Clock::time_point start = Clock::now();
        cutTiledLevels(face, kLevels, kTile, [&](const ZImage& tile, int l, int r, int c) {
            tile.Write(folder + "/" + std::to_string(f) + "_" + std::to_string(l) + "_" + std::to_string(r) + "_" +
                           std::to_string(c) + ".jpg",
                       "jpg", kQuality);
        });
        total += Clock::now() - start;
    }
    return total;
}

void BM_OurTiles(benchmark::State& state)
{
    Faces();
    Clock::duration total{};
    for (auto _ : state)
    {
        const Clock::duration once = OurTiles();
        total += once;
        state.SetIterationTime(Seconds(once));
    }
    Report(state, total, 6.0 * kTilesPerFace);
}
BENCHMARK(BM_OurTiles)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

#ifdef HAVE_VIPS

bool StartVips()
{
    static const bool started = [] {
        if (VIPS_INIT("bench_export"))
            return false;
        vips_concurrency_set(1);
        vips_cache_set_max(0);
        return true;
    }();
    return started;
}

Clock::duration VipsTiles()
{
    const std::string folder = Folder("vips");
    const Clock::time_point start = Clock::now();
    for (size_t f = 0; f < Faces().size(); ++f)
    {
        const ZImage& face = *Faces()[f];
        VipsImage* image = vips_image_new_from_memory(const_cast<ZImage&>(face).getData(0, 0),
                                                      size_t(face.bytesPerLine()) * kFaceSide, kFaceSide,
                                                      kFaceSide, 3, VIPS_FORMAT_UCHAR);
        const std::string base = folder + "/face" + std::to_string(f);
        if (!image || vips_dzsave(image, base.c_str(), "tile_size", kTile, "overlap", 0, "depth",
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
    Faces();
    Clock::duration total{};
    for (auto _ : state)
    {
        const Clock::duration once = VipsTiles();
        total += once;
        state.SetIterationTime(Seconds(once));
    }
    Report(state, total, 6.0 * kTilesPerFace);
}
BENCHMARK(BM_VipsDzsave)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// Both alternately in one loop: ratio = dzsave time / our time.
void BM_TileRatio(benchmark::State& state)
{
    if (!StartVips())
    {
        state.SkipWithError("libvips did not start");
        return;
    }
    Faces();
    Clock::duration our{}, their{};
    for (auto _ : state)
    {
        their += VipsTiles();
        our += OurTiles();
        state.SetIterationTime(Seconds(our) + Seconds(their));
    }
    const double n = double(state.iterations());
    state.counters["dzsave_ms"] = Seconds(their) * 1e3 / n;
    state.counters["ours_ms"] = Seconds(our) * 1e3 / n;
    state.counters["ratio"] = Seconds(their) / Seconds(our);
}
BENCHMARK(BM_TileRatio)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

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

// The same tiles as our cut makes, in memory, encoded only.
void BM_TurboJpegTiles(benchmark::State& state)
{
    std::vector<std::unique_ptr<ZImage>> tiles;
    for (const auto& source : Faces())
    {
        ZImage face(*source);
        cutTiledLevels(face, kLevels, kTile,
                       [&](const ZImage& tile, int, int, int) { tiles.push_back(std::make_unique<ZImage>(tile)); });
    }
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
    Report(state, total, double(tiles.size()));
}
BENCHMARK(BM_TurboJpegTiles)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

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
