// Cuts pictures into the tiled levels of a multi-resolution export: a picture
// as it is is its largest level (levelCount - 1); between levels it is halved
// in place (odd sizes upwards, ZImage::ResizeInPlace mode 1), so every level
// comes from the one above it. Within a level, columns are the outer loop and
// rows the inner one; the tiles of the right column and the bottom row may be
// smaller, down to one pixel.
//
// The tiles are cut and written on the threads the cube faces are drawn on
// (RemapWorkers), several pictures side by side: each thread copies its own
// tile out of the level, which all share read-only, into its own tile buffer
// and writes it, so at most one tile a thread is held. A tile that covers its whole level is
// written from the level itself.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

class ZImage;

struct TiledPicture
{
    ZImage* picture;  // halved in place level by level
    int levelCount;
    int tileSize;
};

// write(tile, picture, level, row, column) receives each tile, a picture of
// the level's type and depth that lives until write returns. It is called on
// several threads at once, each time for another tile.
using TileWriter = std::function<void(const ZImage& tile, int picture, int level, int row, int column)>;

// done(picture) is called on the calling thread, in the pictures' order, once
// every tile of that picture and of those before it has been written.
using PictureDone = std::function<void(int picture)>;

// Cuts the pictures on threadCount threads (0 or less: one per core). The
// cancel flag is read before each tile and before each done: once it is seen,
// no tile starts, the tiles in hand are finished and false is returned.
// Throws ZException "Invalid Bitmap" for an empty picture and "Invalid
// Parameter" for a tile size below 1, before anything is written. A failure
// of write or of a halving stops the tiles that come after it in the order
// above; the earliest failure in that order is thrown once every thread has
// let go, after done has been called for the pictures before it.
bool cutTiledLevels(const std::vector<TiledPicture>& pictures, int threadCount, const std::atomic<bool>& cancel,
                    const TileWriter& write, const PictureDone& done);
