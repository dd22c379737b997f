// The heap target's seeds: every picture family's seeds and findings, once for
// each entry, behind the byte that chooses the family and the entry
// (LeftoverHeap.h). Written after the picture families' seeds.
#include "LeftoverHeap.h"
#include "SeedMaker.h"

#include <algorithm>
#include <filesystem>

namespace seeds
{
void WriteHeapSeeds(const Seeds& s)
{
    namespace fs = std::filesystem;
    const std::vector<leftoverheap::Family>& families = leftoverheap::PictureFamilies();
    for (size_t i = 0; i < families.size(); ++i)
    {
        const std::string& family = families[i].name;
        std::vector<fs::path> files;
        for (const fs::path& folder : {fs::path(s.Folder(family)),
                                       fs::path(ORT_FUZZ_FINDINGS) / family})
            if (fs::is_directory(folder))
                for (const auto& entry : fs::directory_iterator(folder))
                    if (entry.is_regular_file())
                        files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files)
        {
            const Bytes picture = ReadAll(file.string());
            for (int entry = 0; entry < leftoverheap::kEntries; ++entry)
            {
                Bytes input(picture.size() + 1);
                input[0] = leftoverheap::Selector(i, entry);
                std::copy(picture.begin(), picture.end(), input.begin() + 1);
                s.Write("heap", family + "-" + std::to_string(entry) + "-" + file.filename().string() + ".bin",
                        input);
            }
        }
    }
}
}  // namespace seeds
