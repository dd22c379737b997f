/*
 * Creates, validates, merges and frees bitmap records, with the size arithmetic they share.
 * NewBitmap and CheckBitmap take component counts, depths and row lengths from the same helpers,
 * so a fresh record meets the rules that later checks apply. Pixel rows and colour map belong to
 * their record: ReplaceContents moves them between records, and FreeBitmap releases a record with
 * all it holds.
 */
#include "imagekit/Bitmap.h"

#include <cstring>

namespace imagekit
{
// 0 marks an unknown type; DepthFitsType, NewBitmap and CheckBitmap rely on that to refuse it.
int ComponentsOfType(GflBitmapType type)
{
    switch (type)
    {
    case GFL_BINARY:
    case GFL_GREY:
    case GFL_COLORS:
        return 1;
    case GFL_RGB:
    case GFL_BGR:
        return 3;
    case GFL_RGBA:
    case GFL_ABGR:
    case GFL_BGRA:
    case GFL_ARGB:
        return 4;
    default:
        return 0;
    }
}

bool DepthFitsType(GflBitmapType type, int bits)
{
    if (ComponentsOfType(type) == 0)
        return false;
    if (type == GFL_BINARY)
        return bits == 1;
    if (type == GFL_COLORS)
        return bits == 8;
    return bits == 8 || bits == 16 || bits == 32;
}

int64_t RowBytes(GflBitmapType type, int64_t width, int bits)
{
    // Pixels are packed eight to a byte and the last byte may be partly used: 10 pixels take 2
    // bytes.
    if (type == GFL_BINARY)
        return (width + 7) / 8;
    return width * ComponentsOfType(type) * (bits / 8);
}

int64_t AlignedRowBytes(GflBitmapType type, int64_t width, int bits, int align)
{
    const int64_t a = align < 1 ? 1 : align;
    // Rounds up to a multiple of a: 10 RGB pixels of 8 bits are 30 bytes, which become 32 with an
    // alignment of 4.
    return (RowBytes(type, width, bits) + a - 1) / a * a;
}

GflError NewBitmap(GflBitmapType type, int32_t width, int32_t height, int bits, int align, bool clear,
                   GflBitmap** out)
{
    *out = nullptr;
    const int components = ComponentsOfType(type);
    if (components == 0 || !DepthFitsType(type, bits) || width < 1 || height < 1)
        return GFL_ERROR_BAD_PARAMETERS;
    if (align < 1)
        align = 1;
    // The alignment is stored in the 16-bit LinePadding below, so it has to stay small.
    if (align > 0x4000)
        return GFL_ERROR_BAD_PARAMETERS;
    const int64_t line = AlignedRowBytes(type, width, bits, align);
    // The line is tested first; once it is below the limit, its product with a 32-bit height
    // cannot overflow 64 bits.
    if (line >= kMaxPixelBytes || line * height >= kMaxPixelBytes)
        return GFL_ERROR_NO_MEMORY;

    auto* b = static_cast<GflBitmap*>(KitCalloc(1, sizeof(GflBitmap)));
    if (!b)
        return GFL_ERROR_NO_MEMORY;
    b->Type = type;
    b->Origin = GFL_TOP_LEFT;
    b->Width = width;
    b->Height = height;
    b->BytesPerLine = static_cast<uint32_t>(line);
    b->LinePadding = static_cast<int16_t>(align);
    b->BitsPerComponent = static_cast<uint16_t>(bits);
    b->ComponentsPerPixel = static_cast<uint16_t>(components);
    b->BytesPerPixel = static_cast<uint16_t>(bits / 8 * components);
    b->TransparentIndex = -1;
    b->ColorUsed = (type == GFL_GREY || type == GFL_COLORS) ? 256 : (type == GFL_BINARY ? 2 : 0);
    const size_t bytes = static_cast<size_t>(line * height);
    b->Data = static_cast<uint8_t*>(clear ? KitCalloc(1, bytes) : KitMalloc(bytes));
    if (b->Data && type == GFL_COLORS)
        b->ColorMap = static_cast<GflColorMap*>(KitCalloc(1, sizeof(GflColorMap)));
    if (!b->Data || (type == GFL_COLORS && !b->ColorMap))
    {
        // The record was allocated zeroed, so FreeBitmap finds null in every pointer not yet set.
        FreeBitmap(b);
        return GFL_ERROR_NO_MEMORY;
    }
    *out = b;
    return GFL_NO_ERROR;
}

GflError CheckBitmap(const GflBitmap* b)
{
    if (!b || !b->Data || b->Width < 1 || b->Height < 1)
        return GFL_ERROR_BAD_BITMAP;
    const int components = ComponentsOfType(b->Type);
    if (components == 0 || b->ComponentsPerPixel != components || !DepthFitsType(b->Type, b->BitsPerComponent))
        return GFL_ERROR_BAD_BITMAP;
    // One-bit pixels have no whole number of bytes, so binary records are not held to this rule.
    if (b->Type != GFL_BINARY && b->BytesPerPixel != b->BitsPerComponent / 8 * components)
        return GFL_ERROR_BAD_BITMAP;
    const int64_t minLine = RowBytes(b->Type, b->Width, b->BitsPerComponent);
    if (int64_t(b->BytesPerLine) < minLine || int64_t(b->BytesPerLine) * b->Height >= kMaxPixelBytes)
        return GFL_ERROR_BAD_BITMAP;
    // Samples of 16 and 32 bits are read in place, so rows keep their alignment.
    if (b->BitsPerComponent >= 16 && b->BytesPerLine % (b->BitsPerComponent / 8) != 0)
        return GFL_ERROR_BAD_BITMAP;
    return GFL_NO_ERROR;
}

// to and from must be different records, as to's rows are freed before from's are taken over.
// Pointers into to's old rows are invalid afterwards.
void ReplaceContents(GflBitmap* to, GflBitmap* from)
{
    KitFree(to->Data);
    KitFree(to->ColorMap);
    to->Type = from->Type;
    to->Origin = from->Origin;
    to->Width = from->Width;
    to->Height = from->Height;
    to->BytesPerLine = from->BytesPerLine;
    to->LinePadding = from->LinePadding;
    to->BitsPerComponent = from->BitsPerComponent;
    to->ComponentsPerPixel = from->ComponentsPerPixel;
    to->BytesPerPixel = from->BytesPerPixel;
    to->TransparentIndex = from->TransparentIndex;
    to->ColorUsed = from->ColorUsed;
    to->ColorMap = from->ColorMap;
    to->Data = from->Data;
    // Without clearing these, FreeBitmap would release the rows and colour map that now belong to
    // to.
    from->ColorMap = nullptr;
    from->Data = nullptr;
    FreeBitmap(from);
}
}  // namespace imagekit

void FreeBitmap(GflBitmap* bitmap)
{
    if (!bitmap)
        return;
    for (GflMetaData* m = bitmap->MetaData; m;)
    {
        // The link is read before its node is freed.
        GflMetaData* next = m->Next;
        KitFree(m->Data);
        KitFree(m);
        m = next;
    }
    KitFree(bitmap->Data);
    KitFree(bitmap->ColorMap);
    KitFree(bitmap->Comment);
    KitFree(bitmap->Name);
    KitFree(bitmap);
}
