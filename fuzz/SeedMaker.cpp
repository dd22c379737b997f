// fuzz_seeds <folder>: writes the seeds of every fuzz target family into
// <folder>/<family>/, replacing what is there.
#include "SeedMaker.h"

#include "FuzzSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace seeds
{
std::string Seeds::Path(const std::string& family, const std::string& name) const
{
    const std::filesystem::path dir = std::filesystem::path(m_root) / family;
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

Bytes Pattern(size_t count, uint32_t seed)
{
    Bytes b(count);
    uint32_t h = seed * 2654435761u + 1;
    for (size_t i = 0; i < count; ++i)
    {
        h ^= h << 13;
        h ^= h >> 17;
        h ^= h << 5;
        b[i] = uint8_t((i * 7 + seed * 31) / 3 + (h & 15));
    }
    return b;
}

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace seeds

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    fuzz::StartQt();
    std::filesystem::remove_all(argv[1]);
    const seeds::Seeds s(argv[1]);
    for (auto write : {seeds::WriteTiffSeeds, seeds::WriteExrSeeds, seeds::WriteJpegSeeds, seeds::WritePngSeeds,
                       seeds::WritePsdSeeds, seeds::WriteHdrSeeds, seeds::WriteRawSeeds, seeds::WriteExifSeeds,
                       seeds::WriteDatabaseSeeds, seeds::WriteProjectSeeds, seeds::WriteSwfSeeds})
        write(s);
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1]))
        files += entry.is_regular_file();
    std::printf("fuzz_seeds: %zu seeds in %s\n", files, argv[1]);
    return 0;
}
