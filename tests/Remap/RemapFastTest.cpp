// Remap::Do's fast path (bilinear views of 8-bit sources) against the reference loop,
// across thread counts and processor variants, and the failures of drawing threads.
#include "Remap/Interpolate.h"
#include "Remap/Remap.h"
#include "Remap/RemapKernels.h"
#include "Remap/RemapRows.h"
#include "Remap/RemapTesting.h"

#include "RemapTestSupport.h"
#include "ZImage/ZImageTestSupport.h"
#include "primitives/CpuIdentification.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace remaptest;
using zimagetest::SamePixels;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true; // ten times slower: fewer of the large renders
#else
constexpr bool kSanitized = false;
#endif

const float kFaces[6][2] = {{0, 0}, {90, 0}, {180, 0}, {270, 0}, {0, 90}, {0, -90}}; // yaw, pitch

RemapInput View(ZImage* src, float yaw, float pitch, float roll, float hfov, int width, int height, int method = 1)
{
    RemapInput input;
    input.m_pZSrc = src;
    input.yaw = yaw;
    input.pitch = pitch;
    input.roll = roll;
    input.hfov = hfov;
    input.width = width;
    input.height = height;
    input.method = method;
    return input;
}

// A fresh destination drawn by Do (threads, variant) or, with threads < 0, by DoReference.
ZImage Render(const RemapInput& input, int threads, RemapVariant variant = RemapBestVariant())
{
    ZImage dst;
    RemapInput in = input;
    in.m_pZDst = &dst;
    Remap remap;
    remap.Init(in);
    if (threads < 0)
        remap.DoReference();
    else
        remap.Do(threads, variant);
    return dst;
}

std::vector<RemapVariant> UsableVariants()
{
    std::vector<RemapVariant> variants;
    for (int v = 0; v < RemapVariantCount; ++v)
        if (RemapUsableVariant(RemapVariant(v)) == RemapVariant(v))
            variants.push_back(RemapVariant(v));
    return variants;
}

// The reference loop's bytes for single pixels of a fresh destination, for pictures
// too large to draw whole with it: the reference's position, Interpolate and store;
// a pixel without a sample repeats the last pixel drawn before it in row order.
class ReferencePixels
{
public:
    explicit ReferencePixels(const RemapInput& input) : m_src(*input.m_pZSrc)
    {
        Remap remap;
        remap.Init(input); // completes the view
        m_width = remap.width;
        m_camera.SetRectilinearView(remap.width, remap.height, remap.hfov, remap.yaw, remap.pitch, remap.roll);
        m_rows.reset(new RemapRows(m_camera, remap.width, m_src.width(), m_src.height()));
    }

    void Pixel(int i, int j, uint8_t* rgb) const
    {
        bool walkingBack = false;
        for (;;) {
            double x, y;
            if (m_rows->SourcePosition(i, j, x, y)) {
                float sample[3];
                if (Interpolate<unsigned char>(sample, m_src, m_src.width(), m_src.height(), 3, float(x), float(y), 1,
                                               float(1.0 / 255.0), true, nullptr)) {
                    for (int c = 0; c < 3; ++c)
                        rgb[c] = SampleToByte(sample[c]);
                    return;
                }
                walkingBack = true; // no sample: the last one taken before
            } else if (!walkingBack) {
                std::memset(rgb, 0, 3); // skipped: the fresh destination's black
                return;
            }
            if (--i < 0) {
                i = m_width - 1;
                if (--j < 0) {
                    std::memset(rgb, 0, 3); // no sample before: black
                    return;
                }
            }
        }
    }

    // Rows of picture replaced by the reference's.
    void DrawRows(ZImage& picture, const std::vector<int>& rows) const
    {
        for (int j : rows)
            for (int i = 0; i < picture.width(); ++i)
                Pixel(i, j, picture.getData(i, j));
    }

private:
    ZImage& m_src;
    Camera m_camera;
    std::unique_ptr<RemapRows> m_rows;
    int m_width = 0;
};

// The six cube faces of a detailed source at 512 (whole pictures against DoReference)
// and at 2047 and 2048 (rows through the middle, where odd sizes put a pole or the
// seam on a pixel centre, and rows spread over the rest against single reference
// pixels): within the contract, and the same bytes for every thread count and variant.
TEST(RemapFast, CubeFacesKeepTheContract)
{
    ZImage src = HashedSource(4001, 2000, GFL_RGB, 1); // width not a multiple of any vector
    const std::vector<RemapVariant> variants = UsableVariants();
    std::vector<int> sizes = {512, 2047, 2048};
    if (kSanitized)
        sizes = {512, 2047};
    Difference all;
    for (int size : sizes)
        for (const auto& face : kFaces) {
            SCOPED_TRACE(testing::Message() << size << " yaw " << face[0] << " pitch " << face[1]);
            const RemapInput input = View(&src, face[0], face[1], 0, 90, size, size);
            const ZImage fast = Render(input, 0);
            Difference d;
            if (size == 512) {
                d = Compare(Render(input, -1), fast);
            } else {
                std::vector<int> rows = {0, size - 1};
                for (int j = size / 2 - 2; j <= size / 2 + 2; ++j)
                    rows.push_back(j);
                for (int j = 37; j < size; j += 97)
                    rows.push_back(j);
                ZImage expected(fast);
                ReferencePixels(input).DrawRows(expected, rows);
                d = Compare(expected, fast, rows);
            }
            EXPECT_TRUE(WithinFastContract(d));
            all.largest = std::max(all.largest, d.largest);
            all.differing += d.differing;
            all.total += d.total;

            if (kSanitized && size != 512)
                continue;
            EXPECT_TRUE(SamePixels(fast, Render(input, 1)));
            EXPECT_TRUE(SamePixels(fast, Render(input, 3)));
            for (RemapVariant v : variants)
                EXPECT_TRUE(SamePixels(fast, Render(input, 2, v))) << RemapVariantName(v);
        }
    std::printf("cube faces: %lld of %lld components differ from the reference, by at most %d\n",
                static_cast<long long>(all.differing), static_cast<long long>(all.total), all.largest);
}

// Rotated and non-square views of RGB and RGBA sources, across the seam and the poles.
TEST(RemapFast, RotatedViewsKeepTheContract)
{
    struct ViewCase
    {
        float yaw, pitch, roll, hfov;
        int width, height;
    };
    const ViewCase views[] = {
        {37, -20, 15, 120, 640, 360},  {-135, 60, -30, 45, 301, 517}, {10, 5, 0, 170, 333, 101},
        {180, 0, 0, 90, 257, 255},     {0, -90, 45, 90, 255, 255},    {270, -89.5f, 3, 100, 17, 64},
        {179.9f, 89, 90, 60, 200, 9},  {-180, 0, 0, 1, 33, 31},
    };
    const std::vector<RemapVariant> variants = UsableVariants();
    for (uint16_t type : {GFL_RGB, GFL_RGBA}) {
        ZImage src = HashedSource(1023, 511, type, 2);
        for (const ViewCase& v : views) {
            SCOPED_TRACE(testing::Message() << "type " << type << " view " << v.yaw << " " << v.pitch << " " << v.roll
                                            << " " << v.hfov << " " << v.width << "x" << v.height);
            const RemapInput input = View(&src, v.yaw, v.pitch, v.roll, v.hfov, v.width, v.height);
            const ZImage fast = Render(input, 0);
            EXPECT_TRUE(WithinFastContract(Compare(Render(input, -1), fast)));
            EXPECT_TRUE(SamePixels(fast, Render(input, 1)));
            for (RemapVariant variant : variants)
                EXPECT_TRUE(SamePixels(fast, Render(input, 3, variant))) << RemapVariantName(variant);
        }
    }
}

// Views the fast path does not draw give the reference's bytes: a lens with
// distortion, other kernels, 16-bit sources.
TEST(RemapFast, OtherViewsGiveTheReferenceBytes)
{
    ZImage src8 = HashedSource(401, 200, GFL_RGB, 3);
    ZImage src16(401, 200, GFL_RGB, 16, false);
    FillRandom<unsigned short>(src16, 4);
    for (int method : {0, 1, 3}) {
        const RemapInput input = View(&src8, 30, 20, 0, 90, 96, 64, method);
        for (double k1 : {0.0, 0.05}) {
            SCOPED_TRACE(testing::Message() << "method " << method << " k1 " << k1);
            ZImage fast, reference;
            RemapInput in = input;
            Remap a, b;
            in.m_pZDst = &fast;
            a.Init(in);
            a.camera.k1 = k1;
            a.Do();
            in.m_pZDst = &reference;
            b.Init(in);
            b.camera.k1 = k1;
            b.DoReference();
            if (method == 1 && k1 == 0.0)
                EXPECT_TRUE(WithinFastContract(Compare(reference, fast)));
            else
                EXPECT_TRUE(SamePixels(reference, fast));
        }
    }
    const RemapInput input16 = View(&src16, 30, 20, 0, 90, 96, 64);
    EXPECT_TRUE(SamePixels(Render(input16, -1), Render(input16, 0)));
}

// A view whose rays have no direction (NaN from an infinite field of view or angle)
// draws nothing: a destination that holds pixels keeps them, as with the reference.
TEST(RemapFast, ViewsWithoutADirectionDrawNothing)
{
    ZImage src = HashedSource(200, 100, GFL_RGB, 6);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float yaw, hfov;
    } views[] = {{0, inf}, {nan, 90}};
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << v.yaw << " " << v.hfov);
        ZImage dst(40, 30, GFL_RGB, 8, false);
        for (int y = 0; y < 30; ++y)
            std::memset(dst.getData(0, y), 0x5a, 120);
        const ZImage before(dst);
        RemapInput input = View(&src, v.yaw, 0, 0, v.hfov, 40, 30);
        input.m_pZDst = &dst;
        Remap remap;
        remap.Init(input);
        remap.Do();
        EXPECT_TRUE(SamePixels(before, dst));
        remap.DoReference();
        EXPECT_TRUE(SamePixels(before, dst));
    }
}

// DoViews: each view as Do draws it, whatever the thread count, and every pixel
// reported once its value is final: a copy taken from the reports alone ends up
// as the destination. The views straight down have pixels without a sample
// (repeated after the run); a nearest-pixel view sends all through Do.
TEST(RemapFast, DoViewsDrawsEachViewAsDoAndReportsItsFinalPixels)
{
    ZImage src = HashedSource(200, 100, GFL_RGB, 9);
    std::vector<RemapInput> fast;
    for (const float* face : kFaces)
        fast.push_back(View(&src, face[0], face[1], 0, 90, 300, 40));
    fast.push_back(View(&src, 0, -90, 0, 90, 1, 17));
    std::vector<RemapInput> mixed = fast;
    mixed.push_back(View(&src, 30, 10, 0, 60, 50, 30, 0));

    for (const std::vector<RemapInput>* inputs : {&fast, &mixed})
        for (int threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << inputs->size() << " views, " << threads << " threads");
            const int n = static_cast<int>(inputs->size());
            std::vector<ZImage> dst(n), copy(n);
            std::vector<std::unique_ptr<Remap>> remaps;
            std::vector<Remap*> views;
            for (int v = 0; v < n; ++v) {
                RemapInput in = (*inputs)[v];
                in.m_pZDst = &dst[v];
                remaps.emplace_back(new Remap);
                remaps.back()->Init(in);
                views.push_back(remaps.back().get());
                copy[v].Allocate(in.width, in.height, GFL_RGB, 8, true);
            }
            Remap::DoViews(views.data(), n, threads, [&](int v, int firstRow, int endRow, int firstColumn, int count) {
                for (int j = firstRow; j < endRow; ++j)
                    std::memcpy(copy[v].getData(firstColumn, j), dst[v].getData(firstColumn, j), 3 * count);
            });
            for (int v = 0; v < n; ++v) {
                EXPECT_TRUE(SamePixels(Render((*inputs)[v], threads), dst[v])) << v;
                EXPECT_TRUE(SamePixels(dst[v], copy[v])) << v;
            }
        }
}

// A processor played through the identification the primitives read.
struct PlayedCpu
{
    uint32_t highestLeaf = 7;
    uint32_t leaf1Ecx = 0;
    uint32_t leaf7Ebx = 0;
    uint64_t xcr0 = 0;
};
PlayedCpu played;

void PlayedCpuId(uint32_t w[4], int32_t leaf, int32_t)
{
    std::memset(w, 0, 16);
    if (leaf == 0)
        w[0] = played.highestLeaf;
    else if (leaf == 1)
        w[2] = played.leaf1Ecx;
    else if (leaf == 7)
        w[1] = played.leaf7Ebx;
}
uint64_t PlayedXcr(uint32_t) { return played.xcr0; }
int32_t PlayedAvailable() { return 1; }

TEST(RemapFast, TheVariantFollowsTheProcessor)
{
    const uint32_t sse41 = 1u << 19, osxsave = 1u << 27, avx = 1u << 28, avx2 = 1u << 5;
    const uint64_t ymmSaved = 6; // XCR0: SSE and AVX state
    const struct
    {
        uint32_t highestLeaf, ecx, ebx;
        uint64_t xcr0;
        RemapVariant expected;
    } cases[] = {
        {7, 0, 0, 0, RemapVariantBaseline},
        {7, sse41, 0, ymmSaved, RemapVariantSse41},
        {7, sse41 | osxsave | avx, avx2, ymmSaved, RemapVariantAvx2},
        {7, sse41 | osxsave | avx, avx2, 2, RemapVariantSse41},   // the system does not save YMM
        {7, sse41 | avx, avx2, ymmSaved, RemapVariantSse41},      // no XSAVE enabled
        {6, sse41 | osxsave | avx, avx2, ymmSaved, RemapVariantSse41}, // no leaf 7
        {7, osxsave | avx, avx2, ymmSaved, RemapVariantBaseline}, // AVX2 without SSE4.1 is not taken
    };
    const CpuIdentification identification = {PlayedCpuId, PlayedXcr, PlayedAvailable};
    for (const auto& c : cases) {
        played = PlayedCpu{c.highestLeaf, c.ecx, c.ebx, c.xcr0};
        SetCpuIdentification(&identification);
        EXPECT_EQ(c.expected, RemapBestVariant()) << c.highestLeaf << " " << c.ecx << " " << c.ebx << " " << c.xcr0;
        // A variant the processor does not run is replaced by the best it does.
        EXPECT_EQ(c.expected, RemapUsableVariant(RemapVariantAvx2));
        EXPECT_EQ(RemapVariantBaseline, RemapUsableVariant(RemapVariantBaseline));
        SetCpuIdentification(nullptr);
    }
}

// What a drawing thread throws (from the seam at the start of a unit of work).
enum class Failure { Runtime, Zimage, Memory, Other };
std::atomic<int> failingUnit{-1};
std::atomic<Failure> failure{Failure::Runtime};
std::atomic<bool> slowUnitDone{false};

void FailingHook(int unit)
{
    if (unit == 1) {
        // Still working when a later unit fails: Do must wait for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        slowUnitDone = true;
    }
    if (unit != failingUnit)
        return;
    switch (failure.load()) {
    case Failure::Runtime: throw std::runtime_error("drawing failed");
    case Failure::Zimage: ZTHROW(kInvalidBitmap);
    case Failure::Memory: throw std::bad_alloc();
    case Failure::Other: throw 42;
    }
}

class RemapThreads : public ::testing::Test
{
protected:
    void TearDown() override { SetRemapUnitHookForTesting(nullptr); }
};

TEST_F(RemapThreads, AnExceptionOnADrawingThreadReachesTheCallerAfterAllHaveJoined)
{
    ZImage src = HashedSource(400, 200, GFL_RGB, 5);
    const struct
    {
        Failure kind;
        const char* message; // what the caller catches
    } kinds[] = {{Failure::Runtime, "drawing failed"},
                 {Failure::Zimage, "Invalid Bitmap"},
                 {Failure::Memory, "Not enough memory"},
                 {Failure::Other, "42"}};
    for (int method : {1, 3}) // the fast path and the pixel-by-pixel one
        for (int threads : {1, 4})
            for (const auto& kind : kinds) {
                SCOPED_TRACE(testing::Message() << "method " << method << " threads " << threads << " kind "
                                                << kind.message);
                const RemapInput input = View(&src, 10, 20, 0, 90, 120, 100, method);
                ZImage dst;
                RemapInput in = input;
                in.m_pZDst = &dst;
                Remap remap;
                remap.Init(in);
                failure = kind.kind;
                failingUnit = 3;
                slowUnitDone = false;
                SetRemapUnitHookForTesting(FailingHook);
                std::string caught = "nothing";
                try {
                    remap.Do(threads);
                } catch (const ZException& e) {
                    caught = e.what();
                } catch (const std::runtime_error& e) {
                    caught = e.what();
                } catch (int value) {
                    caught = std::to_string(value);
                }
                EXPECT_EQ(kind.message, caught);
                EXPECT_TRUE(slowUnitDone); // the thread drawing unit 1 had finished

                // The remap draws again, whole, once nothing fails.
                SetRemapUnitHookForTesting(nullptr);
                remap.Do(threads);
                const ZImage reference = Render(input, -1);
                if (method == 1)
                    EXPECT_TRUE(WithinFastContract(Compare(reference, dst)));
                else
                    EXPECT_TRUE(SamePixels(reference, dst));
            }
}

// Runs on several threads at once share the kept drawing threads: each still
// draws all of its own view, whole, and none waits on another's.
TEST(RemapThreadsShared, RunsAtOnceEachDrawTheirWholeView)
{
    ZImage src = HashedSource(400, 200, GFL_RGB, 9);
    const int rounds = kSanitized ? 3 : 12;
    std::vector<ZImage> expected;
    std::vector<RemapInput> views;
    for (const auto& face : kFaces) {
        views.push_back(View(&src, face[0], face[1], 0, 90, 200, 200));
        expected.push_back(Render(views.back(), 1));
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < 3; ++c)
        callers.emplace_back([&, c] {
            for (int r = 0; r < rounds; ++r) {
                const size_t v = (c + r) % views.size();
                // 0: one per core; more threads than units; a few.
                const int threads[] = {0, 64, 3};
                if (!SamePixels(expected[v], Render(views[v], threads[(c + r) % 3])))
                    ++wrong;
            }
        });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(0, wrong.load());
}

} // namespace
