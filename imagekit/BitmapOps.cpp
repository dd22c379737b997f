// Resizing and colour changes of whole records.
#include "imagekit/Bitmap.h"
#include "imagekit/PixelConvert.h"

#include <cstring>
#include <memory>
#include <new>

using namespace imagekit;

namespace
{
// Copies what stays with a record through a resize or a conversion.
void CopyPlacement(const GflBitmap& from, GflBitmap* to)
{
    // Origin matters for in-place work too: ReplaceContents takes it from the new record, while
    // resolution and offsets stay with the old one.
    to->Origin = from.Origin;
    to->Xdpi = from.Xdpi;
    to->Ydpi = from.Ydpi;
    to->XOffset = from.XOffset;
    to->YOffset = from.YOffset;
}

// Hands a new record to the caller, or moves it into src when dst is null.
void Deliver(GflBitmap* src, GflBitmap** dst, GflBitmap* made)
{
    // Either way made is given up here: the caller owns it through dst, or its rows move into src
    // and its record is freed.
    if (dst)
        *dst = made;
    else
        ReplaceContents(src, made);
}

using Owned = std::unique_ptr<GflBitmap, void (*)(GflBitmap*)>;

// Builds the result in a separate record and touches src only in the final Deliver, so a failure
// leaves the source as it was.
GflError Resize(GflBitmap* src, GflBitmap** dst, int32_t width, int32_t height, uint32_t method)
{
    // Cleared before any check, so the caller finds null after every error.
    if (dst)
        *dst = nullptr;
    if (const GflError e = CheckBitmap(src))
        return e;
    if (width < 1 || height < 1)
        return GFL_ERROR_BAD_PARAMETERS;

    GflBitmap* made = nullptr;
    if (const GflError e = NewBitmap(src->Type, width, height, src->BitsPerComponent, src->LinePadding, false, &made))
        return e;
    // Frees the new record on an early return and when a working buffer throws bad_alloc.
    Owned owner(made, FreeBitmap);
    CopyPlacement(*src, made);
    made->TransparentIndex = src->TransparentIndex;
    made->ColorUsed = src->ColorUsed;
    // NewBitmap supplies a zeroed colour map; the indices need the source's colours to keep their
    // meaning.
    if (src->ColorMap && made->ColorMap)
        std::memcpy(made->ColorMap, src->ColorMap, sizeof(GflColorMap));

    if (src->Type == GFL_BINARY)
    {
        // Packed bits: nearest pixel.
        for (int y = 0; y < height; ++y)
        {
            // Samples at pixel centres: going from 4 rows to 2, row 0 takes source row int(0.5 * 4
            // / 2) = 1 and row 1 takes row 3.
            const int sy = int((y + 0.5) * src->Height / height);
            const uint8_t* in = src->Data + size_t(sy) * src->BytesPerLine;
            uint8_t* out = made->Data + size_t(y) * made->BytesPerLine;
            // The loop below only sets bits, so the row must start at zero.
            std::memset(out, 0, made->BytesPerLine);
            for (int x = 0; x < width; ++x)
            {
                const int sx = int((x + 0.5) * src->Width / width);
                // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted down by 5.
                if ((in[sx >> 3] >> (7 - (sx & 7))) & 1)
                    out[x >> 3] |= uint8_t(0x80 >> (x & 7));
            }
        }
    }
    else if (width == src->Width && height == src->Height)
    {
        // Copied row by row because source and result may have different line lengths. The padding
        // is zeroed, since NewBitmap left the rows uninitialised.
        const size_t used = size_t(width) * src->BytesPerPixel;
        for (int y = 0; y < height; ++y)
        {
            uint8_t* out = made->Data + size_t(y) * made->BytesPerLine;
            std::memcpy(out, src->Data + size_t(y) * src->BytesPerLine, used);
            std::memset(out + used, 0, made->BytesPerLine - used);
        }
    }
    else
    {
        // Colour map indices cannot be blended: halfway between entries 3 and 7 is entry 5, which
        // may be an unrelated colour.
        const bool nearest = method == GFL_RESIZE_QUICK || src->Type == GFL_COLORS;
        if (const GflError e = ResizePixels(src->Data, src->Width, src->Height, int(src->BytesPerLine), made->Data,
                                            width, height, int(made->BytesPerLine), src->ComponentsPerPixel,
                                            src->BitsPerComponent, nearest))
            return e;
        const size_t used = size_t(width) * made->BytesPerPixel;
        // The second condition skips the loop when rows have no padding.
        for (int y = 0; y < height && used < made->BytesPerLine; ++y)
            std::memset(made->Data + size_t(y) * made->BytesPerLine + used, 0, made->BytesPerLine - used);
    }
    Deliver(src, dst, owner.release());
    return GFL_NO_ERROR;
}

// Picks the target type from mode, then lets the reader deliver each row in that layout. As in
// Resize, src changes only at the end.
GflError Convert(GflBitmap* src, GflBitmap** dst, uint32_t mode)
{
    if (dst)
        *dst = nullptr;
    if (const GflError e = CheckBitmap(src))
        return e;

    GflBitmapType type;
    switch (mode)
    {
    case GFL_MODE_TO_256GREY:
        type = GFL_GREY;
        break;
    case GFL_MODE_TO_RGB:
        type = GFL_RGB;
        break;
    case GFL_MODE_TO_RGBA:
        type = GFL_RGBA;
        break;
    case GFL_MODE_TO_BGR:
        type = GFL_BGR;
        break;
    case GFL_MODE_TO_ABGR:
        type = GFL_ABGR;
        break;
    case GFL_MODE_TO_BGRA:
        type = GFL_BGRA;
        break;
    case GFL_MODE_TO_ARGB:
        type = GFL_ARGB;
        break;
    default:
        return GFL_ERROR_BAD_PARAMETERS;
    }

    BitmapRowReader reader(*src);
    // Grey is always made with 8 bits; the other modes keep the depth the reader reports for the
    // source.
    const int bits = mode == GFL_MODE_TO_256GREY ? 8 : reader.natural().bits;
    GflBitmap* made = nullptr;
    if (const GflError e = NewBitmap(type, src->Width, src->Height, bits, src->LinePadding, false, &made))
        return e;
    Owned owner(made, FreeBitmap);
    CopyPlacement(*src, made);
    const PixelLayout want = LayoutOfType(type, bits);
    const size_t used = size_t(src->Width) * want.bytesPerPixel();
    for (int y = 0; y < src->Height; ++y)
    {
        uint8_t* out = made->Data + size_t(y) * made->BytesPerLine;
        // The reader does the conversion for the layout in want; only the used bytes are copied
        // and the rest of the line is zeroed.
        std::memcpy(out, reader.row(y, want), used);
        std::memset(out + used, 0, made->BytesPerLine - used);
    }
    // All rows have been read by now, which matters when dst is null: Deliver then frees the rows
    // the reader was working on.
    Deliver(src, dst, owner.release());
    return GFL_NO_ERROR;
}
}  // namespace

// The kit never throws: exhausted memory in working buffers becomes a code.
GflError ResizeBitmap(GflBitmap* src, GflBitmap** dst, int32_t width, int32_t height, uint32_t method,
                      uint32_t /*flags*/)
{
    // When bad_alloc arrives here, the unfinished record is already freed, src is unchanged and a
    // given dst holds null.
    try
    {
        return Resize(src, dst, width, height, method);
    }
    catch (const std::bad_alloc&)
    {
        return GFL_ERROR_NO_MEMORY;
    }
}

GflError ChangeColorDepth(GflBitmap* src, GflBitmap** dst, uint32_t mode, uint32_t /*param*/)
{
    // Convert gives the same guarantees on bad_alloc as Resize does.
    try
    {
        return Convert(src, dst, mode);
    }
    catch (const std::bad_alloc&)
    {
        return GFL_ERROR_NO_MEMORY;
    }
}
