// Resizing through the primitive library: the mode chosen, failures, area means.
#include "ZImage/ZImage.h"

#include "ZImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>


using zimagetest::ForeignRecord;
using zimagetest::ScopedHooks;

namespace
{
// Fills every byte of the pixels with a repeatable pattern; float samples get
// values from 0 to 1.
void FillPattern(ZImage& image, uint32_t seed)
{
    // Unsigned arithmetic wraps by definition, so a given seed yields the same picture on every
    // platform.
    uint32_t state = seed * 2654435761u + 12345u;
    for (int y = 0; y < image.height(); ++y)
    {
        // Each row is addressed through getData, so padding between rows is left alone.
        uint8_t* row = image.getData(0, y);
        const int samples = image.width() * image.componentsPerPixel();
        for (int i = 0; i < samples; ++i)
        {
            state = state * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after short periods; the shift drops the
            // lowest eight.
            const uint32_t v = state >> 8;
            switch (image.bitsPerComponent())
            {
            case 8: row[i] = static_cast<uint8_t>(v); break;
            case 16: reinterpret_cast<uint16_t*>(row)[i] = static_cast<uint16_t>(v); break;
            default: reinterpret_cast<float*>(row)[i] = static_cast<float>(v & 0xffff) / 65535.0f; break;
            }
        }
    }
}

// Copies only the pixel bytes of each row, so two images compare equal whatever their row padding
// holds.
std::vector<uint8_t> PixelsOf(const ZImage& image)
{
    std::vector<uint8_t> bytes;
    const size_t row = size_t(image.width()) * image.bytesPerPixel();
    for (int y = 0; y < image.height(); ++y)
        bytes.insert(bytes.end(), image.getData(0, y), image.getData(0, y) + row);
    return bytes;
}

// T is the sample type the entry takes. The destination step is exactly cols pixels, so out has no
// padding and can be compared directly with PixelsOf. The factors are destination over source: 40
// columns to 10 give 0.25.
template <typename T, typename Entry>
PrimitiveStatus Call(Entry entry, const ZImage& src, std::vector<uint8_t>& out, int cols, int rows,
                     int mode, uint8_t* buffer)
{
    const int w = src.width(), h = src.height();
    const int step = cols * src.bytesPerPixel();
    return entry(reinterpret_cast<const T*>(src.getData(0, 0)), ImageSize{w, h}, src.bytesPerLine(),
                 ImageRect{0, 0, w, h}, reinterpret_cast<T*>(out.data()), step, ImageRect{0, 0, cols, rows},
                 double(cols) / w, double(rows) / h, 0.0, 0.0, mode, buffer);
}

// The resize entry of the image's layout called directly with the given mode.
PrimitiveStatus DirectResize(const ZImage& src, int cols, int rows, int mode, std::vector<uint8_t>& out)
{
    const int channels = src.componentsPerPixel();
    int32_t size = 0;
    // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
    EXPECT_EQ(ResizeBufferSize(ImageRect{0, 0, src.width(), src.height()}, ImageRect{0, 0, cols, rows},
                               channels, mode, &size),
              StatusNoError);
    // The extra 64 bytes also keep the pointer valid if the queried size is 0.
    std::vector<uint8_t> buffer(size_t(size) + 64);
    out.assign(size_t(cols) * rows * src.bytesPerPixel(), 0);
    uint8_t* b = buffer.data();
    // The key is depth times ten plus channels: 16 bits with 3 channels give 163. The default
    // takes 324, and would also take any unlisted layout as four floats, so callers must keep to
    // depths 8, 16, 32 and channels 1, 3, 4.
    switch (src.bitsPerComponent() * 10 + channels)
    {
    case 81: return Call<uint8_t>(ResizeImage8uC1, src, out, cols, rows, mode, b);
    case 83: return Call<uint8_t>(ResizeImage8uC3, src, out, cols, rows, mode, b);
    case 84: return Call<uint8_t>(ResizeImage8uC4, src, out, cols, rows, mode, b);
    case 161: return Call<uint16_t>(ResizeImage16uC1, src, out, cols, rows, mode, b);
    case 163: return Call<uint16_t>(ResizeImage16uC3, src, out, cols, rows, mode, b);
    case 164: return Call<uint16_t>(ResizeImage16uC4, src, out, cols, rows, mode, b);
    case 321: return Call<float>(ResizeImage32fC1, src, out, cols, rows, mode, b);
    case 323: return Call<float>(ResizeImage32fC3, src, out, cols, rows, mode, b);
    default: return Call<float>(ResizeImage32fC4, src, out, cols, rows, mode, b);
    }
}

// Any count other than 1 or 3 becomes RGBA.
uint16_t TypeOf(int channels)
{
    return channels == 1 ? GFL_GREY : channels == 3 ? GFL_RGB : GFL_RGBA;
}
}  // namespace

TEST(ZImageResize, RefusesEmptyAndUnsupportedImagesWithoutTouchingDst)
{
    ZImage dst(3, 3, GFL_RGB, 8, false);
    FillPattern(dst, 1);
    const std::vector<uint8_t> before = PixelsOf(dst);
    // The address is kept beside the contents, because a buffer replaced by an equal copy would
    // pass a comparison of bytes alone.
    const uint8_t* const pixels = dst.getData(0, 0);

    const ZImage empty;
    const ZException e = Caught([&] { empty.Resize(dst, 2, 2, 1); });
    EXPECT_STREQ(e.what(), "Invalid Bitmap");
    EXPECT_EQ(std::string(e.where()).rfind("File: \"ZImage/ZImage_Resize.cpp\" Line: ", 0), 0u) << e.where();

    ZImage emptyToo;
    EXPECT_STREQ(Caught([&] { emptyToo.ResizeInPlace(2, 2, 1); }).what(), "Invalid Bitmap");

    struct Case
    {
        uint16_t type;
        int bits;
    };
    // Each record is wrong in one respect: the first three pair an unsupported type with the
    // ordinary depth of 8, the last two a supported type with an unsupported depth. A check of
    // only one of the two would let some through.
    for (const Case c : {Case{GFL_COLORS, 8}, Case{GFL_BGR, 8}, Case{GFL_BINARY, 8}, Case{GFL_GREY, 12},
                         Case{GFL_RGB, 64}})
    {
        const ZImage src(ForeignRecord(8, 8, c.type, c.bits));
        EXPECT_STREQ(Caught([&] { src.Resize(dst, 4, 4, 1); }).what(), "Invalid Bitmap")
            << std::hex << c.type << " " << std::dec << c.bits;
    }

    // The source is a valid picture here, so only the requested size can be at fault: zero
    // columns, then negative rows.
    const ZImage grey(8, 8, GFL_GREY, 8, true);
    EXPECT_STREQ(Caught([&] { grey.Resize(dst, 0, 4, 1); }).what(), "Invalid Parameter");
    EXPECT_STREQ(Caught([&] { grey.Resize(dst, 4, -1, 1); }).what(), "Invalid Parameter");

    EXPECT_EQ(dst.getData(0, 0), pixels);
    EXPECT_EQ(PixelsOf(dst), before);
}

TEST(ZImageResize, ReportsAWorkBufferThatCannotBeHad)
{
    ZImage src(40, 20, GFL_RGB, 8, true);
    ZImage dst(3, 3, GFL_RGB, 8, true);
    const uint8_t* const pixels = dst.getData(0, 0);

    // The cubic tables of a 54-million-pixel row would need more than 2^31 bytes.
    const ZImage dot(1, 1, GFL_GREY, 8, true);
    // The height stays at 1, so this is not a reduction in both directions and takes the cubic
    // path. The source is a single pixel, which leaves the width asked for as the only large
    // number.
    EXPECT_STREQ(Caught([&] { dot.Resize(dst, 54'000'000, 1, 1); }).what(), "Not enough memory");

    // The work buffer's allocation fails.
    int32_t size = 0;
    // The hook is given one exact size to fail, so this query must use the rectangles, channel
    // count and mode that Resize will use. 40 x 20 to 10 x 5 shrinks both ways, hence
    // super-sampling. Change the sizes in both places together.
    ASSERT_EQ(ResizeBufferSize(ImageRect{0, 0, 40, 20}, ImageRect{0, 0, 10, 5}, 3, InterpSuperSample, &size),
              StatusNoError);
    {
        // The inner block ends the hooks before dst is examined.
        ScopedHooks hooks;
        hooks.state().failSize = size_t(size);
        EXPECT_STREQ(Caught([&] { src.Resize(dst, 10, 5, 1); }).what(), "Not enough memory");
    }
    EXPECT_EQ(dst.getData(0, 0), pixels);
    EXPECT_EQ(dst.width(), 3);
}

TEST(ZImageResize, SameSizeIsAnExactCopy)
{
    ZImage src(31, 17, GFL_RGBA, 16, false);
    FillPattern(src, 2);
    src.setToneMap(true);
    // The destination starts with another size, type and depth, so each property checked below
    // must have been taken over from the source.
    ZImage dst(2, 2, GFL_GREY, 8, true);
    src.Resize(dst, 31, 17, 1);
    EXPECT_EQ(dst.type(), GFL_RGBA);
    EXPECT_EQ(dst.bitsPerComponent(), 16);
    EXPECT_TRUE(dst.IsToneMap());
    EXPECT_EQ(PixelsOf(dst), PixelsOf(src));

    const std::vector<uint8_t> before = PixelsOf(src);
    // The in-place form with an unchanged size must leave the pixels as they were.
    src.ResizeInPlace(31, 17, 1);
    EXPECT_EQ(PixelsOf(src), before);
}

namespace
{
// A source of w x h is resized to cols x rows.
struct ResizeCase
{
    int w, h, cols, rows;
};

// Resize of every layout equals the direct call of the entry of its depth and
// channel count with the given mode.
void ExpectEntryResults(const std::vector<ResizeCase>& cases, int mode)
{
    for (const int bits : {8, 16, 32})
        for (const int channels : {1, 3, 4})
            for (const ResizeCase& c : cases)
            {
                ZImage src(c.w, c.h, TypeOf(channels), bits, false);
                // The seed depends on depth, channels and target width, so the layouts do not all
                // share one sequence.
                FillPattern(src, uint32_t(bits + channels + c.cols));
                std::vector<uint8_t> expected;
                // A fatal assertion leaves only this helper; the calling test goes on with its
                // next statement.
                ASSERT_EQ(DirectResize(src, c.cols, c.rows, mode, expected), StatusNoError);
                ZImage dst;
                src.Resize(dst, c.cols, c.rows, 1);
                ASSERT_EQ(dst.width(), c.cols);
                ASSERT_EQ(dst.height(), c.rows);
                EXPECT_EQ(dst.type(), TypeOf(channels));
                EXPECT_EQ(dst.bitsPerComponent(), bits);
                // Comparing inside EXPECT_TRUE keeps a mismatch from printing both byte vectors;
                // the streamed text names the case instead.
                EXPECT_TRUE(PixelsOf(dst) == expected)
                    << bits << "-bit, " << channels << " channels, " << c.w << " x " << c.h << " to "
                    << c.cols << " x " << c.rows;
            }
}
}  // namespace

TEST(ZImageResize, ShrinkingBothDimensionsAveragesAreas)
{
    // The cases cover a fractional ratio (37 / 15 is about 2.47), a whole one (4) and a picture
    // collapsed into one pixel. Each runs in nine layouts.
    ExpectEntryResults({{37, 23, 15, 9}, {40, 20, 10, 5}, {9, 9, 1, 1}}, InterpSuperSample);

    // A larger picture, 1,500,000 bytes of pixels, must still match one single call over the whole
    // image.
    ZImage src(1000, 500, GFL_RGB, 8, false);
    FillPattern(src, 3);
    std::vector<uint8_t> expected;
    ASSERT_EQ(DirectResize(src, 250, 125, InterpSuperSample, expected), StatusNoError);
    ZImage dst;
    src.Resize(dst, 250, 125, 1);
    EXPECT_TRUE(PixelsOf(dst) == expected);
}

TEST(ZImageResize, EnlargingOrKeepingADimensionInterpolatesCubically)
{
    // Super-sampling is expected only when both dimensions shrink. One that is kept or grows is
    // enough to make the whole call cubic, even if the other is reduced strongly.
    ExpectEntryResults({{37, 23, 74, 46},
                        {37, 23, 37, 10},  // one dimension kept
                        {37, 23, 20, 40},  // one shrinks, one grows
                        {1, 9, 1, 5},      // a level one pixel wide halved: linear inside the entry
                        {3, 2, 8, 8}},
                       InterpCubic);

    ZImage src(1000, 500, GFL_RGB, 8, false);
    FillPattern(src, 3);
    // The second pair keeps the width of 1000 and halves the height, so the large picture covers
    // the mixed case too.
    for (const auto& [cols, rows] : {std::pair{2000, 1000}, std::pair{1000, 250}})
    {
        std::vector<uint8_t> expected;
        ASSERT_EQ(DirectResize(src, cols, rows, InterpCubic, expected), StatusNoError);
        ZImage dst;
        src.Resize(dst, cols, rows, 1);
        EXPECT_TRUE(PixelsOf(dst) == expected) << cols << " x " << rows;
    }
}

TEST(ZImageResize, ReducesToTheAreaMeans)
{
    // Constant pictures stay constant at whole and fractional ratios.
    for (const int cols : {4, 5})
    {
        // 12 to 4 is a ratio of 3, 12 to 5 a ratio of 2.4. In the second, pixels are shared
        // between neighbours, and the partial weights must still add up to one or the constant
        // would drift.
        ZImage grey(12, 12, GFL_GREY, 8, false);
        // Writing 144 bytes from the first pixel relies on rows of 12 bytes lying end to end. A
        // different width has to keep that true or be filled row by row.
        std::memset(grey.getData(0, 0), 100, 144);
        ZImage small;
        grey.Resize(small, cols, cols, 1);
        for (uint8_t v : PixelsOf(small))
            ASSERT_EQ(v, 100) << cols;

        ZImage rgba(12, 12, GFL_RGBA, 32, false);
        for (int i = 0; i < 12 * 12 * 4; ++i)
            reinterpret_cast<float*>(rgba.getData(0, 0))[i] = 0.25f;
        // small still holds the 8-bit grey result, so this call must also change its type and
        // depth.
        rgba.Resize(small, cols, cols, 1);
        for (int i = 0; i < cols * cols * 4; ++i)
            ASSERT_FLOAT_EQ(reinterpret_cast<const float*>(small.getData(0, 0))[i], 0.25f) << cols;
    }

    // Ramps: value 10x + 30y (8 bits), 1000x + 3000y (16 bits), x / 8 + y / 4
    // (float) reduced 2 x 2 give the means of the blocks exactly.
    ZImage ramp8(8, 6, GFL_GREY, 8, false), ramp16(8, 6, GFL_RGB, 16, false), rampF(8, 6, GFL_GREY, 32, false);
    // The largest values stay in range: 70 + 150 = 220 for 8 bits and 7000 + 15000 + 2 = 22002 for
    // 16 bits. A larger ramp would wrap in the casts and spoil the expected means.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
        {
            *ramp8.getData(x, y) = static_cast<uint8_t>(10 * x + 30 * y);
            // The channel number is added to the sample, so swapped or mixed channels change the
            // result.
            for (int c = 0; c < 3; ++c)
                reinterpret_cast<uint16_t*>(ramp16.getData(x, y))[c] = static_cast<uint16_t>(1000 * x + 3000 * y + c);
            *reinterpret_cast<float*>(rampF.getData(x, y)) = x / 8.0f + y / 4.0f;
        }
    ZImage r8, r16, rF;
    ramp8.Resize(r8, 4, 3, 1);
    ramp16.Resize(r16, 4, 3, 1);
    rampF.Resize(rF, 4, 3, 1);
    // For destination (1, 0) of the 8-bit ramp, columns 2 and 3 average 25 and rows 0 and 1 add
    // 15, giving 40; the formula says 20 + 5 + 0 + 15.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Mean of columns 2x, 2x+1 and rows 2y, 2y+1.
            EXPECT_EQ(*r8.getData(x, y), 10 * (2 * x) + 5 + 30 * (2 * y) + 15) << x << "," << y;
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(reinterpret_cast<const uint16_t*>(r16.getData(x, y))[c],
                          1000 * (2 * x) + 500 + 3000 * (2 * y) + 1500 + c);
            // Exact equality is possible because the means are multiples of 1/16, which a float
            // holds without rounding.
            EXPECT_EQ(*reinterpret_cast<const float*>(rF.getData(x, y)),
                      (2 * x + 0.5f) / 8.0f + (2 * y + 0.5f) / 4.0f);
        }

    // A fractional ratio, 6 to 4: each destination pixel covers one and a half
    // source pixels of the ramp 30x.
    ZImage fraction8(6, 6, GFL_GREY, 8, false), fractionF(6, 6, GFL_GREY, 32, false);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
        {
            *fraction8.getData(x, y) = static_cast<uint8_t>(30 * x);
            *reinterpret_cast<float*>(fractionF.getData(x, y)) = 30.0f * x;
        }
    fraction8.Resize(r8, 4, 4, 1);
    fractionF.Resize(rF, 4, 4, 1);
    // The third pixel covers 3 to 4.5: (90 + 60) / 1.5 = 100. The fourth covers 4.5 to 6: (60 +
    // 150) / 1.5 = 140. All four are whole numbers, so the integer result does not depend on the
    // rounding rule.
    const int means[4] = {10, 50, 100, 140};  // (0 + 15) / 1.5, (15 + 60) / 1.5 ...
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            EXPECT_EQ(*r8.getData(x, y), means[x]) << x << "," << y;
            EXPECT_FLOAT_EQ(*reinterpret_cast<const float*>(rF.getData(x, y)), float(means[x]));
        }
}

TEST(ZImageResize, IntoItselfReadsTheWholeSourceFirst)
{
    ZImage src(120, 80, GFL_RGBA, 8, false);
    FillPattern(src, 4);
    // Copied before src is overwritten, so the reference comes from the untouched pixels.
    const ZImage original(src);
    ZImage reference;
    original.Resize(reference, 50, 30, 1);

    // Set after the copy was made, so the flag checked below can only have come from src itself.
    src.setToneMap(true);
    src.Resize(src, 50, 30, 1);
    EXPECT_EQ(PixelsOf(src), PixelsOf(reference));
    EXPECT_TRUE(src.IsToneMap());

    ZImage inPlace(original);
    // 120 x 80 to 200 x 90 grows both ways, so this covers the cubic path, while the call above
    // covered the reducing one.
    inPlace.ResizeInPlace(200, 90, 1);
    original.Resize(reference, 200, 90, 1);
    EXPECT_EQ(PixelsOf(inPlace), PixelsOf(reference));
}

TEST(ZImageResize, StartsThePrimitiveDispatch)
{
    const PrimitiveStatus status = InitPrimitiveLibrary();
    // A processor the library does not recognise is an accepted outcome; any other status fails.
    EXPECT_TRUE(status == StatusNoError || status == StatusCpuNotRecognised) << status;
}

namespace
{
// Independent references in double precision, written from the definitions:
// the area mean of a destination pixel's footprint, and the four-tap Lagrange
// cubic through the samples around its centre.
double Sample(const ZImage& image, int x, int y, int c)
{
    // Values come back in the sample's own units, 0 to 255 for 8 bits, so the tolerances further
    // down are in those units too.
    const uint8_t* p = image.getData(x, y);
    switch (image.bitsPerComponent())
    {
    case 8: return p[c];
    case 16: return reinterpret_cast<const uint16_t*>(p)[c];
    default: return reinterpret_cast<const float*>(p)[c];
    }
}

// Length of the part of pixel i, the interval from i to i + 1, that lies between lo and hi. For
// 1.5 to 3 it is 0.5 at i = 1, 1 at i = 2 and 0 at i = 3; the outer max turns a negative length
// into 0.
double Overlap(double lo, double hi, int i)
{
    return std::max(0.0, std::min(hi, i + 1.0) - std::max(lo, double(i)));
}

double AreaMean(const ZImage& src, int cols, int rows, int x, int y, int c)
{
    // sx and sy are source pixels per destination pixel, so destination x covers x * sx to (x + 1)
    // * sx.
    const double sx = double(src.width()) / cols, sy = double(src.height()) / rows;
    double sum = 0.0;
    // Starts at the first source pixel the footprint touches. The test against the height stops a
    // footprint whose end was rounded slightly past the edge from reading beyond the image.
    for (int j = int(y * sy); j < src.height() && j < (y + 1) * sy; ++j)
        for (int i = int(x * sx); i < src.width() && i < (x + 1) * sx; ++i)
            sum += Overlap(x * sx, (x + 1) * sx, i) * Overlap(y * sy, (y + 1) * sy, j) * Sample(src, i, j, c);
    // The weights of a full footprint add up to its area, so dividing by that area gives the mean.
    return sum / (sx * sy);
}

// Lagrange weights of the taps at -1, 0, 1, 2 for a point t in [0, 1).
void LagrangeTaps(double t, double w[4])
{
    // Each weight is 1 at its own tap and 0 at the other three. At t = 0 they are 0, 1, 0, 0, the
    // sample itself; at t = 0.5 they are -1/16, 9/16, 9/16, -1/16. Index m stands for position m -
    // 1.
    for (int k = 0; k < 4; ++k)
    {
        w[k] = 1.0;
        for (int m = 0; m < 4; ++m)
            if (m != k)
                w[k] *= (t - (m - 1)) / double(k - m);
    }
}

// The cubic value at destination (x, y), or false when a tap would fall
// outside the source (the border rule is not what this reference checks).
bool Cubic(const ZImage& src, int cols, int rows, int x, int y, int c, double* value)
{
    // Pixel centres are mapped onto each other, hence the halves. From 11 to 29 columns, x = 14
    // gives 14.5 * 11 / 29 - 0.5 = 5, exactly on source column 5.
    const double cx = (x + 0.5) * src.width() / cols - 0.5, cy = (y + 0.5) * src.height() / rows - 0.5;
    const int ix = int(std::floor(cx)), iy = int(std::floor(cy));
    // The taps run from ix - 1 to ix + 2 and must all lie inside. On false, value is left
    // unwritten, so the caller must skip the pixel.
    if (ix < 1 || iy < 1 || ix + 2 >= src.width() || iy + 2 >= src.height())
        return false;
    double wx[4], wy[4];
    LagrangeTaps(cx - ix, wx);
    LagrangeTaps(cy - iy, wy);
    *value = 0.0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            *value += wy[j] * wx[i] * Sample(src, ix - 1 + i, iy - 1 + j, c);
    return true;
}
}  // namespace

// Reductions give the rounded area mean and enlargements the rounded Lagrange
// cubic: integer results within half a step (plus the float sums' error) of
// the exact value, so a truncating store or another cubic kernel fails.
TEST(ZImageResize, MatchesDoublePrecisionReferences)
{
    struct Case
    {
        int w, h, cols, rows;
        bool area;
    };
    // The area flag must agree with the sizes: true only where both dimensions shrink, since it
    // selects the reference and not the mode Resize uses.
    const Case cases[] = {{37, 23, 15, 9, true},   {40, 20, 10, 5, true},    {13, 11, 5, 4, true},
                          {400, 300, 37, 29, true}, // reduced in several bands of rows
                          {11, 9, 29, 31, false},   {16, 8, 40, 20, false}};
    for (const int bits : {8, 16, 32})
        for (const int channels : {1, 3})
            for (const Case& k : cases)
            {
                ZImage src(k.w, k.h, TypeOf(channels), bits, false);
                FillPattern(src, uint32_t(bits * 7 + k.w));
                ZImage dst;
                src.Resize(dst, k.cols, k.rows, 1);
                // For floats the 0.0 is a placeholder; no clamp is applied to them.
                const double top = bits == 8 ? 255.0 : bits == 16 ? 65535.0 : 0.0;
                // Rounding to the nearest integer is off by at most 0.5. The remainder allows for
                // float error, which grows with the sample range and so is larger for 16 bits.
                const double slack = bits == 8 ? 0.5 + 1e-3 : bits == 16 ? 0.5 + 0.05 : 2e-6;
                int checked = 0;
                for (int y = 0; y < k.rows; ++y)
                    for (int x = 0; x < k.cols; ++x)
                        for (int c = 0; c < channels; ++c)
                        {
                            double expected;
                            if (k.area)
                                expected = AreaMean(src, k.cols, k.rows, x, y, c);
                            else if (!Cubic(src, k.cols, k.rows, x, y, c, &expected))
                                continue;
                            // The negative cubic weights can carry the exact value below 0 or
                            // above the top, where an integer sample cannot follow. Float results
                            // are compared unclamped.
                            if (bits != 32)
                                expected = std::clamp(expected, 0.0, top);
                            ++checked;
                            ASSERT_NEAR(Sample(dst, x, y, c), expected, slack)
                                << bits << "-bit " << k.w << " x " << k.h << " to " << k.cols << " x " << k.rows
                                << " at " << x << "," << y << "," << c;
                        }
                // Cubic skips pixels near the border, so this guards against a test that compares
                // almost nothing. From 16 x 8 to 40 x 20, columns 4 to 35 and rows 4 to 15 are
                // checked: 384 of 800, against the 266 required.
                EXPECT_GT(checked, k.cols * k.rows * channels / 3);
            }
}
