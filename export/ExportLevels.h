// How a panorama's pictures are exported: as single pictures or as levels of
// halving size cut into square tiles. The viewer reads the result from the
// panorama's levelCount and tileSize.
//
// Full sphere (faces of faceWidth): levelCount 1 means six single faces,
// 2 or more tiled levels. Partial panorama (its picture of size): 0 means one
// single picture, 1 or more tiled levels. Without embedding, the smallest
// level is one tile (a face) or one tile high (a partial picture) and tiles
// are at most 1024; embedded data keeps single faces and cuts a partial
// picture longer than 2879 into 2879-pixel tiles.
#pragma once

#include <QSize>

struct ExportLevels
{
    int levelCount;
    int tileSize;
};

ExportLevels fullSphereLevels(int faceWidth, bool embed);
ExportLevels partialLevels(QSize picture, int faceWidth, bool embed);
