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

    // Region copies and pixel-format conversion. Grey, RGB and RGBA images of
    // 8, 16 and 32 (float) bits; depth conversions map full value onto full
    // value (255, 65535, 1.0), float saturates into the integer depths, colour
    // into grey takes the weighted sum 0.299, 0.587, 0.114, and a destination
    // alpha without a source alpha gets the full value. Every operation checks
    // its arguments and allocates its temporaries before it writes anything.

    // Copies the w x h region at (x, y) into dst at (dstX, dstY), converted to
    // dst's type and depth; other pixels of dst stay. The region must lie
    // inside both images ("Invalid Parameter"); a width or height below 1
    // copies nothing. "Invalid Bitmap" for an empty or unsupported image.
    void CopyRegion(int x, int y, int w, int h, ZImage& dst, int dstX, int dstY) const;
    // Makes dst a copy of this image in the type and depth; dst may be this
    // image, and is unchanged after a failure.
    void ConvertTo(ZImage& dst, uint16_t type, int bits) const;
    // Copies this image into dst at (x, y), clipped at dst's right and bottom
    // edges; (x, y) must lie inside dst.
    void Paste(ZImage& dst, int x, int y) const;
    // Makes dst a grey image of depth bits (8, 16, 32) holding this RGBA
    // image's alpha channel.
    void ExtractAlpha(ZImage& dst, int bits) const;
    // Writes a grey image of this image's size into the alpha channel of this
    // RGBA image, converted to this image's depth.
    void SetAlpha(const ZImage& grey);

    // Composites this image over dst at (x, y) by its straight alpha (clamped
    // to [0, 1]), clipped like Paste: per colour sample, in float,
    // d = trunc(d * (1 - a) + a * c) for integer depths, with c this image's
    // colour in dst's layout; dst's alpha channel stays. An image without
    // alpha is pasted opaque.
    void PasteBlend(ZImage& dst, int x, int y) const;
    // Sample by sample with an image of the same size, type and depth: 8- and
    // 16-bit images get (this + other) / 2, ties to even; float images the sum.
    void AddInPlace(const ZImage& other);
    // 8- and 16-bit: max(0, this - other) / 2, ties to even; float: the difference.
    void SubtractInPlace(const ZImage& other);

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
