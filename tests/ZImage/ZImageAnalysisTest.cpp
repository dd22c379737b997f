// Analysis, filters and drawing of the image container.
#include "ZImage/ZImage.h"

#include "ZImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using zimagetest::ScopedHooks;

namespace
{
std::string Message(const std::function<void()>& f)
{
    return Caught(f).what();
}

float& F(const ZImage& image, int x, int y, int c = 0)
{
    return reinterpret_cast<float*>(image.getData(x, y))[c];
}

ZImage FloatImage(int w, int h, uint16_t type, const std::function<float(int, int, int)>& value)
{
    ZImage image(w, h, type, 32, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < image.componentsPerPixel(); ++c)
                F(image, x, y, c) = value(x, y, c);
    return image;
}

TEST(ZImageAnalysis, MinMaxAndNormalize)
{
    // Zeros never count: without reset the range stays.
    const ZImage zeros(4, 3, GFL_GREY, 32, true);
    float min = 2, max = 3;
    zeros.GetMinMax(min, max, false);
    EXPECT_EQ(min, 2);
    EXPECT_EQ(max, 3);
    // RGBA: alpha 0.0 leaves the pixel out; the others count with their
    // brightness, 0.3 R + 0.4 G + 0.3 B: (1, 2, 4) gives 0.3 + 0.8 + 1.2.
    const ZImage rgba = FloatImage(2, 1, GFL_RGBA, [](int x, int, int c) {
        const float rgb[3] = {1.0f, 2.0f, 4.0f};
        return c == 3 ? float(x) : x == 0 ? 100.0f : rgb[c];
    });
    rgba.GetMinMax(min, max, true);
    EXPECT_FLOAT_EQ(min, 2.3f);
    EXPECT_EQ(max, min);

    ZImage ramp = FloatImage(5, 2, GFL_RGB, [](int x, int y, int c) { return float(x + y + c) * 0.25f; });
    const ZImage original(ramp);
    ramp.Normalize(2, 0.0f, 2.0f);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(F(ramp, x, y, c), F(original, x, y, c) / 2);
    // The curves against their formulas in double.
    for (int curve : {0, 1, 3}) {
        ZImage image(original);
        image.Normalize(curve, 0.5f, 1.5f);
        auto f = [curve](double v) {
            return curve == 0 ? std::pow(v, double(1.6f)) : curve == 1 ? std::pow(v, double(2.2f)) : std::log10(double(1e-10f + float(v)));
        };
        const double lo = float(f(0.5)), hi = float(f(1.5));
        for (int x = 0; x < 5; ++x)
            EXPECT_NEAR(F(image, x, 1, 2), (f(F(original, x, 1, 2)) - lo) / (hi - lo), 1e-6) << "curve " << curve;
    }
    // A range of one value, or none: the one-argument form leaves the image;
    // the three-argument form refuses an empty spread or an unknown curve.
    ZImage flat = FloatImage(3, 3, GFL_GREY, [](int, int, int) { return 0.7f; });
    flat.Normalize(2);
    EXPECT_EQ(F(flat, 1, 1), 0.7f);
    ZImage none(3, 3, GFL_GREY, 32, true);
    none.Normalize(0);
    EXPECT_EQ(F(none, 1, 1), 0.0f);
    EXPECT_EQ(Message([&] { flat.Normalize(2, 0.7f, 0.7f); }), "Invalid Parameter");
    EXPECT_EQ(Message([&] { flat.Normalize(2, 1e9f, -1e9f * std::numeric_limits<float>::infinity()); }),
              "Invalid Parameter");
    EXPECT_EQ(Message([&] { flat.Normalize(4, 0.0f, 1.0f); }), "Invalid Parameter");
    EXPECT_EQ(F(flat, 1, 1), 0.7f);
    EXPECT_EQ(Message([&] { ZImage(2, 2, GFL_GREY, 8, true).Normalize(2); }), "Invalid Bitmap");
}

TEST(ZImageAnalysis, AlphaFromMasks)
{
    for (int bits : {8, 16, 32}) {
        ZImage image(3, 2, GFL_RGBA, bits, true);
        ZImage mask = FloatImage(4, 2, GFL_GREY, [](int x, int, int) {
            return x == 1 ? std::numeric_limits<float>::quiet_NaN() : x == 2 ? 0.5f : 0.0f;
        });
        image.SetAlphaFromMask(mask);
        const int a = 3 * bits / 8;
        auto alpha = [&](int x) {
            const uint8_t* p = image.getData(x, 0) + a;
            return bits == 8 ? double(*p) : bits == 16 ? double(p[0] | p[1] << 8) : double(F(image, x, 0, 3));
        };
        const double full = bits == 8 ? 255 : bits == 16 ? 65535 : 1.0;
        EXPECT_EQ(alpha(0), 0);
        EXPECT_EQ(alpha(1), full);  // NaN is not 0.0
        EXPECT_EQ(alpha(2), full);
        // Masks that do not fit: nothing written.
        const ZImage small = FloatImage(2, 2, GFL_GREY, [](int, int, int) { return 1.0f; });
        const ZImage bytes(3, 2, GFL_GREY, 8, true);
        const ZImage rgb = FloatImage(3, 2, GFL_RGB, [](int, int, int) { return 1.0f; });
        for (const ZImage* bad : {&small, &bytes, &rgb}) {
            EXPECT_EQ(Message([&] { image.SetAlphaFromMask(*bad); }), "Invalid Parameter");
            EXPECT_EQ(alpha(0), 0);
        }
        EXPECT_EQ(Message([&] { image.SetAlphaFromMask(ZImage()); }), "Invalid Parameter");
        EXPECT_EQ(Message([&] { image.FeatherAlpha(small, 0.5f); }), "Invalid Parameter");
        EXPECT_EQ(Message([&] { image.FeatherAlpha(ZImage(), 0.5f); }), "Invalid Parameter");
        EXPECT_EQ(alpha(0), 0);
    }
    // Feathering: the blurred mask against the threshold.
    ZImage image(40, 1, GFL_RGBA, 8, true);
    image.FeatherAlpha(FloatImage(40, 1, GFL_GREY, [](int x, int, int) { return x < 20 ? 1.0f : 0.0f; }), 0.5f);
    EXPECT_EQ(image.getData(10, 0)[3], 255);
    EXPECT_EQ(image.getData(30, 0)[3], 0);
    // Binarize: every alpha not 0 becomes full.
    ZImage half(2, 1, GFL_RGBA, 16, true);
    half.getData(1, 0)[6] = 1;
    half.BinarizeAlpha();
    EXPECT_EQ(half.getData(0, 0)[6], 0);
    EXPECT_EQ(half.getData(1, 0)[6], 255);
    EXPECT_EQ(half.getData(1, 0)[7], 255);
    EXPECT_EQ(Message([] { ZImage(2, 2, GFL_RGB, 8, true).BinarizeAlpha(); }), "Invalid Bitmap");
}

TEST(ZImageAnalysis, AlphaToGreyFloatOfEachDepth)
{
    ZImage bytes(2, 1, GFL_RGBA, 8, true);
    bytes.getData(0, 0)[3] = 255;
    bytes.getData(1, 0)[3] = 51;
    ZImage grey;
    bytes.AlphaToGreyFloat(grey);
    EXPECT_EQ(grey.type(), GFL_GREY);
    EXPECT_EQ(grey.bitsPerComponent(), 32);
    EXPECT_EQ(F(grey, 0, 0), 1.0f);
    EXPECT_EQ(F(grey, 1, 0), 51.0f / 255.0f);
    ZImage floats = FloatImage(2, 1, GFL_RGBA, [](int x, int, int c) { return c == 3 ? 0.25f * float(x + 1) : 9.0f; });
    floats.AlphaToGreyFloat(floats);
    EXPECT_EQ(F(floats, 1, 0), 0.5f);
    EXPECT_EQ(Message([] { ZImage g; ZImage(2, 2, GFL_RGBA, 16, true).AlphaToGreyFloat(g); }), "Invalid Bitmap");
}

TEST(ZImageAnalysis, GaussianKernelsAndBlur)
{
    const ZImage image = FloatImage(9, 7, GFL_RGB, [](int x, int y, int c) { return float(x * 3 + y * 17 + c) * 0.1f; });
    float kernel[7];
    image.GetGaussianKernel(kernel, 3, 1.0f);
    double sum = 0;
    for (float w : kernel)
        sum += w;
    EXPECT_NEAR(sum, 1.0, 1e-6);
    EXPECT_EQ(kernel[0], kernel[6]);
    EXPECT_GT(kernel[3], kernel[2]);
    // Sigma 0.1: radius 0, an exact copy; sigma 0 and below copy as well.
    for (float sigma : {0.1f, 0.0f, -3.0f}) {
        ZImage copy;
        image.GaussianBlur(copy, sigma);
        EXPECT_TRUE(zimagetest::SamePixels(copy, image)) << sigma;
    }
    ZImage out;
    EXPECT_EQ(Message([&] { image.GaussianBlur(out, std::nanf("")); }), "Invalid Parameter");
    EXPECT_EQ(Message([&] { image.Convolve(kernel, -1, out); }), "Invalid Parameter");
    EXPECT_EQ(Message([&] { image.GaussianBlur(out, std::numeric_limits<float>::infinity()); }), "Not enough memory");
    EXPECT_EQ(Message([&] { image.GaussianBlur(out, 1e9f); }), "Not enough memory");
    EXPECT_FALSE(out.IsValid());
    // Sigma 1: radius 3, the blur of a constant stays (nearly) constant.
    const ZImage flat = FloatImage(30, 20, GFL_GREY, [](int, int, int) { return 2.0f; });
    flat.GaussianBlur(out, 1.0f);
    EXPECT_NEAR(F(out, 0, 0), 2.0f, 1e-5);
    EXPECT_NEAR(F(out, 15, 10), 2.0f, 1e-5);
}

TEST(ZImageAnalysis, ConvolveTapsInTheirStoredOrder)
{
    // 1100 x 19: the vector loops and their tails, several strips.
    const int W = 1100;
    const ZImage image = FloatImage(W, 19, GFL_RGB, [](int x, int y, int c) { return float(x * 7 + y * 131 + c * 3); });
    const float identity[3] = {0, 1, 0}, next[3] = {0, 0, 1};
    ZImage out;
    image.Convolve(identity, 1, out);
    EXPECT_TRUE(zimagetest::SamePixels(out, image));
    // (0, 0, 1): each output takes the next pixel along rows and then along
    // columns, the last one repeated.
    image.Convolve(next, 1, out);
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(F(out, x, y, c), F(image, std::min(x + 1, W - 1), std::min(y + 1, 18), c)) << x << "," << y;
    // The nine weights: the 3 x 3 sum, edges repeated; dst may be the image.
    ZImage same(image);
    same.Convolve(same);
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < W; ++x) {
            double s = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    s += F(image, std::min(std::max(x + dx, 0), W - 1), std::min(std::max(y + dy, 0), 18), 1);
            ASSERT_EQ(F(same, x, y, 1), float(s)) << x << "," << y;
        }
    EXPECT_EQ(Message([&] { ZImage(3, 3, GFL_RGB, 16, true).Convolve(identity, 1, out); }), "Invalid Bitmap");
}

// Which pixels of row y are painted (component 0 cleared from 200).
std::string Painted(const ZImage& image, int y)
{
    std::string s;
    for (int x = 0; x < image.width(); ++x)
        s += image.getData(x, y)[0] == 0 ? '#' : '.';
    return s;
}

ZImage Canvas(int w, int h, int bits = 8, uint16_t type = GFL_RGB)
{
    ZImage image(w, h, type, bits, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memset(image.getData(x, y), 200, size_t(image.bytesPerPixel()));
    return image;
}

TEST(ZImageAnalysis, DisksLinesAndLetters)
{
    struct Case
    {
        const char* name;
        float x, y, radius;
        std::string row;  // row y of a 10 x 5 canvas afterwards
    };
    const Case cases[] = {
        {"radius 0", 5, 2, 0, ".........."},
        {"wholly left", -10, 2, 2, ".........."},
        {"inside", 5, 2, 2, "...####..."},
        {"crossing the right edge stops before the last column", 8, 2, 2, "......###."},
        {"wider than the image", 3, 2, 20, "#########."},
    };
    for (const Case& c : cases) {
        ZImage image = Canvas(10, 5);
        image.DrawDisk(c.x, c.y, c.radius, 1);
        EXPECT_EQ(Painted(image, int(c.y)), c.row) << c.name;
    }
    // Clear mask bits and full alpha at every depth.
    for (int bits : {8, 16, 32}) {
        ZImage image = Canvas(6, 6, bits, GFL_RGBA);
        image.DrawDisk(3, 3, 1, 0b101);
        const uint8_t* p = image.getData(3, 3);
        const int b = bits / 8;
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[b], 200);
        EXPECT_EQ(p[2 * b], 0);
        if (bits == 32)
            EXPECT_EQ(F(image, 3, 3, 3), 1.0f);
        else
            EXPECT_EQ(p[3 * b], 255);
    }
    // Letters: 'b' draws nothing, 'i' is 'I'.
    ZImage none = Canvas(20, 20), lower = Canvas(20, 20), upper = Canvas(20, 20);
    none.DrawChar('b', 2, 2, 16, 1, 1);
    EXPECT_TRUE(zimagetest::SamePixels(none, Canvas(20, 20)));
    lower.DrawChar('i', 2, 2, 16, 1, 1);
    upper.DrawChar('I', 2, 2, 16, 1, 1);
    EXPECT_TRUE(zimagetest::SamePixels(lower, upper));
    EXPECT_FALSE(zimagetest::SamePixels(lower, none));
    // The bar of 'I' runs from y 2 + 1.6 to 2 + 14.4 at x 10.
    EXPECT_EQ(Painted(upper, 9).substr(8, 4), ".##.");
    // Values a float cannot step through, or not numbers: refused.
    ZImage image = Canvas(10, 5);
    const float nan = std::nanf(""), huge = 3e7f;
    EXPECT_EQ(Message([&] { image.DrawDisk(5, 2, huge, 1); }), "Invalid Parameter");
    EXPECT_EQ(Message([&] { image.DrawDisk(nan, 2, 1, 1); }), "Invalid Parameter");
    EXPECT_EQ(Message([&] { image.DrawDisk(5, -huge, 1, 1); }), "Invalid Parameter");
    EXPECT_EQ(Message([&] { image.DrawThickLine(0, 0, huge, 0, 1, 1); }), "Invalid Parameter");
    EXPECT_EQ(Message([&] { image.DrawChar('T', 0, 0, huge, 1, 1); }), "Invalid Parameter");
    EXPECT_TRUE(zimagetest::SamePixels(image, Canvas(10, 5)));
    EXPECT_EQ(Message([] { Canvas(4, 4, 8, GFL_GREY).DrawDisk(1, 1, 1, 1); }), "Invalid Bitmap");
}

TEST(ZImageAnalysis, OpaqueRectangles)
{
    float l = -1, r = -1, t = -1, b = -1;
    ZImage().FindOpaqueRectangle(l, r, t, b);
    EXPECT_EQ(l, -1);
    const ZImage opaque = FloatImage(30, 20, GFL_RGBA, [](int, int, int) { return 1.0f; });
    opaque.FindOpaqueRectangle(l, r, t, b);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 29);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(b, 19);
    // A transparent frame around an opaque ellipse: the rectangle's sides
    // cross the middle row and column inside the ellipse (its corners are cut
    // by the angle search, not fitted exactly).
    const ZImage disc = FloatImage(60, 40, GFL_RGBA, [](int x, int y, int c) {
        return c < 3 || std::hypot(x - 29.5, (y - 19.5) * 1.5) < 29 ? 1.0f : 0.0f;
    });
    disc.FindOpaqueRectangle(l, r, t, b);
    EXPECT_GT(r - l, 20);
    EXPECT_GT(b - t, 15);
    EXPECT_EQ(F(disc, int(std::ceil(l)), 20, 3), 1.0f);
    EXPECT_EQ(F(disc, int(r), 20, 3), 1.0f);
    EXPECT_EQ(F(disc, 30, int(std::ceil(t)), 3), 1.0f);
    EXPECT_EQ(F(disc, 30, int(b), 3), 1.0f);
    EXPECT_GT(l, 0);
    EXPECT_LT(r, 59);
    EXPECT_EQ(Message([] { float a, c, d, e; ZImage(3, 3, GFL_RGB, 32, true).FindOpaqueRectangle(a, c, d, e); }),
              "Invalid Bitmap");
}

TEST(ZImageAnalysis, GreyFloatMatrices)
{
    ZImage grey(3, 2, GFL_GREY, 8, true);
    for (int i = 0; i < 6; ++i)
        grey.getData(i % 3, i / 3)[0] = uint8_t(40 * i);
    std::vector<float> values(6, -1);
    float* rows[2] = {values.data(), values.data() + 3};
    ZImage::GreyFloatMatrix matrix{2, 3, rows};
    {
        ScopedHooks hooks;
        grey.ToGreyFloat(matrix);
        EXPECT_EQ(hooks.state().calls, 0) << "an 8-bit grey image needs no kit conversion";
    }
    EXPECT_EQ(values, (std::vector<float>{0, 40, 80, 120, 160, 200}));
    // 16-bit RGB through the kit's 8-bit grey conversion.
    ZImage rgb(3, 2, GFL_RGB, 16, true);
    for (int x = 0; x < 3; ++x)
        for (int c = 0; c < 3; ++c) {
            const uint16_t v = 65535;
            std::memcpy(rgb.getData(x, 1) + 2 * c, &v, 2);
        }
    {
        ScopedHooks hooks;
        rgb.ToGreyFloat(matrix);
        EXPECT_GT(hooks.state().calls, 0);
    }
    EXPECT_EQ(values, (std::vector<float>{0, 0, 0, 255, 255, 255}));
    ZImage::GreyFloatMatrix wrong{3, 3, rows};
    EXPECT_EQ(Message([&] { grey.ToGreyFloat(wrong); }), "Invalid Parameter");
}

TEST(ZImageAnalysis, FisheyePreview)
{
    ZImage fisheye(64, 32, GFL_GREY, 8, true);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            fisheye.getData(x, y)[0] = uint8_t(1 + x + y);
    ZImage preview;
    fisheye.FisheyeToSphericalPreview(1.0f, 10, preview);
    EXPECT_EQ(preview.type(), GFL_GREY);
    // The view's centre looks along the axis: the source centre.
    EXPECT_EQ(preview.getData(32, 16)[0], fisheye.getData(32, 16)[0]);
    // Far from the axis (beyond the circle of radius 10) nothing is drawn.
    EXPECT_EQ(preview.getData(0, 16)[0], 0);
    EXPECT_EQ(preview.getData(63, 0)[0], 0);
    // A radius beyond 46340 (its square past int) and a huge scale: pixels
    // outside count as outside, none is read out of the image.
    fisheye.FisheyeToSphericalPreview(1e30f, 50000, preview);
    fisheye.FisheyeToSphericalPreview(1.0f, 50000, fisheye);
    EXPECT_EQ(fisheye.width(), 64);
}
}  // namespace
