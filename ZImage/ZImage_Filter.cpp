// Separable convolution of float images and the Gaussian blur built on it.
// Each output keeps one order of operations: the sum over the taps in the
// order the kernel is stored, from 0.0, with the edge pixels repeated; the
// loops run several outputs side by side, each with its own sum.
#include "ZImage/ZImage.h"

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Eight sums of four outputs each, kept in registers (written out so that
// no array forces them through memory).
struct Sums8
{
    __m128 a = _mm_setzero_ps(), b = a, c = a, d = a, e = a, f = a, g = a, h = a;
    void Add(__m128 w, const float* p)
    {
        a = _mm_add_ps(a, _mm_mul_ps(w, _mm_loadu_ps(p)));
        b = _mm_add_ps(b, _mm_mul_ps(w, _mm_loadu_ps(p + 4)));
        c = _mm_add_ps(c, _mm_mul_ps(w, _mm_loadu_ps(p + 8)));
        d = _mm_add_ps(d, _mm_mul_ps(w, _mm_loadu_ps(p + 12)));
        e = _mm_add_ps(e, _mm_mul_ps(w, _mm_loadu_ps(p + 16)));
        f = _mm_add_ps(f, _mm_mul_ps(w, _mm_loadu_ps(p + 20)));
        g = _mm_add_ps(g, _mm_mul_ps(w, _mm_loadu_ps(p + 24)));
        h = _mm_add_ps(h, _mm_mul_ps(w, _mm_loadu_ps(p + 28)));
    }
    void Store(float* out) const
    {
        _mm_storeu_ps(out, a);
        _mm_storeu_ps(out + 4, b);
        _mm_storeu_ps(out + 8, c);
        _mm_storeu_ps(out + 12, d);
        _mm_storeu_ps(out + 16, e);
        _mm_storeu_ps(out + 20, f);
        _mm_storeu_ps(out + 24, g);
        _mm_storeu_ps(out + 28, h);
    }
};

// out[i] = sum over k of kernel[k] x in[i + k x spacing], i from 0 to count - 1.
void ConvolveLine(const float* in, ptrdiff_t spacing, const float* kernel, int taps, float* out, ptrdiff_t count)
{
    ptrdiff_t i = 0;
    // Eight sums in flight hide the latency of the additions.
    for (; i + 32 <= count; i += 32) {
        Sums8 s;
        const float* p = in + i;
        for (int k = 0; k < taps; ++k, p += spacing)
            s.Add(_mm_set1_ps(kernel[k]), p);
        s.Store(out + i);
    }
    for (; i < count; ++i) {
        float s = 0.0f;
        for (int k = 0; k < taps; ++k)
            s = s + kernel[k] * in[i + k * spacing];
        out[i] = s;
    }
}

// Rows of floats given by pointer (the column pass reads rows y - r .. y + r,
// the edge rows repeated).
void ConvolveRows(const float* const* rows, const float* kernel, int taps, float* out, ptrdiff_t count)
{
    ptrdiff_t i = 0;
    for (; i + 32 <= count; i += 32) {
        Sums8 s;
        for (int k = 0; k < taps; ++k)
            s.Add(_mm_set1_ps(kernel[k]), rows[k] + i);
        s.Store(out + i);
    }
    for (; i < count; ++i) {
        float s = 0.0f;
        for (int k = 0; k < taps; ++k)
            s = s + kernel[k] * rows[k][i];
        out[i] = s;
    }
}

} // namespace

void ZImage::GetGaussianKernel(float* kernel, int radius, float sigma) const
{
    const double c = 1.0 / (sigma * 2.5066283095076436);
    kernel[radius] = float(c);
    double sum = c;
    for (int i = 1; i <= radius; ++i) {
        const float exponent = -0.5f * float(i) * float(i) / (sigma * sigma);
        const double w = std::exp(double(exponent)) * c;
        kernel[radius + i] = kernel[radius - i] = float(w);
        sum += 2.0 * w;
    }
    for (int i = 0; i <= 2 * radius; ++i)
        kernel[i] = float(kernel[i] / sum);
}

void ZImage::Convolve(const float* kernel, int radius, ZImage& dst) const
{
    if (!IsValid() || bitsPerComponent() != 32)
        ZTHROW(kInvalidBitmap);
    if (radius < 0 || !kernel)
        ZTHROW(kInvalidParameter);
    const int W = width(), H = height(), C = componentsPerPixel();
    const int64_t lineFloats = (int64_t(std::max(W, H)) + 2 * int64_t(radius)) * C;
    if (int64_t(radius) * 2 + 1 > INT_MAX || lineFloats * 4 >= (int64_t(1) << 31))
        ZTHROW(kNotEnoughMemory);
    const int taps = 2 * radius + 1;
    // The picture is done in vertical strips: each strip's rows are filtered
    // across into a ring of 2 x radius + 1 rows, which the pass down the
    // columns reads, so that the work stays in the cache and only the result
    // is a whole picture. Every output keeps its taps and their order.
    constexpr int StripPixels = 512;
    const int stripPixels = std::min(W, StripPixels);
    const ptrdiff_t stripFloats = ptrdiff_t(stripPixels) * C;
    std::vector<float> line, ring;
    std::vector<const float*> rows;
    std::vector<int> ringRow;
    try {
        line.resize(size_t((int64_t(stripPixels) + 2 * int64_t(radius)) * C));
        ring.resize(size_t(int64_t(taps) * stripFloats));
        rows.resize(size_t(taps));
        ringRow.resize(size_t(taps));
    } catch (const std::exception&) {  // bad_alloc, or a length past the vector's limit
        ZTHROW(kNotEnoughMemory);
    }
    // Into dst itself when it is another image of this one's layout (no new
    // picture to allocate); otherwise built aside.
    ZImage aside;
    const bool reuse = &dst != this && dst.IsValid() && dst.width() == W && dst.height() == H &&
                       dst.type() == type() && dst.bitsPerComponent() == 32;
    if (!reuse)
        aside.Allocate(W, H, uint16_t(type()), 32, false);
    ZImage& down = reuse ? dst : aside;
    for (int x0 = 0; x0 < W; x0 += stripPixels) {
        const int pixels = std::min(stripPixels, W - x0);
        const ptrdiff_t n = ptrdiff_t(pixels) * C;
        std::fill(ringRow.begin(), ringRow.end(), -1);
        // Row q of the strip filtered across into its ring slot.
        auto across = [&](int q) -> const float* {
            float* slot = ring.data() + ptrdiff_t(q % taps) * stripFloats;
            if (ringRow[size_t(q % taps)] == q)
                return slot;
            const float* src = reinterpret_cast<const float*>(getData(0, q));
            float* l = line.data();
            const int first = x0 - radius, last = x0 + pixels + radius;  // pixels [first, last)
            const int inFirst = std::max(first, 0), inLast = std::min(last, W);
            for (int px = first; px < inFirst; ++px, l += C)
                std::memcpy(l, src, size_t(C) * 4);
            std::memcpy(l, src + ptrdiff_t(inFirst) * C, size_t(inLast - inFirst) * size_t(C) * 4);
            l += ptrdiff_t(inLast - inFirst) * C;
            for (int px = inLast; px < last; ++px, l += C)
                std::memcpy(l, src + ptrdiff_t(W - 1) * C, size_t(C) * 4);
            ConvolveLine(line.data(), C, kernel, taps, slot, n);
            ringRow[size_t(q % taps)] = q;
            return slot;
        };
        for (int y = 0; y < H; ++y) {
            for (int k = 0; k < taps; ++k)
                rows[size_t(k)] = across(std::min(std::max(y + k - radius, 0), H - 1));
            ConvolveRows(rows.data(), kernel, taps, reinterpret_cast<float*>(down.getData(x0, y)), n);
        }
    }
    if (!reuse)
        dst.TakeOver(aside);
}

void ZImage::Convolve(ZImage& dst) const
{
    // Nine weights of a 3 x 3 edge mask, handed to the separable form with
    // radius 1, which reads the first three along rows and columns: the
    // result is the sum over the 3 x 3 neighbourhood.
    static const float weights[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
    Convolve(weights, 1, dst);
}

void ZImage::GaussianBlur(ZImage& dst, float sigma) const
{
    if (!IsValid())
        ZTHROW(kInvalidBitmap);
    if (std::isnan(sigma))
        ZTHROW(kInvalidParameter);
    const double reach = std::floor(0.5 + double(3.0f * sigma));
    if (reach <= 0) {
        ZImage copy(*this);
        dst.TakeOver(copy);
        return;
    }
    if (!(reach < INT_MAX / 2))
        ZTHROW(kNotEnoughMemory);
    const int radius = int(reach);
    std::unique_ptr<float[]> kernel(new (std::nothrow) float[size_t(2 * radius + 1)]);
    if (!kernel)
        ZTHROW(kNotEnoughMemory);
    GetGaussianKernel(kernel.get(), radius, sigma);
    Convolve(kernel.get(), radius, dst);
}
