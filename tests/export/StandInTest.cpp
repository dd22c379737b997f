// The viewer stand-ins carried as resources: the viewer SWF's layout, read with
// the tests' own walker, the plug-in SWFs, and all entries present and distinct.
#include "StandIns.h"
#include "SwfWalker.h"

#include "imagekit/ImageKit.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
using swftest::Bytes;

// ABC's variable-length unsigned integer.
uint32_t U30(const Bytes& b, size_t* at)
{
    uint32_t v = 0;
    // Each byte gives seven bits, lowest group first, and its top bit says that another byte
    // follows: 0xAC 0x02 gives 0x2C | 2 << 7 = 300. At most five bytes are taken, and a buffer
    // that ends early yields the bits read so far.
    for (int shift = 0; shift < 35 && *at < b.size(); shift += 7)
    {
        const uint8_t byte = b[(*at)++];
        v |= uint32_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            break;
    }
    return v;
}

// Reads a zero-terminated string from offset at, or up to the body's end when there is no zero.
// The offset must not be greater than the body's size, since the iterator is formed without a
// check.
std::string Text(const Bytes& body, size_t at = 0)
{
    const auto end = std::find(body.begin() + long(at), body.end(), 0);
    return std::string(body.begin() + long(at), end);
}

TEST(StandIn, ViewerSwfCarriesTheBoundSymbolsAndTheDataFrameTemplate)
{
    const swftest::File f = swftest::Read(StandIn("flash.swf"));
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.signature, "CWS");
    EXPECT_EQ(f.version, 10);
    // The declared length counts the eight header bytes plus the uncompressed body, not the size
    // of the compressed file.
    EXPECT_EQ(f.declaredLength, f.body.size() + 8);
    EXPECT_EQ(f.frameCount, 2);
    EXPECT_EQ(f.trailing, 0u);

    std::vector<uint16_t> codes;
    for (const auto& t : f.tags)
        codes.push_back(t.code);
    // The order is asserted, not just expected, because the checks below pick tags by index up to
    // 8.
    ASSERT_EQ(codes, (std::vector<uint16_t>{69, 87, 87, 76, 1, 43, 87, 82, 76, 1, 0}));
    EXPECT_TRUE(f.tags[0].body.at(0) & 0x08) << "ActionScript 3 flag";
    // A two-byte little-endian id and four reserved zero bytes with no data after them: an empty
    // slot for the symbol bound to that id in tags[3].
    EXPECT_EQ(f.tags[1].body, (Bytes{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(f.tags[2].body, (Bytes{2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(f.tags[3].body, swftest::SymbolClassBody({{1, "kprotect_embedded_xml"},
                                                        {2, "kprotect_embedded_filelist"}}));
    EXPECT_EQ(f.tags[5].body, (Bytes{'d', 'a', 't', 'a', 'f', 'r', 'a', 'm', 'e', 0}));
    EXPECT_EQ(f.tags[6].body, (Bytes{3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(f.tags[8].body, swftest::SymbolClassBody({{3, "dataset000000"}}));

    // DoABC: flags 1, name "frame2", then a complete ABC block whose only
    // content is the class name in the string pool.
    const Bytes& abc = f.tags[7].body;
    ASSERT_GE(abc.size(), 12u);
    EXPECT_EQ(swftest::Le(abc.data(), 4), 1u);
    EXPECT_EQ(Text(abc, 4), "frame2");
    // Skips the four flag bytes and the seven bytes of "frame2" with its zero.
    size_t at = 4 + 7;
    EXPECT_EQ(swftest::Le(&abc[at], 2), 16u);
    EXPECT_EQ(swftest::Le(&abc[at + 2], 2), 46u);
    at += 4;
    EXPECT_EQ(U30(abc, &at), 0u);  // ints
    EXPECT_EQ(U30(abc, &at), 0u);  // uints
    EXPECT_EQ(U30(abc, &at), 0u);  // doubles
    // A pool's count is one more than the entries stored, as index 0 is implied, so 2 means one
    // string follows. The reads below depend on that.
    ASSERT_EQ(U30(abc, &at), 2u);  // strings: entry 1 only
    const uint32_t length = U30(abc, &at);
    ASSERT_LE(at + length, abc.size());
    EXPECT_EQ(std::string(abc.begin() + long(at), abc.begin() + long(at + length)), "dataset000000");
    at += length;
    for (const char* pool : {"namespaces", "namespace sets", "multinames", "methods", "metadata", "classes",
                             "scripts", "method bodies"})
        EXPECT_EQ(U30(abc, &at), 0u) << pool;
    EXPECT_EQ(at, abc.size());
}

TEST(StandIn, PluginSwfsAreMinimalMoviesWithTheirOwnFrameRates)
{
    std::set<uint16_t> rates;
    for (const char* name : {"hotspot_ani.swf", "textfield.swf", "combobox.swf"})
    {
        SCOPED_TRACE(name);
        const Bytes bytes = StandIn(name);
        const swftest::File f = swftest::Read(bytes);
        ASSERT_TRUE(f.ok) << f.error;
        EXPECT_EQ(f.declaredLength, bytes.size());
        // The first five bits of a RECT give the width of its fields; at width 0 they are padded
        // to one byte.
        EXPECT_EQ(f.rect, Bytes{0});  // field width 0
        EXPECT_EQ(f.frameCount, 1);
        ASSERT_EQ(f.tags.size(), 2u);
        EXPECT_EQ(f.tags[0].code, 1);
        EXPECT_EQ(f.tags[1].code, 0);
        rates.insert(f.frameRate);
    }
    EXPECT_EQ(rates.size(), 3u);
}

TEST(StandIn, AllFifteenEntriesOpenDifferAndPicturesDecode)
{
    // Resources in a static library must be registered before the listing below, or the directory
    // would be seen as empty.
    RegisterStandIns();
    const QStringList names = QDir(":/KRPano").entryList(QDir::Files, QDir::Name);
    // Fifteen files here and fifteen distinct names opened below together rule out an extra entry.
    EXPECT_EQ(names.size(), 15);
    const QStringList expected = {"flash.swf", "hotspot_ani.swf", "textfield.swf", "combobox.swf",
                                  "btn_plus.png", "btn_minus.png", "btn_left.png", "btn_right.png",
                                  "btn_up.png", "btn_down.png", "btn_home.png", "btn_openfs.png",
                                  "btn_closefs.png", "btn_autorotation.png", "krpano_default_flares.jpg"};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::set<Bytes> seen;
    for (const QString& name : expected)
    {
        SCOPED_TRACE(name.toStdString());
        const Bytes bytes = StandIn(name);
        ASSERT_FALSE(bytes.empty());
        EXPECT_TRUE(seen.insert(bytes).second) << "same bytes as another entry";
        if (name.endsWith(".swf"))
            continue;
        // The pictures are real PNG and JPEG files.
        const QString path = dir.filePath(name);
        // LoadBitmap takes a path, so the resource is copied to a real file, which must be closed
        // first so that buffered bytes are written out.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        out.close();
        GflBitmap* bitmap = nullptr;
        GflFileInformation info{};
        ASSERT_EQ(LoadBitmap(path.toUtf8().constData(), &bitmap, nullptr, &info), GFL_NO_ERROR);
        EXPECT_STREQ(info.FormatName, name.endsWith(".png") ? "png" : "jpeg");
        if (name.endsWith(".png"))
        {
            EXPECT_EQ(bitmap->Type, GFL_RGBA);
            EXPECT_EQ(bitmap->Width, 32);
        }
        FreeFileInformation(&info);
        FreeBitmap(bitmap);
    }
}
}  // namespace
