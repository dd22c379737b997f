// fuzz_seeds <folder>: writes the seeds of every fuzz target family into
// <folder>/<family>/, replacing what is there.
#include "SeedMaker.h"

#include "FuzzSupport.h"

#include <cstdio>
#include <filesystem>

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
    for (auto write : {seeds::WritePictureSeeds, seeds::WriteExifSeeds, seeds::WriteDatabaseSeeds,
                       seeds::WriteProjectSeeds, seeds::WriteSwfSeeds, seeds::WriteHeapSeeds})
        write(s);
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1]))
        files += entry.is_regular_file();
    std::printf("fuzz_seeds: %zu seeds in %s\n", files, argv[1]);
    return 0;
}
