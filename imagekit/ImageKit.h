// The image-format kit: the bitmap record that pictures live in, loading and
// saving picture files (JPEG, PNG, TIFF, Radiance HDR, OpenEXR, PSD/PSB;
// camera raw files are read), thumbnails, metadata, resizing, canvas and colour changes. Callers
// include this header only; format modules also KitModule.h.
//
// Conventions shared by every call:
// - Calls that can fail return a GflError: 0 success, one of the GFL_ERROR_*
//   codes otherwise. A failed call leaves no record behind (*out stays null) and
//   nothing allocated. No call throws.
// - Paths are NUL-terminated UTF-8 byte strings.
// - Every block of a record (the record itself, pixel rows, colour map,
//   comment, metadata, name) comes from the allocation hooks given to
//   InitLibrary, so records built by the caller with the same hooks and records
//   built here are released alike by FreeBitmap.
// - No call takes a lock; different pictures may be worked on from several
//   threads at once. InitLibrary runs once, before any other thread uses the kit.
#pragma once

#include <cstddef>
#include <cstdint>

using GflError = int16_t;

// Error codes. ErrorCodeName gives the text that reports show for each code.
constexpr GflError GFL_NO_ERROR = 0;
constexpr GflError GFL_ERROR_FILE_OPEN = 1;
constexpr GflError GFL_ERROR_FILE_READ = 2;
constexpr GflError GFL_ERROR_FILE_CREATE = 3;
constexpr GflError GFL_ERROR_FILE_WRITE = 4;
constexpr GflError GFL_ERROR_NO_MEMORY = 5;
constexpr GflError GFL_ERROR_UNKNOWN_FORMAT = 6;
constexpr GflError GFL_ERROR_BAD_BITMAP = 7;
constexpr GflError GFL_ERROR_BAD_FORMAT_INDEX = 10;
constexpr GflError GFL_ERROR_BAD_PARAMETERS = 50;

// The code's name, e.g. "GFL_ERROR_FILE_OPEN"; "GFL_NO_ERROR" for 0 and
// "GFL_UNKNOWN_ERROR" for any code not listed above. The text is static.
const char* ErrorCodeName(int code);

// Bitmap types: the pixel layout of a record. Components are interleaved in
// the order the name gives, each in the machine's byte order.
using GflBitmapType = uint16_t;
constexpr GflBitmapType GFL_BINARY = 0x0001;  // 1 bit per pixel, packed, first pixel in the high bit
constexpr GflBitmapType GFL_GREY = 0x0002;
constexpr GflBitmapType GFL_COLORS = 0x0004;  // 8-bit palette indexes into ColorMap
constexpr GflBitmapType GFL_RGB = 0x0010;
constexpr GflBitmapType GFL_RGBA = 0x0020;
constexpr GflBitmapType GFL_BGR = 0x0040;
constexpr GflBitmapType GFL_ABGR = 0x0080;
constexpr GflBitmapType GFL_BGRA = 0x0100;
constexpr GflBitmapType GFL_ARGB = 0x0200;

// Row order of a record: 0, the only one the kit makes, has the first row at
// the top.
constexpr uint16_t GFL_TOP_LEFT = 0;

// The 1024-byte palette block of a GFL_COLORS record.
struct GflColorMap
{
    uint8_t Red[256];
    uint8_t Green[256];
    uint8_t Blue[256];
    uint8_t Alpha[256];
};

// Kinds of metadata block (GflMetaData::Kind).
constexpr uint32_t GFL_METADATA_EXIF = 1;  // "Exif\0\0" followed by a TIFF structure
constexpr uint32_t GFL_METADATA_IPTC = 2;  // IPTC-IIM datasets
constexpr uint32_t GFL_METADATA_ICC = 3;   // an ICC profile

// One metadata block (EXIF, IPTC, ICC) kept with a loaded picture; the
// blocks form a list. Each node and its Data are separate hook blocks.
struct GflMetaData
{
    GflMetaData* Next;
    uint32_t Kind;
    uint32_t Size;
    uint8_t* Data;
};

// The bitmap record. Row y starts at Data + y * BytesPerLine; BytesPerLine may
// exceed Width * BytesPerPixel when rows are aligned (LinePadding).
struct GflBitmap
{
    GflBitmapType Type;
    uint16_t Origin;
    int32_t Width;
    int32_t Height;
    uint32_t BytesPerLine;
    int16_t LinePadding;          // row alignment in bytes
    uint16_t BitsPerComponent;    // 8, 16 or 32 (IEEE single float); 1 for GFL_BINARY
    uint16_t ComponentsPerPixel;  // 1, 3 or 4
    uint16_t BytesPerPixel;       // BitsPerComponent / 8 * ComponentsPerPixel
    uint16_t Xdpi;
    uint16_t Ydpi;
    int16_t TransparentIndex;     // palette index shown transparent, -1 for none
    int32_t ColorUsed;            // palette entries
    GflColorMap* ColorMap;
    uint8_t* Data;
    char* Comment;
    GflMetaData* MetaData;
    int32_t XOffset;
    int32_t YOffset;
    char* Name;
};

namespace imagekit
{
// Pixel blocks of a record stay below this size (2^31 bytes): offsets into
// them are signed 32-bit numbers in the image container, which keeps the same
// limit for its own images.
//
// The fuzz tree (ORT_FUZZ_TREE) scales this limit and the thumbnail's below
// down 32 times, so that the largest picture a small input may validly hold
// (a white fax page of a few kilobytes, a flat PNG of 64 KB) is decoded
// within the seconds allowed an input under its instrumentation; every check
// against them runs alike.
#ifdef ORT_FUZZ_TREE
constexpr int kLimitShift = 5;
#else
constexpr int kLimitShift = 0;
#endif
constexpr int64_t kMaxPixelBytes = int64_t(1) << (31 - kLimitShift);

// A thumbnail (LoadThumbnail) holds, besides itself, what is bounded here
// (2^28 bytes), never the whole picture:
// - its area reduction, one row of sums as wide as the source (4 bytes a
//   sample, 8 for whole ratios of 16-bit samples past 65537 rows): any
//   picture of 32 rows or more that loads whole fits, rows up to 2^26
//   samples (16 million RGBA pixels). A wider one is refused with
//   GFL_ERROR_NO_MEMORY when its first row comes;
// - what a reader decodes before the reduction sees a row, sized from the
//   header: TIFF's strip of every plane, or its row of tiles and the tile,
//   an interlaced PNG picture, palette indexes waiting for the palette (a
//   progressive JPEG's coefficients are allowed what a whole load allows:
//   reserved, they cost only what the scans fill). A row of 512-row tiles
//   of a 16-bit RGBA panorama 32000 pixels wide (the widest 2:1 one that
//   loads whole at 8 bits) fits, while a header of a few bytes costs no more
//   than this (its data decoded within a couple of seconds). A file that would pass it is
//   refused with GFL_ERROR_NO_MEMORY before anything is decoded.
constexpr int64_t kMaxThumbnailWorkBytes = int64_t(1) << (28 - kLimitShift);

// The one table of components per pixel of a bitmap type (1 for GFL_BINARY,
// GFL_GREY and GFL_COLORS, 3 for RGB and BGR, 4 for the four orders with
// alpha); 0 for a type no layer handles.
int ComponentsOfType(GflBitmapType type);

// The one depth rule: GFL_BINARY has 1 bit, GFL_COLORS 8, every other known
// type 8, 16 or 32 (float) bits per component.
bool DepthFitsType(GflBitmapType type, int bits);

// The one resampler of the kit and the layers above: area averaging when both
// sides shrink, cubic interpolation otherwise, the nearest pixel when asked.
// Returns the primitive library's interpolation mode for that choice.
int ResizeInterpolation(int width, int height, int cols, int rows, bool nearest);

// Resamples a width x height block of `channels` (1, 3 or 4) samples of `bits`
// (8, 16, 32 float) into cols x rows at dst. Steps are in bytes. Area
// reductions run in bands of rows, whose arithmetic a thumbnail load fed row
// by row restates, so both give the same pixels. Returns
// GFL_ERROR_NO_MEMORY when the work buffer cannot be had (or would reach 2^31
// bytes) and GFL_ERROR_BAD_PARAMETERS for sizes or layouts it cannot take.
GflError ResizePixels(const uint8_t* src, int width, int height, int srcStep, uint8_t* dst, int cols, int rows,
                      int dstStep, int channels, int bits, bool nearest);
}  // namespace imagekit

// Load flags (GflLoadParams::Flags). Bits not listed are accepted and ignored.
constexpr uint32_t GFL_LOAD_FORCE_COLOR_MODEL = 0x0010;   // deliver ColorModel's bitmap type
constexpr uint32_t GFL_LOAD_ORIGINAL_DEPTH = 0x0200;      // keep 16 bits and float; else 8 bits
constexpr uint32_t GFL_LOAD_METADATA = 0x0400;            // attach the file's EXIF, IPTC and ICC blocks
constexpr uint32_t GFL_LOAD_EMBEDDED_THUMBNAIL = 0x2000;  // a thumbnail stored in the file may serve

struct GflLoadParams
{
    uint32_t Flags;
    int32_t FormatIndex;     // -1: recognise the format from the file's content
    GflBitmapType ColorModel;  // wanted type under GFL_LOAD_FORCE_COLOR_MODEL
    uint16_t LinePadding;    // row alignment in bytes of the loaded record; 4 by default
    uint8_t DefaultAlpha;    // alpha (on the 8-bit scale) given to pictures without one
    // Camera raw development (files the "raw" row reads).
    uint8_t RawAutoWhiteBalance;
    uint8_t RawCameraWhiteBalance;
    uint8_t RawAutoBrightness;
    float RawGamma;
    float RawBrightness;
    float RawRedScaling;
    float RawBlueScaling;
};

// Colour models of a file (GflFileInformation::ColorModel).
constexpr uint16_t GFL_CM_RGB = 0;
constexpr uint16_t GFL_CM_GREY = 1;
constexpr uint16_t GFL_CM_CMY = 2;
constexpr uint16_t GFL_CM_CMYK = 3;
constexpr uint16_t GFL_CM_YCBCR = 4;
constexpr uint16_t GFL_CM_YUV16 = 5;
constexpr uint16_t GFL_CM_LAB = 6;

// Compression codes (GflSaveParams::Compression for TIFF, and
// GflFileInformation::Compression). PNG takes its zlib level (0 to 9) in the
// same field instead; TIFF writes codes it does not know uncompressed.
constexpr uint16_t GFL_NO_COMPRESSION = 0;
constexpr uint16_t GFL_RLE = 1;  // PackBits in TIFF
constexpr uint16_t GFL_LZW = 2;
constexpr uint16_t GFL_JPEG_COMPRESSION = 3;  // reported for JPEG data; never written to TIFF
constexpr uint16_t GFL_ZIP = 4;
constexpr uint16_t GFL_UNKNOWN_COMPRESSION = 255;

// What a load learned about the file. Width, height, components and bits per
// component describe the stored picture (a palette counts its colour entries:
// 3, or 4 with transparency; depths below 8 bits count as 8).
struct GflFileInformation
{
    int32_t FormatIndex;
    char FormatName[8];
    char Description[64];
    int32_t Width;
    int32_t Height;
    uint16_t ComponentsPerPixel;
    uint16_t BitsPerComponent;
    uint16_t ColorModel;
    uint16_t Compression;
    char CompressionDescription[32];
    uint16_t Xdpi;
    uint16_t Ydpi;
    int32_t NumberOfImages;
    int64_t FileSize;
    void* ExtraInfos;  // released by FreeFileInformation
};

struct GflSaveParams
{
    uint32_t Flags;
    int32_t FormatIndex;   // from FormatIndexByName; -1 gives GFL_ERROR_BAD_FORMAT_INDEX
    uint16_t Compression;  // TIFF: compression code; PNG: zlib level
    int16_t Quality;       // JPEG: 0 to 100
};

// ChangeColorDepth modes. GFL_MODE_TO_256GREY gives 8-bit grey from any
// depth; the others keep the depth (palette and binary pictures give 8 bits).
constexpr uint32_t GFL_MODE_TO_256GREY = 9;
constexpr uint32_t GFL_MODE_TO_RGB = 20;
constexpr uint32_t GFL_MODE_TO_RGBA = 21;
constexpr uint32_t GFL_MODE_TO_BGR = 22;
constexpr uint32_t GFL_MODE_TO_ABGR = 23;
constexpr uint32_t GFL_MODE_TO_BGRA = 24;
constexpr uint32_t GFL_MODE_TO_ARGB = 25;

// ResizeBitmap methods: GFL_RESIZE_QUICK takes the nearest pixel; every other
// value averages the covered area when both sides shrink and interpolates
// cubically otherwise (ResizePixels). Palette and 1-bit pictures always take
// the nearest pixel.
constexpr uint32_t GFL_RESIZE_QUICK = 0;
constexpr uint32_t GFL_RESIZE_BILINEAR = 1;

// Allocation hooks. The context is the user value given to InitLibrary.
using GflMallocHook = void* (*)(size_t size, const char* context);
using GflReallocHook = void* (*)(void* ptr, size_t size);
using GflFreeHook = void (*)(void* ptr, const char* context);

// Installs the allocation hooks (all three, or none to go back to the C
// library's) and readies the kit. Returns GFL_ERROR_BAD_PARAMETERS when only
// some hooks are given; the previous hooks then stay.
GflError InitLibrary(GflMallocHook mallocHook, GflReallocHook reallocHook, GflFreeHook freeHook,
                     void* userParam);
// LZW coding is always available; the switch is accepted for callers that set it.
void EnableLzw(bool enable);

// Blocks from the installed hooks, for callers that fill records themselves.
void* KitMalloc(size_t size);
void* KitCalloc(size_t count, size_t size);
void* KitRealloc(void* ptr, size_t size);
void KitFree(void* ptr);

// Defaults: no flags, FormatIndex -1, ColorModel GFL_RGB, rows aligned to 4
// bytes, DefaultAlpha 255; raw development with the camera's white balance,
// automatic brightness, gamma 0.6, brightness and scalings 1.
void DefaultLoadParams(GflLoadParams* params);

// Loads the whole picture into a new record. Pictures arrive as GFL_GREY,
// GFL_RGB or GFL_RGBA (palette, 1-bit, grey with alpha and CMYK files are
// expanded), first row at the top, with 8 bits per component unless
// GFL_LOAD_ORIGINAL_DEPTH keeps 16 bits or float. A picture whose pixel block
// would reach 2^31 bytes is refused with GFL_ERROR_NO_MEMORY. No pixel comes
// that the file did not provide: a chunk, strip or tile whose decoded size
// differs from what the header asks for fails the load (thumbnails too) with
// GFL_ERROR_FILE_READ. params may be null (defaults); info may be null.
GflError LoadBitmap(const char* filename, GflBitmap** bitmap, const GflLoadParams* params,
                    GflFileInformation* info);

// Loads the picture reduced to fit width x height, keeping its proportions,
// without a border; a picture that already fits keeps its size. JPEG files are
// decoded at a reduced scale. With GFL_LOAD_EMBEDDED_THUMBNAIL a thumbnail
// stored in the file serves when its proportions match the picture's and it is at
// least the fitted size. info describes the file, not the thumbnail. A
// picture whose reduction or decoding would hold kMaxThumbnailWorkBytes or
// more is refused with GFL_ERROR_NO_MEMORY.
GflError LoadThumbnail(const char* filename, int32_t width, int32_t height, GflBitmap** bitmap,
                       const GflLoadParams* params, GflFileInformation* info);

// Resamples src to width x height into a new record (*dst), or into src itself
// when dst is null. Type, depth and row alignment stay.
GflError ResizeBitmap(GflBitmap* src, GflBitmap** dst, int32_t width, int32_t height,
                      uint32_t method, uint32_t flags);

// Converts src to another layout (GFL_MODE_* above) into a new record (*dst),
// or in place when dst is null. param is reserved.
GflError ChangeColorDepth(GflBitmap* src, GflBitmap** dst, uint32_t mode, uint32_t param);

// Releases a record and every block it points to; null is ignored.
void FreeBitmap(GflBitmap* bitmap);
// Releases what a load put into the information (the record itself is the caller's).
void FreeFileInformation(GflFileInformation* info);

// Defaults: FormatIndex -1, Quality 70, Compression 6.
void DefaultSaveParams(GflSaveParams* params);

// Index of the format with this short name ("jpeg", "png", "tiff", "hdri",
// "exr", "psd", "psb", "raw"), or -1. A load without
// a format index tries raw files (by name) with LibRaw first, then the formats
// listing the file's extension, then those that recognise a file by content.
int32_t FormatIndexByName(const char* name);

// Saves the record in params->FormatIndex's format. The file is written beside
// the target and renamed over it only when complete, so a failed save never
// leaves a damaged file in place of a good one. JPEG drops alpha and stores 8
// bits; PNG stores 8 or 16 bits (float as 16); TIFF stores 8, 16 and float grey,
// RGB and RGBA losslessly; HDR stores RGB as RGBE (Compression 0 flat
// scanlines, otherwise run-length ones); EXR stores RGBA halves (Compression
// 0 none, 1 RLE, 3 ZIP, 4 PIZ, 5 PXR24, 6 B44, 7 B44A, others ZIPS); PSD and
// PSB store one flat picture (grey or RGB, with alpha, 8 or 16 bits; float
// as 32-bit, which no reader takes).
GflError SaveBitmap(const char* filename, const GflBitmap* bitmap, const GflSaveParams* params);

// A fill colour, each component on the 8-bit scale (0 to 255); pictures of
// other depths take the same fraction of their full value.
struct GflColor
{
    uint16_t Red;
    uint16_t Green;
    uint16_t Blue;
    uint16_t Alpha;
};

// Puts the picture on a canvas of width x height, into a new record (*dst) or
// into src itself when dst is null. anchor 0 to 8 places the picture in
// reading order (0 top left, 4 centre, 8 bottom right); centred offsets are
// (canvas - picture) / 2 rounded down. The uncovered canvas takes fill (null:
// black, transparent); a smaller canvas crops. Grey takes the fill's
// luminance, palette pictures its nearest entry. GFL_ERROR_BAD_PARAMETERS for
// a size below 1 or an anchor above 8.
GflError ResizeCanvas(GflBitmap* src, GflBitmap** dst, int32_t width, int32_t height, uint32_t anchor,
                      const GflColor* fill);

// Metadata of a loaded picture (present when it was loaded with
// GFL_LOAD_METADATA and the file carries the block).
bool HasExif(const GflBitmap* bitmap);
bool HasIptc(const GflBitmap* bitmap);
bool HasIccProfile(const GflBitmap* bitmap);

// One EXIF tag with its value as text. Flag tells where it was stored: 1 the
// first directory, 2 the EXIF directory, 4 GPS, 8 interoperability, 16 the
// thumbnail directory, 32 the camera maker's notes (Name is exiv2's tag name
// there, e.g. "LensIDNumber"), 0 elsewhere. Value texts: Orientation
// "RightTop (6)"; ExposureTime, ExposureBiasValue and the focal-plane
// resolutions as the stored fraction "1/250"; FNumber and FocalLength as a
// decimal with up to 2 places "2.8"; ShutterSpeedValue "1/60" (or seconds
// with one decimal below 1/2 s); FocalPlaneResolutionUnit "None", "Inch",
// "cm", "mm", "um"; text up to its first zero; any other value exiv2's raw
// text ("154").
struct GflExifTag
{
    uint32_t Flag;
    uint32_t Tag;
    char* Name;
    char* Value;
};

struct GflExifTagList
{
    uint32_t NumberOfItems;
    GflExifTag* Items;
};

// One stored EXIF entry (maker notes aside): tag, TIFF type and the value's
// bytes as stored, in the block's byte order (UserComment with its 8-byte
// character code).
struct GflExifEntryList
{
    uint16_t Tag;
    uint16_t Format;
    uint8_t* Data;
    uint32_t Length;
    GflExifEntryList* Next;
};

// The record's EXIF tags, maker notes included when withMakerNotes is not 0;
// null without an EXIF block or when the block is damaged.
GflExifTagList* GetExifTags(const GflBitmap* bitmap, int32_t withMakerNotes);
// The record's stored EXIF entries as a chain; null without an EXIF block.
GflExifEntryList* GetExifEntries(const GflBitmap* bitmap);
void FreeExifTags(GflExifTagList* list);
void FreeExifEntries(GflExifEntryList* list);

namespace imagekit
{
// The path ends, in any letter case, with the extension of a camera raw
// format (".nef", ".cr2", ".dng" and the like), which the "raw" row reads.
bool IsRawFileName(const char* path);
}  // namespace imagekit
