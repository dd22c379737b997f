// Broken SWF files: the container must answer with none or false, or give a
// movie on which every operation runs, and never read outside its buffers
// (this test also runs under AddressSanitizer and UndefinedBehaviorSanitizer).
// The cases come from the viewer stand-in, damaged with a fixed seed, both as
// a file and as a body recompressed so that damage reaches the tag parser.
#include "FuzzFindings.h"
#include "SeedMaker.h"
#include "StandIns.h"
#include "SwfWalker.h"

#include "export/SwfMovie.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace
{
using swftest::Bytes;

enum class Outcome
{
    Refused,  // swfOpen gave none
    Opened,   // every operation ran; the build, when it succeeded, reads back
};

// Opens the file and runs every operation on the movie.
Outcome Exercise(const Bytes& file)
{
    SwfMovie* movie = swfOpen(file.data(), uint32_t(file.size()));
    if (!movie)
        return Outcome::Refused;
    const std::string xml = "<krpano/>";
    const auto* x = reinterpret_cast<const uint8_t*>(xml.data());
    swfSetSymbolData(movie, "kprotect_embedded_xml", x, uint32_t(xml.size()));
    swfSetSymbolData(movie, "kprotect_embedded_filelist", nullptr, 0);
    for (const char* name : {"tour0.xml", "tourdata/tour0/0.jpg", "tourdata/tour0/1.jpg"})
        swfAddDataFrame(movie, name, x, uint32_t(xml.size()));
    uint8_t* data = nullptr;
    uint32_t length = 0;
    if (swfGetData(movie, &data, &length))
    {
        const swftest::File back = swftest::Read(data, length);
        EXPECT_TRUE(back.ok) << back.error;
        SwfMovie* again = swfOpen(data, length);
        EXPECT_NE(again, nullptr);
        swfFree(again);
    }
    swfFree(movie);
    return Outcome::Opened;
}

class SwfCorpusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallZlib();
        file = StandIn("flash.swf");
        const swftest::File parsed = swftest::Read(file);
        ASSERT_TRUE(parsed.ok);
        body = parsed.body;
    }

    Bytes file;  // the stand-in as stored (compressed)
    Bytes body;  // its body uncompressed
    std::mt19937 random{25};

    size_t Below(size_t n) { return n ? size_t(random()) % n : 0; }

    Bytes Flipped(Bytes b, int flips)
    {
        for (int i = 0; i < flips && !b.empty(); ++i)
            b[Below(b.size())] ^= uint8_t(1u << Below(8));
        return b;
    }
};

TEST_F(SwfCorpusTest, DamagedFilesAreRefusedOrWorkable)
{
    int cases = 0, opened = 0;
    auto run = [&](const Bytes& f) {
        ++cases;
        opened += Exercise(f) == Outcome::Opened;
    };
    for (size_t n = 0; n < file.size(); ++n)
        run(Bytes(file.begin(), file.begin() + long(n)));
    for (int i = 0; i < 1500; ++i)
        run(Flipped(file, 1 + int(Below(3))));
    RecordProperty("opened", opened);
    EXPECT_GT(cases, 1600);
    // Damage to the zlib stream is mostly caught there; flips in the
    // version byte and a few stream bits leave it readable.
    EXPECT_GT(opened, 0);
}

TEST_F(SwfCorpusTest, DamagedBodiesReachTheTagParserSafely)
{
    int cases = 0, opened = 0;
    auto run = [&](const Bytes& b) {
        ++cases;
        opened += Exercise(swftest::Cws(b)) == Outcome::Opened;
    };
    for (size_t n = 0; n < body.size(); ++n)
        run(Bytes(body.begin(), body.begin() + long(n)));
    for (int i = 0; i < 5000; ++i)
        run(Flipped(body, 1 + int(Below(4))));
    const uint8_t values[] = {0x00, 0xFF, 0x3F, 0x7F, 0x80, 0xC0};
    for (int i = 0; i < 2000; ++i)
    {
        Bytes b = body;
        for (int k = 1 + int(Below(3)); k > 0; --k)
            b[Below(b.size())] = values[Below(sizeof values)];
        run(b);
    }
    for (int i = 0; i < 1000; ++i)
    {
        Bytes b = Flipped(body, 1 + int(Below(2)));
        b.resize(Below(b.size()));
        run(b);
    }
    RecordProperty("opened", opened);
    EXPECT_GT(cases, 8000);
    EXPECT_GT(opened, cases / 10) << "the damage must reach the tags, not only the header";
}

TEST_F(SwfCorpusTest, ForgedLengthsAndHeaders)
{
    const swftest::File parsed = swftest::Read(file);
    // Walk the tags to forge each one's length.
    size_t at = parsed.rect.size() + 4;
    for (const swftest::Tag& t : parsed.tags)
    {
        const size_t headerAt = at;
        const size_t rest = body.size() - at - 2;
        at += (t.longHeader ? 6 : 2) + t.body.size();
        // Short form: the largest short length; past the end it must be refused.
        Bytes b = body;
        b[headerAt] = uint8_t((b[headerAt] & 0xC0) | 62);
        const Outcome shortForm = Exercise(swftest::Cws(b));
        if (62 > rest)
        {
            EXPECT_EQ(shortForm, Outcome::Refused) << "tag at " << headerAt;
        }
        // Long form: lengths past the end, up to the largest 32-bit value.
        for (uint32_t length : {uint32_t(rest + 1), 0x7FFFFFFFu, 0xFFFFFFFFu})
        {
            Bytes l(body.begin(), body.begin() + long(headerAt));
            swftest::PutLe(l, uint32_t(t.code << 6) | 63u, 2);
            swftest::PutLe(l, length, 4);
            l.insert(l.end(), body.begin() + long(headerAt + 2), body.end());
            EXPECT_EQ(Exercise(swftest::Cws(l)), Outcome::Refused) << "tag at " << headerAt << " length " << length;
        }
    }

    // No End tag.
    EXPECT_EQ(Exercise(swftest::Cws(Bytes(body.begin(), body.end() - 2))), Outcome::Refused);
    // A RECT of 31-bit fields (17 bytes) on bodies too short for it and its
    // rate and count.
    for (size_t n = 0; n <= 20; ++n)
    {
        Bytes b(n + 1, 0xFF);
        b[0] = 0xF8;
        EXPECT_EQ(Exercise(swftest::Cws(b)), Outcome::Refused) << n;
    }

    // Declared file lengths: below the header, the header alone, and the
    // largest, which must not size the buffer.
    for (uint32_t declared : {0u, 7u, 8u, 0xFFFFFFFFu})
    {
        Bytes f = file;
        f[4] = uint8_t(declared);
        f[5] = uint8_t(declared >> 8);
        f[6] = uint8_t(declared >> 16);
        f[7] = uint8_t(declared >> 24);
        EXPECT_EQ(Exercise(f), declared == 0xFFFFFFFFu ? Outcome::Opened : Outcome::Refused) << declared;
    }

    // Other signatures and short files.
    for (const char* sig : {"FWS", "ZWS", "cws"})
    {
        Bytes f = file;
        std::copy(sig, sig + 3, f.begin());
        EXPECT_EQ(Exercise(f), Outcome::Refused) << sig;
    }
    EXPECT_EQ(Exercise({}), Outcome::Refused);
    EXPECT_EQ(Exercise({'C', 'W', 'S'}), Outcome::Refused);
    EXPECT_EQ(Exercise(Bytes(file.begin(), file.begin() + 8)), Outcome::Refused);
}

TEST_F(SwfCorpusTest, DecompressionBombsStayWithinTheDeclaredLength)
{
    // 8 MiB of zeros is a valid movie (empty RECT, no frames, End) packed
    // into about 8 KiB.
    const Bytes zeros(8 << 20, 0);
    EXPECT_EQ(Exercise(swftest::Cws(zeros)), Outcome::Opened);
    EXPECT_EQ(Exercise(swftest::Cws(zeros, 10, 0xFFFFFFFF)), Outcome::Opened);
    // Declared shorter than what the stream expands to: refused, not
    // decompressed into a larger buffer.
    EXPECT_EQ(Exercise(swftest::Cws(zeros, 10, 1 << 20)), Outcome::Refused);
    // Many tiny tags (ShowFrame headers) and no End.
    EXPECT_EQ(Exercise(swftest::Cws(Bytes(1 << 18, 0x40))), Outcome::Refused);
    // The same with an End: a movie of 2^16 tags that every operation handles.
    Bytes frames(1 + 4, 0);
    for (int i = 0; i < 1 << 16; ++i)
        frames.insert(frames.end(), {0x40, 0x00});
    frames.insert(frames.end(), {0, 0});
    EXPECT_EQ(Exercise(swftest::Cws(frames)), Outcome::Opened);
}

// The fuzz target's seeds and findings, opened as the target opens them: an
// uncompressed file ("FWS") is compressed first, with its true length. The
// seeds are movies the container writes or carries, so every one opens.
TEST_F(SwfCorpusTest, FuzzSeedsAndFindings)
{
    const auto open = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        const Bytes f{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (f.size() >= 8 && f[0] == 'F' && f[1] == 'W' && f[2] == 'S')
            return Exercise(swftest::Cws(Bytes(f.begin() + 8, f.end()), f[3]));
        return Exercise(f);
    };
    const std::string folder = (std::filesystem::temp_directory_path() / "swf-seeds").string();
    std::filesystem::remove_all(folder);
    seeds::WriteSwfSeeds(seeds::Seeds(folder));
    const std::vector<std::string> seedFiles = fuzzfindings::FilesIn(folder + "/swf");
    ASSERT_FALSE(seedFiles.empty()) << "no seeds in " << folder;
    for (const std::string& path : seedFiles)
        EXPECT_EQ(open(path), Outcome::Opened) << path;
    for (const std::string& path : fuzzfindings::Files("swf"))
        open(path);
}
}  // namespace
