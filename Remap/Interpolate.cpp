/*
 * Samples a picture at a fractional position by weighting a square window of pixels around it.
 * Interpolate truncates the position to a pixel, resolves the window's rows and columns against
 * the edges, loads the pixels as float and optionally rejects a fully masked window. It then
 * filters along x into one sum per row and along y across those sums. InterpolateTaps and
 * InterpolateWeights must agree on the tap count and on which tap is the truncated pixel. No state
 * is kept between calls.
 */
#include "Remap/Interpolate.h"

#include "Remap/RemapAssert.h"
#include "ZImage/ZImage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const char kFile[] = "Remap/Interpolate";
// Sizes every per-axis buffer in Interpolate; the widest kernel, method 6, fills it exactly, so a
// wider one must raise it.
const int kMaxTaps = 8;

// Keys' cubic convolution. The polynomials inner(t) = (a+2)t^3 - (a+3)t^2 + 1 and
// outer(t) = a t^3 - 5a t^2 + 8a t - 4a are evaluated in single precision in
// factored form, inner(t) = (t-1)((a+2)t^2 - t - 1) and outer(t) = a(t-1)(t-2)^2:
// their zeros at the neighbouring taps then stay exact, so an integer position
// returns its pixel unchanged. (With a = -0.85 or -0.15 the expanded constants
// are not exact in binary and would leave weights of about 1e-7 there.)
void CubicWeights(float a, float f, float* w)
{
    const float a2 = a + 2.0f;
    const float g = 1.0f - f; // 1 - f, the distance to the right tap
    // The four weights sum to 1. For a = -0.5 and f = 0.5 they are -0.0625, 0.5625, 0.5625,
    // -0.0625.
    w[0] = a * f * (f - 1.0f) * (f - 1.0f);       // outer(1 + f)
    w[1] = (f - 1.0f) * ((a2 * f - 1.0f) * f - 1.0f); // inner(f)
    w[2] = (g - 1.0f) * ((a2 * g - 1.0f) * g - 1.0f); // inner(1 - f)
    w[3] = a * g * f * f;                         // outer(2 - f)
}

// The coefficients of f^3, f^2 and f each cancel across the six taps, leaving a sum of 1 up to
// rounding, so flat areas keep their level. At f = 0 only w[2] is 1, and at f = 1 only w[3], which
// makes the step from one pixel to the next continuous.
void Spline36Weights(double f, float* w)
{
    w[0] = static_cast<float>(((1.0 / 11.0 * f - 45.0 / 209.0) * f + 26.0 / 209.0) * f);
    w[1] = static_cast<float>(((-6.0 / 11.0 * f + 270.0 / 209.0) * f - 156.0 / 209.0) * f);
    w[2] = static_cast<float>(((13.0 / 11.0 * f - 453.0 / 209.0) * f - 3.0 / 209.0) * f + 1.0);
    w[3] = static_cast<float>(((-13.0 / 11.0 * f + 288.0 / 209.0) * f + 168.0 / 209.0) * f);
    w[4] = static_cast<float>(((6.0 / 11.0 * f - 72.0 / 209.0) * f - 42.0 / 209.0) * f);
    w[5] = static_cast<float>(((-1.0 / 11.0 * f + 12.0 / 209.0) * f + 7.0 / 209.0) * f);
}

// The same scheme over eight taps: the weights sum to 1, and at f = 0 only w[3] is non-zero. That
// index matches the first offset of -3 from InterpolateTaps.
void Spline64Weights(double f, float* w)
{
    w[0] = static_cast<float>(((-1.0 / 41.0 * f + 168.0 / 2911.0) * f - 97.0 / 2911.0) * f);
    w[1] = static_cast<float>(((6.0 / 41.0 * f - 1008.0 / 2911.0) * f + 582.0 / 2911.0) * f);
    w[2] = static_cast<float>(((-24.0 / 41.0 * f + 4032.0 / 2911.0) * f - 2328.0 / 2911.0) * f);
    w[3] = static_cast<float>(((49.0 / 41.0 * f - 6387.0 / 2911.0) * f - 3.0 / 2911.0) * f + 1.0);
    w[4] = static_cast<float>(((-49.0 / 41.0 * f + 4050.0 / 2911.0) * f + 2340.0 / 2911.0) * f);
    w[5] = static_cast<float>(((24.0 / 41.0 * f - 1080.0 / 2911.0) * f - 624.0 / 2911.0) * f);
    w[6] = static_cast<float>(((-6.0 / 41.0 * f + 270.0 / 2911.0) * f + 156.0 / 2911.0) * f);
    w[7] = static_cast<float>(((1.0 / 41.0 * f - 45.0 / 2911.0) * f - 26.0 / 2911.0) * f);
}

// Columns beyond an edge: wrapped by a true modulo (the window may be wider than
// the picture) or clamped.
inline int ColumnIndex(int c, int width, bool wrapX)
{
    if (c >= 0 && c < width)
        return c;
    if (wrapX) {
        // In C++ the remainder takes the sign of c, hence the correction. With width 10, -3
        // becomes 7 and 12 becomes 2; with width 2, -3 leaves -1 and becomes 1.
        const int m = c % width;
        return m < 0 ? m + width : m;
    }
    return c < 0 ? 0 : width - 1;
}

inline int RowIndex(int r, int height)
{
    return r < 0 ? 0 : (r >= height ? height - 1 : r);
}

template <typename T>
inline T LoadComponent(const uint8_t* p)
{
    // Copying bytes avoids a misaligned or wrongly typed read, as p is a plain byte address.
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

} // namespace

// For every method with taps, -first is the index of the tap on i0, the one that gets weight 1 at
// fraction 0. Changing an offset here without the matching weights shifts the picture by whole
// pixels.
int InterpolateTaps(int method, int& first)
{
    switch (method) {
    case 1: first = 0; return 2;
    case 2: case 3: case 4: first = -1; return 4;
    case 5: first = -2; return 6;
    case 6: first = -3; return 8;
    default: first = 0; return 0;
    }
}

int InterpolateWeights(int method, float f, float* w)
{
    switch (method) {
    case 1:
        w[0] = 1.0f - f;
        w[1] = f;
        return 2;
    case 2: CubicWeights(-0.5f, f, w); return 4;
    case 3: CubicWeights(-0.85f, f, w); return 4;
    case 4: CubicWeights(-0.15f, f, w); return 4;
    case 5: Spline36Weights(f, w); return 6;
    case 6: Spline64Weights(f, w); return 8;
    default: return 0;
    }
}

template <typename T>
bool Interpolate(float* out, ZImage& src, int width, int height, int /*components*/, float x, float y,
                 int method, float scale, bool wrapX, ZImage* mask)
{
    const int bytesPerPixel = src.bytesPerPixel();
    // The tap indices are limited by width and height, not by the size of src, so this check is
    // what keeps the reads below inside the picture.
    REMAP_ASSERT(width > 0 && height > 0 && width <= src.width() && height <= src.height(), "Interpolate",
                 kFile);
    REMAP_ASSERT(bytesPerPixel >= 3 * static_cast<int>(sizeof(T)), "Interpolate", kFile);

    // Tested before any conversion to int: NaN and infinities fail here.
    if (!(x > -1.0f && static_cast<double>(x) < width && y > -1.0f && static_cast<double>(y) < height))
        return false;
    // Truncation goes toward zero, so after the range test i0 lies in 0 .. width-1 and j0 in 0 ..
    // height-1.
    const int i0 = static_cast<int>(x);
    const int j0 = static_cast<int>(y);

    int first;
    const int n = InterpolateTaps(method, first);
    // Without taps the mask condition holds for every tap trivially, so a call with a mask reports
    // nothing to draw; a call without one yields zeros.
    if (n == 0) {
        if (mask)
            return false;
        out[0] = out[1] = out[2] = 0.0f;
        return true;
    }

    int columns[kMaxTaps], rows[kMaxTaps];
    for (int k = 0; k < n; ++k) {
        // For method 2 at i0 = 0 and width 10, the columns are 9, 0, 1, 2 when wrapping and 0, 0,
        // 1, 2 when clamping.
        columns[k] = ColumnIndex(i0 + first + k, width, wrapX);
        rows[k] = RowIndex(j0 + first + k, height);
    }

    const uint8_t* base = src.getData(0, 0);
    const ptrdiff_t bytesPerLine = src.bytesPerLine();
    float window[kMaxTaps][kMaxTaps][3]; // [column][row][component]
    for (int k = 0; k < n; ++k)
        for (int m = 0; m < n; ++m) {
            // Both products are computed in ptrdiff_t, so offsets in large pictures do not
            // overflow int.
            const uint8_t* p = base + rows[m] * bytesPerLine + static_cast<ptrdiff_t>(columns[k]) * bytesPerPixel;
            for (int c = 0; c < 3; ++c)
                window[k][m][c] = static_cast<float>(LoadComponent<T>(p + c * sizeof(T)));
        }

    if (mask) {
        const int maskBytesPerPixel = mask->bytesPerPixel();
        // The mask is read at the same rows and columns as src, so it must cover the same area.
        REMAP_ASSERT(width <= mask->width() && height <= mask->height() &&
                         maskBytesPerPixel >= static_cast<int>(sizeof(T)),
                     "Interpolate", kFile);
        const uint8_t* maskBase = mask->getData(0, 0);
        const ptrdiff_t maskBytesPerLine = mask->bytesPerLine();
        // A single differing component in any tap clears this and ends both loops. The comparison
        // uses the stored T values, and a NaN equals nothing, so it counts as not masked.
        bool allMasked = true;
        for (int k = 0; k < n && allMasked; ++k)
            for (int m = 0; m < n && allMasked; ++m) {
                const T key = LoadComponent<T>(maskBase + rows[m] * maskBytesPerLine +
                                               static_cast<ptrdiff_t>(columns[k]) * maskBytesPerPixel);
                const uint8_t* p = base + rows[m] * bytesPerLine + static_cast<ptrdiff_t>(columns[k]) * bytesPerPixel;
                for (int c = 0; c < 3; ++c)
                    if (!(key == LoadComponent<T>(p + c * sizeof(T))))
                        allMasked = false;
            }
        if (allMasked)
            return false;
    }

    float weights[kMaxTaps];
    InterpolateWeights(method, x - static_cast<float>(i0), weights);
    // One filtered value per window row and component. For method 1 at x = 2.25 the weights are
    // 0.75 and 0.25, so pixels 100 and 200 give 125.
    float rowSums[kMaxTaps][3];
    for (int m = 0; m < n; ++m)
        for (int c = 0; c < 3; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < n; ++k)
                sum += weights[k] * window[k][m][c];
            rowSums[m][c] = sum;
        }

    // Reuses the weights buffer for the y axis, so the row sums must be complete by now.
    InterpolateWeights(method, y - static_cast<float>(j0), weights);
    for (int c = 0; c < 3; ++c) {
        float sum = 0.0f;
        for (int m = 0; m < n; ++m)
            sum += weights[m] * rowSums[m][c];
        out[c] = sum * scale;
    }
    return true;
}

// The header declares these as extern templates and the body is visible only here. A new component
// type needs a line in both places, or its callers fail to link.
template bool Interpolate<unsigned char>(float*, ZImage&, int, int, int, float, float, int, float, bool, ZImage*);
template bool Interpolate<unsigned short>(float*, ZImage&, int, int, int, float, float, int, float, bool, ZImage*);
template bool Interpolate<float>(float*, ZImage&, int, int, int, float, float, int, float, bool, ZImage*);
