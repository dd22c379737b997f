// A record carrying an EXIF block, as a load with metadata makes it: the
// fuzz target of the EXIF block and the corpus test replaying its findings
// build it alike.
#pragma once

#include "imagekit/Bitmap.h"
#include "imagekit/ImageKit.h"

#include <cstring>

namespace fuzz
{
// A 1 x 1 grey record whose one metadata block is "Exif\0\0" followed by the
// bytes (the TIFF structure); null when memory runs out.
inline GflBitmap* RecordWithExif(const uint8_t* data, size_t size)
{
    static const uint8_t kPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};
    GflBitmap* b = nullptr;
    if (imagekit::NewBitmap(GFL_GREY, 1, 1, 8, 4, true, &b) != GFL_NO_ERROR)
        return nullptr;
    auto* node = static_cast<GflMetaData*>(KitCalloc(1, sizeof(GflMetaData)));
    auto* bytes = static_cast<uint8_t*>(KitMalloc(size + sizeof kPrefix));
    if (!node || !bytes)
    {
        KitFree(node);
        KitFree(bytes);
        FreeBitmap(b);
        return nullptr;
    }
    std::memcpy(bytes, kPrefix, sizeof kPrefix);
    if (size)
        std::memcpy(bytes + sizeof kPrefix, data, size);
    node->Kind = GFL_METADATA_EXIF;
    node->Size = uint32_t(size + sizeof kPrefix);
    node->Data = bytes;
    b->MetaData = node;
    return b;
}
}  // namespace fuzz
