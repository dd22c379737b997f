// The decoded-picture cache on 6000 x 4000 JPEG files: a miss at 1500 x 1000
// beside TurboJPEG at 1/4 (file read included) and libvips's thumbnail; a hit
// among 200 items; an unlock that purges 199 of 200 items; four threads
// missing on four files beside four threads of TurboJPEG; a hit while three
// other pictures decode.
// libvips (glib) before Qt, whose "signals" keyword glib uses as a name.
#if HAVE_VIPS
#include <vips/vips.h>
#endif

#include "BenchPictures.h"

#include "imagefiles/ImageDef.h"
#include "imagefiles/ImageDefCache2.h"
#include "ZImage/ZImage.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace benchpictures;

namespace
{
ImageDefCache2& Cache()
{
    static ImageDefCache2 cache;
    return cache;
}

std::unique_ptr<ImageDef> Probe(const std::string& path)
{
    Cache();  // before the first lock
    ImageDef* d = nullptr;
    ImageDef::IsAPicture(QString::fromStdString(path), &d);
    return std::unique_ptr<ImageDef>(d);
}

std::string Big(int i)
{
    return CameraJpeg("big" + std::to_string(i) + ".jpg", 6000, 4000, false, i);
}

// One miss: the version is freed after each unlock, so every lock decodes.
void Miss(ImageDef& d)
{
    benchmark::DoNotOptimize(d.Lock(1500, 1000, false));
    d.Unlock(1500, 1000, false);
    Cache().FreeUnlocked(&d);
}

void BM_CacheMiss_1500x1000(benchmark::State& state)
{
    auto d = Probe(Big(0));
    if (!d)
        return state.SkipWithError("probe failed");
    for (auto _ : state)
        Miss(*d);
}
BENCHMARK(BM_CacheMiss_1500x1000)->Unit(benchmark::kMillisecond);

void BM_Anchor_TurboJpegQuarter(benchmark::State& state)
{
#if HAVE_TURBOJPEG
    const std::string path = Big(0);
    tjhandle tj = tjInitDecompress();
    std::vector<unsigned char> out;
    for (auto _ : state)
        TurboDecode(tj, path, 1500, 1000, out);
    tjDestroy(tj);
#else
    state.SkipWithError("TurboJPEG (libturbojpeg0-dev) not installed");
#endif
}
BENCHMARK(BM_Anchor_TurboJpegQuarter)->Unit(benchmark::kMillisecond);

void BM_Anchor_VipsThumbnail(benchmark::State& state)
{
#if HAVE_VIPS
    static const bool ready = VIPS_INIT("bench") == 0;
    if (!ready)
        return state.SkipWithError("libvips did not start");
    vips_cache_set_max(0);
    const std::string path = Big(0);
    for (auto _ : state)
    {
        VipsImage* out = nullptr;
        if (vips_thumbnail(path.c_str(), &out, 1500, "height", 1000, nullptr) != 0)
            return state.SkipWithError("vips_thumbnail failed");
        size_t size = 0;
        void* pixels = vips_image_write_to_memory(out, &size);
        benchmark::DoNotOptimize(pixels);
        g_free(pixels);
        g_object_unref(out);
    }
#else
    state.SkipWithError("libvips (libvips-dev) not installed");
#endif
}
BENCHMARK(BM_Anchor_VipsThumbnail)->Unit(benchmark::kMillisecond);

// 200 small pictures, each with a loaded version.
std::vector<std::unique_ptr<ImageDef>>& Items()
{
    static std::vector<std::unique_ptr<ImageDef>> items;
    if (items.empty())
        for (int i = 0; i < 200; ++i)
            items.push_back(Probe(CameraJpeg("small" + std::to_string(i) + ".jpg", 64, 32, false, i)));
    return items;
}

void LoadAll()
{
    for (auto& d : Items())
    {
        d->Lock(64, 32, false);
        d->Unlock(64, 32, false);
    }
}

void BM_CacheHit_200Items(benchmark::State& state)
{
    Cache().SetMemoryLimit(256);
    LoadAll();
    ImageDef& d = *Items()[100];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(d.Lock(64, 32, false));
        d.Unlock(64, 32, false);
    }
}
BENCHMARK(BM_CacheHit_200Items)->Unit(benchmark::kMicrosecond);

void BM_CacheUnlockPurging199(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Cache().SetMemoryLimit(256);
        LoadAll();
        Cache().SetMemoryLimit(0);
        ImageDef& d = *Items()[0];
        d.Lock(64, 32, false);
        state.ResumeTiming();
        d.Unlock(64, 32, false);  // frees every other item; d is the newest
    }
    Cache().SetMemoryLimit(256);
}
BENCHMARK(BM_CacheUnlockPurging199)->Unit(benchmark::kMicrosecond)->Iterations(50);

void BM_CacheMiss_4Threads(benchmark::State& state)
{
    static std::vector<std::unique_ptr<ImageDef>> defs;
    if (state.thread_index() == 0 && defs.empty())
        for (int i = 0; i < 4; ++i)
            defs.push_back(Probe(Big(i)));
    // Google Benchmark starts the timed loop of every thread together.
    for (auto _ : state)
        Miss(*defs[state.thread_index()]);
}
BENCHMARK(BM_CacheMiss_4Threads)->Threads(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Anchor_TurboJpegQuarter_4Threads(benchmark::State& state)
{
#if HAVE_TURBOJPEG
    const std::string path = Big(state.thread_index());
    tjhandle tj = tjInitDecompress();
    std::vector<unsigned char> out;
    for (auto _ : state)
        TurboDecode(tj, path, 1500, 1000, out);
    tjDestroy(tj);
#else
    state.SkipWithError("TurboJPEG (libturbojpeg0-dev) not installed");
#endif
}
BENCHMARK(BM_Anchor_TurboJpegQuarter_4Threads)->Threads(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// A hit's latency while three other threads keep missing on their pictures:
// the unlock's purge measures every item under its mutex, so it waits for a
// decode in progress.
void BM_CacheHitDuring3Decodes(benchmark::State& state)
{
    Cache().SetMemoryLimit(256);
    std::vector<std::unique_ptr<ImageDef>> busy;
    for (int i = 1; i <= 3; ++i)
        busy.push_back(Probe(Big(i)));
    auto d = Probe(CameraJpeg("small0.jpg", 64, 32, false, 0));
    d->Lock(64, 32, false);
    d->Unlock(64, 32, false);
    std::atomic<bool> stop{false};
    std::vector<std::thread> decoders;
    for (auto& b : busy)
        decoders.emplace_back([&stop, &b] {
            while (!stop)
                Miss(*b);
        });
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(d->Lock(64, 32, false));
        d->Unlock(64, 32, false);
    }
    stop = true;
    for (auto& t : decoders)
        t.join();
}
BENCHMARK(BM_CacheHitDuring3Decodes)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace
