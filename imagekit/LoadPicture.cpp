// Loading pictures and thumbnails: opens the file, finds its format in the
// table and turns the reader's rows into a record.
#include "imagekit/Bitmap.h"
#include "imagekit/FormatTable.h"
#include "imagekit/Metadata.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <sys/stat.h>

using namespace imagekit;

void DefaultLoadParams(GflLoadParams* params)
{
    if (!params)
        return;
    std::memset(params, 0, sizeof(*params));
    params->Flags = 0;
    params->FormatIndex = -1;
    params->ColorModel = GFL_RGB;
    params->LinePadding = 4;
    params->DefaultAlpha = 255;
    params->RawAutoWhiteBalance = 0;
    params->RawCameraWhiteBalance = 1;
    params->RawAutoBrightness = 1;
    params->RawGamma = 0.6f;
    params->RawBrightness = 1.0f;
    params->RawRedScaling = 1.0f;
    params->RawBlueScaling = 1.0f;
}

void FreeFileInformation(GflFileInformation* info)
{
    if (!info)
        return;
    KitFree(info->ExtraInfos);
    info->ExtraInfos = nullptr;
}

namespace
{
struct FileCloser
{
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The record type a load delivers for rows of the given layout.
GflBitmapType PlainType(const PixelLayout& rows)
{
    if (rows.channels == 1)
        return GFL_GREY;
    return rows.a >= 0 ? GFL_RGBA : GFL_RGB;
}

bool ForceableType(GflBitmapType type)
{
    return type == GFL_GREY || LayoutOfType(type, 8).r >= 0;
}

// The size that fits a picture of width x height into boxWidth x boxHeight
// keeping its proportions; never larger than the picture.
void FitInto(int width, int height, int boxWidth, int boxHeight, int* outWidth, int* outHeight)
{
    if (width <= boxWidth && height <= boxHeight)
    {
        *outWidth = width;
        *outHeight = height;
        return;
    }
    const int64_t W = width, H = height;
    if (W * boxHeight >= H * boxWidth)
    {
        *outWidth = boxWidth;
        *outHeight = int(std::clamp<int64_t>((H * boxWidth * 2 + W) / (2 * W), 1, boxHeight));
    }
    else
    {
        *outHeight = boxHeight;
        *outWidth = int(std::clamp<int64_t>((W * boxHeight * 2 + H) / (2 * H), 1, boxWidth));
    }
}

struct Job
{
    const char* filename;
    const GflLoadParams* params;
    bool thumbnail;
    int boxWidth;
    int boxHeight;
};

GflError Load(const Job& job, GflBitmap** bitmap, GflFileInformation* infoOut)
{
    GflFileInformation info;
    std::memset(&info, 0, sizeof(info));
    info.FormatIndex = -1;
    if (infoOut)
        *infoOut = info;
    if (!bitmap)
        return GFL_ERROR_BAD_PARAMETERS;
    *bitmap = nullptr;
    if (!job.filename || !*job.filename)
        return GFL_ERROR_BAD_PARAMETERS;
    GflLoadParams defaults;
    DefaultLoadParams(&defaults);
    const GflLoadParams& params = job.params ? *job.params : defaults;
    const bool forced = (params.Flags & GFL_LOAD_FORCE_COLOR_MODEL) != 0;
    if (forced && !ForceableType(params.ColorModel))
        return GFL_ERROR_BAD_PARAMETERS;
    if (job.thumbnail && (job.boxWidth < 1 || job.boxHeight < 1))
        return GFL_ERROR_BAD_PARAMETERS;

    File file(std::fopen(job.filename, "rb"));
    if (!file)
        return GFL_ERROR_FILE_OPEN;
    struct stat st;
    if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode))
        return GFL_ERROR_FILE_OPEN;
    info.FileSize = int64_t(st.st_size);

    uint8_t head[16] = {};
    const size_t headSize = std::fread(head, 1, sizeof(head), file.get());
    if (std::fseek(file.get(), 0, SEEK_SET) != 0)
        return GFL_ERROR_FILE_READ;
    ReaderOptions options;
    options.embeddedThumbnail = job.thumbnail && (params.Flags & GFL_LOAD_EMBEDDED_THUMBNAIL) != 0;
    options.path = job.filename;
    options.params = &params;

    int index = params.FormatIndex;
    std::unique_ptr<PictureReader> reader;
    if (index >= 0)
    {
        const FormatRow* row = FormatAt(index);
        if (!row || !row->makeReader)
            return GFL_ERROR_BAD_FORMAT_INDEX;
    }
    else if (IsRawFileName(job.filename))
    {
        // Raw files are named by their extension and have no common
        // signature: LibRaw decides, and when it refuses the content does.
        GflFileInformation tried = info;
        reader = FormatAt(RawFormatIndex())->makeReader(file.get(), options);
        if (reader && reader->readHeader(tried) == GFL_NO_ERROR)
        {
            index = RawFormatIndex();
            info = tried;
        }
        else
        {
            reader.reset();
            if (std::fseek(file.get(), 0, SEEK_SET) != 0)
                return GFL_ERROR_FILE_READ;
        }
    }
    if (index < 0)
    {
        for (int i = 0; i < FormatCount() && index < 0; ++i)
            if (FormatAt(i)->recognise && FormatAt(i)->recognise(head, headSize))
                index = i;
        if (index < 0)
            return GFL_ERROR_UNKNOWN_FORMAT;
    }
    const FormatRow& format = *FormatAt(index);
    info.FormatIndex = index;
    std::snprintf(info.FormatName, sizeof(info.FormatName), "%s", format.name);
    std::snprintf(info.Description, sizeof(info.Description), "%s", format.description);
    info.NumberOfImages = 1;

    if (!reader)
    {
        reader = format.makeReader(file.get(), options);
        if (!reader)
            return GFL_ERROR_NO_MEMORY;
        if (const GflError e = reader->readHeader(info))
            return e;
    }
    if (infoOut)
        *infoOut = info;
    if (reader->width < 1 || reader->height < 1)
        return GFL_ERROR_FILE_READ;
    // One decoded row (at most 4 samples of 4 bytes a pixel) stays within
    // the limit of a whole record.
    if (int64_t(reader->width) * 16 >= kMaxPixelBytes)
        return GFL_ERROR_NO_MEMORY;

    int outWidth = reader->width, outHeight = reader->height;
    if (job.thumbnail)
    {
        const int width = info.Width > 0 ? info.Width : reader->width;
        const int height = info.Height > 0 ? info.Height : reader->height;
        FitInto(width, height, job.boxWidth, job.boxHeight, &outWidth, &outHeight);
        if (const GflError e = reader->reduceTo(outWidth, outHeight))
            return e;
    }

    // Delivered layout: the file's rows made grey, RGB or RGBA (or the forced
    // type) at 8 bits, or at their own depth when asked to keep it.
    const PixelLayout& rows = reader->layout;
    const GflBitmapType type = forced ? params.ColorModel : PlainType(rows);
    const int bits = (params.Flags & GFL_LOAD_ORIGINAL_DEPTH) ? rows.bits : 8;
    const PixelLayout want = LayoutOfType(type, bits);

    GflBitmap* made = nullptr;
    if (const GflError e = NewBitmap(type, outWidth, outHeight, bits, params.LinePadding, false, &made))
        return e;
    std::unique_ptr<GflBitmap, void (*)(GflBitmap*)> owner(made, FreeBitmap);
    made->Xdpi = info.Xdpi;
    made->Ydpi = info.Ydpi;

    if (const GflError e = reader->start())
        return e;
    // A reduced picture is decoded whole (after the reader's own cheap
    // reduction, such as JPEG's DCT scaling) and resampled once, as the image
    // container resizes, so both give the same pixels.
    const bool resample = outWidth != reader->width || outHeight != reader->height;
    const bool direct = !resample && want == rows;
    const size_t used = size_t(outWidth) * want.bytesPerPixel();
    const size_t sourceLine = size_t(reader->width) * want.bytesPerPixel();
    if (resample && int64_t(sourceLine) * reader->height >= kMaxPixelBytes)
        return GFL_ERROR_NO_MEMORY;
    std::vector<uint8_t> decoded(direct ? 0 : size_t(reader->width) * rows.bytesPerPixel());
    // Not value-initialised: pages are touched only as rows arrive.
    std::unique_ptr<uint8_t[]> source(resample ? new uint8_t[sourceLine * reader->height] : nullptr);

    // Readers that hold the whole picture already write it in one go.
    bool whole = false;
    if (direct && reader->canReadAll())
    {
        if (const GflError e = reader->readAll(made->Data, made->BytesPerLine))
            return e;
        whole = true;
        for (int y = 0; y < outHeight; ++y)
            std::memset(made->Data + size_t(y) * made->BytesPerLine + used, 0, made->BytesPerLine - used);
    }
    for (int y = 0; y < reader->height && !whole; ++y)
    {
        uint8_t* line = resample ? source.get() + sourceLine * y : made->Data + size_t(y) * made->BytesPerLine;
        if (direct)
        {
            if (const GflError e = reader->readRow(line))
                return e;
        }
        else
        {
            if (const GflError e = reader->readRow(decoded.data()))
                return e;
            ConvertRow(decoded.data(), rows, line, want, reader->width, params.DefaultAlpha);
        }
        if (!resample)
            std::memset(line + used, 0, made->BytesPerLine - used);
    }
    if (resample)
    {
        if (const GflError e = ResizePixels(source.get(), reader->width, reader->height, int(sourceLine), made->Data,
                                            outWidth, outHeight, int(made->BytesPerLine), want.channels, bits, false))
            return e;
        for (int y = 0; y < outHeight && used < made->BytesPerLine; ++y)
            std::memset(made->Data + size_t(y) * made->BytesPerLine + used, 0, made->BytesPerLine - used);
    }
    if (params.Flags & GFL_LOAD_METADATA)
        AttachMetadata(job.filename, made,
                       std::strcmp(format.name, "tiff") == 0 || std::strcmp(format.name, "raw") == 0);
    *bitmap = owner.release();
    return GFL_NO_ERROR;
}

// The kit never throws: memory exhaustion in the working buffers becomes a
// code like any other; the owners release what was made.
GflError Guarded(const Job& job, GflBitmap** bitmap, GflFileInformation* info)
{
    try
    {
        return Load(job, bitmap, info);
    }
    catch (const std::bad_alloc&)
    {
        return GFL_ERROR_NO_MEMORY;
    }
}
}  // namespace

GflError LoadBitmap(const char* filename, GflBitmap** bitmap, const GflLoadParams* params, GflFileInformation* info)
{
    return Guarded(Job{filename, params, false, 0, 0}, bitmap, info);
}

GflError LoadThumbnail(const char* filename, int32_t width, int32_t height, GflBitmap** bitmap,
                       const GflLoadParams* params, GflFileInformation* info)
{
    return Guarded(Job{filename, params, true, width, height}, bitmap, info);
}
