// ZImage: one picture in memory, held as the image-format kit's bitmap record.
//
// The image owns its record and every block the record points to; all of them
// come from the kit's allocation hooks (KitMalloc), so the kit's FreeBitmap
// releases records made here and records made by the kit alike.
//
// Pixel layout: Height rows from the top, row y at Data + y * BytesPerLine;
// within a row Width pixels of BytesPerPixel bytes, components interleaved in
// the type's order (grey; RGB: red, green, blue; RGBA: red, green, blue,
// alpha), 8-bit and 16-bit unsigned or 32-bit float. Images made by Allocate
// have unpadded rows; records loaded by the kit may have padded ones, so rows
// are always reached through bytesPerLine(). One image holds less than 2^31
// bytes of pixels.
//
// Failures are thrown as ZException with a file-and-line where-text: "Invalid
// Bitmap" when the image is empty (or of a type or depth an operation does not
// handle), "Invalid Parameter" for an unusable argument, "Not enough memory".
// No locks: one thread uses an image at a time.
#pragma once

#include "core/ZException.h"
#include "imagekit/ImageKit.h"
#include "primitives/Primitives.h"

#include <cstddef>
#include <cstdint>

class ZImage
{
public:
    // An empty image.
    ZImage();
    // Allocate (cols, rows, type, bits, clear).
    ZImage(int cols, int rows, uint16_t type, int bits, bool clear);
    // Deep copy through Copy.
    ZImage(const ZImage& other);
    // An unpadded image over data, which the image owns from this call on, even
    // when the constructor throws; data must come from KitMalloc and hold
    // rows * cols * bytes-per-pixel bytes.
    ZImage(int cols, int rows, uint8_t* data, uint16_t type, int bits);
    // Takes over a record made by the kit (LoadBitmap, ResizeBitmap ...) or
    // built with the kit's hooks; null gives an empty image.
    explicit ZImage(GflBitmap* record);
    ~ZImage();

    // Images are copied only through the copy constructor and Copy.
    ZImage& operator=(const ZImage&) = delete;

    // Replaces the contents with a new cols x rows image of the type and bits
    // per component (8, 16, 32; any depth from 8 to 64 is accepted), pixels
    // zeroed when clear is set. Components follow from the type: 1 for 1-bit,
    // grey and palette; 3 for RGB, BGR; 4 for RGBA, ABGR, BGRA, ARGB. A type
    // without a component count, a size below 1 or such a depth: "Invalid
    // Parameter"; 2^31 bytes of pixels or more, or no memory: "Not enough
    // memory". The image is empty after a failure.
    void Allocate(int cols, int rows, uint16_t type, int bits, bool clear);
    // Releases the record; the tone-map flag stays.
    void Free();
    // Replaces the contents with a deep copy of src (comment and metadata are
    // not copied); an empty src empties this image and leaves its tone-map
    // flag. Empty after a failure ("Not enough memory").
    void Copy(const ZImage& src);

    bool IsValid() const { return bitmap != nullptr; }
    // Width * Height * BytesPerPixel; 0 when empty.
    int64_t getSize() const;
    bool IsToneMap() const { return toneMap; }
    void setToneMap(bool value) { toneMap = value; }

    // Sets both resolutions (16 bits kept).
    void SetResolution(int dpi);
    // Zeroes Height * BytesPerLine bytes of pixels.
    void ClearBitmap();

    // Address of pixel (x, y), without a bounds check.
    uint8_t* getData(int x, int y) const
    {
        Check();
        return bitmap->Data + static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(bitmap->BytesPerLine) +
               static_cast<ptrdiff_t>(x) * bitmap->BytesPerPixel;
    }

    // Record fields; each throws "Invalid Bitmap" when the image is empty.
    int width() const { Check(); return bitmap->Width; }
    int getNCols() const { Check(); return bitmap->Width; }
    int height() const { Check(); return bitmap->Height; }
    int getNRows() const { Check(); return bitmap->Height; }
    int type() const { Check(); return bitmap->Type; }
    int getType() const { Check(); return bitmap->Type; }
    int bitsPerComponent() const { Check(); return bitmap->BitsPerComponent; }
    int getNDepth() const { Check(); return bitmap->BitsPerComponent; }
    int componentsPerPixel() const { Check(); return bitmap->ComponentsPerPixel; }
    int getNBands() const { Check(); return bitmap->ComponentsPerPixel; }
    int bytesPerPixel() const { Check(); return bitmap->BytesPerPixel; }
    int bytesPerLine() const { Check(); return static_cast<int>(bitmap->BytesPerLine); }

    // The record itself, null when empty: for kit calls and for readers of
    // fields without an accessor (LinePadding for texture uploads).
    GflBitmap* getBitmap() const { return bitmap; }

    // Makes dst a cols x rows version of this image, same type and depth:
    // area averaging when both dimensions shrink, cubic interpolation otherwise
    // (linear for sources under 4 pixels wide or high); an exact copy at the
    // same size. Grey, RGB and RGBA images of 8, 16 or 32 bits; dst may be this
    // image. method is not used. Failures ("Invalid Bitmap", "Invalid
    // Parameter", "Not enough memory") leave dst unchanged.
    void Resize(ZImage& dst, int cols, int rows, int method) const;
    // The same into this image.
    void ResizeInPlace(int cols, int rows, int method);

private:
    void Check() const
    {
        if (__builtin_expect(bitmap == nullptr, 0))
            ZTHROW(kInvalidBitmap);
    }
    // Releases the current record and takes over record.
    void Adopt(GflBitmap* record);

    GflBitmap* bitmap = nullptr;  // null exactly when the image is empty
    bool toneMap = false;         // carried by Copy; nothing acts on it
};

// Chooses the processor-specific build of every image primitive, once at
// start-up before any other thread uses an image. Returns the dispatch status
// (0, or a warning when the processor was not recognised).
PrimitiveStatus InitPrimitiveLibrary();
