// The picture probe's kit calls (LoadThumbnail 96 with the probe's flags, the
// EXIF tag list and entries, frees) on 6000 x 4000 JPEG files with and
// without an EXIF thumbnail, beside exiv2's metadata read plus libvips's
// header read (libvips's 96-pixel thumbnail for the file without one); and a
// half-size development of a 6000 x 4000 DNG beside LibRaw's dcraw_emu -h.
// The anchors that are not installed are reported as skipped.
#include "DngWriter.h"
#include "KitBenchSupport.h"

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#if HAVE_VIPS
#include <vips/vips.h>
#endif

namespace
{
std::string TempPath(const std::string& name)
{
    // The names carry no run-specific part, so a file written by one run is found again by the
    // next.
    return (std::filesystem::temp_directory_path() / ("imagekit-bench-" + name)).string();
}

void SaveJpeg(const std::string& path, const GflBitmap* b)
{
    GflSaveParams p;
    DefaultSaveParams(&p);
    // The format is looked up by name and set over the defaults, which have to be filled in first
    // because they would overwrite these fields.
    p.FormatIndex = FormatIndexByName("jpeg");
    p.Quality = 90;
    SaveBitmap(path.c_str(), b, &p);
}

// A camera-like 6000 x 4000 JPEG with shooting tags, with or without a 160 x 107 EXIF thumbnail.
std::string CameraJpeg(bool thumbnail)
{
    const std::string path = TempPath(thumbnail ? "camera-thumb.jpg" : "camera.jpg");
    // A file left by an earlier run is returned unchanged. After editing the picture or the tags
    // below, delete it from the temporary directory, or the benchmark keeps measuring the old one.
    if (std::filesystem::exists(path))
        return path;
    GflBitmap* b = kitbench::Picture(6000, 4000);
    SaveJpeg(path, b);
    FreeBitmap(b);
    // Exiv2 reopens the finished JPEG and adds the metadata in place, so the kit's save has to be
    // complete by now.
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData d;
    d["Exif.Image.Make"] = "NIKON CORPORATION";
    d["Exif.Image.Model"] = "NIKON D300";
    d["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    // Rationals are numerator and denominator: 28/10 is f/2.8, and 105/10 below is a focal length
    // of 10.5 mm.
    d["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
    d["Exif.Photo.FocalLength"] = Exiv2::URational(105, 10);
    d["Exif.Photo.DateTimeOriginal"] = "2009:07:14 16:30:00";
    // Exiv2 takes the leading charset word as the encoding of the comment; the text after it is
    // what gets stored.
    d["Exif.Photo.UserComment"] = "charset=Ascii FOV: 360 x 180 ~ -10";
    if (thumbnail)
    {
        // 160 wide at the picture's 3:2 shape gives 160 * 4000 / 6000 = 106.7 rows, rounded to
        // 107.
        GflBitmap* t = kitbench::Picture(160, 107);
        const std::string thumbPath = TempPath("thumb160.jpg");
        SaveJpeg(thumbPath, t);
        FreeBitmap(t);
        // Embeds the small JPEG in d at 72 by 72, with unit 2 meaning inches. It must come before
        // d is handed to the image below, since setExifData copies it.
        Exiv2::ExifThumb(d).setJpegThumbnail(thumbPath, Exiv2::URational(72, 1), Exiv2::URational(72, 1), 2);
    }
    image->setExifData(d);
    image->writeMetadata();
    return path;
}

void BM_Probe(benchmark::State& state, bool thumbnail)
{
    // The file is made before the timed loop, so writing it does not count.
    const std::string path = CameraJpeg(thumbnail);
    GflLoadParams p;
    DefaultLoadParams(&p);
    // The bits are added to the default flags, not put in their place.
    p.Flags |= 0x6430;
    p.ColorModel = GFL_RGBA;
    for (auto _ : state)
    {
        GflBitmap* b = nullptr;
        GflFileInformation info;
        // A failed load ends the run here, before the tag calls would use b.
        if (LoadThumbnail(path.c_str(), 96, 96, &b, &p, &info) != GFL_NO_ERROR)
        {
            state.SkipWithError("probe failed");
            break;
        }
        // Both lists are read from the loaded bitmap, so these calls have to come before
        // FreeBitmap.
        GflExifTagList* tags = GetExifTags(b, 1);
        GflExifEntryList* entries = GetExifEntries(b);
        if (!tags || !entries)
            state.SkipWithError("no EXIF");
        // The four frees sit inside the loop, so their cost is part of each measured probe.
        FreeExifTags(tags);
        FreeExifEntries(entries);
        FreeFileInformation(&info);
        FreeBitmap(b);
    }
}
BENCHMARK_CAPTURE(BM_Probe, jpeg_6000x4000_exif_thumbnail, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Probe, jpeg_6000x4000_no_thumbnail, false)->Unit(benchmark::kMillisecond)->UseRealTime();

// Anchor: what a skilled engineer would do with exiv2 and libvips.
void BM_ProbeAnchor_Exiv2Vips(benchmark::State& state, bool thumbnail)
{
#if HAVE_VIPS
    const std::string path = CameraJpeg(thumbnail);
    if (!kitbench::StartVips(state))
        return;
    for (auto _ : state)
    {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        // Using the count keeps the compiler from dropping the metadata result as unused.
        benchmark::DoNotOptimize(image->exifData().count());
        if (thumbnail)
        {
            // libvips opens files lazily: this reads the header, and pixels would be decoded only
            // on demand. Asking for the width therefore leaves the picture undecoded, which suits
            // the file whose thumbnail already sits in its EXIF data.
            VipsImage* header = vips_image_new_from_file(path.c_str(), nullptr);
            if (!header)
                state.SkipWithError("vips header failed");
            else
                benchmark::DoNotOptimize(vips_image_get_width(header));
            g_object_unref(header);
        }
        else if (!kitbench::VipsThumbnail(state, path))
        {
            break;
        }
    }
#else
    (void)thumbnail;
    state.SkipWithError("anchor missing: libvips not installed (scripts/install-deps.sh --bench)");
#endif
}
BENCHMARK_CAPTURE(BM_ProbeAnchor_Exiv2Vips, jpeg_6000x4000_exif_thumbnail, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ProbeAnchor_Exiv2Vips, jpeg_6000x4000_no_thumbnail, false)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string BigDng()
{
    const std::string path = TempPath("6000x4000.dng");
    if (!std::filesystem::exists(path))
    {
        dngwriter::DngOptions o;
        // The size is exactly twice the 3000 x 2000 that BM_DngHalfSize asks for and checks.
        o.rawWidth = 6000;
        o.rawHeight = 4000;
        o.orientation = 0;
        dngwriter::WriteDng(path, o);
    }
    return path;
}

void BM_DngHalfSize(benchmark::State& state)
{
    const std::string path = BigDng();
    for (auto _ : state)
    {
        GflBitmap* b = nullptr;
        // The size tests run only after a successful load, because || stops at the first true
        // operand; b is not dereferenced when the load reports an error.
        if (LoadThumbnail(path.c_str(), 3000, 2000, &b, nullptr, nullptr) != GFL_NO_ERROR || b->Width != 3000 ||
            b->Height != 2000)
            state.SkipWithError("development failed");
        FreeBitmap(b);
    }
}
BENCHMARK(BM_DngHalfSize)->Unit(benchmark::kMillisecond)->UseRealTime();

// Anchor: LibRaw's own sample program, half size, picture written to a discarded stdout.
void BM_DngHalfSizeAnchor_DcrawEmu(benchmark::State& state)
{
#ifdef DCRAW_EMU
    // Built once, outside the loop. The quotes keep a temporary path with spaces as one argument.
    // Each iteration then starts a shell and the program, so process start is part of the measured
    // time.
    const std::string command = std::string(DCRAW_EMU) + " " + DCRAW_EMU_ARGS + " '" + BigDng() + "' > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
        {
            state.SkipWithError("dcraw_emu failed");
            break;
        }
#else
    state.SkipWithError("anchor missing: neither dcraw_emu nor dcraw installed (scripts/install-deps.sh --bench)");
#endif
}
BENCHMARK(BM_DngHalfSizeAnchor_DcrawEmu)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
