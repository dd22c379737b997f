// Broken Radiance files: flat, run-length and mixed seeds truncated at every
// offset, bit-flipped, with patched sizes and packet counts, and headers
// without their markers. Every load returns a code or a sound record, and
// none hangs; the sanitizer build runs this.
#include "KitTestSupport.h"

#include <random>

using namespace kittest;

namespace
{
// Builds a whole file in memory: kind 0 writes flat rows, 1 run-length rows, and 2 alternates
// them, starting with a run-length one. The width must be above 3, because a run-length row opens
// each component with three literal bytes.
std::vector<uint8_t> Seed(int width, int height, int kind)
{
    const std::string head = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " +
                             std::to_string(width) + "\n";
    std::vector<uint8_t> b(head.begin(), head.end());
    for (int y = 0; y < height; ++y)
    {
        const bool rle = kind == 1 || (kind == 2 && y % 2 == 0);
        if (!rle)
        {
            // The first byte of a flat row is 0 * 9 = 0, so the row cannot be taken for a
            // run-length one, which starts with 2, 2.
            for (int x = 0; x < width; ++x)
                for (uint8_t v : {uint8_t(x * 9), uint8_t(y * 7), uint8_t(x ^ y), uint8_t(120 + (x + y) % 20)})
                    b.push_back(v);
            continue;
        }
        for (uint8_t v : {uint8_t(2), uint8_t(2), uint8_t(width >> 8), uint8_t(width & 0xFF)})
            b.push_back(v);
        for (int c = 0; c < 4; ++c)
        {
            // A literal packet of 3, then runs.
            b.push_back(3);
            for (int i = 0; i < 3; ++i)
                b.push_back(uint8_t(c * 40 + i + y));
            for (int left = width - 3; left > 0;)
            {
                // A run's count byte is 128 plus its length, so 100 gives 228 and still fits. At
                // width 40 a single run of 37 follows the literals: a component takes 6 bytes and
                // the row 4 + 4 * 6 = 28.
                const int n = std::min(left, 100);
                b.push_back(uint8_t(128 + n));
                b.push_back(uint8_t(c == 3 ? 128 : 60 + c + y));
                left -= n;
            }
        }
    }
    return b;
}

// Loads one file as a full picture and then as a 16 x 12 thumbnail; a refusal passes as well as a
// well-formed picture. Odd variants ask for the original depth, so callers that count variant up
// alternate between the two depths.
void Exercise(const std::string& path, const std::string& what, int variant)
{
    GflLoadParams full = LoadParams(variant % 2 ? GFL_LOAD_ORIGINAL_DEPTH : 0);
    GflBitmap* b = nullptr;
    const GflError e = LoadBitmap(path.c_str(), &b, &full, nullptr);
    auto check = [&](GflBitmap* got, GflError code) {
        if (code != GFL_NO_ERROR)
        {
            ASSERT_EQ(got, nullptr) << what;
            return;
        }
        ASSERT_NE(got, nullptr) << what;
        ASSERT_EQ(imagekit::CheckBitmap(got), GFL_NO_ERROR) << what;
        unsigned sum = 0;
        // Reads every byte the record claims to own, so that a buffer shorter than BytesPerLine *
        // Height shows up under the sanitizer.
        for (size_t i = 0; i < size_t(got->BytesPerLine) * got->Height; ++i)
            sum += got->Data[i];
        (void)sum;
        FreeBitmap(got);
    };
    check(b, e);
    GflLoadParams probe = LoadParams(0x6430);
    probe.ColorModel = GFL_RGBA;
    // check has freed the first picture; clearing the pointer keeps a failed thumbnail load from
    // being judged by the stale address.
    b = nullptr;
    const GflError t = LoadThumbnail(path.c_str(), 16, 12, &b, &probe, nullptr);
    // The size limits are tested before check, which frees the picture.
    if (t == GFL_NO_ERROR)
    {
        ASSERT_LE(b->Width, 16) << what;
        ASSERT_LE(b->Height, 12) << what;
    }
    check(b, t);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Seeds()
{
    return {{"flat", Seed(9, 6, 0)}, {"rle", Seed(40, 5, 1)}, {"mixed", Seed(33, 6, 2)}};
}

TEST(HdrCorpus, TruncatedAtEveryOffsetAndBitFlipped)
{
    const std::string path = (TempFolder() / "case.hdr").string();
    // The fixed seed replays the same flips on each run, so a round named in a failure can be
    // repeated.
    std::mt19937 random(4242);
    int variant = 0;
    for (const auto& [name, bytes] : Seeds())
    {
        for (size_t length = 0; length < bytes.size(); ++length)
        {
            WriteFile(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(length)));
            Exercise(path, name + " cut at " + std::to_string(length), variant++);
        }
        for (int round = 0; round < 200; ++round)
        {
            std::vector<uint8_t> b = bytes;
            for (int i = 0; i < 1 + round % 3; ++i)
                b[random() % b.size()] ^= uint8_t(1u << (random() % 8));
            WriteFile(path, b);
            Exercise(path, name + " flip " + std::to_string(round), variant++);
        }
    }
}

TEST(HdrCorpus, PatchedSizesCountsAndHeaders)
{
    const std::string path = (TempFolder() / "case.hdr").string();
    int variant = 0;
    const std::vector<uint8_t> rle = Seed(40, 5, 1);
    const std::string text(rle.begin(), rle.end());
    // 6 is the length of "+X 40\n", so data is the offset of the first scanline marker.
    const size_t data = text.find("+X 40\n") + 6;
    const std::string body(rle.begin() + std::ptrdiff_t(data), rle.end());
    // Resolution lines.
    for (const char* size : {"-Y 0 +X 40", "-Y -1 +X 40", "-Y 5 +X -1", "-Y 5 +X 2147483647", "-Y 2147483647 +X 40",
                             "-Y 32768 +X 32768", "-Y 5 +X 32768", "-Y 5 +X 4294967296", "-Y 5 +X 40 ", "-Y 5"})
    {
        // The body stays the 140 bytes of a 40 x 5 picture whatever the line claims. 4294967296 is
        // 2^32, which would become 0 if cut to 32 bits.
        const std::string file = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n" + std::string(size) + "\n" + body;
        WriteFile(path, std::vector<uint8_t>(file.begin(), file.end()));
        Exercise(path, size, variant++);
    }
    // Headers missing their markers or line feeds.
    for (const std::string& head : {std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n-Y 5 +X 40\n"),
                                   std::string("#?RADIANCE\n\n-Y 5 +X 40\n"),
                                   std::string("RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 5 +X 40\n"),
                                   std::string("#?RADIANCE FORMAT=32-bit_rle_rgbe -Y 5 +X 40 "),
                                   std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 5 +X 40")})
    {
        const std::string file = head + body;
        WriteFile(path, std::vector<uint8_t>(file.begin(), file.end()));
        GflBitmap* b = nullptr;
        // These files must be refused, so LoadBitmap is called directly; Exercise would accept a
        // picture too.
        EXPECT_NE(LoadBitmap(path.c_str(), &b, nullptr, nullptr), GFL_NO_ERROR) << head;
        EXPECT_EQ(b, nullptr);
    }
    // Packet counts: each count byte of the first scanline set to 0, 128, 129, 255 and overlong values.
    for (size_t at = data + 4; at < data + 4 + 40; ++at)
        for (uint8_t count : {0, 128, 129, 255, 127, 41})
        {
            // The patched range starts behind the marker and covers values as well as counts: the
            // 24 packet bytes of row 0, then 16 bytes of row 1. A count of 41 asks for a literal
            // one byte longer than the row.
            std::vector<uint8_t> b = rle;
            b[at] = count;
            WriteFile(path, b);
            Exercise(path, "byte " + std::to_string(at) + " = " + std::to_string(count), variant++);
        }
    // Scanline widths in the run-length marker.
    for (uint16_t width : {0, 1, 39, 41, 0x7FFF, 0xFFFF})
    {
        // Only the marker of row 0 changes, for example to 0, 39; the header still says 40 and the
        // packets still hold 40 pixels.
        std::vector<uint8_t> b = rle;
        b[data + 2] = uint8_t(width >> 8);
        b[data + 3] = uint8_t(width);
        WriteFile(path, b);
        Exercise(path, "marker width " + std::to_string(width), variant++);
    }
}
}  // namespace
