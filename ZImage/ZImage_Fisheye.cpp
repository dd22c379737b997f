// Fisheye image-circle detection: the grey picture is resampled around its
// centre into a polar image (one column per degree, one row per pixel of
// radius), median filtered, differentiated along the radius, searched for the
// bright-to-dark edge in every direction, and a circle is fitted to the edge
// points by random-sample consensus (RansacFisheye) at five edge thresholds.
#include "ZImage/RansacFisheye.h"
#include "ZImage/ZImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A polar image of int16 samples from the primitive library, released on scope exit.
struct PolarImage
{
    PolarImage(int32_t width, int32_t height) { data = ImageAlloc16sC1(width, height, &step); }
    ~PolarImage() { ImageFree(data); }
    PolarImage(const PolarImage&) = delete;
    PolarImage& operator=(const PolarImage&) = delete;
    int16_t* At(int32_t column, int32_t row) const
    {
        return reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(data) + ptrdiff_t(row) * step) + column;
    }
    int32_t step = 0;
    int16_t* data = nullptr;
};

constexpr int32_t PolarColumns = 364;  // directions 358, 359, 0 .. 359, 0, 1

// Rounded half away from zero.
int RoundAway(double v)
{
    return int(v > 0 ? v + 0.5 : v - 0.5);
}

// Columns 360, 361 to 0, 1 and 2, 3 to 362, 363, rows first .. first + count - 1.
void WrapColumns(const PolarImage& p, int32_t first, int32_t count)
{
    CopyImage16sC1(p.At(360, first), p.step, p.At(0, first), p.step, {2, count});
    CopyImage16sC1(p.At(2, first), p.step, p.At(362, first), p.step, {2, count});
}

} // namespace

double ZImage::DetectFisheyeCircle(double* radius, double* offsetX, double* offsetY, int64_t seed) const
{
    if (type() != GFL_GREY || bitsPerComponent() != 8)
        ZTHROW(kInvalidBitmap);
    const int w = width(), h = height();
    const double cx = w / 2, cy = h / 2;
    // Half diagonal; the squares in 64 bits.
    const float quarterSum = float(int64_t(w) * w) / 4.0f + float(int64_t(h) * h) / 4.0f;
    const int rMax = int(std::sqrt(double(quarterSum)));
    *radius = rMax;
    *offsetX = 0;
    *offsetY = 0;
    double best = 0.2;
    // Too small a side for the filters' reach: no analysis.
    if (std::min(w, h) < 6)
        return best;
    const int rMin = int(0.25 * std::min(w, h));
    const double maxOffsetSquared = (0.04 * rMax) * (0.04 * rMax);
    const int diagonalAngle = int(0.5 + std::atan(double(h) / double(w)) * 180.0 / M_PI);

    double cosTable[360], sinTable[360];
    for (int t = 0; t < 360; ++t) {
        cosTable[t] = std::cos(t * M_PI / 180.0);
        sinTable[t] = std::sin(t * M_PI / 180.0);
    }
    int border[360];
    border[0] = border[180] = int(w / (2 * cosTable[0]));
    auto setFour = [&border](int t, int v) {
        border[180 - t] = border[360 - t] = border[180 + t] = border[t] = v;
    };
    for (int t = 1; t < diagonalAngle; ++t)
        setFour(t, RoundAway(w / (2 * cosTable[t])));
    for (int t = std::max(1, diagonalAngle); t <= 89; ++t)
        setFour(t, RoundAway(h / (2 * sinTable[t])));
    border[90] = border[270] = int(h / (2 * sinTable[90]));
    for (int& d : border)
        d = std::min(d, rMax);

    const int32_t rows = rMax - rMin + 4;
    PolarImage working(PolarColumns, rows), filtered(PolarColumns, rows);
    if (!working.data || !filtered.data)
        ZTHROW(kNotEnoughMemory);
    // The gradient reads rows 1 and rows - 2 of the filtered image, which the
    // median does not write.
    std::memset(filtered.data, 0, size_t(filtered.step) * size_t(rows));

    const uint8_t* pixels = getData(0, 0);
    const ptrdiff_t line = bytesPerLine();
    for (int t = 0; t < 360; ++t)
        for (int r = rMin - 2; r <= rMax + 1; ++r) {
            const int x = RoundAway(cosTable[t] * r + cx), y = RoundAway(sinTable[t] * r + cy);
            const bool inside = x >= 0 && x < w && y >= 0 && y < h;
            *working.At(t + 2, r - rMin + 2) = inside ? pixels[y * line + x] : 0;
        }
    WrapColumns(working, 0, rows);
    const ImageSize region{360, rMax - rMin};
    MedianFilter16sC1(working.At(2, 2), working.step, filtered.At(2, 2), filtered.step, region, 55);
    WrapColumns(filtered, 2, rMax - rMin);
    SobelVertical16sC1(filtered.At(2, 2), filtered.step, working.At(2, 2), working.step, region);
    auto F = [&](int r, int t) { return int(*filtered.At(t + 2, r - rMin + 2)); };
    auto G = [&](int r, int t) { return int(*working.At(t + 2, r - rMin + 2)); };

    RansacFisheye ransac(500, maxOffsetSquared, cx, cy, seed);
    for (int T = 10; T <= 30; T += 5) {
        ransac.clearData();
        int n = 0;
        for (int t = 0; t < 360; ++t) {
            int r = border[t] - 2;
            if (F(r, t) <= 29) {
                while (r > rMin && G(r, t) > -T)
                    --r;
                if (T > 20) {
                    // A falling edge with a rising one at most 9 pixels further
                    // in (a thin bright ring) is passed over.
                    int saved = r;
                    while (r > rMin) {
                        while (r > rMin && G(r, t) < T)
                            --r;
                        if (saved - r > 9)
                            break;
                        while (r > rMin && G(r, t) > -T)
                            --r;
                        saved = r;
                    }
                    r = saved;
                }
            }
            const double px = std::trunc(std::fabs(r * cosTable[t])), py = std::trunc(std::fabs(r * sinTable[t]));
            const bool onBorder = !(cx - 6.0 > px && cy - 6.0 > py);
            ransac.addData(RansacFisheye::Data(r, cosTable[t], sinTable[t], onBorder));
            n += onBorder ? 0 : 1;
        }
        if (FisheyePassHook)
            FisheyePassHook(T, ransac.points());
        if (n > 2) {
            ransac.run();
            const RansacFisheye::Model m = ransac.getModel();
            if (m.radius > rMin + 5 && ransac.getEvalution() > best) {
                best = ransac.getEvalution();
                *radius = T <= 19 ? m.radius * 0.99 - 5.0 : m.radius - 5.0;
                *offsetX = m.x;
                *offsetY = m.y;
            }
        }
    }
    return best >= 1.0 ? 0.9999 : best;
}
