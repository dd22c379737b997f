// The SWF container on the viewer stand-in and on forged variants of it: the
// output is always read back with the tests' own walker.
#include "StandIns.h"
#include "SwfWalker.h"

#include "export/SwfInternal.h"
#include "export/SwfMovie.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>

namespace
{
using swftest::Bytes;

struct MovieFree
{
    void operator()(SwfMovie* m) const { swfFree(m); }
};
using Movie = std::unique_ptr<SwfMovie, MovieFree>;

class SwfMovieTest : public ::testing::Test
{
protected:
    // The compressors are global rather than part of a movie, so they are installed before each
    // test and again after it, because one test replaces them with a failing one and with null.
    void SetUp() override { InstallZlib(); }
    void TearDown() override { InstallZlib(); }

    static Movie Open(const Bytes& file) { return Movie(swfOpen(file.data(), uint32_t(file.size()))); }
    static Movie OpenStandIn() { return Open(StandIn("flash.swf")); }

    // Builds the movie and reads the result back; also checks that the
    // uncompressed copy is the same file under "FWS".
    static swftest::File Build(SwfMovie* movie)
    {
        // Asks for both forms in one call and parses each on its own. The bodies must match, and
        // the plain size must be the body plus eight header bytes, whatever length the opened file
        // declared.
        uint8_t* data = nullptr;
        uint8_t* plain = nullptr;
        uint32_t length = 0, plainLength = 0;
        if (!swfGetData(movie, &data, &length, &plain, &plainLength))
            return {};
        swftest::File f = swftest::Read(data, length);
        EXPECT_EQ(size_t(f.declaredLength), f.body.size() + 8);
        const swftest::File p = swftest::Read(plain, plainLength);
        EXPECT_EQ(p.signature, "FWS");
        EXPECT_EQ(p.body, f.body);
        EXPECT_EQ(plainLength, f.body.size() + 8);
        return f;
    }

    static bool Add(SwfMovie* movie, const std::string& name, const std::string& data)
    {
        return swfAddDataFrame(movie, name.c_str(), reinterpret_cast<const uint8_t*>(data.data()),
                               uint32_t(data.size()));
    }

    static Bytes DataFrameBody(uint16_t id, const std::string& name, const std::string& data)
    {
        // The expected record: id (2 bytes), zeros (4), name length (2), name, data length (4),
        // zeros (8), data. That is 20 bytes plus both texts, so "tour0.xml" with "<krpano/>" takes
        // 20 + 9 + 9 = 38. Integers are little-endian.
        Bytes b;
        swftest::PutLe(b, id, 2);
        swftest::PutLe(b, 0, 4);
        swftest::PutLe(b, uint32_t(name.size()), 2);
        b.insert(b.end(), name.begin(), name.end());
        swftest::PutLe(b, uint32_t(data.size()), 4);
        b.insert(b.end(), 8, 0);
        b.insert(b.end(), data.begin(), data.end());
        return b;
    }
};

std::string Text(const Bytes& body, size_t at = 0)
{
    std::string s;
    for (size_t i = at; i < body.size() && body[i]; ++i)
        s += char(body[i]);
    return s;
}

TEST_F(SwfMovieTest, UnchangedStandInComesBackTagForTag)
{
    const swftest::File in = swftest::Read(StandIn("flash.swf"));
    ASSERT_TRUE(in.ok);
    Movie movie = OpenStandIn();
    ASSERT_TRUE(movie);
    const swftest::File out = Build(movie.get());
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.signature, "CWS");
    EXPECT_EQ(out.version, in.version);
    EXPECT_EQ(out.rect, in.rect);
    EXPECT_EQ(out.frameRate, in.frameRate);
    EXPECT_EQ(out.frameCount, in.frameCount);
    EXPECT_EQ(out.body, in.body);  // every tag, byte for byte
}

TEST_F(SwfMovieTest, WrongDeclaredLengthIsWrittenRight)
{
    const Bytes body = swftest::TemplateBody({});
    // A declared length may be larger than the true one, here by 1000 bytes or up to the 32-bit
    // limit. The open succeeds, and Build checks that the written length is the real one.
    for (int64_t declared : {int64_t(body.size() + 8 + 1000), int64_t(0xFFFFFFFF)})
    {
        SCOPED_TRACE(declared);
        Movie movie = Open(swftest::Cws(body, 10, declared));
        ASSERT_TRUE(movie);
        const swftest::File out = Build(movie.get());
        ASSERT_TRUE(out.ok) << out.error;
        EXPECT_EQ(out.body, body);
    }
    // A length too short for the stream, or below the header's own 8 bytes.
    for (int64_t declared : {int64_t(body.size() + 7), int64_t(8), int64_t(7), int64_t(0)})
        EXPECT_FALSE(Open(swftest::Cws(body, 10, declared))) << declared;
}

TEST_F(SwfMovieTest, TagsFrom63BytesTakeTheLongHeader)
{
    // A file whose tags use the other header form: each is written back in
    // the form its length calls for.
    Bytes tags;
    // Bodies of 62 and 5 bytes come in the long form though the short one would hold them; 63 is
    // the first length that needs the long form, since 63 in the short field is the mark for it.
    for (const Bytes& t : {swftest::TagBytes(77, Bytes(62, 'a'), true), swftest::TagBytes(77, Bytes(63, 'b')),
                           swftest::TagBytes(77, Bytes(5, 'c'), true), swftest::TagBytes(0, {})})
        tags.insert(tags.end(), t.begin(), t.end());
    Movie movie = Open(swftest::Cws(swftest::Body({0}, 0x1800, 1, tags)));
    ASSERT_TRUE(movie);
    const swftest::File out = Build(movie.get());
    ASSERT_TRUE(out.ok) << out.error;
    ASSERT_EQ(out.tags.size(), 4u);
    EXPECT_FALSE(out.tags[0].longHeader);
    EXPECT_EQ(out.tags[0].body, Bytes(62, 'a'));
    // This tag's header starts at byte 1 + 4 + 2 + 62 = 69: the RECT, rate and count, then the
    // whole first tag. Its code and mark are 77 << 6 | 63 = 0x137F, stored as 7F 13.
    EXPECT_TRUE(out.tags[1].longHeader);
    EXPECT_EQ(out.tags[1].body, Bytes(63, 'b'));
    EXPECT_FALSE(out.tags[2].longHeader);
    // The long header: low 6 bits all ones, then the 32-bit length.
    EXPECT_EQ(Bytes(out.body.begin() + 1 + 4 + 2 + 62, out.body.begin() + 1 + 4 + 2 + 62 + 6),
              (Bytes{0x7F, 0x13, 63, 0, 0, 0}));
}

TEST_F(SwfMovieTest, FirstDataFrameFillsThePlaceholderInPlace)
{
    Movie movie = OpenStandIn();
    ASSERT_TRUE(movie);
    ASSERT_TRUE(Add(movie.get(), "tour0.xml", "<krpano/>"));
    const swftest::File out = Build(movie.get());
    ASSERT_TRUE(out.ok) << out.error;
    const swftest::File in = swftest::Read(StandIn("flash.swf"));
    ASSERT_EQ(out.tags.size(), in.tags.size());
    EXPECT_EQ(out.frameCount, 2);
    EXPECT_EQ(Text(out.tags[5].body), "dataframe1");
    EXPECT_EQ(out.tags[5].body.size(), 11u);
    EXPECT_EQ(out.tags[6].body, DataFrameBody(3, "tour0.xml", "<krpano/>"));
    for (size_t i : {0, 1, 2, 3, 4, 7, 8, 9, 10})
        EXPECT_EQ(out.tags[i].body, in.tags[i].body) << i;
}

TEST_F(SwfMovieTest, LaterDataFramesCopyTheLastFrameWithTheNextNumbers)
{
    const swftest::File in = swftest::Read(StandIn("flash.swf"));
    ASSERT_TRUE(in.ok);
    Movie movie = OpenStandIn();
    ASSERT_TRUE(movie);
    constexpr int kFrames = 12;
    // The sizes grow by 7, so the records use both header forms: k = 5 gives 20 + 2 + 35 = 57
    // bytes, k = 6 gives 64.
    for (int k = 1; k <= kFrames; ++k)
        ASSERT_TRUE(Add(movie.get(), "f" + std::to_string(k), std::string(size_t(k * 7), char('a' + k)))) << k;
    const swftest::File out = Build(movie.get());
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.frameCount, 1 + kFrames);
    ASSERT_EQ(out.tags.size(), 11u + 5 * (kFrames - 1));
    EXPECT_EQ(out.tags.back().code, 0);

    const Bytes abcCode(in.tags[7].body.begin() + 11, in.tags[7].body.end());
    for (int k = 2; k <= kFrames; ++k)
    {
        SCOPED_TRACE(k);
        // New frames go in before the End tag, which was at index 10, so k = 2 starts at 10 and k
        // = 12 at 60.
        const size_t t = 10 + 5 * size_t(k - 2);  // the frame's first tag
        char className[16];
        // The first data frame keeps class 0, so frame k has class k - 1, padded to four digits: k
        // = 12 gives dataset000011. The record ids start at 3, so its id is 14.
        std::snprintf(className, sizeof className, "dataset00%04d", k - 1);
        const uint16_t id = uint16_t(k + 2);
        ASSERT_EQ(out.tags[t].code, 43);
        EXPECT_EQ(out.tags[t].body.size(), std::string("dataframe" + std::to_string(k)).size() + 1);
        EXPECT_EQ(Text(out.tags[t].body), "dataframe" + std::to_string(k));
        ASSERT_EQ(out.tags[t + 1].code, 87);
        EXPECT_EQ(out.tags[t + 1].body,
                  DataFrameBody(id, "f" + std::to_string(k), std::string(size_t(k * 7), char('a' + k))));
        ASSERT_EQ(out.tags[t + 2].code, 82);
        const Bytes& abc = out.tags[t + 2].body;
        EXPECT_EQ(swftest::Le(abc.data(), 4), 1u);
        EXPECT_EQ(Text(abc, 4), "frame" + std::to_string(k + 1));
        // The name's length varies, from "frame9" to "frame10" at k = 9, so the block's start is
        // computed. Only its size is compared, as the class digits inside it change.
        const size_t codeAt = 4 + Text(abc, 4).size() + 1;
        EXPECT_EQ(Bytes(abc.begin() + long(codeAt), abc.end()).size(), abcCode.size());
        EXPECT_GE(swftest::Find(abc, className), 0);
        EXPECT_EQ(swftest::Find(abc, "dataset000000"), -1);
        ASSERT_EQ(out.tags[t + 3].code, 76);
        EXPECT_EQ(out.tags[t + 3].body, swftest::SymbolClassBody({{id, className}}));
        EXPECT_EQ(out.tags[t + 4].code, 1);
        EXPECT_TRUE(out.tags[t + 4].body.empty());
    }
}

TEST_F(SwfMovieTest, EmptyNameAndDataGiveTheBareRecord)
{
    Movie movie = OpenStandIn();
    ASSERT_TRUE(movie);
    ASSERT_TRUE(Add(movie.get(), "", ""));
    ASSERT_TRUE(Add(movie.get(), "", ""));
    const swftest::File out = Build(movie.get());
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.tags[6].body, DataFrameBody(3, "", ""));
    EXPECT_EQ(out.tags[11].body, DataFrameBody(4, "", ""));
    EXPECT_EQ(out.tags[11].body.size(), 20u);
}

TEST_F(SwfMovieTest, SymbolDataIsStoredCompressedUnderTheBoundId)
{
    Movie movie = OpenStandIn();
    ASSERT_TRUE(movie);
    const std::string xml = "<krpano version=\"1.0.8\">" + std::string(500, ' ') + "</krpano>";
    const std::string list = "tour0.xml;tourdata/graphics/btn_up.png;";
    ASSERT_TRUE(swfSetSymbolData(movie.get(), "kprotect_embedded_xml", reinterpret_cast<const uint8_t*>(xml.data()),
                                 uint32_t(xml.size())));
    ASSERT_TRUE(swfSetSymbolData(movie.get(), "kprotect_embedded_filelist",
                                 reinterpret_cast<const uint8_t*>(list.data()), uint32_t(list.size())));
    const swftest::File out = Build(movie.get());
    ASSERT_TRUE(out.ok);
    for (const auto& [tag, id, text] : {std::make_tuple(1, 1, xml), std::make_tuple(2, 2, list)})
    {
        const Bytes& body = out.tags[size_t(tag)].body;
        ASSERT_GT(body.size(), 6u);
        EXPECT_EQ(Bytes(body.begin(), body.begin() + 6), (Bytes{uint8_t(id), 0, 0, 0, 0, 0}));
        EXPECT_EQ(body[6], 0x78);
        EXPECT_EQ(body[7], 0xDA) << "level 9";
        bool ok = false;
        const Bytes inflated = swftest::Inflate(body.data() + 6, body.size() - 6, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(std::string(inflated.begin(), inflated.end()), text);
    }
}

TEST_F(SwfMovieTest, EmptySymbolDataIsTheZlibStreamOfNothing)
{
    Movie movie = OpenStandIn();
    ASSERT_TRUE(movie);
    ASSERT_TRUE(swfSetSymbolData(movie.get(), "kprotect_embedded_filelist", nullptr, 0));
    const swftest::File out = Build(movie.get());
    ASSERT_TRUE(out.ok);
    // After id 2 and its zeros come the zlib header 78 DA, an empty final block 03 00, and the
    // Adler-32 checksum of no data, 1, stored big-endian. Empty input with a null pointer thus
    // still gives a valid stream.
    EXPECT_EQ(out.tags[2].body, (Bytes{2, 0, 0, 0, 0, 0, 0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
}

TEST_F(SwfMovieTest, SymbolDataNeedsANameBoundInTheFirstSymbolClass)
{
    const swftest::File in = swftest::Read(StandIn("flash.swf"));
    Movie movie = OpenStandIn();
    ASSERT_TRUE(movie);
    const uint8_t byte = 'x';
    // "dataset000000" is bound, but only in the later SymbolClass.
    for (const char* name : {"dataset000000", "kprotect_embedded", "kprotect_embedded_xmlx", ""})
        EXPECT_FALSE(swfSetSymbolData(movie.get(), name, &byte, 1)) << name;
    // Failed calls must leave nothing behind, so the body is compared whole. The names tried above
    // include a cut and a lengthened form of a bound one, which shows that the match is exact.
    const swftest::File out = Build(movie.get());
    EXPECT_EQ(out.body, in.body);
}

TEST_F(SwfMovieTest, SymbolClassEntriesAreReadWithinTheirTag)
{
    swftest::Template t;
    // The count promises three entries; the second name lacks its zero.
    t.symbols = swftest::SymbolClassBody({{1, "kprotect_embedded_xml"}});
    // Sets the low byte of the little-endian count to 3. The entry added next ends with the tag
    // after "kp", so the reader must stop there and not match it.
    t.symbols[0] = 3;
    t.symbols.insert(t.symbols.end(), {2, 0, 'k', 'p'});
    Movie movie = Open(swftest::Cws(swftest::TemplateBody(t)));
    ASSERT_TRUE(movie);
    const uint8_t byte = 'x';
    EXPECT_TRUE(swfSetSymbolData(movie.get(), "kprotect_embedded_xml", &byte, 1));
    EXPECT_FALSE(swfSetSymbolData(movie.get(), "kp", &byte, 1));
    EXPECT_FALSE(swfSetSymbolData(movie.get(), "kprotect_embedded_filelist", &byte, 1));

    t.symbols = {0, 0};  // no symbols
    movie = Open(swftest::Cws(swftest::TemplateBody(t)));
    ASSERT_TRUE(movie);
    EXPECT_FALSE(swfSetSymbolData(movie.get(), "", &byte, 1));
}

// A compressor that always fails, as zlib does when memory runs out.
int FailingCompress(unsigned char*, unsigned long*, const unsigned char*, unsigned long, int)
{
    return -4;
}

TEST_F(SwfMovieTest, FailingCompressorFailsSetDataAndBuildLeavingTheMovieIntact)
{
    Movie movie = OpenStandIn();
    ASSERT_TRUE(movie);
    swfSetCompressors(FailingCompress, uncompress);
    const uint8_t byte = 'x';
    EXPECT_FALSE(swfSetSymbolData(movie.get(), "kprotect_embedded_xml", &byte, 1));
    uint8_t* data = nullptr;
    uint32_t length = 0;
    EXPECT_FALSE(swfGetData(movie.get(), &data, &length));
    swfSetCompressors(nullptr, nullptr);
    EXPECT_FALSE(swfGetData(movie.get(), &data, &length));
    EXPECT_FALSE(OpenStandIn()) << "no decompressor installed";

    // The same movie must build once the routines are back: a failed build may not mark it as
    // built, and the refused edit may not have changed its symbol.
    InstallZlib();
    const swftest::File out = Build(movie.get());
    EXPECT_EQ(out.body, swftest::Read(StandIn("flash.swf")).body);
}

TEST_F(SwfMovieTest, BuiltMovieRefusesEditsAndHandsOutTheSameBytes)
{
    Movie movie = OpenStandIn();
    ASSERT_TRUE(movie);
    uint8_t* first = nullptr;
    uint32_t firstLength = 0;
    ASSERT_TRUE(swfGetData(movie.get(), &first, &firstLength));
    // Copied before the refused edits, so that a change made in place would show in the comparison
    // below.
    const Bytes built(first, first + firstLength);
    const uint8_t byte = 'x';
    EXPECT_FALSE(Add(movie.get(), "a", "b"));
    EXPECT_FALSE(swfSetSymbolData(movie.get(), "kprotect_embedded_xml", &byte, 1));
    uint8_t* again = nullptr;
    uint32_t againLength = 0;
    ASSERT_TRUE(swfGetData(movie.get(), &again, &againLength));
    EXPECT_EQ(Bytes(again, again + againLength), built);
}

TEST_F(SwfMovieTest, TenThousandDataFramesKeepThirteenByteClassNames)
{
    Movie movie = OpenStandIn();
    ASSERT_TRUE(movie);
    // Class numbers run from 0 to 9999, so four digits allow exactly ten thousand frames. The
    // width is fixed because the copied block must keep its size.
    constexpr int kFrames = 10000;
    for (int k = 1; k <= kFrames; ++k)
        ASSERT_TRUE(Add(movie.get(), "n", "d")) << k;
    // Frame 10,001 would need a fifth digit: refused, nothing added.
    EXPECT_FALSE(Add(movie.get(), "n", "d"));
    const swftest::File out = Build(movie.get());
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.frameCount, 1 + kFrames);
    ASSERT_EQ(out.tags.size(), 11u + 5 * (kFrames - 1));
    const size_t codeLength = swftest::Read(StandIn("flash.swf")).tags[7].body.size() - 11;
    // The first copied frame starts at tag 10 and its DoABC is the third of five tags, hence 12
    // and a step of 5.
    for (size_t t = 12; t < out.tags.size(); t += 5)
    {
        const Bytes& abc = out.tags[t].body;
        ASSERT_EQ(out.tags[t].code, 82);
        const long at = swftest::Find(abc, "dataset00");
        ASSERT_GE(at, 0) << t;
        ASSERT_LE(size_t(at) + 13, abc.size());
        for (size_t i = 9; i < 13; ++i)
            EXPECT_TRUE(std::isdigit(abc[size_t(at) + i])) << t;
        EXPECT_EQ(abc.size() - (4 + Text(abc, 4).size() + 1), codeLength) << t;
    }
    // Counted from the end: End is 1, ShowFrame 2, SymbolClass 3, DoABC 4, the record 5 and the
    // label 6. For k = 10000 that means frame k + 1, class k - 1 and id k + 2.
    const Bytes& last = out.tags[out.tags.size() - 4].body;
    EXPECT_EQ(Text(last, 4), "frame10001");
    EXPECT_GE(swftest::Find(last, "dataset009999"), 0);
    EXPECT_EQ(out.tags[out.tags.size() - 3].body, swftest::SymbolClassBody({{10002, "dataset009999"}}));
    EXPECT_EQ(Text(out.tags[out.tags.size() - 6].body), "dataframe10000");
    EXPECT_EQ(swftest::Le(out.tags[out.tags.size() - 5].body.data(), 2), 10002u);
}

// The template's own values decide whether a frame can be added.
TEST_F(SwfMovieTest, ForgedTemplatesFailWithoutChangingTheMovie)
{
    // Each case states what two adds return for one template. A first add that fills the
    // placeholder can pass on values that stop the second, which has to copy a frame and count on.
    struct Case
    {
        const char* what;
        swftest::Template t;
        bool first, second;  // the results of two adds
        int newFrames;       // frames they add (a placeholder is filled in place)
    };
    auto with = [](auto change) {
        swftest::Template t;
        change(t);
        return t;
    };
    // Two bytes more than an empty record, so the first add must copy a frame as well.
    const Bytes filled = {3, 0, 0, 0, 0, 0, 0, 0};  // not an empty placeholder
    // Ids and frame counts are 16-bit: with 65535 in use the first add still fills the
    // placeholder, but the second would need 65536 and is refused.
    const Case cases[] = {
        {"stand-in layout", {}, true, true, 1},
        {"filled placeholder", with([&](auto& t) { t.placeholder = filled; }), true, true, 2},
        {"id 65535", with([](auto& t) { t.placeholderId = 0xFFFF; }), true, false, 0},
        {"65535 frames", with([](auto& t) { t.frameCount = 0xFFFF; }), true, false, 0},
        {"label number at the int limit",
         with([&](auto& t) {
             t.placeholder = filled;
             // The label of the copied frame gets the next number, 2147483647, the largest int;
             // the frame after it has none left.
             t.label = "dataframe2147483646";
         }),
         true, false, 1},
        {"label number past the int limit",
         with([&](auto& t) {
             t.placeholder = filled;
             t.label = "dataframe99999999999";
         }),
         false, false, 0},
        {"DoABC number at the int limit", with([](auto& t) { t.abcName = "frame2147483647"; }), true, false, 0},
        {"DoABC number past the int limit", with([](auto& t) { t.abcName = "frame99999999999"; }), true, false, 0},
        {"DoABC name without number", with([](auto& t) { t.abcName = "main"; }), true, true, 1},
        {"class number 9999", with([](auto& t) { t.className = "dataset009999"; }), true, false, 0},
        {"no class name", with([](auto& t) { t.className = "datasat000000"; }), true, false, 0},
        {"class name cut by the body's end",
         with([](auto& t) {
             t.className = "dataset0000";
             t.abcTail = false;
         }),
         true, false, 0},
        {"DoABC of four bytes", with([](auto& t) { t.abc = {1, 0, 0, 0}; }), true, false, 0},
        {"DoABC name without its zero",
         with([](auto& t) { t.abc = {1, 0, 0, 0, 'f', 'r', 'a', 'm', 'e', '2'}; }), true, false, 0},
        {"label shorter than its prefix",
         with([&](auto& t) {
             t.placeholder = filled;
             t.label = "data";
         }),
         true, true, 2},
        {"placeholder of one byte", with([](auto& t) { t.placeholder = {3}; }), false, false, 0},
        {"SymbolClass of three bytes", with([](auto& t) { t.symbolClass = {1, 0, 3}; }), true, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Movie movie = Open(swftest::Cws(swftest::TemplateBody(c.t)));
        ASSERT_TRUE(movie);
        EXPECT_EQ(Add(movie.get(), "a", "1"), c.first);
        EXPECT_EQ(Add(movie.get(), "b", "2"), c.second);
        const swftest::File out = Build(movie.get());
        ASSERT_TRUE(out.ok) << out.error;
        EXPECT_EQ(out.tags.size(), 11u + 5 * size_t(c.newFrames));
        EXPECT_EQ(out.frameCount, c.t.frameCount + c.newFrames);
        // When even the first add is refused, the output must equal the template byte for byte;
        // the counts above cover a refusal of the second alone.
        if (!c.first)
        {
            EXPECT_EQ(out.body, swftest::TemplateBody(c.t));
        }
    }
}

TEST_F(SwfMovieTest, OversizedNamesAndDataAreRefusedBeforeAnyCopy)
{
    Movie movie = OpenStandIn();
    ASSERT_TRUE(movie);
    // The name length is a 16-bit field, so 65535 is the longest name that fits. The refused add
    // must not use up the placeholder, which the next one fills.
    const std::string longName(65536, 'n');
    EXPECT_FALSE(Add(movie.get(), longName, "d"));
    EXPECT_TRUE(Add(movie.get(), std::string(65535, 'n'), "d"));
    // The record's length would pass 2^32 - 1: refused on the sizes alone
    // (the short buffer is never read).
    const uint8_t few[4] = {};
    // The sum is 20 + 100 + 4294967280 = 4294967400, above 4294967295; kept in 32 bits it would
    // wrap to 104.
    EXPECT_FALSE(swfAddDataFrame(movie.get(), std::string(100, 'n').c_str(), few, 0xFFFFFFF0u));
    const swftest::File out = Build(movie.get());
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.tags.size(), 11u);
    EXPECT_EQ(out.tags[6].body, DataFrameBody(3, std::string(65535, 'n'), "d"));
}

TEST(SwfReaders, FindBytesAndSignedBits)
{
    const uint8_t hay[] = {1, 2, 3, 1, 2, 4};
    const uint8_t a[] = {1, 2, 4};
    const uint8_t b[] = {2, 5};
    // The match at 3 needs a restart, since offset 0 agrees for two bytes and then fails. {2, 5}
    // fails at its second byte, and a needle longer than the searched part gives -1.
    EXPECT_EQ(swfFindBytes(hay, 6, a, 3), 3);
    EXPECT_EQ(swfFindBytes(hay, 6, b, 2), -1);
    EXPECT_EQ(swfFindBytes(hay, 2, a, 3), -1);
    EXPECT_EQ(swfFindBytes(hay, 6, hay, 6), 0);

    // 1 0110 | 1111 1111 1111 1111 1111 1111 1111 1111 (5 then 32 bits)
    uint8_t bytes[] = {0xB7, 0xFF, 0xFF, 0xFF, 0xF8};
    SwfMovie m{};
    m.data = bytes;
    m.dataLength = sizeof bytes;
    uint32_t u = 0;
    int32_t s = 0;
    swfReadUBits(&m, 0, true, &u);
    ASSERT_TRUE(swfReadSBits(&m, 5, &s));
    // The first five bits are 10110: as a signed value, -16 + 4 + 2 = -10.
    EXPECT_EQ(s, -10);
    ASSERT_TRUE(swfReadSBits(&m, 32, &s));
    EXPECT_EQ(s, -1);
    // 37 of the 40 bits are used, so three remain and a read of four must fail.
    EXPECT_FALSE(swfReadUBits(&m, 4, false, &u)) << "past the end";
    // One byte is left: a two-byte read or skip must fail without moving the cursor, while a skip
    // of one may end exactly at the buffer's end.
    m.cursor = 4;
    uint16_t v16 = 0;
    EXPECT_FALSE(swfReadU16(&m, &v16));
    EXPECT_EQ(m.cursor, 4u);
    EXPECT_FALSE(swfSkip(&m, 2));
    EXPECT_TRUE(swfSkip(&m, 1));
}
}  // namespace
