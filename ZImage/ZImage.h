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
    // per component, pixels zeroed when clear is set. Types and depths follow
    // the kit's one rule (imagekit::ComponentsOfType, DepthFitsType): 1 bit
    // for 1-bit pictures (packed rows), 8 for palettes, 8, 16 or 32 otherwise;
    // 1 component for 1-bit, grey and palette; 3 for RGB, BGR; 4 for RGBA,
    // ABGR, BGRA, ARGB. Another type or depth, or a size below 1: "Invalid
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

    // --- Picture files ---
    // Paths are UTF-8. Kit failures are reported with ThrowGflError, missing
    // files with ThrowIfFileNotFound; where no operation name is given the
    // where-text is the file and line. A failed load leaves the image empty, a
    // failed save leaves the image and any file already at the path as they were.

    // Loads the whole file into this empty image: 8 bits per component, or the
    // file's own depth with keepDepth. "Invalid Bitmap" when the image is not
    // empty, "Invalid Parameter" for an empty path; file and kit errors are
    // tagged "ID_Read".
    void ID_Read(const std::string& path, bool keepDepth);
    // Releases the picture, then loads the file converted by the kit to the
    // bitmap type, keeping the file's depth. Errors tagged "Read" (missing
    // file) or with the file and line (kit).
    void Read(const std::string& path, uint16_t type);
    // Loads the file at exactly cols x rows into this empty image. JPEG files
    // (names ending in jpg or jpeg, any case) are decoded at a reduced scale by
    // the kit's thumbnail loader, 8 bits, then stretched to the exact size when
    // the proportions differ; a failed stretch leaves the fitted picture. Other
    // files are read whole (ID_Read) and resized. Errors as ID_Read, tagged
    // "ID_ReadReduced" on the JPEG path.
    void ID_ReadReduced(const std::string& path, bool keepDepth, int cols, int rows);
    // Saves through the kit in format ("jpeg"/"jpg", "png", "tiff"/"tif",
    // "hdri"/"hdr", "exr", any case), quality as SetSaveQuality maps it; -1
    // keeps the kit's defaults. "Invalid Bitmap" for an empty image or a depth
    // other than 8, 16, 32 (tested before the arguments); "Invalid Parameter"
    // for an empty path or format; a full disk or an unwritable file gives
    // ThrowWriteError's message, any other failure the kit's code.
    void Write(const std::string& path, std::string format, int quality) const;
    // Saves as TIFF with the kit's default settings (the disk cache's files).
    // Errors tagged "ID_WriteToCache".
    void ID_WriteToCache(const std::string& path) const;
    // In-place layout change by the kit (mode: GFL_MODE_*, e.g. 9 for 8-bit
    // grey) of an 8-bit image; any other depth is "Invalid Bitmap". Kit errors
    // tagged "Convert".
    void Convert(int mode, int param);

    // Debugging dumps, PNG with the kit's default settings (Write with quality
    // -1): the alpha channel of an RGBA image as 8-bit grey; the image as 8-bit
    // RGB; the image as 8-bit RGBA. Errors as ExtractAlpha, ConvertTo and Write.
    void WriteAlphaPng(const std::string& path) const;
    void WriteRgbPng(const std::string& path) const;
    void WriteRgbaPng(const std::string& path) const;

    // Sanity check of a float image: 1 for the first component above 1e9, -1
    // for one below 0, 2 for a NaN (tested in that order, the first such
    // component decides and is logged), 0 when clean or not a float image.
    int CheckValues() const;
    // Writes the pixels of an RGBA image of 8, 16 or 32 bits, headerless, into
    // a new file folder/BRV2_<counter:4><width:6><height:6><bits:3>.tmp and
    // returns its name. The counter is process-wide; a name already taken is
    // skipped, the file is created afresh (never through a link), readable by
    // its owner only. Other images: "Invalid Bitmap"; a file that cannot be
    // made or filled: "Cannot create temporary file on ...".
    std::string WriteTemp(const std::string& folder) const;
    // Reads back a file written by WriteTemp, its size and depth taken from
    // its name, replacing this image's contents as an RGBA image. A name
    // without those fields leaves the image unchanged; a name without a folder,
    // fields out of range, a file that cannot be opened or whose length does
    // not match throw ZException and leave the image unchanged.
    void ReadTemp(const std::string& path);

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

    // --- Analysis, filters and drawing ---
    // Float images ("Invalid Bitmap" otherwise). Luminance range: one
    // component as it is, three or four 0.3 c0 + (0.3 c2 + 0.4 c1); pixels of
    // alpha 0.0 and values below 1e-9 do not count; reset starts from 1e9 and
    // -1e9 (they stay when nothing counts).
    void GetMinMax(float& min, float& max, bool reset) const;
    // Every component v becomes (f(v) - f(min)) / (f(max) - f(min)) with the
    // curve f: 0 power 1.6, 1 power 2.2, 2 linear, 3 log10(1e-10 + v). A
    // curve outside 0 to 3, or f(max) - f(min) zero or not finite: "Invalid
    // Parameter". The one-argument form takes GetMinMax's range and leaves
    // the image when no value or only one counts.
    void Normalize(int curve, float min, float max);
    void Normalize(int curve);
    // RGBA images ("Invalid Bitmap" otherwise): every alpha that is not 0
    // becomes full (255, 65535, 1.0).
    void BinarizeAlpha();
    // Alpha full where the mask (one float component, at least this size,
    // else "Invalid Parameter") is not 0.0, empty elsewhere.
    void SetAlphaFromMask(const ZImage& mask);
    // Alpha full where the mask (float, at least this size) blurred with sigma
    // 5 exceeds threshold, empty elsewhere.
    void FeatherAlpha(const ZImage& mask, float threshold);
    // dst becomes a float grey image of the alpha of this RGBA image (8 or 32
    // bits; 8-bit alpha divided by 255).
    void AlphaToGreyFloat(ZImage& dst) const;
    // The largest rectangle, over corner cut angles of 10 to 79 degrees, that
    // keeps out of the transparent (alpha 0.0) border of a float RGBA image.
    // An empty image leaves the outputs.
    void FindOpaqueRectangle(float& left, float& right, float& top, float& bottom) const;
    // RGB and RGBA images of 8, 16, 32 bits. A disk of rows y - radius ..
    // y + radius; drawn pixels get 0 in the components of clearMask's bits 0
    // to 2, and full alpha. Coordinates or radius not finite or of 2^24 or
    // more: "Invalid Parameter".
    void DrawDisk(float x, float y, float radius, int clearMask);
    // Disks along the line, one per step of the longer side.
    void DrawThickLine(float x0, float y0, float x1, float y1, float radius, int clearMask);
    // Letters A, E, I, L, N, O, P, R, T, U (either case) of a stroke font in a
    // size x size cell at (x, y); other characters draw nothing.
    void DrawChar(char c, float x, float y, float size, float radius, int clearMask);
    // 2 x radius + 1 Gaussian weights summing to 1.
    void GetGaussianKernel(float* kernel, int radius, float sigma) const;
    // Separable convolution of a float image with 2 x radius + 1 taps along the
    // rows, then the columns, edge pixels repeated; dst may be this image. A
    // negative radius: "Invalid Parameter"; line buffers beyond 2^31 bytes:
    // "Not enough memory".
    void Convolve(const float* kernel, int radius, ZImage& dst) const;
    // The nine-weight edge mask of radius 1: its first three weights (-1)
    // along rows and columns, so the 3 x 3 neighbourhood sum.
    void Convolve(ZImage& dst) const;
    // Radius floor(0.5 + 3 sigma); 0 or less copies. NaN: "Invalid Parameter".
    void GaussianBlur(ZImage& dst, float sigma) const;
    // Grey values 0 to 255 as floats into a rows x cols matrix of this image's
    // size ("Invalid Parameter" otherwise); images of more than one byte per
    // pixel go through the kit's 8-bit grey conversion.
    struct GreyFloatMatrix
    {
        int rows;
        int cols;
        float** data;
    };
    void ToGreyFloat(GreyFloatMatrix& matrix) const;
    // dst becomes an 8-bit grey preview of this image's size: the centred
    // fisheye circle of the radius (8-bit grey source) unrolled to a
    // spherical view; pixels outside the circle stay 0. dst may be this image.
    void FisheyeToSphericalPreview(float scale, int radius, ZImage& dst) const;

    // --- Fisheye image circle ---
    // Finds the bright disc of a circular fisheye picture (8-bit grey, else
    // "Invalid Bitmap"): its radius, its centre relative to the image centre
    // (width / 2, height / 2) and a confidence in [0.2, 0.9999]. Without a
    // disc found (or a side below 6 pixels) the outputs are the half
    // diagonal, 0, 0 and 0.2. The random draws are seeded with the time in
    // seconds, or with seed when it is not negative. "Not enough memory" when
    // the polar work images cannot be had.
    double DetectFisheyeCircle(double* radius, double* offsetX, double* offsetY, int64_t seed = -1) const;

private:
    void Check() const
    {
        if (__builtin_expect(bitmap == nullptr, 0))
            ZTHROW(kInvalidBitmap);
    }
    // Releases the current record and takes over record.
    void Adopt(GflBitmap* record);
    // The same with the record of an image built aside, which is left empty.
    void TakeOver(ZImage& made)
    {
        Adopt(made.bitmap);
        made.bitmap = nullptr;
    }

    GflBitmap* bitmap = nullptr;  // null exactly when the image is empty
    bool toneMap = false;         // carried by Copy; nothing acts on it
};

// Chooses the processor-specific build of every image primitive, once at
// start-up before any other thread uses an image. Returns the dispatch status
// (0, or a warning when the processor was not recognised).
PrimitiveStatus InitPrimitiveLibrary();

// Puts a save quality into the kit's save parameters for format (lower-case,
// long names: "jpeg", "png", "tiff", "hdri", "exr"); -1 changes nothing.
// jpeg: Quality = quality * 8 + 4 clamped to 0..100 (10 gives 84); png: zlib level = quality;
// tiff: 1 none, 2 LZW, 3 ZIP, others keep the default; hdri: run-length switch
// = quality; exr: compression quality - 1 for 1 to 8, else 4.
void SetSaveQuality(const std::string& format, int quality, GflSaveParams* params);
