// What the seed writers share: the seed folders and file helpers.
#include "SeedMaker.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace seeds
{
// Seeds turns a family and a seed name into a path under one root. Folder just joins the names,
// while Path also creates the directory, so Write and the writers that let a library save the file
// go through Path. Pattern and ReadAll supply bytes for Write.
std::string Seeds::Folder(const std::string& family) const
{
    return (std::filesystem::path(m_root) / family).string();
}

std::string Seeds::Path(const std::string& family, const std::string& name) const
{
    const std::filesystem::path dir = Folder(family);
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

void Seeds::Write(const std::string& family, const std::string& name, const Bytes& bytes) const
{
    std::ofstream out(Path(family, name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Seeds::Skipped(const std::string& family, const std::string& name, const std::string& why) const
{
    std::fprintf(stderr, "fuzz_seeds: %s/%s not written: %s\n", family.c_str(), name.c_str(), why.c_str());
}

void WritePictureSeeds(const Seeds& s)
{
    for (auto write : {WriteTiffSeeds, WriteExrSeeds, WriteJpegSeeds, WritePngSeeds, WritePsdSeeds, WriteHdrSeeds,
                       WriteRawSeeds})
        write(s);
}

Bytes Pattern(size_t count, uint32_t seed)
{
    Bytes b(count);
    // The added 1 makes seed 0 start at 1; from zero, the shifts and xors below would stay at
    // zero.
    uint32_t h = seed * 2654435761u + 1;
    for (size_t i = 0; i < count; ++i)
    {
        h ^= h << 13;
        h ^= h >> 17;
        h ^= h << 5;
        // A ramp plus noise of 0 to 15, wrapping at 256: seed 1 gives 10, 12, 15 before the noise.
        b[i] = uint8_t((i * 7 + seed * 31) / 3 + (h & 15));
    }
    return b;
}

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty result.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace seeds
