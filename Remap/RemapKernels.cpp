// The fast path's kernels (see RemapKernels.h), built once per processor variant
// with REMAP_VARIANT naming the build. The arithmetic is written with the
// compiler's vector types, lane by lane the same operations as the scalar
// reference, so the instruction set changes the speed and never a byte.
#include "Remap/RemapKernels.h"

#include "Remap/RemapRows.h"

#include <immintrin.h>

#include <cmath>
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

// The ratio's three ranges through masks rather than blends: small gives (b, a, 0),
// large (-a, b, pi/2), the middle (b - a, b + a, pi/4).
REMAP_INLINE Reduced Reduce(V4d b, V4d a)
{
    const V4l small = b <= a * Splat(kTanEighthPi); // angle up to pi/8
    const V4l large = a <= b * Splat(kTanEighthPi); // from 3 pi/8
    const V4l quarter = (V4l)Splat(kQuarterPi);
    Reduced r;
    r.numerator = (V4d)((V4l)b & ~large) - (V4d)((V4l)a & ~small);
    r.denominator = (V4d)((V4l)a & ~large) + (V4d)((V4l)b & ~small);
    r.offset = (V4d)(quarter & ~small) + (V4d)(quarter & large);
    return r;
}

// offset + atan t within about 5e-14 radians: t + t^3 P(t^2) with P of degree 7,
// fitted at Chebyshev nodes over the reduced range.
REMAP_INLINE V4d ArcTangent(V4d offset, V4d t)
{
    const V4d u = t * t;
    const V4d u2 = u * u;
    const V4d u4 = u2 * u2;
    // Estrin's scheme: short chains, so that neighbouring pixels overlap.
    const V4d p01 = Splat(-0.33333333333266199021) + Splat(0.19999999949854793113) * u;
    const V4d p23 = Splat(-0.14285708110360424753) + Splat(0.111108197167466804) * u;
    const V4d p45 = Splat(-0.090841018953616900784) + Splat(0.076048000461855438535) * u;
    const V4d p67 = Splat(-0.060273074612872528355) + Splat(0.032956795422390684616) * u;
    const V4d p = (p01 + u2 * p23) + u4 * (p45 + u2 * p67);
    return offset + (t + t * (u * p));
}

// The positions of one run in two passes over the run, each a short chain per
// pixel so that the processor overlaps many pixels:
// 1. the rays, reduced to yaw = oy + atan ty and pitch = op + atan tp, the signs
//    folded in (atan is odd), the two divisions through one;
// 2. the arc tangents, and from them the source positions.
// The lanes whose |Y| is not above nearAxis take the reference's own arithmetic. They
// hold every ray too close to a pole or to the seam behind the view for the arc
// tangent, where the sign of a component that rounds to about zero decides between
// the top and the bottom row, or between the last column (where the sampler takes
// no sample) and the first; and the rays without a direction (Y = Z = 0), which
// the drawing test refuses (and any NaN a view without a size or field of view
// gives). Every other ray passes the drawing test: its yaw lies in [-pi, pi] and its
// pitch in [-pi/2, pi/2].
class RunPositions
{
public:
    RunPositions(const RemapFastView& v, int j, int firstColumn, int count)
        : m_v(v), m_j(j), m_firstColumn(firstColumn), m_count(count)
    {
    }

    void Run(RemapRun& run) const
    {
        // The rays along the row: one addition per pixel and component from the first.
        const double first = m_firstColumn;
        const V4d lane = Splat(first) + V4d{0.0, 1.0, 2.0, 3.0};
        V4d rays[3][2], step[3];
        double bound = 0.0;
        for (int c = 0; c < 3; ++c) {
            const double row = m_j * m_v.rowStep[c] + m_v.origin[c];
            rays[c][0] = Splat(row) + lane * Splat(m_v.column[c]);
            rays[c][1] = rays[c][0] + Splat(4.0 * m_v.column[c]);
            step[c] = Splat(8.0 * m_v.column[c]);
            bound += std::fabs(row) + std::fabs(m_v.column[c]) * (std::fabs(first) + m_count);
        }
        // Near a pole or the seam |Y| < 2^-20 max(|X|, |Z|); the rays of the run are
        // at most bound long.
        const V4d nearAxis = Splat(bound * 0x1p-20);
        int odd[RemapRun::kMaxPixels / 8];
        for (int k = 0; k < m_count; k += 8) {
            const int odd0 = Reduce4(rays[0][0], rays[1][0], rays[2][0], nearAxis, run, k);
            const int odd1 = Reduce4(rays[0][1], rays[1][1], rays[2][1], nearAxis, run, k + 4);
            odd[k / 8] = odd0 | (odd1 << 4);
            for (int c = 0; c < 3; ++c) {
                rays[c][0] += step[c];
                rays[c][1] += step[c];
            }
        }
        for (int k = 0; k < m_count; k += 8) {
            Finish4(run, k);
            Finish4(run, k + 4);
            const int lanes = m_count - k < 8 ? (1 << (m_count - k)) - 1 : 0xff;
            const int byReference = odd[k / 8] & lanes;
            int drawn = lanes & ~byReference;
            if (byReference != 0)
                drawn |= ByReference(k, byReference, run);
            run.drawn[k / 8] = static_cast<uint8_t>(drawn);
        }
    }

private:
    REMAP_INLINE int Reduce4(V4d X, V4d Y, V4d Z, V4d nearAxis, RemapRun& run, int k) const
    {
        const V4l sign = Splat(int64_t{-0x7fffffffffffffff - 1});
        const V4d absY = Abs(Y);
        const V4d h = Sqrt(Y * Y + Z * Z);
        // yaw = atan2(Y, Z) = Sign(Y) (Z < 0 ? pi - atan(|Y|/|Z|) : atan(|Y|/|Z|)), and
        // pitch = atan2(-X, h) = -Sign(X) atan(|X| / h) (Sign(v) is -1 for v < 0 only;
        // a zero Y with Z < 0 goes to the reference).
        const Reduced yaw = Reduce(absY, Abs(Z));
        const Reduced pitch = Reduce(Abs(X), h);
        const V4d reciprocal = Splat(1.0) / (yaw.denominator * pitch.denominator);
        const V4l back = Z < Splat(0.0);
        const V4l yawSign = ((V4l)Y & sign) ^ (back & sign);
        const V4d yawOffset = back ? Splat(kPi) - yaw.offset : yaw.offset;
        const V4d yawRatio = yaw.numerator * (pitch.denominator * reciprocal);
        const V4l pitchSign = ~(V4l)X & sign;
        const V4d pitchRatio = pitch.numerator * (yaw.denominator * reciprocal);
        Store(run.scratch[0] + k, (V4d)((V4l)yawRatio ^ yawSign));
        Store(run.scratch[1] + k, (V4d)((V4l)yawOffset ^ ((V4l)Y & sign)));
        Store(run.scratch[2] + k, (V4d)((V4l)pitchRatio ^ pitchSign));
        Store(run.scratch[3] + k, (V4d)((V4l)pitch.offset ^ pitchSign));
        return Bits(V4l(~(absY > nearAxis))); // NaN included; V4l: clang types the mask long long
    }

    REMAP_INLINE void Finish4(RemapRun& run, int k) const
    {
        const V4d yaw = ArcTangent(Load(run.scratch[1] + k), Load(run.scratch[0] + k));
        const V4d pitch = ArcTangent(Load(run.scratch[3] + k), Load(run.scratch[2] + k));
        const V4f x = __builtin_convertvector((Splat(kPi) + yaw) * Splat(m_v.xScale), V4f);
        const V4f y = __builtin_convertvector((Splat(kHalfPi) - pitch) * Splat(m_v.yScale), V4f);
        std::memcpy(run.x + k, &x, sizeof x);
        std::memcpy(run.y + k, &y, sizeof y);
    }

    static REMAP_INLINE void Store(double* at, V4d v) { std::memcpy(at, &v, sizeof v); }
    static REMAP_INLINE V4d Load(const double* at)
    {
        V4d v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }

    // The lanes of odd through the reference's positions; returns those drawn.
    int ByReference(int k, int odd, RemapRun& run) const
    {
        int drawn = 0;
        for (int lane = 0; lane < 8; ++lane) {
            double x, y;
            if (((odd >> lane) & 1) && m_v.reference->SourcePosition(m_firstColumn + k + lane, m_j, x, y)) {
                run.x[k + lane] = static_cast<float>(x);
                run.y[k + lane] = static_cast<float>(y);
                drawn |= 1 << lane;
            }
        }
        return drawn;
    }

    const RemapFastView& m_v;
    const int m_j, m_firstColumn, m_count;
};

void Positions(const RemapFastView& v, int j, int firstColumn, int count, RemapRun& run)
{
    RunPositions(v, j, firstColumn, count).Run(run);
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

// Two horizontally neighbouring source pixels of eight positions, loaded as one
// eight-byte word each from their byte offsets: the first pixel's four bytes into
// left, the second's (bytesPerPixel further) into right.
REMAP_INLINE void LoadPairs(const uint8_t* base, const int32_t* offsets, int bytesPerPixel, V8i& left, V8i& right)
{
    auto two = [&](int a, int b) {
        const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + offsets[a]));
        return _mm_castpd_si128(
            _mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(base + offsets[b])));
    };
    const __m128i shift = _mm_cvtsi32_si128(8 * bytesPerPixel);
#if defined(__AVX2__)
    // Words of pixels 0, 1, 4, 5 and 2, 3, 6, 7: the shuffle below keeps the low
    // halves in the order 0 .. 7.
    const __m256i a = _mm256_inserti128_si256(_mm256_castsi128_si256(two(0, 1)), two(4, 5), 1);
    const __m256i b = _mm256_inserti128_si256(_mm256_castsi128_si256(two(2, 3)), two(6, 7), 1);
    auto lowHalves = [](__m256i p, __m256i q) {
        return (V8i)_mm256_castps_si256(
            _mm256_shuffle_ps(_mm256_castsi256_ps(p), _mm256_castsi256_ps(q), _MM_SHUFFLE(2, 0, 2, 0)));
    };
    left = lowHalves(a, b);
    right = lowHalves(_mm256_srl_epi64(a, shift), _mm256_srl_epi64(b, shift));
#else
    auto lowHalves = [](__m128i p, __m128i q) {
        return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(p), _mm_castsi128_ps(q), _MM_SHUFFLE(2, 0, 2, 0)));
    };
    const __m128i a = two(0, 1), b = two(2, 3), c = two(4, 5), d = two(6, 7);
    __m128i halves[2] = {lowHalves(a, b), lowHalves(c, d)};
    std::memcpy(&left, halves, sizeof left);
    halves[0] = lowHalves(_mm_srl_epi64(a, shift), _mm_srl_epi64(b, shift));
    halves[1] = lowHalves(_mm_srl_epi64(c, shift), _mm_srl_epi64(d, shift));
    std::memcpy(&right, halves, sizeof right);
#endif
}

// Byte c of every lane, as a float.
REMAP_INLINE V8f Component(V8i words, int c)
{
#if defined(__AVX2__)
    const __m256i pick = _mm256_setr_epi8(c, -1, -1, -1, c + 4, -1, -1, -1, c + 8, -1, -1, -1, c + 12, -1, -1, -1, c,
                                          -1, -1, -1, c + 4, -1, -1, -1, c + 8, -1, -1, -1, c + 12, -1, -1, -1);
    return (V8f)_mm256_cvtepi32_ps(_mm256_shuffle_epi8((__m256i)words, pick));
#else
    return __builtin_convertvector((words >> (8 * c)) & Splat(255), V8f);
#endif
}

// Eight pixels' red, green and blue (0 .. 255 each) as 24 bytes at out.
REMAP_INLINE void StoreEight(V8i r, V8i g, V8i b, uint8_t* out)
{
#if defined(__AVX2__)
    // Bytes r0-3 g0-3 b0-3 . . . . | r4-7 g4-7 b4-7 . . . ., then interleaved.
    const __m256i rg = _mm256_packus_epi32((__m256i)r, (__m256i)g);
    const __m256i bytes = _mm256_packus_epi16(rg, _mm256_packus_epi32((__m256i)b, (__m256i)b));
    const __m256i packed = _mm256_shuffle_epi8(
        bytes, _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1, 0, 4, 8, 1, 5, 9, 2, 6, 10, 3,
                                7, 11, -1, -1, -1, -1));
    const __m256i joined = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(joined));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(joined, 1));
#elif defined(__SSSE3__)
    const V8i words = r | (g << 8) | (b << 16);
    __m128i half[2];
    std::memcpy(half, &words, sizeof words);
    const __m128i order = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m128i lo = _mm_shuffle_epi8(half[0], order);
    const __m128i hi = _mm_shuffle_epi8(half[1], order);
    // lo's twelve bytes, then hi's.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(lo, _mm_slli_si128(hi, 12)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm_srli_si128(hi, 4));
#else
    const V8i words = r | (g << 8) | (b << 16);
    for (int k = 0; k < 8; ++k) {
        const int32_t w = words[k];
        std::memcpy(out + 3 * k, &w, 3);
    }
#endif
}

// The sampling of one run, eight pixels at a time.
class RunSampler
{
public:
    RunSampler(const RemapFastView& v, int j, int firstColumn, int count, RemapLog& log)
        : m_v(v),
          m_out(v.dst + j * v.dstBytesPerLine + 3 * static_cast<ptrdiff_t>(firstColumn)),
          m_count(count),
          m_log(log),
          m_lastColumn(Splat(v.srcWidth - 1)),
          m_lastRow(Splat(v.srcHeight - 1)),
          m_width(Splat(static_cast<float>(v.srcWidth))), // exact: the fast path takes sources below 2^24 pixels
          m_height(Splat(static_cast<float>(v.srcHeight))),
          m_bytesPerLine(Splat(v.srcBytesPerLine)),
          m_bytesPerPixel(Splat(v.srcBytesPerPixel)),
          m_lastLoad(Splat(v.lastEightByteLoad))
    {
    }

    // Pass one for pixels k .. k + 7: which take a sample, their source offsets and
    // weights into run, and their source lines asked for.
    REMAP_INLINE void Prepare(RemapRun& run, int k) const
    {
        const V8i laneBit = {1, 2, 4, 8, 16, 32, 64, 128};
        const V8f zero = Splat(0.0f);
        V8f x, y;
        std::memcpy(&x, run.x + k, sizeof x);
        std::memcpy(&y, run.y + k, sizeof y);
        // No sample where the position reaches the width or the height (nor for NaN,
        // which a drawn pixel never has). Lanes without a sample read pixel (0, 0),
        // so that every load stays inside the source.
        const V8i drawnLane = (Splat(static_cast<int32_t>(run.drawn[k / 8])) & laneBit) != Splat(0);
        const V8i sampleLane = drawnLane & (x >= zero) & (x < m_width) & (y >= zero) & (y < m_height);
        x = sampleLane ? x : zero;
        y = sampleLane ? y : zero;
        const V8i i0 = __builtin_convertvector(x, V8i);
        const V8i j0 = __builtin_convertvector(y, V8i);
        V8i j1 = j0 + Splat(1);
        j1 = j1 > m_lastRow ? m_lastRow : j1;
        const V8i column = i0 * m_bytesPerPixel;
        const V8i o0 = j0 * m_bytesPerLine + column, o1 = j1 * m_bytesPerLine + column;
        const V8f f = x - __builtin_convertvector(i0, V8f);
        const V8f g = y - __builtin_convertvector(j0, V8f);
        std::memcpy(run.top + k, &o0, sizeof o0);
        std::memcpy(run.bottom + k, &o1, sizeof o1);
        std::memcpy(run.fx + k, &f, sizeof f);
        std::memcpy(run.fy + k, &g, sizeof g);
        run.sampled[k / 8] = static_cast<uint8_t>(Bits(sampleLane));
        // Eight-byte loads need the right neighbour next to the pixel (not wrapped
        // around) and eight bytes left in the source.
        run.slow[k / 8] = Bits((i0 == m_lastColumn) | (o0 > m_lastLoad) | (o1 > m_lastLoad)) != 0;
        // Every other pixel: neighbours mostly share their lines.
        for (int lane = 0; lane < 8; lane += 2) {
            __builtin_prefetch(m_v.src + run.top[k + lane]);
            __builtin_prefetch(m_v.src + run.bottom[k + lane]);
        }
    }

    // Pass two for pixels k .. k + 7: the samples into the destination.
    REMAP_INLINE void Blend(const RemapRun& run, int k)
    {
        const V8f one = Splat(1.0f);
        const V8f scale = Splat(kScale8);
        const V8f full = Splat(255.0f);
        const int n = m_count - k < 8 ? m_count - k : 8;
        const int sampled = run.sampled[k / 8];
        uint8_t* const out = m_out + 3 * k;
        alignas(32) uint8_t bytes[24];
        uint8_t* const target = sampled == 0xff ? out : bytes;
        if (run.slow[k / 8]) {
            for (int lane = 0; lane < n; ++lane)
                if ((sampled >> lane) & 1)
                    SampleOne(m_v, run.x[k + lane], run.y[k + lane], target + 3 * lane);
        } else {
            V8i t00, t10, t01, t11;
            LoadPairs(m_v.src, run.top + k, m_v.srcBytesPerPixel, t00, t10);
            LoadPairs(m_v.src, run.bottom + k, m_v.srcBytesPerPixel, t01, t11);
            V8f f, g;
            std::memcpy(&f, run.fx + k, sizeof f);
            std::memcpy(&g, run.fy + k, sizeof g);
            const V8f w0 = one - f, w1 = f, g0 = one - g, g1 = g;
            V8i rgb[3];
            for (int c = 0; c < 3; ++c) {
                const V8f s0 = w0 * Component(t00, c) + w1 * Component(t10, c);
                const V8f s1 = w0 * Component(t01, c) + w1 * Component(t11, c);
                // The products are at least 0 and at most 255 (1 + a few rounding
                // units): truncation alone stores what clamping and truncating would.
                rgb[c] = __builtin_convertvector((g0 * s0 + g1 * s1) * scale * full, V8i);
            }
            StoreEight(rgb[0], rgb[1], rgb[2], target);
        }
        if (sampled != 0xff)
            Finish(out, n, run.drawn[k / 8], sampled, bytes);
    }

private:
    // A group with pixels that take no sample or are skipped: the sampled ones from
    // bytes, the others logged.
    void Finish(uint8_t* out, int n, int drawn, int sampled, const uint8_t* bytes)
    {
        for (int lane = 0; lane < n; ++lane) {
            const int64_t offset = (out + 3 * lane) - m_v.dst; // from the destination's first pixel
            if ((sampled >> lane) & 1)
                std::memcpy(out + 3 * lane, bytes + 3 * lane, 3);
            else if ((drawn >> lane) & 1)
                m_log.pending.push_back(offset);
            else
                m_log.skipped.push_back(offset);
        }
    }

    const RemapFastView& m_v;
    uint8_t* const m_out;
    const int m_count;
    RemapLog& m_log;
    const V8i m_lastColumn, m_lastRow;
    const V8f m_width, m_height;
    const V8i m_bytesPerLine, m_bytesPerPixel, m_lastLoad;
};

void Sample(const RemapFastView& v, RemapRun& run, int j, int firstColumn, int count, RemapLog& log)
{
    RunSampler sampler(v, j, firstColumn, count, log);
    for (int k = 0; k < count; k += 8)
        sampler.Prepare(run, k);
    for (int k = 0; k < count; k += 8)
        sampler.Blend(run, k);
}

void Draw(const RemapFastView& v, int j, int firstColumn, int count, RemapRun& run, RemapLog& log)
{
    RunPositions(v, j, firstColumn, count).Run(run);
    Sample(v, run, j, firstColumn, count, log);
}

} // namespace

extern const RemapKernels kKernels = {Positions, Sample, Draw};

} // namespace REMAP_VARIANT
} // namespace remapkernels
