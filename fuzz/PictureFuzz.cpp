// One picture format's reader through one entry of the program, chosen at
// build time: the whole load (FUZZ_ENTRY 0), the thumbnail (1) or the picture
// probe (2). FUZZ_FORMAT is the format's row name, FUZZ_FILE_NAME the name the
// input is written under (its extension steers the probe like a user's file).
// A load either fails with nothing handed out or hands out a record that is
// whole: its fields agree and its first and last rows are readable.
#include "FuzzSupport.h"

#include "imagefiles/ImageDef.h"
#include "imagekit/Bitmap.h"
#include "imagekit/ImageKit.h"

#include <cstdint>
#include <string>

// The loads' checks; the probe hands out a description instead.
#if FUZZ_ENTRY != 2
namespace
{
void CheckRecord(GflError code, GflBitmap* b, int maxWidth, int maxHeight)
{
    if (code != GFL_NO_ERROR)
    {
        if (b)
            fuzz::Unsound("a failed load handed out a record");
        return;
    }
    if (!b)
        fuzz::Unsound("a load succeeded without a record");
    if (imagekit::CheckBitmap(b) != GFL_NO_ERROR)
        fuzz::Unsound("a load handed out a record whose fields disagree");
    if (maxWidth && (b->Width > maxWidth || b->Height > maxHeight))
        fuzz::Unsound("a thumbnail larger than its box");
    // The first and the last row are read whole: AddressSanitizer sees a
    // pixel block shorter than the record says.
    const uint64_t rowBytes = uint64_t(b->Width) * b->BytesPerPixel;
    volatile uint8_t sum = 0;
    for (const int y : {0, b->Height - 1})
        for (uint64_t i = 0; i < rowBytes; ++i)
            sum = sum ^ b->Data[uint64_t(y) * b->BytesPerLine + i];
    (void)sum;
    FreeBitmap(b);
}

GflLoadParams Params(uint32_t flags)
{
    GflLoadParams p;
    DefaultLoadParams(&p);
    p.Flags |= flags;
    p.FormatIndex = FormatIndexByName(FUZZ_FORMAT);
    if (flags & GFL_LOAD_FORCE_COLOR_MODEL)
        p.ColorModel = GFL_RGBA;
    return p;
}
}  // namespace
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteInput(FUZZ_FILE_NAME, data, size);
#if FUZZ_ENTRY == 0
    // As the cache decodes (8 bits) and as the export keeps depth with metadata.
    for (const uint32_t flags : {0u, GFL_LOAD_ORIGINAL_DEPTH | GFL_LOAD_METADATA})
    {
        const GflLoadParams p = Params(flags);
        GflBitmap* b = nullptr;
        GflFileInformation info;
        const GflError code = LoadBitmap(path.c_str(), &b, &p, &info);
        FreeFileInformation(&info);
        CheckRecord(code, b, 0, 0);
    }
#elif FUZZ_ENTRY == 1
    // Into a small box with the probe's flags (forced RGBA, metadata), with and
    // without the thumbnail the file carries.
    constexpr int kBoxWidth = 16;
    constexpr int kBoxHeight = 12;
    constexpr uint32_t kThumbnailFlags = GFL_LOAD_FORCE_COLOR_MODEL | GFL_LOAD_METADATA | GFL_LOAD_EMBEDDED_THUMBNAIL;
    for (const uint32_t flags : {kThumbnailFlags, kThumbnailFlags & ~GFL_LOAD_EMBEDDED_THUMBNAIL})
    {
        const GflLoadParams p = Params(flags);
        GflBitmap* b = nullptr;
        GflFileInformation info;
        const GflError code = LoadThumbnail(path.c_str(), kBoxWidth, kBoxHeight, &b, &p, &info);
        FreeFileInformation(&info);
        CheckRecord(code, b, kBoxWidth, kBoxHeight);
    }
#else
    ImageDef* made = reinterpret_cast<ImageDef*>(1);
    const bool ok = ImageDef::IsAPicture(QString::fromStdString(path), &made);
    if (ok != (made != nullptr))
        fuzz::Unsound("the probe's answer and its description disagree");
    if (made && (made->nCols() < 1 || made->nRows() < 1 || made->GetThumbnail().isNull()))
        fuzz::Unsound("the probe handed out a description without size or thumbnail");
    delete made;
#endif
    return 0;
}
