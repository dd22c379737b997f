/*
 * Checks how processor identification decides which primitive variant runs, and how the aligned
 * allocators lay out their blocks. The fixture installs a table of three fake functions that read
 * one global FakeCpu; a test fills in vendor and feature words, calls the dispatch entry points,
 * and compares status, feature mask and variant index. A feature mask is kept once queried, so
 * loops that change the fake processor reinstall the table before they query again. The variant
 * index is global too, which is why tests set it before and after use. One test asks the real
 * processor, and the allocator tests need no identification.
 */
#include "primitives/CpuIdentification.h"
#include "primitives/Primitives.h"

#include <gtest/gtest.h>

#include <cpuid.h>

#include <cstring>

namespace {

// A processor played by the test: vendor text and leaf-1 feature words.
struct FakeCpu
{
    // Twelve characters and the terminator. Cases copy 13 bytes over this field, so a replacement
    // text needs twelve characters as well; a shorter literal would be read past its end.
    char vendor[13] = "GenuineIntel";
    uint32_t ecx = 0;
    uint32_t edx = 0;
    uint64_t xcr0 = 0;
    int32_t available = 1;
    int calls = 0;
};
FakeCpu fake;

// Answers in the register order of the CPUID instruction: w[0] to w[3] are EAX, EBX, ECX and EDX.
// Leaves other than 0 and 1 return 0x1000 plus the leaf number, so a test can tell which leaf was
// asked for: leaf 5 gives 0x1005. The subleaf is ignored.
void FakeCpuId(uint32_t w[4], int32_t leaf, int32_t)
{
    ++fake.calls;
    std::memset(w, 0, 16);
    if (leaf == 0) {
        w[0] = 1;
        // CPUID spreads the vendor text over EBX, EDX, ECX in that order, so characters 4 to 7 go
        // to w[3] and 8 to 11 to w[2]: "Genu", "ineI", "ntel".
        std::memcpy(&w[1], fake.vendor, 4);
        std::memcpy(&w[3], fake.vendor + 4, 4);
        std::memcpy(&w[2], fake.vendor + 8, 4);
    } else if (leaf == 1) {
        w[2] = fake.ecx;
        w[3] = fake.edx;
    } else {
        w[0] = 0x1000u + uint32_t(leaf);
    }
}
uint64_t FakeXcr(uint32_t) { return fake.xcr0; }
int32_t FakeAvailable() { return fake.available; }
const CpuIdentification fakeIdentification = {FakeCpuId, FakeXcr, FakeAvailable};

// Leaf 1 reports MMX, SSE and SSE2 in EDX bits 23, 25 and 26.
constexpr uint32_t Sse2Edx = (1u << 23) | (1u << 25) | (1u << 26);
constexpr uint32_t EcxSse3 = 1u << 0, EcxSsse3 = 1u << 9, EcxMovbe = 1u << 22, EcxSse41 = 1u << 19;

class CpuDispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts from an Intel processor without features. Installing the table also drops the
        // mask an earlier test left behind, so the first query of a test reads the fresh fake.
        fake = FakeCpu{};
        SetCpuIdentification(&fakeIdentification);
        PrimitiveVariantIndex = CpuVariantBaseline;
    }
    void TearDown() override
    {
        // A null table brings the real identification back, so tests outside this fixture do not
        // see the fake processor.
        SetCpuIdentification(nullptr);
        PrimitiveVariantIndex = CpuVariantBaseline;
    }
};

// The highest of SSE3, SSSE3 and SSE4.1 picks the variant, and MOVBE on top of SSSE3 does not
// raise it. The vendor affects the status alone: "AuthenticAMD" with SSE4.1 still selects
// CpuVariantSse41 but reports StatusCpuNotRecognised.
TEST_F(CpuDispatchTest, VariantFollowsSseLevelAndVendorOnlyChangesTheResult)
{
    struct Case
    {
        const char* vendor;
        uint32_t ecx;
        int32_t variant;
        PrimitiveStatus status;
    } cases[] = {
        {"GenuineIntel", 0, CpuVariantBaseline, StatusNoError},
        {"GenuineIntel", EcxSse3, CpuVariantSse3, StatusNoError},
        {"GenuineIntel", EcxSse3 | EcxSsse3, CpuVariantSsse3, StatusNoError},
        {"GenuineIntel", EcxSse3 | EcxSsse3 | EcxMovbe, CpuVariantSsse3, StatusNoError},
        {"GenuineIntel", EcxSse3 | EcxSsse3 | EcxSse41, CpuVariantSse41, StatusNoError},
        {"AuthenticAMD", EcxSse3 | EcxSsse3 | EcxSse41, CpuVariantSse41, StatusCpuNotRecognised},
        {"AuthenticAMD", 0, CpuVariantBaseline, StatusCpuNotRecognised},
    };
    for (const Case& c : cases) {
        // Without this, the mask kept from the previous case could decide the variant of this one.
        SetCpuIdentification(&fakeIdentification);
        std::memcpy(fake.vendor, c.vendor, 13);
        fake.ecx = c.ecx;
        fake.edx = Sse2Edx;
        EXPECT_EQ(InitPrimitiveDispatch(), c.status) << c.vendor << " " << c.ecx;
        EXPECT_EQ(PrimitiveVariantIndex, c.variant) << c.vendor << " " << c.ecx;
    }
}

TEST_F(CpuDispatchTest, UnavailableQueryKeepsBaseline)
{
    fake.available = 0;
    fake.ecx = EcxSse41;
    // Starts away from the baseline, so the check below fails if the index is merely left alone.
    PrimitiveVariantIndex = CpuVariantSse41;
    EXPECT_EQ(InitPrimitiveDispatch(), StatusCpuNotRecognised);
    EXPECT_EQ(PrimitiveVariantIndex, CpuVariantBaseline);
    // Arbitrary markers: a failing GetCpuInfo has to leave both the mask and the words as the
    // caller set them.
    uint64_t mask = 0x1234;
    uint32_t words[4] = {7, 7, 7, 7};
    EXPECT_EQ(GetCpuInfo(&mask, words), StatusCpuInfoUnavailable);
    EXPECT_EQ(mask, 0x1234u);
    EXPECT_EQ(words[0], 7u);
}

TEST_F(CpuDispatchTest, SelectPrimitiveVariantCodes)
{
    struct Case
    {
        int32_t code;
        int32_t variant;
    } known[] = {{0, 0},  {96, 0}, {-1, 0}, {32, 1}, {66, 1}, {33, 2}, {34, 2}, {36, 2},
                 {67, 2}, {35, 3}, {37, 3}, {38, 3}, {68, 3}, {69, 3}};
    for (const Case& c : known) {
        // 3 - v differs from v for every integer v, so the index starts wrong and the call must
        // write it: expected 0 starts at 3, expected 1 starts at 2.
        PrimitiveVariantIndex = 3 - c.variant;
        EXPECT_EQ(SelectPrimitiveVariant(c.code), StatusNoError) << c.code;
        EXPECT_EQ(PrimitiveVariantIndex, c.variant) << c.code;
    }
    // Several of these border on accepted codes, such as 31, 39, 65 and 70. A refused code must
    // leave the index at its previous value.
    for (int32_t code : {1, 2, 31, 39, 65, 70, 95, 97, -2}) {
        PrimitiveVariantIndex = CpuVariantSsse3;
        EXPECT_EQ(SelectPrimitiveVariant(code), StatusUnknownCpuCode) << code;
        EXPECT_EQ(PrimitiveVariantIndex, CpuVariantSsse3) << code;
    }
}

TEST_F(CpuDispatchTest, FeatureMaskBitsAndHasCpuFeature)
{
    // HasCpuFeature looks at the kept mask and starts no query itself, so this check has to come
    // before GetCpuInfo fills the mask.
    EXPECT_EQ(HasCpuFeature(~0ull), 0) << "no query has run yet";
    fake.edx = Sse2Edx;
    fake.ecx = EcxSse3;
    uint64_t mask = 0;
    ASSERT_EQ(GetCpuInfo(&mask, nullptr), StatusNoError);
    EXPECT_EQ(mask, CpuFeatureMmx | CpuFeatureSse | CpuFeatureSse2 | CpuFeatureSse3);
    // One matching bit is enough: SSE3 is present and SSSE3 is not, yet the answer is 1.
    EXPECT_EQ(HasCpuFeature(CpuFeatureSse3 | CpuFeatureSsse3), 1);
    EXPECT_EQ(HasCpuFeature(CpuFeatureSsse3), 0);

    // Every bit of the table, one at a time.
    struct Bit
    {
        uint32_t ecx, edx;
        uint64_t feature;
    } bits[] = {
        {0, 1u << 23, CpuFeatureMmx},   {0, 1u << 25, CpuFeatureSse},    {0, 1u << 26, CpuFeatureSse2},
        {1u << 0, 0, CpuFeatureSse3},   {1u << 9, 0, CpuFeatureSsse3},   {1u << 22, 0, CpuFeatureMovbe},
        {1u << 19, 0, CpuFeatureSse41}, {1u << 20, 0, CpuFeatureSse42},  {1u << 28, 0, CpuFeatureAvx},
        {1u << 25, 0, CpuFeatureAes},   {1u << 1, 0, CpuFeaturePclmulqdq},
    };
    for (const Bit& b : bits) {
        SetCpuIdentification(&fakeIdentification);
        fake.ecx = b.ecx;
        fake.edx = b.edx;
        ASSERT_EQ(QueryCpuFeatures(&mask), 1);
        // Compares the whole mask, so one CPUID bit must not bring in a second feature.
        EXPECT_EQ(mask, b.feature);
    }
}

// OS support takes ECX bit 27 (OSXSAVE), ECX bit 28 (AVX) and both XCR0 bits 1 and 2, the SSE and
// AVX register state. An XCR0 of 6 has both; 2 lacks the AVX state and is refused.
TEST_F(CpuDispatchTest, AvxOsSupportNeedsBothEcxBitsAndXcr0)
{
    struct Case
    {
        uint32_t ecx;
        uint64_t xcr0;
        bool osSupport;
    } cases[] = {
        {(1u << 27) | (1u << 28), 6, true},
        {(1u << 27) | (1u << 28), 2, false},
        {(1u << 28), 6, false},
        {(1u << 27), 6, false},
    };
    for (const Case& c : cases) {
        SetCpuIdentification(&fakeIdentification);
        fake.ecx = c.ecx;
        fake.xcr0 = c.xcr0;
        uint64_t mask = 0;
        ASSERT_EQ(QueryCpuFeatures(&mask), 1);
        EXPECT_EQ((mask & CpuFeatureAvxOsSupport) != 0, c.osSupport) << c.ecx << " " << c.xcr0;
        EXPECT_EQ(OsSavesAvxState(), c.osSupport ? 1 : 0);
    }
}

TEST_F(CpuDispatchTest, MaskIsQueriedOnceAndKept)
{
    fake.ecx = EcxSse3;
    uint64_t mask = 0;
    ASSERT_EQ(QueryCpuFeatures(&mask), 1);
    // The table is deliberately not reinstalled, so the second query must still answer with the
    // SSE3 of the first.
    fake.ecx = EcxSse41;
    ASSERT_EQ(QueryCpuFeatures(&mask), 1);
    EXPECT_EQ(mask, CpuFeatureSse3);
}

TEST_F(CpuDispatchTest, GetCpuInfoArgumentsAndRequestTag)
{
    fake.ecx = EcxSse3;
    uint32_t words[4] = {};
    // The mask pointer is required, while the words pointer may be null, as the next call shows.
    EXPECT_EQ(GetCpuInfo(nullptr, words), StatusNullPointerError);

    uint64_t mask = 0;
    EXPECT_EQ(GetCpuInfo(&mask, nullptr), StatusNoError);
    EXPECT_EQ(mask, CpuFeatureSse3);

    // Without the tag: leaf 1.
    mask = 0;
    ASSERT_EQ(GetCpuInfo(&mask, words), StatusNoError);
    EXPECT_EQ(words[2], EcxSse3);

    // The tag "getinfoa" in the mask slot asks for the leaf the caller names.
    std::memcpy(&mask, "getinfoa", 8);
    // With the tag, words[0] is an input naming the leaf: 5 goes in and the fake returns 0x1005 in
    // its place. The tag itself is overwritten by the feature mask, so a further tagged call would
    // need it copied in again.
    uint32_t asked[4] = {5, 0, 0, 0};
    ASSERT_EQ(GetCpuInfo(&mask, asked), StatusNoError);
    EXPECT_EQ(asked[0], 0x1005u);
    EXPECT_EQ(mask, CpuFeatureSse3);
}

TEST(CpuDispatchRealTest, EntriesRunBaselineBeforeInitAndInitPicksAVariant)
{
    SetCpuIdentification(nullptr);
    PrimitiveVariantIndex = CpuVariantBaseline;
    EXPECT_EQ(PrimitiveVariantIndex, 0);
    const PrimitiveStatus s = InitPrimitiveDispatch();
    // What the machine is, asked here through the compiler's own cpuid: the
    // maker decides the status, the highest of SSE4.1, SSSE3, SSE3 the variant.
    unsigned a = 0, b = 0, c = 0, d = 0;
    ASSERT_TRUE(__get_cpuid(0, &a, &b, &c, &d));
    const bool intel = b == 0x756e6547u && d == 0x49656e69u && c == 0x6c65746eu;  // "GenuineIntel"
    EXPECT_EQ(s, intel ? StatusNoError : StatusCpuNotRecognised);
    ASSERT_TRUE(__get_cpuid(1, &a, &b, &c, &d));
    // Tested from the highest level down, so a processor with bits 19, 9 and 0 all set expects
    // CpuVariantSse41.
    const int expected = (c >> 19) & 1 ? CpuVariantSse41 : (c >> 9) & 1 ? CpuVariantSsse3 : c & 1 ? CpuVariantSse3
                                                                                               : CpuVariantBaseline;
    EXPECT_EQ(PrimitiveVariantIndex, expected);
    // x86-64 always has SSE2.
    EXPECT_EQ(HasCpuFeature(CpuFeatureSse2), 1);
    // No fixture resets the global index here, so the test puts the baseline back itself.
    PrimitiveVariantIndex = CpuVariantBaseline;
}

// The step is the row length in bytes rounded up to a multiple of 32. Eleven 8uC3 pixels take 33
// bytes and get 64; four 16uC4 pixels take exactly 32 and stay at 32.
TEST(ImageAllocTest, StepsAndBlockSizes)
{
    struct Case
    {
        const char* name;
        void* (*alloc)(int32_t, int32_t, int32_t*);
        int32_t width, height, step;
    };
    // These wrappers give the allocators one common signature. They capture nothing, so they
    // convert to the plain function pointer in Case.
    auto a8c1 = [](int32_t w, int32_t h, int32_t* s) -> void* { return ImageAlloc8uC1(w, h, s); };
    auto a8c3 = [](int32_t w, int32_t h, int32_t* s) -> void* { return ImageAlloc8uC3(w, h, s); };
    auto a16c1 = [](int32_t w, int32_t h, int32_t* s) -> void* { return ImageAlloc16uC1(w, h, s); };
    auto a16sc1 = [](int32_t w, int32_t h, int32_t* s) -> void* { return ImageAlloc16sC1(w, h, s); };
    auto a16c3 = [](int32_t w, int32_t h, int32_t* s) -> void* { return ImageAlloc16uC3(w, h, s); };
    auto a16c4 = [](int32_t w, int32_t h, int32_t* s) -> void* { return ImageAlloc16uC4(w, h, s); };
    auto a32c1 = [](int32_t w, int32_t h, int32_t* s) -> void* { return ImageAlloc32fC1(w, h, s); };
    auto a32c3 = [](int32_t w, int32_t h, int32_t* s) -> void* { return ImageAlloc32fC3(w, h, s); };
    auto a32c4 = [](int32_t w, int32_t h, int32_t* s) -> void* { return ImageAlloc32fC4(w, h, s); };
    const Case cases[] = {
        {"8uC1 1x1", a8c1, 1, 1, 32},      {"8uC1 33x2", a8c1, 33, 2, 64},
        {"8uC3 11x3", a8c3, 11, 3, 64},    {"16uC1 16x1", a16c1, 16, 1, 32},
        {"16sC1 17x1", a16sc1, 17, 1, 64}, {"16uC3 6x2", a16c3, 6, 2, 64},
        {"16uC4 4x1", a16c4, 4, 1, 32},    {"32fC1 9x4", a32c1, 9, 4, 64},
        {"32fC3 3x2", a32c3, 3, 2, 64},    {"32fC4 2x2", a32c4, 2, 2, 32},
    };
    for (const Case& c : cases) {
        int32_t step = -1;
        void* p = c.alloc(c.width, c.height, &step);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(step, c.step) << c.name;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u) << c.name;
        // The whole block is usable (ASan checks the last byte).
        static_cast<volatile uint8_t*>(p)[int64_t(step) * c.height - 1] = 1;
        ImageFree(p);
    }
}

// A null result leaves one of two steps. Sizes below 1 and rows that are too long store 0, while a
// valid row with too many rows still stores its step.
TEST(ImageAllocTest, RefusedSizes)
{
    int32_t step = 99;
    EXPECT_EQ(ImageAlloc8uC3(0, 5, &step), nullptr);
    EXPECT_EQ(step, 0);
    step = 99;
    EXPECT_EQ(ImageAlloc32fC1(5, -1, &step), nullptr);
    EXPECT_EQ(step, 0);
    EXPECT_EQ(ImageAlloc8uC3(5, 5, nullptr), nullptr);

    // Beyond the 32-bit byte limit: null, computed without wrapping. A row of
    // 2^30 + 32 bytes in three rows would wrap a 32-bit product to a small block.
    step = 0;
    EXPECT_EQ(ImageAlloc8uC1((1 << 30) + 32, 3, &step), nullptr);
    EXPECT_EQ(step, (1 << 30) + 32);
    step = 0;
    // The product is 2^32 + 65536, which in 32 bits would wrap to 65536, a single row.
    EXPECT_EQ(ImageAlloc8uC1(65536, 65537, &step), nullptr);
    EXPECT_EQ(step, 65536);
    step = 99;
    // 268435455 pixels of 16 bytes make a row of 4294967280 bytes, above the int32_t maximum, so
    // no step can be given.
    EXPECT_EQ(ImageAlloc32fC4(0x7fffffff / 8, 1, &step), nullptr); // row itself too long
    EXPECT_EQ(step, 0);
    step = 99;
    EXPECT_EQ(ImageAlloc16uC4(0x7fffffff, 1, &step), nullptr);
    EXPECT_EQ(step, 0);
}

TEST(AlignedMallocTest, AlignmentHeaderAndNulls)
{
    EXPECT_EQ(AlignedMalloc(0), nullptr);
    EXPECT_EQ(AlignedMalloc(-5), nullptr);
    AlignedFree(nullptr);
    ImageFree(nullptr);
    VectorFree(nullptr);
    for (int32_t n : {1, 7, 31, 32, 33, 1000, 65536}) {
        void* p = AlignedMalloc(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
        void* raw = nullptr;
        // The eight bytes before the aligned address hold the address of the underlying block. The
        // two checks place p between 8 and 39 bytes after it: room for this pointer, and less than
        // 32 bytes of padding. A block at 0x1010 would give p = 0x1020.
        std::memcpy(&raw, static_cast<char*>(p) - 8, 8);
        EXPECT_LE(reinterpret_cast<uintptr_t>(raw) + 8, reinterpret_cast<uintptr_t>(p));
        EXPECT_GT(reinterpret_cast<uintptr_t>(raw) + 40, reinterpret_cast<uintptr_t>(p));
        std::memset(p, 0xab, size_t(n));
        AlignedFree(p);
    }
    EXPECT_EQ(VectorAlloc32s(0), nullptr);
    EXPECT_EQ(VectorAlloc32s(0x20000000), nullptr); // 2^31 bytes
    int32_t* v = VectorAlloc32s(10);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v) % 32, 0u);
    v[9] = 1;
    VectorFree(v);
}

} // namespace
