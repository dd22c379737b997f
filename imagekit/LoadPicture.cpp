// Loading pictures and thumbnails: opens the file, finds its format in the
// table and turns the reader's rows into a record.
#include "imagekit/Bitmap.h"
#include "imagekit/FormatTable.h"
#include "imagekit/KitIo.h"
#include "imagekit/Metadata.h"
#include "imagekit/ModuleLoad.h"
#include "imagekit/RecordBuilder.h"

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
    // A negative index makes Load search for the format; 0 or more names one row of the table.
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

// Releases what info points to, not info itself. The pointer is cleared, so a second call does
// nothing harmful.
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

// Tells whether a type can be forced on a load: grey, or a type whose layout has a place for red.
// Load asks this before it opens the file.
bool ForceableType(GflBitmapType type)
{
    return type == GFL_GREY || LayoutOfType(type, 8).r >= 0;
}

// What one call asks for, passed unchanged through each attempt. The pointers are borrowed from
// the caller, and the box counts only when thumbnail is set.
struct Job
{
    const char* filename;
    const GflLoadParams* params;
    bool thumbnail;
    int boxWidth;
    int boxHeight;
};

// An attempt's answer when the row does not take the file: the next row is tried.
constexpr GflError kNotThisFormat = -1;

// One load through the kit's own reader code.
GflError ReadWithReader(const Job& job, const GflLoadParams& params, std::unique_ptr<PictureReader> reader,
                        GflFileInformation& info, GflFileInformation* infoOut, GflBitmap** out)
{
    // Copied out before any pixel is decoded, so the caller still learns the picture's size and
    // format when the decoding fails.
    if (infoOut)
        *infoOut = info;
    if (reader->width < 1 || reader->height < 1)
        return GFL_ERROR_FILE_READ;
    int outWidth = reader->width, outHeight = reader->height;
    if (job.thumbnail)
    {
        // The box is fitted to the size in info where there is one, as the rows the reader
        // delivers may have another size than the picture.
        const int width = info.Width > 0 ? info.Width : reader->width;
        const int height = info.Height > 0 ? info.Height : reader->height;
        FitInto(width, height, job.boxWidth, job.boxHeight, &outWidth, &outHeight);
        // Has to come before builder.begin, which is given the reader's layout and size as they
        // stand after this call.
        if (const GflError e = reader->reduceTo(outWidth, outHeight))
            return e;
    }
    RecordBuilder builder(params);
    if (const GflError e = builder.begin(reader->layout, reader->width, reader->height, outWidth, outHeight))
        return e;
    builder.record()->Xdpi = info.Xdpi;
    builder.record()->Ydpi = info.Ydpi;
    if (const GflError e = reader->start())
        return e;
    // start may settle the rows' size (a development): it must be the one announced.
    if (reader->width != builder.rowsWidth() || reader->height != builder.rowsHeight())
        return GFL_ERROR_FILE_READ;
    // Readers that hold the whole picture already write it in one go.
    if (builder.direct() && reader->canReadAll())
    {
        if (const GflError e = reader->readAll(builder.record()->Data, builder.record()->BytesPerLine))
            return e;
        builder.allRowsWritten();
    }
    // The builder names the place for each row and ends the loop with null. Each row read is
    // committed before the next target is asked for.
    while (uint8_t* row = builder.rowTarget())
    {
        if (const GflError e = reader->readRow(row))
            return e;
        if (const GflError e = builder.commitRow())
            return e;
    }
    return builder.finish(out);
}

// One load through a format module, on the kit's file lent to it.
GflError ReadWithModule(const Job& job, const GflLoadParams& params, const FormatRow& format, FILE* file,
                        GflFileInformation& info, GflFileInformation* infoOut, GflBitmap** out)
{
    // Lent, not owned: a module that calls IoClose leaves the stream open, which the next attempt
    // and the metadata step still need.
    GflIoHandle handle{file, false};
    ModuleLoad load(params, job.thumbnail ? job.boxWidth : 0, job.thumbnail ? job.boxHeight : 0, &info,
                    format.description);
    GflLoadContext context;
    // Zeroing makes Message an empty string and gives the fields not set below a defined value.
    std::memset(&context, 0, sizeof(context));
    context.Thumbnail = job.thumbnail;
    context.WantedWidth = job.thumbnail ? job.boxWidth : 0;
    context.WantedHeight = job.thumbnail ? job.boxHeight : 0;
    context.KeepDepth = (params.Flags & GFL_LOAD_ORIGINAL_DEPTH) != 0;
    context.Path = job.filename;
    context.Kit = &load;
    // Control turns round here: the module calls BeginLoad, PutLines and EndLoad, which reach the
    // load object through context.Kit.
    const KitStatus status = format.moduleRead(&handle, &context);
    // Tested before infoOut is written, so a format that declines the file leaves no trace in the
    // caller's information.
    if (status == KIT_NOT_THIS_FORMAT)
        return kNotThisFormat;
    // Filled in even when the status is a failure, provided the module got as far as announcing
    // its picture.
    if (load.begun && infoOut)
        *infoOut = info;
    if (status != KIT_OK)
        return LoadStatusToError(status);
    // A module that ends without its rows has read a broken file.
    if (!load.begun)
        return GFL_ERROR_FILE_READ;
    return load.builder.finish(out);
}

// Tries one row on the file: kNotThisFormat, a code, or success with *out set.
GflError Attempt(const Job& job, const GflLoadParams& params, int index, FILE* file, const uint8_t* head,
                 size_t headSize, bool named, const GflFileInformation& start, GflFileInformation* infoOut,
                 GflBitmap** out)
{
    // index must be a valid row, as the result is not tested; Load checks a caller's index and
    // otherwise keeps within FormatCount.
    const FormatRow& format = *FormatAt(index);
    // The signature read in Load and any earlier attempt have moved the position, and each reader
    // expects the start of the file.
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return GFL_ERROR_FILE_READ;
    // Each attempt fills its own copy, so what a declining format wrote cannot show up in the next
    // one's answer.
    GflFileInformation info = start;
    info.FormatIndex = index;
    std::snprintf(info.FormatName, sizeof(info.FormatName), "%s", format.name);
    std::snprintf(info.Description, sizeof(info.Description), "%s", format.description);
    info.NumberOfImages = 1;
    // Modules get no signature check here; they look at the file themselves and decline with
    // KIT_NOT_THIS_FORMAT.
    if (format.moduleRead)
        return ReadWithModule(job, params, format, file, info, infoOut, out);
    if (!format.makeReader)
        return kNotThisFormat;
    // A format named by the caller skips the signature check, and its header parsing alone
    // decides.
    if (!named && format.recognise && !format.recognise(head, headSize))
        return kNotThisFormat;
    ReaderOptions options;
    options.embeddedThumbnail = job.thumbnail && (params.Flags & GFL_LOAD_EMBEDDED_THUMBNAIL) != 0;
    options.thumbnail = job.thumbnail;
    options.params = &params;
    std::unique_ptr<PictureReader> reader = format.makeReader(file, options);
    if (!reader)
        return GFL_ERROR_NO_MEMORY;
    // For other rows a header error is final: a damaged file is reported with its own code and
    // does not go on to further formats.
    if (const GflError e = reader->readHeader(info))
        // Raw files are named by their extension and have no common
        // signature: when LibRaw refuses one, the content decides.
        return index == RawFormatIndex() && !named ? kNotThisFormat : e;
    return ReadWithReader(job, params, std::move(reader), info, infoOut, out);
}

// The file's extension without its dot, or "".
const char* Extension(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    // Looking only behind the last slash keeps a dot in a folder name out: "a.b/c" gives "",
    // "a.b/c.png" gives "png".
    const char* dot = std::strrchr(slash ? slash : path, '.');
    return dot ? dot + 1 : "";
}

GflError Load(const Job& job, GflBitmap** bitmap, GflFileInformation* infoOut)
{
    // The caller's information is reset before the first check, so after an early refusal it holds
    // index -1 and a null ExtraInfos, and not old contents.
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
    // Declared at function level because params may refer to it until the end of the load.
    GflLoadParams defaults;
    DefaultLoadParams(&defaults);
    const GflLoadParams& params = job.params ? *job.params : defaults;
    const bool forced = (params.Flags & GFL_LOAD_FORCE_COLOR_MODEL) != 0;
    if (forced && !ForceableType(params.ColorModel))
        return GFL_ERROR_BAD_PARAMETERS;
    if (job.thumbnail && (job.boxWidth < 1 || job.boxHeight < 1))
        return GFL_ERROR_BAD_PARAMETERS;

    File file(imagekit::OpenRegularFile(job.filename));
    if (!file)
        return GFL_ERROR_FILE_OPEN;
    struct stat st;
    if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode))
        return GFL_ERROR_FILE_OPEN;
    info.FileSize = int64_t(st.st_size);

    // Up to 16 bytes, shared by all signature checks. A 5-byte file gives headSize 5 and zeros
    // behind it, so the size has to be respected.
    uint8_t head[16] = {};
    const size_t headSize = std::fread(head, 1, sizeof(head), file.get());

    GflBitmap* made = nullptr;
    GflError e = kNotThisFormat;
    int index = params.FormatIndex;
    if (index >= 0)
    {
        const FormatRow* row = FormatAt(index);
        // With an index from the caller there is no search: a row that is absent or cannot read is
        // an error, and a refusal below ends as GFL_ERROR_UNKNOWN_FORMAT.
        if (!row || !row->reads())
            return GFL_ERROR_BAD_FORMAT_INDEX;
        e = Attempt(job, params, index, file.get(), head, headSize, true, info, infoOut, &made);
    }
    else
    {
        // Raw files first (by name), then the rows listing the extension in
        // table order, then every row that may recognise a file by content.
        std::vector<bool> tried(size_t(FormatCount()), false);
        // True ends the search, and that covers real errors as well as success; only
        // kNotThisFormat lets it go on. e and index keep the outcome of the row that ended it.
        auto attempt = [&](int i) {
            tried[size_t(i)] = true;
            e = Attempt(job, params, i, file.get(), head, headSize, false, info, infoOut, &made);
            if (e == kNotThisFormat)
                return false;
            index = i;
            return true;
        };
        // The raw row is marked as tried, so a file it declines is not offered to it again in the
        // two passes below.
        bool done = IsRawFileName(job.filename) && attempt(RawFormatIndex());
        const char* extension = Extension(job.filename);
        for (int i = 0; i < FormatCount() && !done; ++i)
            if (!tried[size_t(i)] && FormatAt(i)->reads() && FormatAt(i)->lists(extension))
                done = attempt(i);
        // Finds files whose extension is absent or misleading. Rows that already declined by
        // extension are passed over.
        for (int i = 0; i < FormatCount() && !done; ++i)
            if (!tried[size_t(i)] && FormatAt(i)->reads() && (FormatAt(i)->flags & kTryByContent))
                done = attempt(i);
    }
    if (e == kNotThisFormat)
        return GFL_ERROR_UNKNOWN_FORMAT;
    if (e)
        return e;
    // Holds the finished record until it is handed over, so an exception on the way frees it.
    // *bitmap stays null unless the load succeeds.
    std::unique_ptr<GflBitmap, void (*)(GflBitmap*)> owner(made, FreeBitmap);
    const char* name = FormatAt(index)->name;
    // Reads from the same open file. For tiff and raw the Exif data also describes the pixel
    // storage, which no longer fits the decoded record, hence the flag.
    if (params.Flags & GFL_LOAD_METADATA)
        AttachMetadata(fileno(file.get()), job.filename, made, std::strcmp(name, "tiff") == 0 || std::strcmp(name, "raw") == 0);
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
        // By now unwinding has closed the file and released the reader, the builder and any record
        // held by an owner.
        return GFL_ERROR_NO_MEMORY;
    }
}
}  // namespace

GflError LoadBitmap(const char* filename, GflBitmap** bitmap, const GflLoadParams* params, GflFileInformation* info)
{
    return Guarded(Job{filename, params, false, 0, 0}, bitmap, info);
}

namespace imagekit
{
// Runs one module on a file without the format table or the search. A boxWidth above 0 makes it a
// thumbnail load. bitmap must not be null, since it is written before anything is tested.
GflError LoadWithModule(const char* path, ModuleReader reader, const GflLoadParams* params, int boxWidth,
                        int boxHeight, GflBitmap** bitmap, GflFileInformation* info)
{
    GflLoadParams defaults;
    DefaultLoadParams(&defaults);
    const GflLoadParams& p = params ? *params : defaults;
    const Job job{path, &p, boxWidth > 0, boxWidth, boxHeight};
    *bitmap = nullptr;
    File file(imagekit::OpenRegularFile(path));
    if (!file)
        return GFL_ERROR_FILE_OPEN;
    FormatRow row{0, "test", "Test module", "", nullptr, nullptr, nullptr, reader};
    GflFileInformation local;
    std::memset(&local, 0, sizeof(local));
    try
    {
        const GflError e = ReadWithModule(job, p, row, file.get(), local, info, bitmap);
        // The internal -1 must not reach callers, so it is translated here as Load does.
        return e == kNotThisFormat ? GFL_ERROR_UNKNOWN_FORMAT : e;
    }
    catch (const std::bad_alloc&)
    {
        return GFL_ERROR_NO_MEMORY;
    }
}
}  // namespace imagekit

GflError LoadThumbnail(const char* filename, int32_t width, int32_t height, GflBitmap** bitmap,
                       const GflLoadParams* params, GflFileInformation* info)
{
    // A width or height below 1 is refused in Load before the file is opened.
    return Guarded(Job{filename, params, true, width, height}, bitmap, info);
}
