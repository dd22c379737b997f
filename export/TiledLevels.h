// Cuts a picture into the tiled levels of a multi-resolution export: the
// picture as it is is the largest level (levelCount - 1); between levels it is
// halved in place (odd sizes upwards, ZImage::ResizeInPlace mode 1), so every
// level comes from the one above it. Within a level, columns are the outer
// loop and rows the inner one; the tiles of the right column and the bottom
// row may be smaller, down to one pixel. One tile is held at a time.
#pragma once

#include <functional>

class ZImage;

// write(tile, level, row, column) receives each tile, a picture of the level's
// type and depth, released as soon as write returns.
using TileWriter = std::function<void(const ZImage& tile, int level, int row, int column)>;

// Throws ZException "Invalid Bitmap" for an empty picture and "Invalid
// Parameter" for a tile size below 1; write's exceptions pass.
void cutTiledLevels(ZImage& picture, int levelCount, int tileSize, const TileWriter& write);
