// Camera raw seeds: small DNG files with an uncompressed preview, a JPEG
// preview (in the first directory, or beside the sensor data as cameras
// write it) and none, in several orientations; Bayer or LinearRaw sensor
// data uncompressed, or in lossless JPEG in one strip or in tiles; and text
// records of the kind LibRaw reads number by number through the kit's stream.
#include "SeedMaker.h"

#include "imagekit/DngWriter.h"

namespace seeds
{
void WriteRawSeeds(const Seeds& s)
{
    struct Raw
    {
        const char* name;
        int previewWidth;
        uint16_t previewCompression;
        int orientation;
        uint16_t rawCompression = COMPRESSION_NONE;
        int components = 1, predictor = 1, tileWidth = 0, tileHeight = 0;
        bool previewBesideRaw = false, leaf = false, linear = false;
    };
    const uint16_t none = COMPRESSION_NONE, jpeg = COMPRESSION_JPEG;
    const Raw raws[] = {
        {"preview", 32, none, 1},
        {"preview-jpeg", 32, jpeg, 6},
        {"no-preview", 0, none, 0},
        {"no-preview-rotated", 0, none, 8},
        {"preview-mirrored", 32, none, 2},
        // An upright picture, so that the thumbnail takes the JPEG preview.
        {"preview-jpeg-beside-raw", 32, jpeg, 1, none, 1, 1, 0, 0, true},
        {"lossless-jpeg", 0, none, 1, jpeg, 1, 1},
        {"lossless-jpeg-tiled", 0, none, 3, jpeg, 1, 1, 32, 16},
        // Tiles past the picture's edges, two components, a predictor mixing neighbours.
        {"lossless-jpeg-tiled-edges", 32, none, 0, jpeg, 2, 6, 48, 32},
        {"leaf-records", 0, none, 1, none, 1, 1, 0, 0, false, true},
        // Three samples a pixel: one frame of three components a strip or tile.
        {"linear", 0, none, 1, none, 1, 1, 0, 0, false, false, true},
        {"linear-lossless-jpeg-tiled", 0, none, 1, jpeg, 1, 1, 32, 16, false, false, true},
    };
    for (const Raw& r : raws)
    {
        dngwriter::DngOptions o;
        o.rawWidth = 64;
        o.rawHeight = 48;
        o.previewWidth = r.previewWidth;
        o.previewHeight = r.previewWidth * 3 / 4;
        o.previewCompression = r.previewCompression;
        o.orientation = r.orientation;
        o.previewBesideRaw = r.previewBesideRaw;
        o.rawCompression = r.rawCompression;
        o.jpegComponents = r.components;
        o.jpegPredictor = r.predictor;
        o.tileWidth = r.tileWidth;
        o.tileHeight = r.tileHeight;
        o.linearRaw = r.linear;
        if (r.leaf)
            o.leafMetadata = dngwriter::LeafRecords({{"CaptProf_raw_data_rotation", "0"},
                                                     {"ImgProf_rotation_angle", "+0\n"},
                                                     {"CaptProf_color_matrix", "1 0 0 0 1.0 0 0 0 0.5e1\n"},
                                                     {"NeutObj_neutrals", "4096 4096 4096 4096\n"}});
        const std::string name = std::string(r.name) + ".dng";
        if (!dngwriter::WriteDng(s.Path("raw", name), o))
            s.Skipped("raw", name, "libtiff refused it");
    }
}
}  // namespace seeds
