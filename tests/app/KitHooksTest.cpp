// The allocation hooks that main hands to the image-format kit: blocks cross
// between the hooks, the kit and the image container in both directions. Under
// the sanitizers a block released by the wrong allocator, twice or never fails
// the run.
#include "app/KitHooks.h"

#include "ZImage/ZImage.h"
#include "imagekit/ImageKit.h"
#include "imagekit/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class KitHooksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(InitLibrary(kitMalloc, kitRealloc, kitFree, nullptr), GFL_NO_ERROR); }
};

TEST_F(KitHooksTest, HookBlocksAndKitBlocksAreReleasedByEitherSide)
{
    auto* ours = static_cast<unsigned char*>(kitMalloc(100, "here"));
    ASSERT_NE(ours, nullptr);
    std::memset(ours, 0xab, 100);
    KitFree(ours);

    auto* kits = static_cast<unsigned char*>(KitMalloc(64));
    ASSERT_NE(kits, nullptr);
    std::memset(kits, 0xcd, 64);
    kitFree(kits, "ZImage.cpp line 1");
}

TEST_F(KitHooksTest, ReallocKeepsTheFirstBytes)
{
    auto* p = static_cast<unsigned char*>(kitMalloc(16, nullptr));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i)
        p[i] = static_cast<unsigned char>(i * 7 + 1);
    p = static_cast<unsigned char*>(kitRealloc(p, 1 << 20));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(p[i], i * 7 + 1) << i;
    p[(1 << 20) - 1] = 9;
    p = static_cast<unsigned char*>(KitRealloc(p, 8));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(p[i], i * 7 + 1) << i;
    kitFree(p, nullptr);
}

TEST_F(KitHooksTest, KitLoadedJpegIsFreedBlockByBlockWithTheHooks)
{
    const std::string path = (testfiles::TempFolder() / "hooks.jpg").string();
    {
        ZImage source(24, 16, GFL_RGB, 8, true);  // the container allocates through the hooks
        GflSaveParams params;
        DefaultSaveParams(&params);
        params.FormatIndex = FormatIndexByName("jpeg");
        ASSERT_EQ(SaveBitmap(path.c_str(), source.getBitmap(), &params), GFL_NO_ERROR);
    }
    GflBitmap* loaded = nullptr;
    ASSERT_EQ(LoadBitmap(path.c_str(), &loaded, nullptr, nullptr), GFL_NO_ERROR);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Width, 24);
    ASSERT_NE(loaded->Data, nullptr);
    for (GflMetaData* node = loaded->MetaData; node;) {
        GflMetaData* next = node->Next;
        kitFree(node->Data, nullptr);
        kitFree(node, nullptr);
        node = next;
    }
    kitFree(loaded->ColorMap, nullptr);
    kitFree(loaded->Comment, nullptr);
    kitFree(loaded->Name, nullptr);
    kitFree(loaded->Data, nullptr);
    kitFree(loaded, nullptr);
}

TEST_F(KitHooksTest, ContainerReleasesHookBlocks)
{
    // Pixels from the hooks, owned by the image from the constructor on.
    auto* pixels = static_cast<uint8_t*>(kitMalloc(8 * 4 * 3, "test"));
    ASSERT_NE(pixels, nullptr);
    std::memset(pixels, 200, 8 * 4 * 3);
    {
        ZImage image(8, 4, pixels, GFL_RGB, 8);
        EXPECT_EQ(image.getBitmap()->Data[5], 200);
    }
    // A whole record built with the hooks, handed to the container.
    auto* record = static_cast<GflBitmap*>(kitMalloc(sizeof(GflBitmap), "test"));
    ASSERT_NE(record, nullptr);
    std::memset(record, 0, sizeof(GflBitmap));
    record->Type = GFL_GREY;
    record->Width = 5;
    record->Height = 3;
    record->BytesPerLine = 8;
    record->LinePadding = 4;
    record->BitsPerComponent = 8;
    record->ComponentsPerPixel = 1;
    record->BytesPerPixel = 1;
    record->TransparentIndex = -1;
    record->Data = static_cast<uint8_t*>(kitMalloc(8 * 3, "test"));
    ASSERT_NE(record->Data, nullptr);
    std::memset(record->Data, 1, 8 * 3);
    {
        ZImage image(record);
        EXPECT_EQ(image.getBitmap(), record);
    }
}

}  // namespace
