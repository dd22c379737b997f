#include "export/TiledLevels.h"

#include "core/ZException.h"
#include "ZImage/ZImage.h"

#include <algorithm>

namespace
{

void cutLevel(const ZImage& picture, int level, int tile, const TileWriter& write)
{
    const int w = picture.width();
    const int h = picture.height();
    const uint16_t type = picture.type();
    const int bits = picture.bitsPerComponent();
    for (int x = 0; x < w; x += tile)
        for (int y = 0; y < h; y += tile)
        {
            const int tw = std::min(tile, w - x);
            const int th = std::min(tile, h - y);
            ZImage piece(tw, th, type, bits, false);
            picture.CopyRegion(x, y, tw, th, piece, 0, 0);
            write(piece, level, y / tile, x / tile);
        }
}

} // namespace

void cutTiledLevels(ZImage& picture, int levelCount, int tileSize, const TileWriter& write)
{
    if (tileSize < 1)
        ZTHROW(kInvalidParameter);
    for (int level = levelCount - 1; level >= 0; --level)
    {
        cutLevel(picture, level, tileSize, write);
        if (level > 0)
            picture.ResizeInPlace((picture.width() + 1) / 2, (picture.height() + 1) / 2, 1);
    }
}
