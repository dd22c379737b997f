/*
 * Draws small views of synthetic panoramas with Remap and compares them with values worked out by
 * hand, or with the pixels of the plain loop in DoReference. View fills a RemapInput, Render runs
 * Init and then one of the two drawing calls on a fresh destination, and Pixel or SamePixels
 * judges the result. Init has to come first because it completes the missing sizes and angles. Two
 * tests go a level deeper and ask RemapRows for source positions, which takes the camera of a
 * Remap that has already drawn. The remaining tests cover rejected pictures, clamping of stored
 * values and destinations that already have a size.
 */
#include "Remap/Interpolate.h"
#include "Remap/Remap.h"
#include "Remap/RemapRows.h"

#include "RemapTestSupport.h"
#include "ZImage/ZImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace remaptest;
using zimagetest::SamePixels;

namespace {

const double kPi = 3.141592653589793;

// vfov is not a parameter and keeps its default, so Init derives it unless the caller sets it
// afterwards. The pictures are passed on as bare pointers and have to outlive every Remap that
// uses the result.
RemapInput View(ZImage* src, ZImage* dst, float yaw, float pitch, float roll, float hfov, int width, int height,
                int method = 1)
{
    RemapInput input;
    input.m_pZSrc = src;
    input.m_pZDst = dst;
    input.yaw = yaw;
    input.pitch = pitch;
    input.roll = roll;
    input.hfov = hfov;
    input.width = width;
    input.height = height;
    input.method = method;
    return input;
}

// Renders input into a fresh destination: threads > 0 through Do (0: every core),
// -1 through the reference loop.
ZImage Render(const RemapInput& input, int threads)
{
    // Starts without pixels, so the drawing call has to allocate it at the view's size.
    ZImage dst;
    RemapInput in = input;
    // Replaces whatever destination the caller set, which is why tests can pass nullptr to View
    // and reuse one input for several renderings.
    in.m_pZDst = &dst;
    Remap remap;
    remap.Init(in);
    if (threads < 0)
        remap.DoReference();
    else
        remap.Do(threads);
    return dst;
}

// Returns the first three components as ints, so that a failed comparison prints numbers and whole
// colours compare with one ==. It reads single bytes and therefore suits only 8-bit pictures.
std::vector<int> Pixel(const ZImage& image, int x, int y)
{
    const uint8_t* p = image.getData(x, y);
    return {p[0], p[1], p[2]};
}

TEST(Remap, InitCompletesTheView)
{
    ZImage src(8, 4, GFL_RGB, 8, true);
    struct Case
    {
        float hfov, vfov;
        int width, height;
        float expectedHfov, expectedVfov;
        int expectedWidth, expectedHeight;
    };
    // The tangent of half of 60 degrees. The expected values rest on width / height = tan(hfov /
    // 2) / tan(vfov / 2).
    const double tan30 = std::tan(kPi / 6);
    // Zero or negative means not given. With no angle at all Init takes 81 degrees, and with no
    // size 512. A single missing value follows from the other three: 60 degrees over 300 rows and
    // 400 columns gives an hfov of about 75.2, and 90 by 60 degrees over 300 rows gives 300 /
    // 0.57735 = 519.6, cut to 519 columns.
    const Case cases[] = {
        {0, 0, 0, 0, 81, 81, 512, 512},
        {-5, -1, -3, 0, 81, 81, 512, 512},
        {90, 0, 512, 512, 90, 90, 512, 512},
        {90, 90, 512, 0, 90, 90, 512, 512},
        {0, 60, 400, 300, float(2 * std::atan(tan30 * 400 / 300) * 180 / kPi), 60, 400, 300},
        {90, 60, 0, 300, 90, 60, int(300 / tan30), 300},
        {120, 0, 640, 360, 120, float(2 * std::atan(std::tan(kPi / 3) * 360 / 640) * 180 / kPi), 640, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hfov << " " << c.vfov << " " << c.width << " " << c.height);
        RemapInput input = View(&src, nullptr, 10, 20, 30, c.hfov, c.width, c.height, 3);
        input.vfov = c.vfov;
        Remap remap;
        remap.Init(input);
        EXPECT_NEAR(c.expectedHfov, remap.hfov, 1e-4);
        EXPECT_NEAR(c.expectedVfov, remap.vfov, 1e-4);
        EXPECT_EQ(c.expectedWidth, remap.width);
        EXPECT_EQ(c.expectedHeight, remap.height);
        EXPECT_EQ(&src, remap.m_pZSrc);
        EXPECT_EQ(10.0f, remap.yaw);
        EXPECT_EQ(20.0f, remap.pitch);
        EXPECT_EQ(30.0f, remap.roll);
        EXPECT_EQ(3, remap.method);
    }
    // The one exact case the cube faces rely on.
    Remap remap;
    // View leaves vfov unset, so the 90 here is computed by Init. It is compared exactly, without
    // the 1e-4 allowed above.
    remap.Init(View(&src, nullptr, 0, 0, 0, 90, 512, 512));
    EXPECT_EQ(90.0f, remap.vfov);
}

TEST(Remap, DefaultsAndCasts)
{
    Remap remap;
    EXPECT_EQ(nullptr, remap.m_pZDst);
    EXPECT_EQ(1, remap.method);
    EXPECT_EQ(0.0f, remap.hfov);
    EXPECT_EQ(10, remap.reserved);
    EXPECT_EQ(static_cast<void*>(&remap), remap.qt_metacast("Remap"));
    // A base class subobject may sit at another address than the whole object, so the expected
    // pointer is cast to the base before it becomes void*.
    EXPECT_EQ(static_cast<void*>(static_cast<RemapInput*>(&remap)), remap.qt_metacast("RemapInput"));
    EXPECT_EQ(static_cast<void*>(static_cast<QObject*>(&remap)), remap.qt_metacast("QObject"));
    EXPECT_EQ(nullptr, remap.qt_metacast("Camera"));
    QObject parent;
    // The parent owns the child and deletes it when it goes out of scope, so there is no delete
    // here.
    Remap* child = new Remap(&parent);
    EXPECT_EQ(&parent, child->parent());
}

TEST(Remap, MissingPicturesAreReportedBeforeAnythingIsWritten)
{
    ZImage empty, src(8, 4, GFL_RGB, 8, true), dst;
    // Turns the outcome of a call into text, so that a call that throws nothing fails the
    // comparison with a readable message.
    auto message = [](auto f) -> std::string {
        try {
            f();
        } catch (const ZException& e) {
            return e.what();
        }
        return "no exception";
    };
    EXPECT_EQ("Invalid Bitmap", message([&] { Remap().Init(View(&empty, &dst, 0, 0, 0, 90, 8, 8)); }));
    EXPECT_EQ("Invalid Bitmap", message([&] { Remap().Init(View(nullptr, &dst, 0, 0, 0, 90, 8, 8)); }));

    // Init accepts this input. The pictures are exchanged afterwards, so the errors below must
    // come from the checks that Do and DoReference make themselves.
    Remap remap;
    remap.Init(View(&src, &dst, 0, 0, 0, 90, 8, 8));
    remap.m_pZSrc = &empty;
    EXPECT_EQ("Invalid Bitmap", message([&] { remap.Do(); }));
    EXPECT_EQ("Invalid Bitmap", message([&] { remap.DoReference(); }));
    // Still without pixels: both calls gave up before allocating the destination.
    EXPECT_FALSE(dst.IsValid());
    remap.m_pZSrc = &src;
    remap.m_pZDst = nullptr;
    EXPECT_EQ("Invalid Bitmap", message([&] { remap.Do(); }));
    // A size that cannot be allocated: the allocation's own error.
    remap.m_pZDst = &dst;
    // Has to be set after Init, which would replace a width of 0 by a computed one.
    remap.width = 0;
    EXPECT_EQ("Invalid Parameter", message([&] { remap.Do(); }));
}

// EXPECT_DEATH runs each statement in a child process and matches its error output against a
// regular expression, hence the escaped parentheses. The two bad sources already stop in Init, the
// grey destination only in Do.
TEST(RemapDeathTest, UnsupportedPicturesStop)
{
    ZImage grey(8, 4, GFL_GREY, 8, true);
    ZImage deep(zimagetest::ForeignRecord(8, 4, GFL_RGB, 64));
    ZImage src(8, 4, GFL_RGB, 8, true);
    ZImage greyDst(8, 8, GFL_GREY, 8, true);
    EXPECT_DEATH(Remap().Init(View(&grey, nullptr, 0, 0, 0, 90, 8, 8)),
                 "\\(m_pZSrc->type\\(\\) != GFL_GREY\\), function Init, file Remap/Remap");
    EXPECT_DEATH(Remap().Init(View(&deep, nullptr, 0, 0, 0, 90, 8, 8)),
                 "\\(m_pZSrc->bitsPerComponent\\(\\) >= 8 && m_pZSrc->bitsPerComponent\\(\\) <= 32\\), "
                 "function Init, file Remap/Remap");
    EXPECT_DEATH(
        {
            Remap remap;
            remap.Init(View(&src, &greyDst, 0, 0, 0, 90, 8, 8));
            remap.Do();
        },
        "function Do, file Remap/Remap");
}

// Source colours coding the position: red = x / 4, green = y / 2 on a 1024 x 512 picture.
ZImage PositionCodedSource()
{
    // Dividing by 4 and 2 maps 1024 columns and 512 rows onto 0 .. 255 each, so one byte tells the
    // position to within 4 columns or 2 rows. The constant blue shows that components are not
    // mixed up.
    ZImage src(1024, 512, GFL_RGB, 8, false);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 1024; ++x) {
            uint8_t* p = src.getData(x, y);
            p[0] = static_cast<uint8_t>(x / 4);
            p[1] = static_cast<uint8_t>(y / 2);
            p[2] = 200;
        }
    return src;
}

TEST(Remap, DefaultViewsLookAtTheirDirection)
{
    ZImage src = PositionCodedSource();
    auto render = [&](float yaw, float pitch) {
        // Neither size nor angle is set, so this also exercises the defaults that Init fills in.
        RemapInput input;
        input.m_pZSrc = &src;
        input.yaw = yaw;
        input.pitch = pitch;
        return Render(input, 0);
    };
    // An 81-degree view of 512 x 512 pixels; its centre lies between pixels 255 and 256.
    ZImage front = render(0, 0);
    ASSERT_EQ(512, front.width());
    ASSERT_EQ(512, front.height());
    // Column 512 of the source is coded as 512 / 4 = 128. The tolerance of 1 allows for the centre
    // falling between two pixels.
    EXPECT_NEAR(128, Pixel(front, 256, 256)[0], 1); // x = W/2
    EXPECT_NEAR(128, Pixel(front, 256, 256)[1], 1); // y = H/2
    EXPECT_EQ(200, Pixel(front, 256, 256)[2]);

    ZImage right = render(90, 0);
    // A yaw of 90 degrees moves the view a quarter of the width to the right: column 768, coded as
    // 768 / 4 = 192.
    EXPECT_NEAR(192, Pixel(right, 256, 256)[0], 1); // x = 3W/4
    EXPECT_NEAR(128, Pixel(right, 256, 256)[1], 1);
    ZImage left = render(-90, 0);
    EXPECT_NEAR(64, Pixel(left, 256, 256)[0], 1); // x = W/4

    // Looking up, the pixels around the centre sample the top rows.
    ZImage up = render(0, 90);
    // The corners of this block lie about 7.8 pixels from the centre. At a focal length of about
    // 300 pixels that is 1.5 degrees, or some 4 source rows, coded as 2.
    for (int y = 250; y < 262; ++y)
        for (int x = 250; x < 262; ++x)
            EXPECT_LE(Pixel(up, x, y)[1], 3) << x << ", " << y;

    // Looking back, the left and right edges of the source meet in the middle.
    ZImage back = render(180, 0);
    // Column 252 lies 3.5 pixels left of the centre, about 0.7 degrees or 2 source columns before
    // the right edge, so red is near 255. Column 259 is as far past the seam, where red starts
    // again at 0. The columns in between are left out because they lie too close to the jump.
    EXPECT_GE(Pixel(back, 252, 256)[0], 250);
    EXPECT_LE(Pixel(back, 259, 256)[0], 1);
}

// A source whose colour is the direction (north, east, up) of each position, scaled
// to 0 .. 255: smooth over the whole sphere.
ZImage DirectionCodedSource(int w, int h)
{
    ZImage src(w, h, GFL_RGB, 8, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Column 0 is yaw -180 degrees and column w / 2 is yaw 0; row 0 is straight up and row
            // h / 2 the horizon. The picture's centre thus looks north and gets 255, 128, 128.
            // Since sine and cosine are periodic, the colours do not jump where the left and right
            // edges meet.
            const double yaw = 2 * kPi * x / w - kPi, pitch = kPi / 2 - kPi * y / h;
            uint8_t* p = src.getData(x, y);
            p[0] = static_cast<uint8_t>(std::lround(127.5 * (1 + std::cos(pitch) * std::cos(yaw))));
            p[1] = static_cast<uint8_t>(std::lround(127.5 * (1 + std::cos(pitch) * std::sin(yaw))));
            p[2] = static_cast<uint8_t>(std::lround(127.5 * (1 + std::sin(pitch))));
        }
    return src;
}

// The six cube faces as the panorama asks for them: every pixel shows the direction
// of its ray, columns to the right and rows down as seen from the centre; faces 4 and
// 5 have their columns running towards face 1.
TEST(Remap, CubeFacesShowTheDirectionOfEachPixel)
{
    ZImage src = DirectionCodedSource(512, 256);
    const float faces[6][2] = {{0, 0}, {90, 0}, {180, 0}, {270, 0}, {0, 90}, {0, -90}};
    const int size = 48;
    for (const auto& face : faces) {
        SCOPED_TRACE(testing::Message() << "yaw " << face[0] << " pitch " << face[1]);
        ZImage dst;
        RemapInput input = View(&src, &dst, face[0], face[1], 0, 90, size, size);
        input.vfov = 90;
        input.reserved = 10;
        Remap remap(nullptr);
        remap.Init(input);
        remap.Do();
        ASSERT_EQ(size, dst.width());
        ASSERT_EQ(size, dst.height());

        const double yaw = face[0] * kPi / 180, pitch = face[1] * kPi / 180;
        // The view's axes in (north, east, up) coordinates, the same order as the colour
        // components. They are perpendicular unit vectors, and right has no upward part because
        // roll is 0.
        const double forward[3] = {std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch)};
        const double right[3] = {-std::sin(yaw), std::cos(yaw), 0};
        const double up[3] = {-std::sin(pitch) * std::cos(yaw), -std::sin(pitch) * std::sin(yaw), std::cos(pitch)};
        // The focal length in pixels is half the width over tan(45 degrees) = 1, here 24.
        const double f = size / 2.0; // 90 degrees
        int worst = 0;
        for (int j = 0; j < size; ++j)
            for (int i = 0; i < size; ++i) {
                // Offsets of the pixel centres from the middle of the view: -23.5 for the first of
                // 48 and 23.5 for the last. Rows count downwards, so b is subtracted along up.
                const double a = i - (size - 1) / 2.0, b = j - (size - 1) / 2.0;
                double ray[3], length = 0;
                for (int k = 0; k < 3; ++k) {
                    ray[k] = f * forward[k] + a * right[k] - b * up[k];
                    length += ray[k] * ray[k];
                }
                for (int k = 0; k < 3; ++k) {
                    // Dividing by the ray's length gives a unit direction, which is then coded as
                    // in DirectionCodedSource.
                    const double expected = 127.5 * (1 + ray[k] / std::sqrt(length));
                    // Rounded up, so a deviation of 2.1 levels counts as 3. Keeping only the worst
                    // one gives a single failure per face instead of thousands.
                    worst = std::max(worst, static_cast<int>(std::ceil(std::fabs(expected - dst.getData(i, j)[k]))));
                }
            }
        EXPECT_LE(worst, 3);
    }
}

// Do (split into bands over threads, rays two at a time) against the one-pixel loop.
TEST(Remap, DoGivesTheBytesOfTheReferenceLoop)
{
    struct ViewCase
    {
        float yaw, pitch, roll, hfov;
        int width, height;
    };
    // Odd widths leave a single ray over when rays go in pairs. The other views add the poles, the
    // backward direction, roll, very narrow and very wide angles, and more rows than columns.
    const ViewCase views[] = {
        {0, 0, 0, 90, 33, 27},      {90, 10, 0, 81, 40, 40},     {180, 0, 0, 90, 31, 21},
        {0, 90, 0, 90, 32, 32},     {0, -90, 0, 90, 33, 33},     {37, -20, 15, 120, 40, 30},
        {-135, 60, -30, 45, 25, 45}, {10, 5, 0, 170, 50, 20},    {270, -89.5f, 3, 100, 17, 64},
    };
    for (int bits : {8, 16, 32})
        for (uint16_t type : {GFL_RGB, GFL_RGBA}) {
            ZImage src(96, 48, type, bits, false);
            if (bits == 8)
                FillRandom<unsigned char>(src, 20);
            else if (bits == 16)
                FillRandom<unsigned short>(src, 21);
            else
                FillRandom<float>(src, 22);
            for (int method = 0; method <= 6; ++method)
                for (const ViewCase& v : views) {
                    SCOPED_TRACE(testing::Message() << "bits " << bits << " type " << type << " method " << method
                                                    << " view " << v.yaw << " " << v.pitch << " " << v.roll << " "
                                                    << v.hfov << " " << v.width << "x" << v.height);
                    const RemapInput input = View(&src, nullptr, v.yaw, v.pitch, v.roll, v.hfov, v.width, v.height, method);
                    // Drawn once per view, then compared with one thread, three threads and every
                    // core, so a difference that depends on how the rows are split shows up too.
                    const ZImage reference = Render(input, -1);
                    EXPECT_TRUE(SamePixels(reference, Render(input, 1)));
                    EXPECT_TRUE(SamePixels(reference, Render(input, 3)));
                    EXPECT_TRUE(SamePixels(reference, Render(input, 0)));
                }
        }

    // A larger 8-bit view, the export's case.
    ZImage big(2048, 1024, GFL_RGB, 8, false);
    FillRandom<unsigned char>(big, 23);
    for (float pitch : {0.0f, 90.0f, -90.0f}) {
        const RemapInput input = View(&big, nullptr, 30, pitch, 0, 90, 256, 256);
        EXPECT_TRUE(SamePixels(Render(input, -1), Render(input, 0))) << pitch;
    }
}

// The source positions of whole rows against those of single pixels.
TEST(Remap, RowPositionsMatchPixelPositions)
{
    const float views[][3] = {{0, 0, 0}, {90, 0, 0}, {180, 0, 0}, {0, 90, 0}, {0, -90, 0}, {33, 44, 55}, {-120, -70, 10}};
    for (const auto& v : views)
        for (int size : {31, 256}) {
            // The content of the source does not matter here, only its size enters the positions.
            ZImage src(400, 200, GFL_RGB, 8, true), dst;
            Remap remap;
            remap.Init(View(&src, &dst, v[0], v[1], v[2], 90, size, size));
            remap.DoReference(); // sets the camera up
            const RemapRows rows(remap.camera, size, 400, 200);
            // Sized by the padded column count and not by size, as a row may be worked out beyond
            // its last pixel. Only the first size entries are compared.
            RemapRowBuffers buffers(rows.paddedColumns());
            for (int j = 0; j < size; ++j) {
                rows.SourcePositionsRow(j, buffers);
                for (int i = 0; i < size; ++i) {
                    double x, y;
                    const bool drawn = rows.SourcePosition(i, j, x, y);
                    // Both ways must first agree on whether the ray has a position at all; x and y
                    // are compared only when it has one.
                    ASSERT_EQ(drawn, buffers.drawn[i] != 0) << i << ", " << j;
                    if (!drawn)
                        continue;
                    // The arc cosines may differ in their last place.
                    ASSERT_NEAR(x, buffers.x[i], 1e-12) << i << ", " << j;
                    ASSERT_NEAR(y, buffers.y[i], 1e-12) << i << ", " << j;
                }
            }
        }
}

// Where the sampler takes no sample (a ray exactly backwards lands on x = W, one
// exactly downwards on y = H) the pixel repeats the last sample, also across the
// bands that threads draw.
TEST(Remap, PixelsWithoutASampleRepeatTheLastOne)
{
    ZImage src(64, 32, GFL_RGB, 8, false);
    FillRandom<unsigned char>(src, 30);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            src.getData(x, y)[2] = 255; // never black

    // The middle column of an odd-width view centred backwards.
    const RemapInput back = View(&src, nullptr, 180, 0, 0, 90, 9, 5);
    const ZImage backView = Render(back, 0);
    // Column 4 of 9 has offset 0, so its rays point exactly backwards and land on x = 64, one past
    // the last source column. It must show what column 3 of the same row shows.
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(Pixel(backView, 3, j), Pixel(backView, 4, j)) << j;
    EXPECT_TRUE(SamePixels(Render(back, -1), backView));

    // One-pixel-wide views straight down: the centre pixel of some takes no sample.
    // With 17 rows it is the first pixel of a later band and repeats the row above.
    for (int k = 1; k <= 12; ++k) {
        // An odd number of rows puts row k exactly on the view's axis.
        const RemapInput down = View(&src, nullptr, 0, -90, 0, 90, 1, 2 * k + 1);
        const ZImage reference = Render(down, -1);
        EXPECT_TRUE(SamePixels(reference, Render(down, 1))) << k;
        EXPECT_TRUE(SamePixels(reference, Render(down, 4))) << k;
        if (k == 8) {
            const ZImage view = Render(down, 4);
            // Row 8 is the middle of 17. The blue of 255 proves that it holds a sample and not the
            // black of an untouched destination, even when another thread drew row 7.
            EXPECT_EQ(Pixel(view, 0, 7), Pixel(view, 0, 8));
            EXPECT_EQ(255, Pixel(view, 0, 8)[2]);
        }
        // With 5 rows the centre ray is exactly vertical: no yaw, the pixel is skipped
        // and keeps the black of the fresh destination.
        if (k == 2) {
            // Unlike a ray that merely gets no sample, a skipped pixel does not repeat its
            // neighbour. Blue is 255 throughout the source, so a blue of 0 can only mean that
            // nothing was written.
            const ZImage view = Render(down, 0);
            EXPECT_EQ((std::vector<int>{0, 0, 0}), Pixel(view, 0, 2));
            EXPECT_EQ(255, Pixel(view, 0, 1)[2]);
            EXPECT_EQ(255, Pixel(view, 0, 3)[2]);
        }
    }
}

TEST(Remap, ValuesOutsideTheRangeAreClampedWhenStored)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Values are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and is stored as 127. 1.0f /
    // 255 must still come back as 1, and NaN is stored as 0.
    const struct
    {
        float value;
        int byte;
    } cases[] = {{0.0f, 0},     {-0.0f, 0},  {-0.2f, 0},  {-1.5f, 0},  {-inf, 0},    {nan, 0},   {0.5f, 127},
                 {1.0f, 255},   {1.5f, 255}, {1e30f, 255}, {inf, 255}, {254.5f / 255, 254}, {1.0f / 255, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.byte, SampleToByte(c.value)) << c.value;

    // A float source beyond 0 .. 1, every method: bright, dark and NaN components.
    ZImage src(32, 16, GFL_RGB, 32, false);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            SetComponent<float>(src, x, y, 0, 1.5f);
            SetComponent<float>(src, x, y, 1, -0.5f);
            SetComponent<float>(src, x, y, 2, nan);
        }
    // The source has one colour throughout, so whatever pixels a method combines, 1.5, -0.5 and
    // NaN must end up as 255, 0 and 0.
    for (int method = 0; method <= 6; ++method) {
        const ZImage view = Render(View(&src, nullptr, 20, 10, 0, 90, 16, 16, method), 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ((std::vector<int>{255, 0, 0}), Pixel(view, x, y)) << method << " " << x << ", " << y;
    }

    // Cubic overshoot at sharp 8-bit edges is stored as the end of the range it passes,
    // not wrapped around to the other end.
    ZImage edge(64, 32, GFL_RGB, 8, false);
    // Vertical bars four columns wide, black for x = 0 .. 3, white for 4 .. 7 and so on, give the
    // cubic method many hard edges to overshoot.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c)
                edge.getData(x, y)[c] = (x / 4) % 2 ? 255 : 0;
    ZImage sharp;
    Remap remap;
    remap.Init(View(&edge, &sharp, 0, 0, 0, 60, 64, 16, 3));
    remap.Do();
    // Built after Do, since it takes the camera which that call has left in remap.
    const RemapRows rows(remap.camera, 64, 64, 32);
    int above = 0, below = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) {
            double sx, sy;
            ASSERT_TRUE(rows.SourcePosition(x, y, sx, sy));
            float sample[3];
            // Repeats the sampling of one pixel to get at the value before it is clamped. The
            // scale of 1 / 255 makes 0 .. 1 the valid range, so anything outside is overshoot.
            ASSERT_TRUE(Interpolate<unsigned char>(sample, edge, 64, 32, 3, float(sx), float(sy), 3,
                                                   static_cast<float>(1.0 / 255.0), true, nullptr));
            if (sample[0] > 1.0f) {
                ++above;
                EXPECT_EQ(255, Pixel(sharp, x, y)[0]) << x << ", " << y;
            }
            if (sample[0] < 0.0f) {
                ++below;
                EXPECT_EQ(0, Pixel(sharp, x, y)[0]) << x << ", " << y;
            }
        }
    // Without overshoot in both directions the checks inside the loop would never run, and the
    // test would pass without testing anything.
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);
}

TEST(Remap, AnAllocatedDestinationIsDrawnAtItsOwnSize)
{
    ZImage src(200, 100, GFL_RGB, 8, false);
    FillRandom<unsigned char>(src, 40);
    ZImage dst(40, 30, GFL_RGB, 8, false);
    // 120 bytes are 40 pixels of 3 components. Filling row by row makes no assumption about how
    // rows follow each other in memory.
    for (int y = 0; y < 30; ++y)
        std::memset(dst.getData(0, y), 0x5a, 120);
    ZImage expected(dst);
    // Taken before drawing: the same address afterwards shows that Do drew into the existing
    // pixels and did not allocate new ones.
    const uint8_t* data = dst.getData(0, 0);

    Remap remap;
    // Asks for 64 x 64 on purpose. The destination's 40 x 30 must win, in the reference loop below
    // as well.
    remap.Init(View(&src, &dst, 10, 20, 0, 90, 64, 64));
    remap.Do();
    EXPECT_EQ(data, dst.getData(0, 0));
    EXPECT_EQ(40, dst.width());
    EXPECT_EQ(30, dst.height());

    Remap reference;
    reference.Init(View(&src, &expected, 10, 20, 0, 90, 64, 64));
    reference.DoReference();
    EXPECT_TRUE(SamePixels(expected, dst));
}

} // namespace
