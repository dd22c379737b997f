// The seed maker: writes small files of every structure each reader parses,
// one folder per reader family (the fuzz targets' names begin with it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace seeds
{
using Bytes = std::vector<uint8_t>;

class Seeds
{
public:
    explicit Seeds(std::string root) : m_root(std::move(root)) {}
    // A family's folder, whether written yet or not.
    std::string Folder(const std::string& family) const;
    // The path of a new seed, its family's folder made.
    std::string Path(const std::string& family, const std::string& name) const;
    void Write(const std::string& family, const std::string& name, const Bytes& bytes) const;
    // Logs a seed that could not be written (a codec this libtiff lacks, say).
    void Skipped(const std::string& family, const std::string& name, const std::string& why) const;

private:
    std::string m_root;
};

// Bytes that vary smoothly with a little noise, so that every codec has work.
Bytes Pattern(size_t count, uint32_t seed);
Bytes ReadAll(const std::string& path);

// A baseline JPEG file of a picture with the given components (1 grey, 3 RGB,
// YCbCr 2x2 inside), or an arithmetic-coded one; empty when this libjpeg
// cannot write it.
Bytes SmallJpeg(int width, int height, int components, bool arithmetic = false);
// An EXIF block's TIFF structure (what follows "Exif\0\0"): the first
// directory, the EXIF directory with shooting values and a "FOV:" user
// comment, the maker's note of the given maker ("Canon", "NIKON
// CORPORATION", or none when empty), and, with thumbnail, a second
// directory holding a JPEG thumbnail of that size.
Bytes ExifTiff(const std::string& maker, int thumbnailWidth, int thumbnailHeight, bool bigEndian);

// Every picture format family's seeds (the writers below from TIFF to raw).
void WritePictureSeeds(const Seeds& s);
void WriteTiffSeeds(const Seeds& s);
void WriteExrSeeds(const Seeds& s);
void WriteJpegSeeds(const Seeds& s);
void WritePngSeeds(const Seeds& s);
void WritePsdSeeds(const Seeds& s);
void WriteHdrSeeds(const Seeds& s);
void WriteRawSeeds(const Seeds& s);
void WriteExifSeeds(const Seeds& s);
void WriteDatabaseSeeds(const Seeds& s);
void WriteProjectSeeds(const Seeds& s);
void WriteSwfSeeds(const Seeds& s);
// After the picture families' seeds: the heap target's, made of them and of
// the picture families' findings.
void WriteHeapSeeds(const Seeds& s);
}  // namespace seeds
