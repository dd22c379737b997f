// The picture probe (ImageDef::IsAPicture) on a 6000 x 4000 JPEG with EXIF
// data, without and with a 180 x 120 EXIF thumbnail, beside TurboJPEG's
// decode of the same file at 1/8 (file read included).
#include "BenchPictures.h"

#include "imagefiles/DatabaseFile.h"
#include "imagefiles/ImageDef.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace benchpictures;

namespace
{
void Probe(benchmark::State& state, bool thumbnail)
{
    // The two cases need two names, because CameraJpeg returns an existing file whatever its
    // thumbnail. The file is made before the loop, so writing it is not timed.
    const std::string path =
        CameraJpeg(thumbnail ? "camera-thumb.jpg" : "camera.jpg", 6000, 4000, thumbnail);
    for (auto _ : state)
    {
        ImageDef* d = nullptr;
        if (!ImageDef::IsAPicture(QString::fromStdString(path), &d))
        {
            state.SkipWithError("probe failed");
            break;
        }
        benchmark::DoNotOptimize(d->nCols());
        // Each iteration probes into a new ImageDef, so its release is part of the measured time.
        delete d;
    }
}

void BM_IsAPicture_NoExifThumbnail(benchmark::State& state)
{
    Probe(state, false);
}
BENCHMARK(BM_IsAPicture_NoExifThumbnail)->Unit(benchmark::kMillisecond);

void BM_IsAPicture_ExifThumbnail(benchmark::State& state)
{
    Probe(state, true);
}
BENCHMARK(BM_IsAPicture_ExifThumbnail)->Unit(benchmark::kMillisecond);

void BM_Anchor_TurboJpegEighth(benchmark::State& state)
{
#if HAVE_TURBOJPEG
    // Same name and arguments as the probe without a thumbnail, so both measure one file.
    const std::string path = CameraJpeg("camera.jpg", 6000, 4000, false);
    // The handle and the output buffer outlive the iterations, so their setup is not paid on each
    // one.
    tjhandle tj = tjInitDecompress();
    std::vector<unsigned char> out;
    for (auto _ : state)
        if (!TurboDecode(tj, path, 750, 500, out))
        {
            // SkipWithError does not leave the loop by itself; the break does, and still reaches
            // tjDestroy.
            state.SkipWithError("TurboJPEG failed");
            break;
        }
    tjDestroy(tj);
#else
    state.SkipWithError("TurboJPEG (libturbojpeg0-dev) not installed");
#endif
}
BENCHMARK(BM_Anchor_TurboJpegEighth)->Unit(benchmark::kMillisecond);
}  // namespace
