// Building a tour SWF that embeds 100 MB of JPEG tiles as 400 data frames,
// against the anchor: zlib's compress2 at level 9 of the same bytes in one
// buffer, which is the least any compressed SWF of them costs. Peak resident
// memory is reported as a counter (the process's maximum so far).
#include "export/SwfMovie.h"
#include "imagekit/Bitmap.h"
#include "imagekit/ImageKit.h"

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Runs one shared byte buffer through plain zlib and through the SWF writer, so the two rates can
// be set side by side. The tile bytes are made once, on first use, and both cases read them by
// reference. The viewer SWF comes from the program's Qt resources and is the movie the data frames
// are added to. Both cases fetch their input before the timed loop and skip with an error when it
// is empty.
static std::vector<uint8_t> ViewerSwf()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function stays outside the
    // anonymous one below.
    Q_INIT_RESOURCE(krpano);
    QFile file(":/KRPano/flash.swf");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

namespace
{
constexpr int kFrames = 400;
constexpr size_t kFrameBytes = 250000;  // 400 x 250 kB = 100 MB

// 16 distinct 512 x 512 tiles of a textured picture, written by the kit's
// JPEG writer at the export's quality, their bytes repeated to 100 MB.
const std::vector<uint8_t>& TileBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> pool;
        const std::string path = (std::filesystem::temp_directory_path() / "export-bench-tile.jpg").string();
        for (int t = 0; t < 16; ++t)
        {
            GflBitmap* b = nullptr;
            if (imagekit::NewBitmap(GFL_RGB, 512, 512, 8, 1, false, &b) != GFL_NO_ERROR)
                return pool;
            // A different nonzero seed per tile: the xorshift steps below would stay at zero for
            // ever from a zero state.
            uint32_t noise = 2463534242u + uint32_t(t);
            for (int y = 0; y < 512; ++y)
                for (int x = 0; x < 512; ++x)
                {
                    noise ^= noise << 13;
                    noise ^= noise >> 17;
                    noise ^= noise << 5;
                    uint8_t* p = b->Data + size_t(y) * b->BytesPerLine + size_t(x) * 3;
                    const double wave = std::sin((x + 37 * t) * 0.02) * std::cos(y * 0.015 + t);
                    // Each channel takes its own five noise bits. With wave in -1 to 1 the sum
                    // runs from 120 - 90 = 30 to 120 + 90 + 31 = 241, so the mask never wraps a
                    // value.
                    for (int c = 0; c < 3; ++c)
                        p[c] = uint8_t(std::lround(120 + 90 * wave + ((noise >> (8 * c)) & 31)) & 0xFF);
                }
            GflSaveParams params;
            DefaultSaveParams(&params);
            params.FormatIndex = FormatIndexByName("jpeg");
            params.Quality = 84;
            const bool saved = SaveBitmap(path.c_str(), b, &params) == GFL_NO_ERROR;
            // Freed before the result is tested, so a failed save does not leak the bitmap.
            FreeBitmap(b);
            if (!saved)
                return std::vector<uint8_t>{};
            std::ifstream in(path, std::ios::binary);
            pool.insert(pool.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::filesystem::remove(path);
        std::vector<uint8_t> all(size_t(kFrames) * kFrameBytes);
        // The pool repeats without regard to frame borders, so a 250000-byte frame is a slice of
        // the stream and need not begin or end with a JPEG.
        for (size_t i = 0; i < all.size() && !pool.empty(); ++i)
            all[i] = pool[i % pool.size()];
        return all;
    }();
    return bytes;
}

// Linux gives ru_maxrss in KiB, so 204800 becomes 200. The figure never falls: a case also reports
// any higher peak reached before it, tile making included.
double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void BM_ZlibCompress2Level9_100MB(benchmark::State& state)
{
    const std::vector<uint8_t>& tiles = TileBytes();
    if (tiles.empty())
        return state.SkipWithError("cannot write the JPEG tiles");
    for (auto _ : state)
    {
        // A fresh output buffer per file, as every export has.
        uLongf size = compressBound(uLong(tiles.size()));
        // compress2 reads size as the capacity and overwrites it with the compressed length, so it
        // is set anew each round. Plain new leaves the buffer unfilled, which keeps a clearing
        // pass out of the time.
        std::unique_ptr<uint8_t[]> out(new uint8_t[size]);
        if (compress2(out.get(), &size, tiles.data(), uLong(tiles.size()), 9) != Z_OK)
            state.SkipWithError("compress2 failed");
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tiles.size()));
    state.counters["peak_rss_MB"] = PeakMegabytes();
}

void BM_SwfEmbed400Frames_100MB(benchmark::State& state)
{
    const std::vector<uint8_t>& tiles = TileBytes();
    const std::vector<uint8_t> viewer = ViewerSwf();
    if (tiles.empty() || viewer.empty())
        return state.SkipWithError("no tiles or no viewer SWF");
    // Hands the writer the compress2 the anchor uses, before any movie is opened.
    swfSetCompressors(compress2, uncompress);
    uint32_t built = 0;
    for (auto _ : state)
    {
        SwfMovie* movie = swfOpen(viewer.data(), uint32_t(viewer.size()));
        bool ok = movie != nullptr;
        // The first failure stops the loop, and a null movie reaches neither swfAddDataFrame nor
        // swfGetData.
        for (int k = 0; ok && k < kFrames; ++k)
        {
            char name[64];
            // Gives each frame its own name: k = 237 becomes tourdata/tour2/3_7.jpg.
            std::snprintf(name, sizeof name, "tourdata/tour%d/%d_%d.jpg", k / 100, (k / 10) % 10, k % 10);
            ok = swfAddDataFrame(movie, name, tiles.data() + size_t(k) * kFrameBytes, uint32_t(kFrameBytes));
        }
        uint8_t* data = nullptr;
        ok = ok && swfGetData(movie, &data, &built);
        if (!ok)
            state.SkipWithError("building the SWF failed");
        benchmark::DoNotOptimize(data);
        swfFree(movie);
    }
    // Counts input bytes, as the anchor does, so the two rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tiles.size()));
    // Size of the last movie built, in units of 10^6 bytes, while the peak below divides by 1024.
    state.counters["swf_MB"] = built / 1e6;
    state.counters["peak_rss_MB"] = PeakMegabytes();
}
}  // namespace

BENCHMARK(BM_ZlibCompress2Level9_100MB)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SwfEmbed400Frames_100MB)->Unit(benchmark::kMillisecond)->Iterations(2);
