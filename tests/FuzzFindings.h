// The fuzz targets' findings (fuzz/findings/<family>/): inputs that once
// crashed a reader, leaked, hung or asked for too much memory. The
// broken-input corpus tests replay them; fuzz/families.txt names the families.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fuzzfindings
{
inline std::filesystem::path FuzzFolder()
{
    return ORT_FUZZ_DIR;
}

// The files of a folder, sorted; none when there is no such folder.
inline std::vector<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> files;
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file())
                files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The family's findings; none when it has no folder yet. A test that loops
// over them also reads the family's seeds (fuzz/SeedMaker.h) or requires a
// finding, so that its loop cannot run zero times.
inline std::vector<std::string> Files(const std::string& family)
{
    return FilesIn(FuzzFolder() / "findings" / family);
}

// Every picture format family's findings (the lines of families.txt that
// name a format row).
inline std::vector<std::string> PictureFiles()
{
    std::vector<std::string> files;
    std::ifstream in(FuzzFolder() / "families.txt");
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        std::string family, extension, row;
        if (line.empty() || line[0] == '#' || !(fields >> family >> extension >> row))
            continue;
        for (const std::string& f : Files(family))
            files.push_back(f);
    }
    return files;
}
}  // namespace fuzzfindings
