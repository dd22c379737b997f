// The fast path's kernels (see RemapKernels.h), built once per processor variant
// with REMAP_VARIANT naming the build. The arithmetic is written with the
// compiler's vector types, lane by lane the same operations as the scalar
// reference, so the instruction set changes the speed and never a byte.
#include "Remap/RemapKernels.h"

#include "Remap/RemapRows.h"

#include <immintrin.h>

#include <cstring>

#ifndef REMAP_VARIANT
#error "REMAP_VARIANT must name the variant this source is built for"
#endif

namespace remapkernels {
namespace REMAP_VARIANT {

namespace {

// The helpers are meant to merge into their loops, whatever the compiler's guess.
#define REMAP_INLINE inline __attribute__((always_inline))

typedef double V4d __attribute__((vector_size(32)));
typedef int64_t V4l __attribute__((vector_size(32)));
typedef float V4f __attribute__((vector_size(16)));
typedef float V8f __attribute__((vector_size(32)));
typedef int32_t V8i __attribute__((vector_size(32)));

const double kPi = 3.141592653589793;
const double kHalfPi = kPi / 2;
const double kQuarterPi = kPi / 4;
const double kTanEighthPi = 0.41421356237309503; // tan(pi/8)
const float kScale8 = static_cast<float>(1.0 / 255.0);

REMAP_INLINE V4d Splat(double v) { return V4d{v, v, v, v}; }
REMAP_INLINE V8i Splat(int32_t v) { return V8i{v, v, v, v, v, v, v, v}; }
REMAP_INLINE V8f Splat(float v) { return V8f{v, v, v, v, v, v, v, v}; }

REMAP_INLINE V4l Splat(int64_t v) { return V4l{v, v, v, v}; }
REMAP_INLINE V4d Abs(V4d v) { return (V4d)((V4l)v & Splat(int64_t{0x7fffffffffffffff})); }

REMAP_INLINE V4d Sqrt(V4d v)
{
#if defined(__AVX__)
    return (V4d)_mm256_sqrt_pd((__m256d)v);
#else
    __m128d half[2];
    std::memcpy(half, &v, sizeof v);
    half[0] = _mm_sqrt_pd(half[0]);
    half[1] = _mm_sqrt_pd(half[1]);
    std::memcpy(&v, half, sizeof v);
    return v;
#endif
}

// One bit per lane of a comparison's result.
REMAP_INLINE int Bits(V4l mask)
{
#if defined(__AVX__)
    return _mm256_movemask_pd((__m256d)mask);
#else
    __m128d half[2];
    std::memcpy(half, &mask, sizeof mask);
    return _mm_movemask_pd(half[0]) | (_mm_movemask_pd(half[1]) << 2);
#endif
}

REMAP_INLINE int Bits(V8i mask)
{
#if defined(__AVX__)
    return _mm256_movemask_ps((__m256)mask);
#else
    __m128 half[2];
    std::memcpy(half, &mask, sizeof mask);
    return _mm_movemask_ps(half[0]) | (_mm_movemask_ps(half[1]) << 4);
#endif
}

// atan(b / a) in [0, pi/2] for a, b >= 0 comes from t = numerator / denominator in
// [-tan(pi/8), tan(pi/8)] as offset + atan t.
struct Reduced
{
    V4d numerator, denominator, offset;
};

REMAP_INLINE Reduced Reduce(V4d b, V4d a)
{
    const V4l small = b <= a * Splat(kTanEighthPi); // angle up to pi/8
    const V4l large = a <= b * Splat(kTanEighthPi); // from 3 pi/8
    Reduced r;
    r.numerator = small ? b : (large ? -a : b - a);
    r.denominator = small ? a : (large ? b : b + a);
    r.offset = small ? Splat(0.0) : (large ? Splat(kHalfPi) : Splat(kQuarterPi));
    return r;
}

// offset + atan t within about 5e-14 radians: t + t^3 P(t^2) with P of degree 7,
// fitted at Chebyshev nodes over the reduced range.
REMAP_INLINE V4d ArcTangent(V4d offset, V4d t)
{
    const V4d u = t * t;
    V4d p = Splat(0.032956795422390684616);
    p = p * u + Splat(-0.060273074612872528355);
    p = p * u + Splat(0.076048000461855438535);
    p = p * u + Splat(-0.090841018953616900784);
    p = p * u + Splat(0.111108197167466804);
    p = p * u + Splat(-0.14285708110360424753);
    p = p * u + Splat(0.19999999949854793113);
    p = p * u + Splat(-0.33333333333266199021);
    return offset + (t + t * (u * p));
}

// Four source positions of row j from column i, and the lanes that need the
// reference's own arithmetic: rays too close to a pole or to the seam behind the
// view, where the sign of a component that rounds to about zero decides between
// the top and the bottom row, or between the last column (where the sampler takes
// no sample) and the first; and rays without a direction (NaN), which the drawing
// test refuses. Every other ray passes the drawing test: its yaw lies in
// [-pi, pi] and its pitch in [-pi/2, pi/2].
REMAP_INLINE void FourPositions(const RemapFastView& v, const double* row, double i, V4d& x, V4d& y, int& byReference)
{
    const V4d column = Splat(i) + V4d{0.0, 1.0, 2.0, 3.0};
    const V4d X = Splat(row[0]) + column * Splat(v.column[0]);
    const V4d Y = Splat(row[1]) + column * Splat(v.column[1]);
    const V4d Z = Splat(row[2]) + column * Splat(v.column[2]);
    const V4d zero = Splat(0.0);
    const V4d h = Sqrt(Y * Y + Z * Z);

    // yaw = atan2(Y, Z) and pitch = atan2(-X, h), the two divisions through one.
    const Reduced yawRatio = Reduce(Abs(Y), Abs(Z));
    const Reduced pitchRatio = Reduce(Abs(X), h);
    const V4d reciprocal = Splat(1.0) / (yawRatio.denominator * pitchRatio.denominator);
    V4d yaw = ArcTangent(yawRatio.offset, yawRatio.numerator * (pitchRatio.denominator * reciprocal));
    V4d pitch = ArcTangent(pitchRatio.offset, pitchRatio.numerator * (yawRatio.denominator * reciprocal));
    // +pi straight backwards (Y = 0, Z < 0) as Sign(Y) acos(Z / h) gives it, and
    // -0 for X = 0 as -Sign(X) acos(h) does.
    yaw = Z < zero ? Splat(kPi) - yaw : yaw;
    yaw = Y < zero ? -yaw : yaw;
    pitch = X < zero ? pitch : -pitch;

    x = (Splat(kPi) + yaw) * Splat(v.xScale);
    y = (Splat(kHalfPi) - pitch) * Splat(v.yScale);
    const V4d tiny = Splat(0x1p-20);
    const V4l nearPoleOrNaN = ~(h >= Abs(X) * tiny);
    const V4l nearSeam = (Z < zero) & (Abs(Y) < Abs(Z) * tiny);
    byReference = Bits(nearPoleOrNaN | nearSeam);
}

void Positions(const RemapFastView& v, int j, int firstColumn, int count, RemapRun& run)
{
    const double jd = j;
    const double row[3] = {jd * v.rowStep[0] + v.origin[0], jd * v.rowStep[1] + v.origin[1],
                           jd * v.rowStep[2] + v.origin[2]};
    for (int k = 0; k < count; k += 8) {
        V4d x0, y0, x1, y1;
        int odd0, odd1;
        FourPositions(v, row, firstColumn + k, x0, y0, odd0);
        FourPositions(v, row, firstColumn + k + 4, x1, y1, odd1);
        const V4f xf0 = __builtin_convertvector(x0, V4f), yf0 = __builtin_convertvector(y0, V4f);
        const V4f xf1 = __builtin_convertvector(x1, V4f), yf1 = __builtin_convertvector(y1, V4f);
        std::memcpy(run.x + k, &xf0, sizeof xf0);
        std::memcpy(run.x + k + 4, &xf1, sizeof xf1);
        std::memcpy(run.y + k, &yf0, sizeof yf0);
        std::memcpy(run.y + k + 4, &yf1, sizeof yf1);
        const int lanes = count - k < 8 ? (1 << (count - k)) - 1 : 0xff;
        const int odd = (odd0 | (odd1 << 4)) & lanes;
        int drawn = lanes & ~odd;
        for (int lane = 0; odd != 0 && lane < 8; ++lane) {
            if (!((odd >> lane) & 1))
                continue;
            double x, y;
            if (v.reference->SourcePosition(firstColumn + k + lane, j, x, y)) {
                run.x[k + lane] = static_cast<float>(x);
                run.y[k + lane] = static_cast<float>(y);
                drawn |= 1 << lane;
            }
        }
        run.drawn[k / 8] = static_cast<uint8_t>(drawn);
    }
}

// One pixel as Interpolate<unsigned char> (bilinear, wrapped columns, scale 1/255)
// and the remap's store compute it, for pixels near the end of the source where a
// four-byte load would leave it. (x, y) lies inside the source.
void SampleOne(const RemapFastView& v, float x, float y, uint8_t* rgb)
{
    const int i0 = static_cast<int>(x);
    const int j0 = static_cast<int>(y);
    const int i1 = i0 + 1 == v.srcWidth ? 0 : i0 + 1;
    const int j1 = j0 + 1 < v.srcHeight ? j0 + 1 : v.srcHeight - 1;
    const uint8_t* p00 = v.src + j0 * static_cast<ptrdiff_t>(v.srcBytesPerLine) + i0 * v.srcBytesPerPixel;
    const uint8_t* p10 = v.src + j0 * static_cast<ptrdiff_t>(v.srcBytesPerLine) + i1 * v.srcBytesPerPixel;
    const uint8_t* p01 = v.src + j1 * static_cast<ptrdiff_t>(v.srcBytesPerLine) + i0 * v.srcBytesPerPixel;
    const uint8_t* p11 = v.src + j1 * static_cast<ptrdiff_t>(v.srcBytesPerLine) + i1 * v.srcBytesPerPixel;
    const float f = x - static_cast<float>(i0);
    const float g = y - static_cast<float>(j0);
    const float w0 = 1.0f - f, w1 = f, g0 = 1.0f - g, g1 = g;
    for (int c = 0; c < 3; ++c) {
        const float s0 = w0 * static_cast<float>(p00[c]) + w1 * static_cast<float>(p10[c]);
        const float s1 = w0 * static_cast<float>(p01[c]) + w1 * static_cast<float>(p11[c]);
        float value = (g0 * s0 + g1 * s1) * kScale8 * 255.0f;
        value = value < 255.0f ? value : 255.0f;
        value = value > 0.0f ? value : 0.0f;
        rgb[c] = static_cast<uint8_t>(static_cast<int>(value));
    }
}

REMAP_INLINE V8i Gather(const uint8_t* base, V8i offsets)
{
#if defined(__AVX2__)
    return (V8i)_mm256_i32gather_epi32(reinterpret_cast<const int*>(base), (__m256i)offsets, 1);
#else
    V8i words;
    for (int k = 0; k < 8; ++k) {
        int32_t w;
        std::memcpy(&w, base + offsets[k], 4);
        words[k] = w;
    }
    return words;
#endif
}

REMAP_INLINE V8f Component(V8i words, int c)
{
    return __builtin_convertvector((words >> (8 * c)) & Splat(255), V8f);
}

// Eight pixels' red, green and blue (0 .. 255 each) as 24 bytes at out.
REMAP_INLINE void StoreEight(V8i r, V8i g, V8i b, uint8_t* out)
{
    const V8i words = r | (g << 8) | (b << 16);
#if defined(__AVX2__)
    const __m256i packed = _mm256_shuffle_epi8(
        (__m256i)words, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5,
                                         6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    const __m256i joined = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(joined));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(joined, 1));
#elif defined(__SSSE3__)
    __m128i half[2];
    std::memcpy(half, &words, sizeof words);
    const __m128i order = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m128i lo = _mm_shuffle_epi8(half[0], order);
    const __m128i hi = _mm_shuffle_epi8(half[1], order);
    // lo's twelve bytes, then hi's.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(lo, _mm_slli_si128(hi, 12)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm_srli_si128(hi, 4));
#else
    for (int k = 0; k < 8; ++k) {
        const int32_t w = words[k];
        std::memcpy(out + 3 * k, &w, 3);
    }
#endif
}

void Sample(const RemapFastView& v, const RemapRun& run, int j, int firstColumn, int count, RemapLog& log)
{
    uint8_t* const rowOut = v.dst + j * v.dstBytesPerLine + 3 * static_cast<ptrdiff_t>(firstColumn);
    const V8i laneBit = {1, 2, 4, 8, 16, 32, 64, 128};
    const V8i lastColumn = Splat(v.srcWidth - 1);
    const V8i lastRow = Splat(v.srcHeight - 1);
    // Exact: the fast path takes sources below 2^24 pixels wide and high.
    const V8f width = Splat(static_cast<float>(v.srcWidth));
    const V8f height = Splat(static_cast<float>(v.srcHeight));
    const V8i bytesPerLine = Splat(v.srcBytesPerLine);
    const V8i bytesPerPixel = Splat(v.srcBytesPerPixel);
    const V8i lastLoad = Splat(v.lastFourByteLoad);
    const V8f one = Splat(1.0f);
    const V8f scale = Splat(kScale8);
    const V8f full = Splat(255.0f);
    const V8f zero = Splat(0.0f);

    for (int k = 0; k < count; k += 8) {
        const int n = count - k < 8 ? count - k : 8;
        const int drawn = run.drawn[k / 8];
        uint8_t* const out = rowOut + 3 * k;
        V8f x, y;
        std::memcpy(&x, run.x + k, sizeof x);
        std::memcpy(&y, run.y + k, sizeof y);
        // No sample where the position reaches the width or the height (nor for NaN,
        // which a drawn pixel never has). Lanes without a sample read pixel (0, 0),
        // so that every load stays inside the source.
        const V8i drawnLane = (Splat(drawn) & laneBit) != Splat(0);
        const V8i sampleLane = drawnLane & (x >= zero) & (x < width) & (y >= zero) & (y < height);
        const int sampled = Bits(sampleLane);
        x = sampleLane ? x : zero;
        y = sampleLane ? y : zero;

        const V8i i0 = __builtin_convertvector(x, V8i);
        const V8i j0 = __builtin_convertvector(y, V8i);
        const V8f f = x - __builtin_convertvector(i0, V8f);
        const V8f g = y - __builtin_convertvector(j0, V8f);
        V8i i1 = i0 + Splat(1);
        i1 = i0 == lastColumn ? Splat(0) : i1;
        V8i j1 = j0 + Splat(1);
        j1 = j1 > lastRow ? lastRow : j1;
        const V8i row0 = j0 * bytesPerLine, row1 = j1 * bytesPerLine;
        const V8i column0 = i0 * bytesPerPixel, column1 = i1 * bytesPerPixel;
        const V8i o00 = row0 + column0, o10 = row0 + column1, o01 = row1 + column0, o11 = row1 + column1;

        alignas(32) uint8_t bytes[24];
        uint8_t* const target = sampled == 0xff ? out : bytes;
        const V8i far = (o00 > lastLoad) | (o10 > lastLoad) | (o01 > lastLoad) | (o11 > lastLoad);
        if (Bits(far) != 0) {
            for (int lane = 0; lane < n; ++lane)
                if ((sampled >> lane) & 1)
                    SampleOne(v, x[lane], y[lane], target + 3 * lane);
        } else {
            const V8i t00 = Gather(v.src, o00), t10 = Gather(v.src, o10);
            const V8i t01 = Gather(v.src, o01), t11 = Gather(v.src, o11);
            const V8f w0 = one - f, w1 = f, g0 = one - g, g1 = g;
            V8i rgb[3];
            for (int c = 0; c < 3; ++c) {
                const V8f s0 = w0 * Component(t00, c) + w1 * Component(t10, c);
                const V8f s1 = w0 * Component(t01, c) + w1 * Component(t11, c);
                V8f value = (g0 * s0 + g1 * s1) * scale * full;
                value = value < full ? value : full;
                value = value > zero ? value : zero;
                rgb[c] = __builtin_convertvector(value, V8i);
            }
            StoreEight(rgb[0], rgb[1], rgb[2], target);
        }
        if (sampled == 0xff)
            continue;

        for (int lane = 0; lane < n; ++lane) {
            const int64_t offset =
                (out + 3 * lane) - v.dst; // from the destination's first pixel
            if ((sampled >> lane) & 1)
                std::memcpy(out + 3 * lane, bytes + 3 * lane, 3);
            else if ((drawn >> lane) & 1)
                log.pending.push_back(offset);
            else
                log.skipped.push_back(offset);
        }
    }
}

} // namespace

extern const RemapKernels kKernels = {Positions, Sample};

} // namespace REMAP_VARIANT
} // namespace remapkernels
