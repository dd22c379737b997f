// ZImage: lifetime, allocation, copies and the record's fields.
#include "ZImage/ZImage.h"

#include <cstring>

namespace
{
using imagekit::kMaxPixelBytes;  // exclusive

size_t PixelBytes(const GflBitmap* record)
{
    return static_cast<size_t>(record->Height) * record->BytesPerLine;
}

// Owns a block from the kit's hooks until released.
struct KitBlock
{
    void* p = nullptr;
    explicit KitBlock(void* block) : p(block) {}
    ~KitBlock() { KitFree(p); }
    void* release()
    {
        void* q = p;
        p = nullptr;
        return q;
    }
    KitBlock(const KitBlock&) = delete;
    KitBlock& operator=(const KitBlock&) = delete;
};

// A record for cols x rows pixels of the type and depth, its pixel rows from
// data when given (owned from the call on), else a new block, zeroed when
// clear is set.
GflBitmap* MakeRecord(int cols, int rows, uint16_t type, int bits, bool clear, uint8_t* data)
{
    KitBlock adopted(data);
    // The kit's table of components and its depth rule: the container makes
    // only records the kit can read, write and resize.
    const int components = imagekit::ComponentsOfType(type);
    if (!imagekit::DepthFitsType(type, bits) || cols < 1 || rows < 1)
        ZTHROW(kInvalidParameter);
    const int64_t bytesPerPixel = int64_t(bits >> 3) * components;  // 0 for packed 1-bit rows
    const int64_t bytesPerLine = type == GFL_BINARY ? (int64_t(cols) + 7) / 8 : cols * bytesPerPixel;
    if (bytesPerLine >= kMaxPixelBytes)
        ZTHROW(kNotEnoughMemory);
    const int64_t total = rows * bytesPerLine;  // both factors below 2^31: no overflow
    if (total >= kMaxPixelBytes)
        ZTHROW(kNotEnoughMemory);

    KitBlock record(KitMalloc(sizeof(GflBitmap)));
    if (!record.p)
        ZTHROW(kNotEnoughMemory);
    GflBitmap* b = static_cast<GflBitmap*>(record.p);
    std::memset(b, 0, sizeof(GflBitmap));
    b->Type = type;
    b->Origin = GFL_TOP_LEFT;
    b->Width = cols;
    b->Height = rows;
    b->BytesPerLine = static_cast<uint32_t>(bytesPerLine);
    b->LinePadding = 1;
    b->BitsPerComponent = static_cast<uint16_t>(bits);
    b->ComponentsPerPixel = static_cast<uint16_t>(components);
    b->BytesPerPixel = static_cast<uint16_t>(bytesPerPixel);
    b->TransparentIndex = -1;
    b->ColorUsed = (type == GFL_GREY || type == GFL_COLORS) ? 256 : 0;

    if (data)
    {
        b->Data = static_cast<uint8_t*>(adopted.release());
    }
    else
    {
        b->Data = static_cast<uint8_t*>(KitMalloc(static_cast<size_t>(total)));
        if (!b->Data)
            ZTHROW(kNotEnoughMemory);
        if (clear)
            std::memset(b->Data, 0, static_cast<size_t>(total));
    }
    if (type == GFL_COLORS)  // a palette stays missing when it cannot be had
        b->ColorMap = static_cast<GflColorMap*>(KitCalloc(1, sizeof(GflColorMap)));
    return static_cast<GflBitmap*>(record.release());
}

// A deep copy of src without its comment and metadata.
GflBitmap* CopyRecord(const GflBitmap* src)
{
    GflBitmap* copy = static_cast<GflBitmap*>(KitMalloc(sizeof(GflBitmap)));
    if (!copy)
        ZTHROW(kNotEnoughMemory);
    *copy = *src;
    copy->Data = nullptr;
    copy->ColorMap = nullptr;
    copy->Comment = nullptr;
    copy->MetaData = nullptr;
    copy->Name = nullptr;
    const size_t bytes = PixelBytes(src);
    copy->Data = static_cast<uint8_t*>(KitMalloc(bytes));
    bool ok = copy->Data != nullptr;
    if (ok && src->Data)
        std::memcpy(copy->Data, src->Data, bytes);
    if (ok && src->ColorMap)
    {
        copy->ColorMap = static_cast<GflColorMap*>(KitMalloc(sizeof(GflColorMap)));
        ok = copy->ColorMap != nullptr;
        if (ok)
            std::memcpy(copy->ColorMap, src->ColorMap, sizeof(GflColorMap));
    }
    if (ok && src->Name)
    {
        const size_t length = std::strlen(src->Name) + 1;
        copy->Name = static_cast<char*>(KitMalloc(length));
        ok = copy->Name != nullptr;
        if (ok)
            std::memcpy(copy->Name, src->Name, length);
    }
    if (!ok)
    {
        FreeBitmap(copy);  // only the copy's own blocks
        ZTHROW(kNotEnoughMemory);
    }
    return copy;
}
}  // namespace

ZImage::ZImage() = default;

ZImage::ZImage(int cols, int rows, uint16_t type, int bits, bool clear)
{
    Allocate(cols, rows, type, bits, clear);
}

ZImage::ZImage(const ZImage& other)
{
    Copy(other);
}

ZImage::ZImage(int cols, int rows, uint8_t* data, uint16_t type, int bits)
{
    if (!data)
        ZTHROW(kInvalidParameter);
    bitmap = MakeRecord(cols, rows, type, bits, false, data);
}

ZImage::ZImage(GflBitmap* record) : bitmap(record)
{
}

ZImage::~ZImage()
{
    Free();
}

void ZImage::Adopt(GflBitmap* record)
{
    Free();
    bitmap = record;
}

void ZImage::Allocate(int cols, int rows, uint16_t type, int bits, bool clear)
{
    Free();
    bitmap = MakeRecord(cols, rows, type, bits, clear, nullptr);
}

void ZImage::Free()
{
    FreeBitmap(bitmap);
    bitmap = nullptr;
}

void ZImage::Copy(const ZImage& src)
{
    if (&src == this)
        return;
    Free();
    if (!src.bitmap)
        return;
    toneMap = src.toneMap;
    bitmap = CopyRecord(src.bitmap);
}

int64_t ZImage::getSize() const
{
    if (!bitmap)
        return 0;
    return int64_t(bitmap->Width) * bitmap->Height * bitmap->BytesPerPixel;
}

void ZImage::SetResolution(int dpi)
{
    if (!bitmap)
        ZTHROW(kInvalidBitmap);
    bitmap->Xdpi = static_cast<uint16_t>(dpi);
    bitmap->Ydpi = static_cast<uint16_t>(dpi);
}

void ZImage::ClearBitmap()
{
    if (!bitmap)
        ZTHROW(kInvalidBitmap);
    std::memset(bitmap->Data, 0, PixelBytes(bitmap));
}
