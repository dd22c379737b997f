#include "export/ExportLevels.h"

#include <algorithm>

namespace
{

constexpr int kTileLimit = 1024;
// Longest single picture the viewer takes from an embedded SWF.
constexpr int kEmbeddedLimit = 2879;

// Halves size (odd sizes upwards) until it is at most the tile limit, one
// level per halving.
ExportLevels halvedLevels(int size)
{
    ExportLevels levels{1, size};
    while (levels.tileSize > kTileLimit)
    {
        levels.tileSize = (levels.tileSize + 1) / 2;
        ++levels.levelCount;
    }
    return levels;
}

} // namespace

ExportLevels fullSphereLevels(int faceWidth, bool embed)
{
    if (embed)
        return {1, std::min(faceWidth, kEmbeddedLimit)};
    return halvedLevels(faceWidth);
}

ExportLevels partialLevels(QSize picture, int faceWidth, bool embed)
{
    const int longer = std::max(picture.width(), picture.height());
    const int shorter = std::min(picture.width(), picture.height());
    if (embed)
        return longer > kEmbeddedLimit ? ExportLevels{1, kEmbeddedLimit} : ExportLevels{0, faceWidth};
    if (longer <= kTileLimit)
        return {0, faceWidth};
    return halvedLevels(shorter);
}
