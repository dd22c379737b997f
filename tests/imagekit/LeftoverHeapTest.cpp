// Every picture the suite holds, loaded twice with the C library's heap filled
// with another byte each time (fuzz/LeftoverHeap.h): the fixtures and broken
// pictures of every round (data/ and its folders), every picture family's
// fuzz seeds (written here) and findings. Both loads must give the same
// answer, whole and as thumbnails: a picture whose pixels change with the heap
// was made from leftover memory. Runs in the Release tree only: under
// AddressSanitizer the heap is its own and takes no fill.
#include "FuzzFindings.h"
#include "KitTestSupport.h"
#include "LeftoverHeap.h"
#include "SeedMaker.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

using namespace kittest;

namespace
{
namespace fs = std::filesystem;

struct Picture
{
    std::string source;    // data, seeds_<family>, findings_<family>
    std::string path;
    int formatIndex = -1;  // -1: recognised as the program does; a heap finding: its family's row
    std::string name;      // GoogleTest's name for the case (Named)
};

// Failures name the file, not the parameter's bytes.
void PrintTo(const Picture& p, std::ostream* out)
{
    *out << p.path;
}

// Names every case after its source and file: letters, digits and
// underscores, made unique where two files map to one name.
void Named(std::vector<Picture>& pictures)
{
    std::set<std::string> taken;
    for (Picture& p : pictures)
    {
        std::string name = p.source + "_" + fs::path(p.path).filename().string();
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        p.name = name;
        for (int n = 2; !taken.insert(p.name).second; ++n)
            p.name = name + "_" + std::to_string(n);
    }
}

std::vector<Picture> Files(const std::string& source, const std::vector<std::string>& paths)
{
    std::vector<Picture> pictures;
    for (const std::string& path : paths)
        pictures.push_back({source, path, -1, ""});
    return pictures;
}

// The heap target's findings: a byte choosing the family and entry, then the
// file, written here under its family's extension and loaded through every
// entry.
std::vector<Picture> HeapFindings(const fs::path& folder)
{
    std::vector<Picture> pictures;
    for (const std::string& path : fuzzfindings::Files("heap"))
    {
        const std::vector<uint8_t> input = ReadFile(path);
        if (input.empty())
            continue;
        size_t family = 0;
        int entry = 0;
        leftoverheap::Select(input[0], &family, &entry);
        const leftoverheap::Family& f = leftoverheap::PictureFamilies()[family];
        const std::string file =
            (folder / (fs::path(path).stem().string() + "." + f.extension)).string();
        WriteFile(file, std::vector<uint8_t>(input.begin() + 1, input.end()));
        pictures.push_back({"findings_heap", file, FormatIndexByName(f.format.c_str()), ""});
    }
    return pictures;
}

// A sanitizer's allocator takes no fill: no case there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPlainHeap = false;
#else
constexpr bool kPlainHeap = true;
#endif

const std::vector<Picture>& AllPictures()
{
    static const std::vector<Picture> pictures = [] {
        std::vector<Picture> all;
        if (!kPlainHeap)
            return all;
        // The kit's fixtures, every folder of them.
        std::vector<std::string> data;
        for (const auto& entry : fs::recursive_directory_iterator(IMAGEKIT_TEST_DATA))
            if (entry.is_regular_file() && entry.path().extension() != ".sh" && entry.path().extension() != ".md")
                data.push_back(entry.path().string());
        std::sort(data.begin(), data.end());
        for (Picture& p : Files("data", data))
            all.push_back(p);
        // The seeds of every picture family, as the seed maker writes them.
        const fs::path seedFolder = TempFolder() / "seeds";
        seeds::WritePictureSeeds(seeds::Seeds(seedFolder.string()));
        for (const leftoverheap::Family& f : leftoverheap::PictureFamilies())
            for (Picture& p : Files("seeds_" + f.name, fuzzfindings::FilesIn(seedFolder / f.name)))
                all.push_back(p);
        for (const leftoverheap::Family& f : leftoverheap::PictureFamilies())
            for (Picture& p : Files("findings_" + f.name, fuzzfindings::Files(f.name)))
                all.push_back(p);
        for (Picture& p : HeapFindings(TempFolder()))
            all.push_back(p);
        Named(all);
        return all;
    }();
    return pictures;
}

class LeftoverHeap : public ::testing::TestWithParam<Picture>
{
};

TEST_P(LeftoverHeap, SameAnswerWhateverTheHeapHeld)
{
    const Picture& p = GetParam();
    for (int entry = 0; entry < leftoverheap::kEntries; ++entry)
        EXPECT_EQ(leftoverheap::LoadTwice(p.path, entry, p.formatIndex), "")
            << p.path << "\n" << leftoverheap::EntryName(entry);
}

INSTANTIATE_TEST_SUITE_P(Suite, LeftoverHeap, ::testing::ValuesIn(AllPictures()),
                         [](const ::testing::TestParamInfo<Picture>& info) { return info.param.name; });
// Under a sanitizer; in the Release tree the test below fails without cases.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LeftoverHeap);

// The loop above cannot pass by finding nothing: every source holds pictures.
TEST(LeftoverHeapSources, EverySourceHoldsPictures)
{
    if (!kPlainHeap)
        GTEST_SKIP() << "a sanitizer's allocator takes no fill";
    std::map<std::string, int> counts;
    for (const Picture& p : AllPictures())
        ++counts[p.source];
    EXPECT_GE(counts["data"], 40);
    for (const leftoverheap::Family& f : leftoverheap::PictureFamilies())
        EXPECT_GE(counts["seeds_" + f.name], 1) << f.name;
    EXPECT_FALSE(fuzzfindings::PictureFiles().empty());
}
}  // namespace

int main(int argc, char** argv)
{
    leftoverheap::RestartWithoutThreadCache(argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
