// What format modules (Radiance HDR, Photoshop, OpenEXR) use of the kit: I/O
// handles, the load framework that turns the rows a module hands over into a
// record, the save framework that hands a record's rows to a module, and the
// statuses modules return. Modules never throw.
#pragma once

#include "imagekit/ImageKit.h"

#include <cstddef>
#include <cstdint>

// --- statuses a module returns (they are not kit error codes) ---
using KitStatus = int16_t;
constexpr KitStatus KIT_OK = 0;
constexpr KitStatus KIT_NO_MEMORY = 1;
constexpr KitStatus KIT_NOT_THIS_FORMAT = 2;  // the kit goes on with the next format
constexpr KitStatus KIT_OPEN_FAILED = 3;
constexpr KitStatus KIT_READ_ERROR = 4;
constexpr KitStatus KIT_CANNOT_CREATE = 5;
constexpr KitStatus KIT_WRITE_ERROR = 6;
constexpr KitStatus KIT_UNSUPPORTED = 9;

// --- I/O ---
struct GflIoHandle;  // an open file

// The file a writer creates: the kit names a new file beside the target,
// which replaces the target once the module succeeded.
struct GflIoSource
{
    const char* Path;
};

constexpr int GFL_IO_READ = 17;
constexpr int GFL_IO_WRITE = 18;       // created or truncated
constexpr int GFL_IO_READ_WRITE = 27;  // created or truncated

GflIoHandle* IoOpen(const GflIoSource* source, int mode);  // null on failure
void IoClose(GflIoHandle* handle);                        // null is ignored
size_t IoRead(GflIoHandle* handle, void* buffer, size_t size, size_t count);  // whole items read
size_t IoWrite(GflIoHandle* handle, const void* buffer, size_t size, size_t count);
int IoSeek64(GflIoHandle* handle, int64_t offset, int whence);  // 0, or -1 on failure
int64_t IoTell64(GflIoHandle* handle);                          // -1 on failure
// Big-endian integers; bytes past the end of the file read as 0. The writers
// return the last byte's value, or -1 when the write failed.
uint16_t IoReadWordMsbf(GflIoHandle* handle);
uint32_t IoReadLongMsbf(GflIoHandle* handle);
int IoWriteWordMsbf(GflIoHandle* handle, uint16_t value);
int IoWriteLongMsbf(GflIoHandle* handle, uint32_t value);

// PackBits: a header n up to 127 copies the next n + 1 bytes, 129 to 255
// repeats the next byte 257 - n times, 128 does nothing. Fills exactly count
// bytes (a packet that would go past count is cut); 0, or 4 when the file ends first.
int PackBitsDecode(GflIoHandle* handle, uint8_t* output, size_t count);

// --- load framework ---
namespace imagekit
{
class ModuleLoad;
}

struct GflLoadContext
{
    bool Thumbnail;          // a reduced picture will do
    int32_t WantedWidth;     // the box a thumbnail must fit
    int32_t WantedHeight;
    bool KeepDepth;          // 16-bit and float samples are kept; else 8 bits are enough
    char Message[64];        // a module's reason for a failure (at most 63 characters)
    const char* Path;        // the file's path, for messages (the handle is the file)
    imagekit::ModuleLoad* Kit;
};

// Row flags of a load description.
constexpr uint32_t GFL_ROW_BGR = 8;                 // 8-bit colour rows in the order B, G, R
constexpr uint32_t GFL_ROW_PLANAR = 0x10000;        // each channel's row in turn
constexpr uint32_t GFL_ROW_BIG_ENDIAN16 = 0x4000000;  // 16-bit samples most significant byte first

// What a module delivers. Components of 8, 16 or 32 (float) bits; one
// component of 24 or 32 bits means packed 8-bit RGB or RGBA. Rows of one 8-bit
// component with ColorModel GFL_CM_RGB are palette indexes (the palette comes
// with EndLoad; without one they read as grey).
struct GflLoadDescription
{
    char Text[64];              // the format's description; empty: the table's
    uint16_t ColorModel;        // GFL_CM_RGB, GFL_CM_GREY, GFL_CM_CMYK or GFL_CM_LAB, for the information
    int32_t Width;              // delivered rows
    int32_t Height;
    uint16_t ComponentsPerPixel;
    uint16_t BitsPerComponent;
    uint32_t BytesPerLine;      // bytes of one delivered row (every plane of it)
    uint32_t Flags;             // GFL_ROW_*
    uint16_t Channels16;        // components of 16 bits, for the information
    uint16_t ChannelsFloat;     // components of float, for the information
    uint16_t Compression;
    int32_t FileWidth;          // the picture in the file
    int32_t FileHeight;
    uint16_t FileComponents;
    uint16_t FileBits;
};

void InitLoadInfo(GflLoadDescription* description);
// Prepares the record for the rows to come. Statuses: 1 when the record
// would reach 2^31 bytes or memory runs out, 9 for rows the kit cannot take.
KitStatus BeginLoad(GflLoadContext* context, const GflLoadDescription* description);
// Hands over the next row (row -1) of BytesPerLine bytes. Non-zero asks the
// module to stop.
KitStatus PutLines(GflLoadContext* context, int32_t row, const void* data);
// Ends the rows; paletteLayout 0x110 with bits 8 gives a palette of 256 red,
// then 256 green, then 256 blue bytes for index rows; 0 gives none.
KitStatus EndLoad(GflLoadContext* context, uint32_t paletteLayout, int bits, const uint8_t* palette);

// --- save framework ---
namespace imagekit
{
class RowSupplier;
}

struct GflSaveContext
{
    uint16_t PictureType;        // 2 grey, 16 colour
    uint32_t ColorTypeMask;      // 0
    int32_t Width;
    int32_t Height;
    uint16_t BitsPerComponent;   // 8, 16 or 32 (float)
    uint16_t ComponentsPerPixel; // 1, 3 or 4
    uint16_t Xdpi;
    uint16_t Ydpi;
    const uint8_t* Exif;         // "Exif\0\0" and a TIFF structure, or null
    uint32_t ExifSize;
    uint16_t Compression;        // GflSaveParams::Compression
    int16_t Quality;
    imagekit::RowSupplier* Kit;
};

// The rows a writer asks for.
struct GflSaveDescription
{
    char Format[8];
    uint16_t ComponentsPerPixel;  // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA (alpha full when none)
    uint16_t BitsPerComponent;    // 8, 16, 32 (float)
    uint32_t BytesPerLine;        // filled by BeginSave
    uint32_t Flags;               // GFL_ROW_PLANAR, GFL_ROW_BIG_ENDIAN16
    uint8_t* Line;                // GetLines fills this row (owned by the kit)
};

void InitSaveInfo(GflSaveDescription* description);
KitStatus BeginSave(GflSaveContext* context, GflSaveDescription* description);
// Fills description->Line with row `row` (count must be 1).
KitStatus GetLines(GflSaveContext* context, int32_t row, int32_t count);
void EndSave(GflSaveContext* context);

// --- a module's table entries ---
using ModuleReader = KitStatus (*)(GflIoHandle* handle, GflLoadContext* context);
using ModuleWriter = KitStatus (*)(const GflIoSource* source, GflSaveContext* context);
// Fills the seven bitmap-type masks the writer takes.
using ModuleTypeList = void (*)(uint32_t types[7]);
