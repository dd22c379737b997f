// Image analysis: luminance range and normalisation curves of float
// pictures, alpha from masks, the largest opaque rectangle, a grey float
// export and a preview that unrolls a centred fisheye picture.
#include "ZImage/ZImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr float Pi = 3.1415927f;
constexpr float HalfPi = 1.5707964f;

// Full alpha of a depth (8, 16, 32 bits).
void SetFull(uint8_t* p, int bits)
{
    // Bits other than 8 and 16 take the float branch, so callers must check the depth first. The
    // wider values go through memcpy because p is a plain byte pointer.
    if (bits == 8) {
        *p = 255;
    } else if (bits == 16) {
        const uint16_t v = 65535;
        std::memcpy(p, &v, 2);
    } else {
        const float v = 1.0f;
        std::memcpy(p, &v, 4);
    }
}

// All-zero bytes are 0 in the integer depths and 0.0f in float, so one memset serves the three
// depths.
void SetEmpty(uint8_t* p, int bits)
{
    std::memset(p, 0, size_t(bits / 8));
}

float FloatAt(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// The value of a normalisation curve: 0 power 1.6, 1 power 2.2, 2 linear,
// 3 decimal logarithm.
double Curve(int curve, float v)
{
    switch (curve) {
    case 0: return std::pow(double(v), double(1.6f));
    case 1: return std::pow(double(v), double(2.2f));
    case 2: return v;
    // The small offset keeps the logarithm of 0 finite, at about -10; at v = 1 it is lost in float
    // rounding and the result is 0.
    default: return std::log10(double(1e-10f + v));
    }
}

} // namespace

// With reset false the caller's min and max are only widened, so one range can be gathered over
// several pictures.
void ZImage::GetMinMax(float& min, float& max, bool reset) const
{
    if (!IsValid() || bitsPerComponent() != 32)
        ZTHROW(kInvalidBitmap);
    if (reset) {
        // The range starts inverted so that the first counted value replaces both ends. If nothing
        // counts, min stays above max, which Normalize(int) tests for.
        min = 1e9f;
        max = -1e9f;
    }
    const int C = componentsPerPixel();
    if (C == 2)
        return;
    for (int y = 0; y < height(); ++y) {
        const float* p = reinterpret_cast<const float*>(getData(0, y));
        for (int x = 0; x < width(); ++x, p += C) {
            // A fully transparent pixel has no say in the range.
            if (C >= 4 && p[3] == 0.0f)
                continue;
            // The weights add up to 1: (0.5, 1.0, 0.25) gives 0.15 + 0.4 + 0.075 = 0.625.
            const float v = C == 1 ? p[0] : 0.3f * p[0] + (0.3f * p[2] + 0.4f * p[1]);
            // Zero, negative and NaN values fail this test and are not counted.
            if (double(v) >= 1e-9) {
                min = std::min(min, v);
                max = std::max(max, v);
            }
        }
    }
}

// Sends min to 0 and max to 1 along the curve. Values outside the range are not clamped and land
// below 0 or above 1.
void ZImage::Normalize(int curve, float min, float max)
{
    if (!IsValid() || bitsPerComponent() != 32)
        ZTHROW(kInvalidBitmap);
    if (curve < 0 || curve > 3)
        ZTHROW(kInvalidParameter);
    const float fMin = float(Curve(curve, min)), fMax = float(Curve(curve, max));
    const float range = fMax - fMin;
    // Catches equal ends, which would divide by zero, and ends the curve cannot take, such as a
    // negative min with curve 0, whose power is NaN. No pixel has been changed yet.
    if (!std::isfinite(range) || range == 0.0f)
        ZTHROW(kInvalidParameter);
    const int n = width() * componentsPerPixel();
    for (int y = 0; y < height(); ++y) {
        float* p = reinterpret_cast<float*>(getData(0, y));
        // Runs over samples, not pixels, so a fourth channel is rescaled too. Linear example: with
        // min 2 and max 6, a sample of 3 becomes 0.25.
        for (int i = 0; i < n; ++i)
            p[i] = curve == 2 ? (p[i] - fMin) / range : float((Curve(curve, p[i]) - fMin) / double(range));
    }
}

void ZImage::Normalize(int curve)
{
    float min = 0, max = 0;
    GetMinMax(min, max, true);
    // No value counted, or only one: nothing to spread.
    if (!(min < max))
        return;
    Normalize(curve, min, max);
}

void ZImage::BinarizeAlpha()
{
    if (!IsValid() || type() != GFL_RGBA)
        ZTHROW(kInvalidBitmap);
    const int bits = bitsPerComponent();
    if (bits != 8 && bits != 16 && bits != 32)
        return;
    // Byte offset of the fourth sample: 3, 6 or 12 for 8, 16 or 32 bits.
    const int alpha = 3 * bits / 8;
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x) {
            uint8_t* a = getData(x, y) + alpha;
            // Floats are compared by value because -0.0f equals zero although its bytes are not
            // all zero. A NaN alpha counts as not empty and becomes full.
            const bool empty = bits == 32 ? FloatAt(a) == 0.0f
                                          : std::all_of(a, a + bits / 8, [](uint8_t b) { return b == 0; });
            if (!empty)
                SetFull(a, bits);
        }
}

// The alpha of every pixel from a predicate on the mask's pixel (x, y).
template <class Opaque>
static void AlphaFrom(ZImage& image, Opaque opaque)
{
    const int bits = image.bitsPerComponent();
    const int alpha = 3 * bits / 8;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            uint8_t* a = image.getData(x, y) + alpha;
            if (opaque(x, y))
                SetFull(a, bits);
            else
                SetEmpty(a, bits);
        }
}

void ZImage::SetAlphaFromMask(const ZImage& mask)
{
    if (!IsValid() || type() != GFL_RGBA)
        ZTHROW(kInvalidBitmap);
    if (!mask.IsValid() || mask.bitsPerComponent() != 32 || mask.componentsPerPixel() != 1 ||
        mask.width() < width() || mask.height() < height())
        ZTHROW(kInvalidParameter);
    // The mask may be larger than this image; only its top left part is read. Any value other than
    // zero, NaN included, makes the pixel opaque.
    AlphaFrom(*this, [&mask](int x, int y) { return !(FloatAt(mask.getData(x, y)) == 0.0f); });
}

// Thresholds a blurred copy of the mask, so the outline moves and smooths but the alpha written is
// still either empty or full, with no steps between. A blurred value equal to the threshold gives
// empty.
void ZImage::FeatherAlpha(const ZImage& mask, float threshold)
{
    if (!IsValid() || type() != GFL_RGBA)
        ZTHROW(kInvalidBitmap);
    if (!mask.IsValid() || mask.bitsPerComponent() != 32 || mask.width() < width() || mask.height() < height())
        ZTHROW(kInvalidParameter);
    ZImage blurred;
    mask.GaussianBlur(blurred, 5.0f);
    AlphaFrom(*this, [&blurred, threshold](int x, int y) { return FloatAt(blurred.getData(x, y)) > threshold; });
}

void ZImage::AlphaToGreyFloat(ZImage& dst) const
{
    if (!IsValid() || type() != GFL_RGBA || (bitsPerComponent() != 8 && bitsPerComponent() != 32))
        ZTHROW(kInvalidBitmap);
    ZImage grey(width(), height(), GFL_GREY, 32, false);
    const bool floats = bitsPerComponent() == 32;
    for (int y = 0; y < height(); ++y) {
        float* out = reinterpret_cast<float*>(grey.getData(0, y));
        for (int x = 0; x < width(); ++x) {
            const uint8_t* p = getData(x, y);
            // 8-bit alpha on the float scale: 255 is 1.0.
            out[x] = floats ? FloatAt(p + 12) : float(p[3]) / 255.0f;
        }
    }
    // Handed over only after the last read of this image, so dst may be this image.
    dst.TakeOver(grey);
}

// Measures how far transparency reaches in from each side, then tries 70 ways of sharing the
// corners between the vertical and horizontal edges and keeps the largest area. An invalid image
// leaves the four results untouched.
void ZImage::FindOpaqueRectangle(float& left, float& right, float& top, float& bottom) const
{
    if (!IsValid())
        return;
    if (bitsPerComponent() != 32 || componentsPerPixel() != 4)
        ZTHROW(kInvalidBitmap);
    const int W = width(), H = height();
    std::vector<int> colTop, colBottom, rowLeft, rowRight;
    try {
        colTop.resize(size_t(W));
        colBottom.resize(size_t(W));
        rowLeft.resize(size_t(H));
        rowRight.resize(size_t(H));
    } catch (const std::bad_alloc&) {
        ZTHROW(kNotEnoughMemory);
    }
    auto transparent = [this](int x, int y) { return FloatAt(getData(x, y) + 12) == 0.0f; };
    for (int x = 0; x < W; ++x) {
        int y = 0;
        // Each scan stops at the middle. With H = 6, a wholly transparent column gets colTop 3 and
        // colBottom 2.
        while (y < H / 2 && transparent(x, y))
            ++y;
        colTop[size_t(x)] = y;
        y = H - 1;
        while (y >= H / 2 && transparent(x, y))
            --y;
        colBottom[size_t(x)] = y;
    }
    for (int y = 0; y < H; ++y) {
        int x = 0;
        while (x < W / 2 && transparent(x, y))
            ++x;
        rowLeft[size_t(y)] = x;
        x = W - 1;
        while (x >= W / 2 && transparent(x, y))
            --x;
        rowRight[size_t(y)] = x;
    }
    float bestLeft = 0, bestRight = 0, bestTop = 0, bestBottom = 0;
    // The angle sets who deals with a transparent corner. A row at distance d from the nearer
    // horizontal border may push the left or right edge in by at most d * t, a column at distance
    // e the top or bottom by at most e / t. At 45 degrees, row 10 with rowLeft 30 moves the left
    // edge only to 10; the rest is left to the columns.
    for (int a = 10; a <= 79; ++a) {
        const float t = std::tan(float(a) * Pi / 180.0f);
        float l = 0, r = float(W - 1);
        for (int y = 0; y < H; ++y) {
            // Distance to the nearer border: 0, 1, 2, 2, 1, 0 for H = 6.
            const float d = float(y < H / 2 ? y : H - 1 - y);
            l = std::max(l, std::min(float(rowLeft[size_t(y)]), d * t));
            r = std::min(r, std::max(float(rowRight[size_t(y)]), float(W) - d * t));
        }
        float tp = 0, bt = float(H - 1);
        for (int x = 0; x < W; ++x) {
            const float e = float(x < W / 2 ? x : W - 1 - x);
            tp = std::max(tp, std::min(float(colTop[size_t(x)]), e / t));
            bt = std::min(bt, std::max(float(colBottom[size_t(x)]), float(H) - e / t));
        }
        // The comparison is strict, so of equal areas the one with the smallest angle stays.
        if ((r - l) * (bt - tp) > (bestRight - bestLeft) * (bestBottom - bestTop)) {
            bestLeft = l;
            bestRight = r;
            bestTop = tp;
            bestBottom = bt;
        }
    }
    left = bestLeft;
    right = bestRight;
    top = bestTop;
    bottom = bestBottom;
}

// The caller provides the matrix with its rows already allocated at this image's size. Values keep
// the 0 to 255 scale.
void ZImage::ToGreyFloat(GreyFloatMatrix& matrix) const
{
    if (!IsValid())
        ZTHROW(kInvalidBitmap);
    if (matrix.cols != width() || matrix.rows != height() || !matrix.data)
        ZTHROW(kInvalidParameter);
    GflBitmap* grey = nullptr;
    const GflBitmap* source = bitmap;
    if (bytesPerPixel() > 1) {
        ThrowGflError(ChangeColorDepth(bitmap, &grey, GFL_MODE_TO_256GREY, 0), "", ZWHERE);
        source = grey;
    }
    for (int y = 0; y < height(); ++y) {
        // The stride comes from source, as the converted bitmap may have another line length than
        // this image.
        const uint8_t* row = source->Data + ptrdiff_t(y) * ptrdiff_t(source->BytesPerLine);
        for (int x = 0; x < width(); ++x)
            matrix.data[y][x] = float(row[x * source->BytesPerPixel]);
    }
    // Only the converted copy is freed; when the image was read directly, source is its own bitmap
    // and grey is null.
    if (grey)
        FreeBitmap(grey);
}

// Works backwards: each preview pixel is turned into a viewing direction, and the fisheye pixel
// seen in that direction is fetched. Pixels with no source keep the value they were constructed
// with.
void ZImage::FisheyeToSphericalPreview(float scale, int radius, ZImage& dst) const
{
    const int W = width(), H = height();
    ZImage preview(W, H, GFL_GREY, 8, true);
    const int cx = W / 2, cy = H / 2;
    const float s = Pi / float(W);
    const int64_t radiusSquared = int64_t(radius) * radius;
    for (int j = 0; j < H; ++j) {
        uint8_t* out = preview.getData(0, j);
        for (int i = 0; i < W; ++i) {
            // The width spans 180 degrees: with W = 360, column 0 looks at -90, column 180 at 0
            // and column 270 at 45 degrees. Rows use the same step from the middle.
            float phi = float(i) * s - HalfPi;
            float theta = float(HalfPi - (j - H / 2.0) * s);
            // Past a pole, which happens when H exceeds W, the angle is mirrored back and phi
            // turns by half a circle, giving the same direction.
            if (theta < 0) {
                theta = -theta;
                phi = Pi + (float(i) * s - HalfPi);
            } else if (theta > Pi) {
                theta = Pi - (theta - Pi);
                phi = phi + Pi;
            }
            const double a = std::sin(phi) * std::sin(theta), b = std::cos(theta);
            const double rho = std::sqrt(a * a + b * b);
            // The angle off the optical axis, scaled, becomes the fraction of radius from the
            // centre. With scale 2 / Pi, 45 degrees lands at half the radius and 90 degrees on the
            // circle.
            const double alpha = std::atan2(rho, std::cos(phi) * std::sin(theta)) * scale;
            const double fu = alpha * a / rho * radius, fv = alpha * b / rho * radius;
            // Not a number, or beyond int: outside the circle.
            if (!(std::fabs(fu) < 2147483647.0) || !(std::fabs(fv) < 2147483647.0))
                continue;
            // Both are below 2^31 in size, so the sum of their squares fits in 64 bits.
            const int64_t u = int64_t(fu), v = int64_t(fv);
            if (u * u + v * v < radiusSquared && cx + u >= 0 && cx + u < W && cy + v >= 0 && cy + v < H)
                out[i] = *getData(int(cx + u), int(cy + v));
        }
    }
    dst.TakeOver(preview);
}
