// The image container: lifetime, allocation, copies, accessors.
#include "ZImage/ZImage.h"

#include "ZImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>


using zimagetest::ScopedHooks;

namespace
{
// EXPECT_STREQ compares characters, not pointers, so the text has to match in full. What Caught
// returns lives until the end of the whole expression, which keeps what() readable during the
// comparison.
void ExpectMessage(const std::function<void()>& f, const char* message)
{
    EXPECT_STREQ(Caught(f).what(), message);
}
}  // namespace

TEST(ZImage, EmptyImageAccessorsThrowInvalidBitmap)
{
    ZImage empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.getSize(), 0);
    EXPECT_EQ(empty.getBitmap(), nullptr);
    // The tone-map flag belongs to the container and not to the bitmap record, so it can be read
    // and set while no record exists, and setting it does not make the image valid.
    EXPECT_FALSE(empty.IsToneMap());
    empty.setToneMap(true);
    EXPECT_TRUE(empty.IsToneMap());

    // The lambdas hold the image by reference, so all of them run against the same empty object.
    // Each call here needs a record and must throw instead of returning a default such as 0 or
    // null.
    const std::vector<std::function<void()>> accessors = {
        [&] { empty.width(); },            [&] { empty.getNCols(); },
        [&] { empty.height(); },           [&] { empty.getNRows(); },
        [&] { empty.type(); },             [&] { empty.getType(); },
        [&] { empty.bitsPerComponent(); }, [&] { empty.getNDepth(); },
        [&] { empty.componentsPerPixel(); }, [&] { empty.getNBands(); },
        [&] { empty.bytesPerPixel(); },    [&] { empty.bytesPerLine(); },
        [&] { empty.getData(0, 0); },      [&] { empty.ClearBitmap(); },
        [&] { empty.SetResolution(72); },
    };
    // On failure the index names the accessor: entries run left to right, then down, so 0 is
    // width(), 1 is getNCols() and 12 is getData().
    for (size_t i = 0; i < accessors.size(); ++i)
    {
        const ZException e = Caught(accessors[i]);
        EXPECT_STREQ(e.what(), "Invalid Bitmap") << i;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. The prefix stops before the extension, so the header and the source file
        // both pass.
        EXPECT_EQ(std::string(e.where()).rfind("File: \"ZImage/ZImage", 0), 0u) << e.where();
    }
    // This one must come from the header itself. The line number is left out of the prefix, so
    // edits to the header do not break the test.
    EXPECT_EQ(std::string(Caught([&] { empty.width(); }).where()).rfind("File: \"ZImage/ZImage.h\" Line: ", 0),
              0u);
}

TEST(ZImage, AllocateFillsTheRecord)
{
    ZImage rgb(5, 3, GFL_RGB, 8, true);
    const GflBitmap* b = rgb.getBitmap();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Type, GFL_RGB);
    EXPECT_EQ(b->Origin, 0);
    EXPECT_EQ(b->Width, 5);
    EXPECT_EQ(b->Height, 3);
    EXPECT_EQ(b->BytesPerLine, 15u);  // no padding
    EXPECT_EQ(b->LinePadding, 1);
    EXPECT_EQ(b->BitsPerComponent, 8);
    EXPECT_EQ(b->ComponentsPerPixel, 3);
    EXPECT_EQ(b->BytesPerPixel, 3);
    EXPECT_EQ(b->Xdpi, 0);
    EXPECT_EQ(b->Ydpi, 0);
    EXPECT_EQ(b->TransparentIndex, -1);
    EXPECT_EQ(b->ColorUsed, 0);
    EXPECT_EQ(b->ColorMap, nullptr);
    EXPECT_EQ(b->Comment, nullptr);
    EXPECT_EQ(b->MetaData, nullptr);
    EXPECT_EQ(b->Name, nullptr);
    EXPECT_EQ(b->XOffset, 0);
    EXPECT_EQ(b->YOffset, 0);
    // Three rows of 15 bytes make 45. ASSERT stops at the first byte that is not zero, instead of
    // reporting up to 45 failures.
    for (int i = 0; i < 45; ++i)
        ASSERT_EQ(b->Data[i], 0) << i;
    EXPECT_EQ(rgb.getSize(), 45);

    // The accessors and their second names.
    EXPECT_EQ(rgb.width(), 5);
    EXPECT_EQ(rgb.getNCols(), 5);
    EXPECT_EQ(rgb.height(), 3);
    EXPECT_EQ(rgb.getNRows(), 3);
    EXPECT_EQ(rgb.type(), GFL_RGB);
    EXPECT_EQ(rgb.getType(), GFL_RGB);
    EXPECT_EQ(rgb.bitsPerComponent(), 8);
    EXPECT_EQ(rgb.getNDepth(), 8);
    EXPECT_EQ(rgb.componentsPerPixel(), 3);
    EXPECT_EQ(rgb.getNBands(), 3);
    EXPECT_EQ(rgb.bytesPerPixel(), 3);
    EXPECT_EQ(rgb.bytesPerLine(), 15);
    // The column comes first, then the row: row 1 skips one line of 15 bytes and column 2 skips
    // two pixels of 3 bytes, giving offset 21.
    EXPECT_EQ(rgb.getData(2, 1), b->Data + 15 + 6);

    // Four pixels of one 2-byte component give 8 bytes a row. Grey reports 256 colours but carries
    // no colour map, so ColorUsed alone does not prove that a map exists.
    ZImage grey(4, 4, GFL_GREY, 16, false);
    EXPECT_EQ(grey.getBitmap()->ColorUsed, 256);
    EXPECT_EQ(grey.getBitmap()->ColorMap, nullptr);
    EXPECT_EQ(grey.bytesPerLine(), 8);

    ZImage palette(4, 4, GFL_COLORS, 8, false);
    EXPECT_EQ(palette.getBitmap()->ColorUsed, 256);
    ASSERT_NE(palette.getBitmap()->ColorMap, nullptr);
    // A value-initialised map serves as the reference, so the whole block is compared and a partly
    // filled palette would be noticed.
    const GflColorMap zero{};
    EXPECT_EQ(std::memcmp(palette.getBitmap()->ColorMap, &zero, sizeof zero), 0);

    // Four components of 4 bytes make 16 bytes a pixel, 7 pixels make 112 bytes a row, and 2 rows
    // make 224.
    ZImage rgba(7, 2, GFL_RGBA, 32, false);
    EXPECT_EQ(rgba.bytesPerPixel(), 16);
    EXPECT_EQ(rgba.bytesPerLine(), 112);
    EXPECT_EQ(rgba.getSize(), 224);
}

TEST(ZImage, ComponentsFollowTheType)
{
    const std::vector<std::pair<uint16_t, int>> known = {
        {GFL_BINARY, 1}, {GFL_GREY, 1}, {GFL_COLORS, 1}, {GFL_RGB, 3},  {GFL_BGR, 3},
        {GFL_RGBA, 4},   {GFL_ABGR, 4}, {GFL_BGRA, 4},   {GFL_ARGB, 4},
    };
    for (const auto& [type, components] : known)
    {
        const int bits = type == GFL_BINARY ? 1 : 8;
        ZImage image(3, 2, type, bits, true);
        EXPECT_EQ(image.componentsPerPixel(), components) << std::hex << type;
        // Three binary pixels need 3 bits, which round up to one byte. The other types use one
        // byte per component, so a row of three RGBA pixels takes 12.
        EXPECT_EQ(image.bytesPerLine(), type == GFL_BINARY ? 1 : 3 * components) << std::hex << type;
    }

    // The kit's depth rule: 1 bit for binary, 8 for palettes, 8, 16 or 32
    // for the others; whatever the kit would refuse is refused here too.
    struct Depth
    {
        uint16_t type;
        int bits;
        bool accepted;
    };
    // The refused depths fail for different reasons: 12 bits is no whole number of bytes, 24 and
    // 64 are whole bytes but not allowed depths, and 8 or 16 can be right for one type and wrong
    // for another.
    for (const Depth d : {Depth{GFL_BINARY, 1, true}, Depth{GFL_BINARY, 8, false}, Depth{GFL_COLORS, 8, true},
                          Depth{GFL_COLORS, 16, false}, Depth{GFL_GREY, 16, true}, Depth{GFL_RGB, 32, true},
                          Depth{GFL_RGBA, 12, false}, Depth{GFL_RGB, 24, false}, Depth{GFL_GREY, 64, false}})
    {
        ZImage image;
        // Some rows must succeed, so the exception is caught here and not through Caught. The flag
        // stays true unless Allocate throws.
        bool made = true;
        try
        {
            image.Allocate(2, 2, d.type, d.bits, true);
        }
        catch (const ZException& e)
        {
            made = false;
            EXPECT_STREQ(e.what(), "Invalid Parameter");
        }
        EXPECT_EQ(made, d.accepted) << std::hex << d.type << std::dec << " " << d.bits;
        // The kit's own predicate is asked the same question, so the container's rule and the
        // kit's cannot drift apart unnoticed.
        EXPECT_EQ(imagekit::DepthFitsType(d.type, d.bits), d.accepted) << std::hex << d.type << std::dec << " " << d.bits;
    }
    // Types the kit does not know, combinations of known bits among them, are
    // refused as the kit refuses them.
    for (const uint16_t type : {uint16_t(0), uint16_t(0x0008), uint16_t(0x0800), uint16_t(0x4000), uint16_t(0x1000),
                                uint16_t(0x0400), uint16_t(0x2000), uint16_t(GFL_RGB | GFL_RGBA)})
    {
        // Starting from a valid image shows that a refused Allocate also drops the old picture;
        // callers cannot count on keeping it after a failure.
        ZImage image(3, 2, GFL_RGB, 8, true);
        ExpectMessage([&] { image.Allocate(3, 2, type, 8, true); }, "Invalid Parameter");
        EXPECT_FALSE(image.IsValid()) << std::hex << type;
    }
}

TEST(ZImage, AllocateRefusesBadSizesBeforeAllocating)
{
    // Declared first and so destroyed last: the images below are allocated and released under the
    // same set of hooks.
    ScopedHooks hooks;
    struct Case
    {
        int cols, rows;
        uint16_t type;
        int bits;
        const char* message;
    };
    // The last case asks for nearly 2^62 pixels of 16 bytes, about 2^66 bytes. That overflows even
    // 64 bits, so the size must be checked between the multiplications and not just on the final
    // product.
    const Case cases[] = {
        {0, 5, GFL_GREY, 8, "Invalid Parameter"},
        {5, 0, GFL_GREY, 8, "Invalid Parameter"},
        {-1, 5, GFL_RGB, 8, "Invalid Parameter"},
        {5, -3, GFL_RGB, 8, "Invalid Parameter"},
        {5, 5, GFL_RGB, 0, "Invalid Parameter"},
        {5, 5, GFL_RGB, -8, "Invalid Parameter"},
        {5, 5, GFL_RGB, 4, "Invalid Parameter"},   // no whole byte per component
        // Height x BytesPerLine wraps in 32 bits to 64 KiB.
        {65536, 65537, GFL_GREY, 8, "Not enough memory"},
        {32768, 65536, GFL_GREY, 8, "Not enough memory"},  // exactly 2^31 bytes
        {1 << 30, 1, GFL_RGBA, 32, "Not enough memory"},   // one row of 2^34 bytes
        {0x7fffffff, 0x7fffffff, GFL_RGBA, 32, "Not enough memory"},
    };
    for (const Case& c : cases)
    {
        ZImage image(2, 2, GFL_GREY, 8, false);
        // The 2 x 2 image has already made its own allocations. Resetting here makes the count
        // cover the refused Allocate alone, which must reach its verdict without asking for
        // memory.
        hooks.state().calls = 0;
        const ZException e = Caught([&] { image.Allocate(c.cols, c.rows, c.type, c.bits, true); });
        EXPECT_STREQ(e.what(), c.message) << c.cols << " x " << c.rows;
        EXPECT_FALSE(image.IsValid());
        EXPECT_EQ(hooks.state().calls, 0) << c.cols << " x " << c.rows;
    }
}

TEST(ZImage, AllocateReportsExhaustedMemoryAndLeavesTheImageEmpty)
{
    ScopedHooks hooks;
    for (int failing = 0; failing < 2; ++failing)  // the record, then the pixel rows
    {
        ZImage image(2, 2, GFL_GREY, 8, false);
        // Call numbers restart after the small image is built, so 0 and 1 refer to the allocations
        // made inside Allocate.
        hooks.state().calls = 0;
        hooks.state().failCall = failing;
        ExpectMessage([&] { image.Allocate(4, 4, GFL_RGB, 8, true); }, "Not enough memory");
        EXPECT_FALSE(image.IsValid());
        // No call has the number -1, so this disarms the hook. Left at 1, it would also refuse the
        // second allocation of the palette image below.
        hooks.state().failCall = -1;
    }
    // A palette block that cannot be had leaves the colour map missing.
    hooks.state().calls = 0;
    // Refusing by size avoids relying on the position of the palette in the sequence. It works as
    // long as neither the record nor the 16 pixel bytes have the size of a colour map.
    hooks.state().failSize = sizeof(GflColorMap);
    ZImage palette(4, 4, GFL_COLORS, 8, true);
    // The constructor has to return normally here: a missing palette is tolerated, while a missing
    // record or missing pixels throw. Code that reads ColorMap must therefore allow for null.
    EXPECT_EQ(palette.getBitmap()->ColorMap, nullptr);
}

namespace
{
// A record made by hand with the kit's hooks: padded rows, a palette, a name,
// a comment and one metadata block.
GflBitmap* MakeKitRecord(int width, int height, uint32_t bytesPerLine)
{
    // The block starts zeroed, so fields not set below, such as Origin and the offsets, stay 0.
    GflBitmap* b = static_cast<GflBitmap*>(KitCalloc(1, sizeof(GflBitmap)));
    b->Type = GFL_RGB;
    b->Width = width;
    b->Height = height;
    b->BytesPerLine = bytesPerLine;
    b->LinePadding = 4;
    b->BitsPerComponent = 8;
    b->ComponentsPerPixel = 3;
    b->BytesPerPixel = 3;
    b->Xdpi = b->Ydpi = 300;
    b->TransparentIndex = -1;
    b->Data = static_cast<uint8_t*>(KitMalloc(size_t(height) * bytesPerLine));
    // The factor 7 is odd, so values repeat only after 256 bytes. Within the 48 bytes used by the
    // tests each byte is distinct, padding included, and a shifted or skipped row shows up in a
    // comparison.
    for (size_t i = 0; i < size_t(height) * bytesPerLine; ++i)
        b->Data[i] = static_cast<uint8_t>(i * 7 + 1);
    b->ColorMap = static_cast<GflColorMap*>(KitCalloc(1, sizeof(GflColorMap)));
    // One entry that is not zero is enough to tell a copied palette from a freshly zeroed one.
    b->ColorMap->Red[3] = 200;
    b->Name = static_cast<char*>(KitMalloc(5));
    std::memcpy(b->Name, "name", 5);
    b->Comment = static_cast<char*>(KitMalloc(8));
    std::memcpy(b->Comment, "comment", 8);
    b->MetaData = static_cast<GflMetaData*>(KitCalloc(1, sizeof(GflMetaData)));
    b->MetaData->Size = 16;
    b->MetaData->Data = static_cast<uint8_t*>(KitCalloc(1, 16));
    // The caller owns the record and its blocks; the tests hand it straight to a ZImage, which
    // takes over the release.
    return b;
}
}  // namespace

TEST(ZImage, AdoptsAKitRecordAndReachesPaddedRowsThroughBytesPerLine)
{
    // Five RGB pixels use 15 bytes, so a stride of 16 leaves one padding byte at the end of each
    // row.
    GflBitmap* record = MakeKitRecord(5, 3, 16);
    ZImage image(record);
    EXPECT_EQ(image.getBitmap(), record);
    EXPECT_EQ(image.width(), 5);
    EXPECT_EQ(image.bytesPerLine(), 16);
    EXPECT_EQ(image.getData(2, 2), record->Data + 2 * 16 + 2 * 3);
    EXPECT_EQ(image.getSize(), 45);  // pixels only, not the padding

    image.ClearBitmap();
    // Three strides of 16 bytes are 48: clearing covers the padding too, although getSize() leaves
    // it out.
    for (int i = 0; i < 48; ++i)
        ASSERT_EQ(record->Data[i], 0);
    // 70000 is 65536 + 4464, so 4464 is stored. Larger values wrap without an error.
    image.SetResolution(70000);  // 16 bits kept
    EXPECT_EQ(record->Xdpi, 70000 & 0xffff);
    EXPECT_EQ(record->Ydpi, 70000 & 0xffff);

    ZImage none(static_cast<GflBitmap*>(nullptr));
    EXPECT_FALSE(none.IsValid());

    // A record the kit made itself.
    GflBitmap* made = nullptr;
    // The source record still belongs to image and is only read. The new record comes back through
    // made and has no owner until the next line adopts it.
    ASSERT_EQ(ResizeBitmap(record, &made, 7, 4, GFL_RESIZE_BILINEAR, 0), GFL_NO_ERROR);
    const ZImage resized(made);
    EXPECT_EQ(resized.width(), 7);
    EXPECT_EQ(resized.height(), 4);
    EXPECT_EQ(resized.getData(1, 3), made->Data + 3 * made->BytesPerLine + 3);
}  // the records, with every block, released here (checked by LeakSanitizer)

TEST(ZImage, AdoptsAPixelBuffer)
{
    uint8_t* data = static_cast<uint8_t*>(KitMalloc(4 * 3 * 2));
    for (int i = 0; i < 24; ++i)
        data[i] = static_cast<uint8_t>(i);
    {
        ZImage image(3, 2, data, GFL_RGBA, 8);
        EXPECT_EQ(image.getData(0, 0), data);
        EXPECT_EQ(image.bytesPerLine(), 12);
        // Each byte holds its own offset: row 1 starts at 12, column 1 adds 4 and the third
        // component adds 2, giving 18.
        EXPECT_EQ(image.getData(1, 1)[2], 18);
    }  // data released with the image

    // A refused image still takes the buffer: nothing leaks.
    uint8_t* refused = static_cast<uint8_t*>(KitMalloc(16));
    // The type is refused, yet ownership has already passed to the container, so the caller must
    // not free the buffer after the exception.
    ExpectMessage([&] { ZImage image(4, 4, refused, 0x0008, 8); }, "Invalid Parameter");
    ExpectMessage([&] { ZImage image(4, 4, nullptr, GFL_GREY, 8); }, "Invalid Parameter");
}

TEST(ZImage, CopyIsDeepAndLeavesCommentAndMetadataBehind)
{
    ZImage src(MakeKitRecord(5, 3, 16));
    src.setToneMap(true);
    ZImage dst(2, 2, GFL_GREY, 8, true);
    dst.Copy(src);
    const GflBitmap* s = src.getBitmap();
    const GflBitmap* d = dst.getBitmap();
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d, s);
    EXPECT_TRUE(dst.IsToneMap());
    EXPECT_EQ(d->Width, 5);
    // The stride is taken over as it is, not recomputed to the unpadded 15, which lets the pixel
    // block be compared as one run of 48 bytes.
    EXPECT_EQ(d->BytesPerLine, 16u);
    EXPECT_EQ(d->LinePadding, 4);
    EXPECT_EQ(d->Xdpi, 300);
    EXPECT_NE(d->Data, s->Data);
    EXPECT_EQ(std::memcmp(d->Data, s->Data, 48), 0);
    ASSERT_NE(d->ColorMap, nullptr);
    EXPECT_NE(d->ColorMap, s->ColorMap);
    EXPECT_EQ(d->ColorMap->Red[3], 200);
    ASSERT_NE(d->Name, nullptr);
    EXPECT_NE(d->Name, s->Name);
    EXPECT_STREQ(d->Name, "name");
    EXPECT_EQ(d->Comment, nullptr);
    EXPECT_EQ(d->MetaData, nullptr);

    const ZImage constructed(src);
    EXPECT_EQ(std::memcmp(constructed.getData(0, 0), s->Data, 48), 0);
    EXPECT_TRUE(constructed.IsToneMap());

    // Copying an image onto itself keeps it.
    dst.Copy(dst);
    // The same record must still be there. Releasing the destination before reading the source
    // would destroy the picture when both are one object.
    EXPECT_EQ(dst.getBitmap(), d);
    // Two strides of 16, four pixels of 3 bytes and component 2 give offset 46, the last pixel
    // byte before the padding.
    EXPECT_EQ(dst.getData(4, 2)[2], s->Data[2 * 16 + 14]);

    // An empty source empties the destination; its tone-map flag stays.
    ZImage target(3, 3, GFL_RGB, 8, true);
    target.setToneMap(true);
    target.Copy(ZImage());
    EXPECT_FALSE(target.IsValid());
    EXPECT_TRUE(target.IsToneMap());
}

TEST(ZImage, CopyReportsExhaustedMemoryAndLeavesTheImageEmpty)
{
    ScopedHooks hooks;
    ZImage src(MakeKitRecord(5, 3, 16));
    for (int failing = 0; failing < 4; ++failing)  // record, pixels, palette, name
    {
        ZImage dst(2, 2, GFL_GREY, 8, false);
        // The destination's own two blocks are already allocated, so numbering starts with the
        // first block that Copy asks for.
        hooks.state().calls = 0;
        hooks.state().failCall = failing;
        ExpectMessage([&] { dst.Copy(src); }, "Not enough memory");
        // When the name fails, the record, pixels and palette have already been obtained, so Copy
        // must give up a partly built record and not leave it in the destination.
        EXPECT_FALSE(dst.IsValid()) << failing;
        EXPECT_EQ(src.getBitmap()->Name[0], 'n');  // the source is untouched
        hooks.state().failCall = -1;
    }
}

TEST(ZImage, FreeReleasesAndKeepsTheToneMapFlag)
{
    ZImage image(8, 8, GFL_RGBA, 16, false);
    image.setToneMap(true);
    image.Free();
    EXPECT_FALSE(image.IsValid());
    EXPECT_TRUE(image.IsToneMap());
    image.Free();  // no-op when empty
    EXPECT_FALSE(image.IsValid());
}
