// The kit's format table: one row per file format, with the code that
// recognises, reads and writes it. Loads and saves reach the formats only
// through this table.
#pragma once

#include "imagekit/ImageKit.h"
#include "imagekit/KitModule.h"
#include "imagekit/PixelConvert.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace imagekit
{
// What a load asks of a reader beyond the rows.
struct ReaderOptions
{
    bool embeddedThumbnail = false;  // a thumbnail stored in the file may serve
    // A thumbnail load: what the reader sizes from the header and decodes
    // before its first row (a strip of every plane, a row of tiles, a whole
    // interlaced picture) stays below kMaxThumbnailWorkBytes.
    bool thumbnail = false;
    const GflLoadParams* params = nullptr;  // the load's parameters (depth, raw development)
};

// A resolution as the file information holds it: dots per inch rounded and
// cut to 0..65535 (files store up to 2^32 dots a metre or 65535 a
// centimetre); 0 for what is not a number.
inline uint16_t DotsPerInch(double dots)
{
    return dots >= 65535.0 ? 65535 : dots > 0 ? uint16_t(dots + 0.5) : 0;
}

// Decodes one picture file row by row, top row first. The caller calls
// readHeader, optionally reduceTo, then start and readRow once per row.
class PictureReader
{
public:
    virtual ~PictureReader() = default;

    // Reads the file's header: fills info's picture fields (size, components,
    // bits, colour model, compression, resolution) and sets width, height and
    // layout of the rows to come.
    virtual GflError readHeader(GflFileInformation& info) = 0;

    // Asks for rows of at least width x height when the format can deliver a
    // reduced picture cheaply; width, height and layout are updated. Readers
    // that cannot keep the full size.
    virtual GflError reduceTo(int /*width*/, int /*height*/) { return GFL_NO_ERROR; }

    virtual GflError start() { return GFL_NO_ERROR; }

    // The next row in `layout`, width pixels.
    virtual GflError readRow(uint8_t* row) = 0;

    // Readers that hold the whole picture after start may write every row
    // at once (rows stride bytes apart) instead of row by row.
    virtual bool canReadAll() const { return false; }
    virtual GflError readAll(uint8_t* /*data*/, size_t /*stride*/) { return GFL_ERROR_FILE_READ; }

    int width = 0;
    int height = 0;
    PixelLayout layout;
};

// Writes a checked record into an open file.
using FormatWriter = GflError (*)(FILE* file, const GflBitmap& bitmap, const GflSaveParams& params);
using FormatRecogniser = bool (*)(const uint8_t* head, size_t size);
using ReaderMaker = std::unique_ptr<PictureReader> (*)(FILE* file, const ReaderOptions& options);

// Row flags.
constexpr uint32_t kTryByContent = 1;  // tried on files whose extension names no format

// A format: either the kit's own code (recogniser, reader, writer on C
// streams) or a format module's (reader on a lent handle, writer on a new
// file, type list).
struct FormatRow
{
    uint32_t flags;
    const char* name;         // short name, as FormatIndexByName takes it
    const char* description;  // shown in GflFileInformation
    const char* extensions;   // lower case, blank-separated
    FormatRecogniser recognise;
    ReaderMaker makeReader;
    FormatWriter write;
    ModuleReader moduleRead = nullptr;
    ModuleWriter moduleWrite = nullptr;
    ModuleTypeList typeList = nullptr;

    bool reads() const { return makeReader || moduleRead; }
    bool writes() const { return write || moduleWrite; }
    // The extension (without its dot, any case) is one of the row's.
    bool lists(const char* extension) const;
};

int FormatCount();
// The row at index, or null outside the table.
const FormatRow* FormatAt(int index);

// Format modules.
bool IsJpeg(const uint8_t* head, size_t size);
std::unique_ptr<PictureReader> MakeJpegReader(FILE* file, const ReaderOptions& options);
GflError WriteJpeg(FILE* file, const GflBitmap& bitmap, const GflSaveParams& params);

bool IsPng(const uint8_t* head, size_t size);
std::unique_ptr<PictureReader> MakePngReader(FILE* file, const ReaderOptions& options);
GflError WritePng(FILE* file, const GflBitmap& bitmap, const GflSaveParams& params);

bool IsTiff(const uint8_t* head, size_t size);
std::unique_ptr<PictureReader> MakeTiffReader(FILE* file, const ReaderOptions& options);
GflError WriteTiff(FILE* file, const GflBitmap& bitmap, const GflSaveParams& params);

// Camera raw files; no recogniser: the row is tried first for the raw file
// names (IsRawFileName), and the others follow when LibRaw refuses the file.
std::unique_ptr<PictureReader> MakeRawReader(FILE* file, const ReaderOptions& options);
// Index of the "raw" row.
int RawFormatIndex();

// Loads the file through one module reader, as a table row holding it would
// (box 0 x 0: a full load); for the framework's tests.
GflError LoadWithModule(const char* path, ModuleReader reader, const GflLoadParams* params, int boxWidth,
                        int boxHeight, GflBitmap** bitmap, GflFileInformation* info);

// Saves through a module's writer into the file at path.
GflError SaveWithModule(const FormatRow& format, const char* path, const GflBitmap& bitmap,
                        const GflSaveParams& params);

// Radiance HDR (a module).
KitStatus HdrLoad(GflIoHandle* handle, GflLoadContext* context);
KitStatus HdrSave(const GflIoSource* source, GflSaveContext* context);
void HdrFormatTypes(uint32_t types[7]);

// OpenEXR (a module).
KitStatus ExrLoad(GflIoHandle* handle, GflLoadContext* context);
KitStatus ExrSave(const GflIoSource* source, GflSaveContext* context);
void ExrFormatTypes(uint32_t types[7]);

// Photoshop documents (modules).
KitStatus PsdLoad(GflIoHandle* handle, GflLoadContext* context);
KitStatus PsbLoad(GflIoHandle* handle, GflLoadContext* context);
KitStatus PsdSave(const GflIoSource* source, GflSaveContext* context);
KitStatus PsbSave(const GflIoSource* source, GflSaveContext* context);
void PsdFormatTypes(uint32_t types[7]);
}  // namespace imagekit
