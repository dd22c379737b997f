#include "Remap/RemapRows.h"

#include "Remap/Interpolate.h"
#include "Remap/VectorAcos.h"
#include "ZImage/ZImage.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

const double kPi = 3.141592653589793;
const float kScale8 = static_cast<float>(1.0 / 255.0);

using remapvec::Select;

} // namespace

RemapRows::RemapRows(const Camera& camera, int columns, int srcWidth, int srcHeight)
    : m_camera(camera),
      m_columns(columns),
      m_xScale(srcWidth / (2.0 * kPi)),
      m_yScale(srcHeight / kPi),
      m_xLimit(srcWidth + 1.0),
      m_yLimit(srcHeight + 1.0)
{
    const int padded = columns + (columns & 1);
    m_dx.resize(padded);
    m_dx2.resize(padded);
    for (int i = 0; i < padded; ++i) {
        const double dx = static_cast<double>(i < columns ? i : columns - 1) - camera.cx;
        m_dx[i] = dx;
        m_dx2[i] = dx * dx;
    }
}

bool RemapRows::SourcePosition(int i, int j, double& x, double& y) const
{
    double yaw, pitch;
    m_camera.ToWorld(i, j, yaw, pitch);
    x = (kPi + yaw) * m_xScale;
    y = (kPi / 2 - pitch) * m_yScale;
    const double x0 = std::floor(x);
    const double y0 = std::floor(y);
    // Written so that NaN (no yaw) fails as well.
    return x0 >= 0.0 && x0 <= m_xLimit - 1.0 && y0 >= 0.0 && y0 <= m_yLimit - 1.0;
}

void RemapRows::SourcePositionsRow(int j, RemapRowBuffers& buffers) const
{
    const int padded = paddedColumns();
    double* const xs = buffers.x.data();
    double* const ys = buffers.y.data();
    uint8_t* const drawn = buffers.drawn.data();
    if (m_camera.type != 0) {
        // Only rectilinear views have a vector form; others go pixel by pixel.
        for (int i = 0; i < padded; ++i)
            drawn[i] = SourcePosition(i < m_columns ? i : m_columns - 1, j, xs[i], ys[i]) ? 1 : 0;
        return;
    }

    // The row goes through three passes, each a short chain of operations per pixel
    // pair, so that the processor overlaps many pairs: the rays, their cosines, then
    // the angles and positions. Chunks of columns keep the scratch in the first-level cache.
    const Camera& cam = m_camera;
    const double* B = cam.backward.data; // column-major 3 x 3
    const double* table = cam.invTable;
    const double dyScalar = static_cast<double>(j) - cam.cy;
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d zero = _mm_setzero_pd();
    const __m128d signMask = _mm_set1_pd(-0.0);
    const __m128d dy = _mm_set1_pd(dyScalar);
    const __m128d dy2 = _mm_set1_pd(dyScalar * dyScalar);
    const __m128d radius = _mm_set1_pd(cam.radius);
    const __m128d lutSize = _mm_set1_pd(Camera::LUT_SIZE);
    const __m128d lastEntry = _mm_set1_pd(table[Camera::LUT_SIZE]);
    const __m128d smallest = _mm_set1_pd(std::numeric_limits<double>::min());
    const __m128d cx = _mm_set1_pd(cam.cx);
    const __m128d cy = _mm_set1_pd(cam.cy);
    const __m128d b0 = _mm_set1_pd(B[0]), b1 = _mm_set1_pd(B[1]), b2 = _mm_set1_pd(B[2]);
    const __m128d b3 = _mm_set1_pd(B[3]), b4 = _mm_set1_pd(B[4]), b5 = _mm_set1_pd(B[5]);
    const __m128d b6 = _mm_set1_pd(B[6]), b7 = _mm_set1_pd(B[7]), b8 = _mm_set1_pd(B[8]);
    const __m128d pi = _mm_set1_pd(kPi);
    const __m128d halfPi = _mm_set1_pd(kPi / 2);
    const __m128d xScale = _mm_set1_pd(m_xScale);
    const __m128d yScale = _mm_set1_pd(m_yScale);
    const __m128d xLimit = _mm_set1_pd(m_xLimit);
    const __m128d yLimit = _mm_set1_pd(m_yLimit);
    double* const rayX = buffers.rayX;
    double* const rayY = buffers.rayY;
    double* const rayZ = buffers.rayZ;

    for (int chunk = 0; chunk < padded; chunk += RemapRowBuffers::kChunk) {
        const int n = padded - chunk < RemapRowBuffers::kChunk ? padded - chunk : RemapRowBuffers::kChunk;
        const double* const dxs = m_dx.data() + chunk;
        const double* const dx2s = m_dx2.data() + chunk;
        double* const xOut = xs + chunk;
        double* const yOut = ys + chunk;

        // Camera::ToWorld_: the ray through each pixel.
        for (int i = 0; i < n; i += 2) {
            __m128d dx = _mm_loadu_pd(dxs + i);
            const __m128d dx2 = _mm_loadu_pd(dx2s + i);
            // The distorted radius and its undistorted value from the table.
            const __m128d r = _mm_div_pd(_mm_sqrt_pd(_mm_add_pd(dx2, dy2)), radius);
            const __m128d scaled = _mm_mul_pd(r, lutSize);
            const __m128i ir = _mm_cvttpd_epi32(scaled); // lanes beyond the table are replaced below
            int i0 = _mm_cvtsi128_si32(ir);
            int i1 = _mm_cvtsi128_si32(_mm_srli_si128(ir, 4));
            if (static_cast<unsigned>(i0) >= static_cast<unsigned>(Camera::LUT_SIZE))
                i0 = 0;
            if (static_cast<unsigned>(i1) >= static_cast<unsigned>(Camera::LUT_SIZE))
                i1 = 0;
            const __m128d e0 = _mm_set_pd(table[i1], table[i0]);
            const __m128d e1 = _mm_set_pd(table[i1 + 1], table[i0 + 1]);
            const __m128d t = _mm_sub_pd(scaled, _mm_cvtepi32_pd(ir));
            const __m128d lerp = _mm_add_pd(_mm_mul_pd(e0, _mm_sub_pd(one, t)), _mm_mul_pd(t, e1));
            __m128d undistorted = lerp;
            const __m128d atLastEntry = _mm_cmpge_pd(scaled, lutSize);
            if (_mm_movemask_pd(atLastEntry) != 0) { // r = 1 or beyond: the corners and outside
                undistorted = Select(atLastEntry, lastEntry, undistorted);
                undistorted = Select(_mm_cmpgt_pd(r, one), _mm_mul_pd(r, lastEntry), undistorted);
            }
            // r = 0 (then dx = dy = 0) keeps dx and dy: dividing by the smallest normal
            // number instead gives a factor of 0 and the same zeros.
            const __m128d s = _mm_div_pd(undistorted, _mm_max_pd(smallest, r));
            dx = _mm_mul_pd(dx, s);
            const __m128d dys = _mm_mul_pd(dy, s);
            // backward * (dy + cy, dx + cx, 1). The camera's sums start from 0, which
            // can only turn a -0 result into +0: no angle depends on that sign.
            const __m128d v0 = _mm_add_pd(dys, cy);
            const __m128d v1 = _mm_add_pd(dx, cx);
            _mm_store_pd(rayX + i, _mm_add_pd(_mm_add_pd(_mm_mul_pd(b0, v0), _mm_mul_pd(b3, v1)), b6));
            _mm_store_pd(rayY + i, _mm_add_pd(_mm_add_pd(_mm_mul_pd(b1, v0), _mm_mul_pd(b4, v1)), b7));
            _mm_store_pd(rayZ + i, _mm_add_pd(_mm_add_pd(_mm_mul_pd(b2, v0), _mm_mul_pd(b5, v1)), b8));
        }

        // Camera::ToWorld: the normalised ray, h = min(1, |(Y, Z)|) and Z / h.
        for (int i = 0; i < n; i += 2) {
            __m128d X = _mm_load_pd(rayX + i);
            __m128d Y = _mm_load_pd(rayY + i);
            __m128d Z = _mm_load_pd(rayZ + i);
            const __m128d length = _mm_sqrt_pd(
                _mm_add_pd(_mm_add_pd(_mm_mul_pd(X, X), _mm_mul_pd(Y, Y)), _mm_mul_pd(Z, Z)));
            X = _mm_div_pd(X, length);
            Y = _mm_div_pd(Y, length);
            Z = _mm_div_pd(Z, length);
            __m128d h = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(Y, Y), _mm_mul_pd(Z, Z)));
            h = _mm_min_pd(one, h); // keeps NaN, as "if (h > 1) h = 1" does
            // h >= 0 (or NaN): its sign bit carries -Sign(X), the sign of the pitch.
            _mm_store_pd(rayX + i, _mm_xor_pd(h, _mm_andnot_pd(_mm_cmplt_pd(X, zero), signMask)));
            _mm_store_pd(rayZ + i, _mm_div_pd(Z, h));
            _mm_store_pd(rayY + i, _mm_and_pd(_mm_cmplt_pd(Y, zero), signMask)); // the sign of the yaw
        }

        // pitch = -Sign(X) acos(h), yaw = Sign(Y) acos(Z / h), where Sign(v) is -1 only
        // for v < 0; then the source position and the drawing test.
        for (int i = 0; i < n; i += 2) {
            const __m128d signedH = _mm_load_pd(rayX + i);
            const __m128d pitch =
                _mm_xor_pd(remapvec::AcosNonNegativePd(_mm_andnot_pd(signMask, signedH)), _mm_and_pd(signedH, signMask));
            const __m128d yaw = _mm_xor_pd(remapvec::AcosPd(_mm_load_pd(rayZ + i)), _mm_load_pd(rayY + i));
            const __m128d x = _mm_mul_pd(_mm_add_pd(pi, yaw), xScale);
            const __m128d y = _mm_mul_pd(_mm_sub_pd(halfPi, pitch), yScale);
            _mm_storeu_pd(xOut + i, x);
            _mm_storeu_pd(yOut + i, y);
            const __m128d inside = _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(x, zero), _mm_cmplt_pd(x, xLimit)),
                                              _mm_and_pd(_mm_cmpge_pd(y, zero), _mm_cmplt_pd(y, yLimit)));
            const int bits = _mm_movemask_pd(inside);
            drawn[chunk + i] = static_cast<uint8_t>(bits & 1);
            drawn[chunk + i + 1] = static_cast<uint8_t>(bits >> 1);
        }
    }
}

Bilinear8::Bilinear8(const ZImage& src)
    : m_src(src),
      m_data(src.getData(0, 0)),
      m_bytesPerLine(src.bytesPerLine()),
      m_bytesPerPixel(src.bytesPerPixel()),
      m_width(src.width()),
      m_height(src.height())
{
    // Rows padded beyond their pixels leave room for the fourth byte of the last pixel.
    m_fourByteLoadsSafe = m_bytesPerPixel >= 4 || m_bytesPerLine > static_cast<ptrdiff_t>(m_width) * m_bytesPerPixel;
}

namespace {

inline __m128i Load4(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

// Two pixels' four bytes as two vectors of four floats.
inline void ToFloats(__m128i a, __m128i b, __m128& fa, __m128& fb)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_unpacklo_epi8(_mm_unpacklo_epi32(a, b), zero);
    fa = _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
    fb = _mm_cvtepi32_ps(_mm_unpackhi_epi16(words, zero));
}

} // namespace

bool Bilinear8::Sample(float x, float y, uint8_t* rgb) const
{
    // Compared in double, as Interpolate does, so that huge widths stay exact.
    if (!(static_cast<double>(x) < m_width && static_cast<double>(y) < m_height))
        return false;
    const int i0 = static_cast<int>(x);
    const int j0 = static_cast<int>(y);
    int i1 = i0 + 1;
    if (i1 == m_width)
        i1 = 0;
    const int j1 = j0 + 1 < m_height ? j0 + 1 : m_height - 1;
    if (!m_fourByteLoadsSafe && j1 == m_height - 1 && (i0 == m_width - 1 || i1 == m_width - 1))
        return SampleNearEnd(x, y, rgb);

    const uint8_t* row0 = m_data + j0 * m_bytesPerLine;
    const uint8_t* row1 = m_data + j1 * m_bytesPerLine;
    const ptrdiff_t o0 = static_cast<ptrdiff_t>(i0) * m_bytesPerPixel;
    const ptrdiff_t o1 = static_cast<ptrdiff_t>(i1) * m_bytesPerPixel;
    __m128 p00, p10, p01, p11;
    ToFloats(Load4(row0 + o0), Load4(row0 + o1), p00, p10);
    ToFloats(Load4(row1 + o0), Load4(row1 + o1), p01, p11);

    const float f = x - static_cast<float>(i0);
    const float g = y - static_cast<float>(j0);
    const __m128 w0 = _mm_set1_ps(1.0f - f), w1 = _mm_set1_ps(f);
    const __m128 g0 = _mm_set1_ps(1.0f - g), g1 = _mm_set1_ps(g);
    // Products are never -0 here, so the sums' starting 0 changes nothing.
    const __m128 row0Sum = _mm_add_ps(_mm_mul_ps(w0, p00), _mm_mul_ps(w1, p10));
    const __m128 row1Sum = _mm_add_ps(_mm_mul_ps(w0, p01), _mm_mul_ps(w1, p11));
    __m128 v = _mm_add_ps(_mm_mul_ps(g0, row0Sum), _mm_mul_ps(g1, row1Sum));
    v = _mm_mul_ps(_mm_mul_ps(v, _mm_set1_ps(kScale8)), _mm_set1_ps(255.0f));
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    const __m128i ints = _mm_cvttps_epi32(v);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(ints, ints), ints);
    const int packed = _mm_cvtsi128_si32(bytes);
    rgb[0] = static_cast<uint8_t>(packed);
    rgb[1] = static_cast<uint8_t>(packed >> 8);
    rgb[2] = static_cast<uint8_t>(packed >> 16);
    return true;
}

bool Bilinear8::SampleNearEnd(float x, float y, uint8_t* rgb) const
{
    float out[3];
    if (!Interpolate<unsigned char>(out, const_cast<ZImage&>(m_src), m_width, m_height, 3, x, y, 1, kScale8,
                                    true, nullptr))
        return false;
    for (int c = 0; c < 3; ++c)
        rgb[c] = SampleToByte(out[c]);
    return true;
}

void DrawRowBilinear8(const Bilinear8& bilinear, const RemapRowBuffers& row, int columns, uint8_t* dstData,
                      uint8_t* out, RemapBandState& band)
{
    const int kPrefetchDistance = 16; // pixels
    for (int i = 0; i < columns; ++i) {
        if (!row.drawn[i])
            continue;
        // The source pixels of a later pixel of the row, while this one waits.
        const int ahead = i + kPrefetchDistance;
        if (ahead < columns && row.drawn[ahead])
            bilinear.Prefetch(row.x[ahead], row.y[ahead]);
        uint8_t* const pixel = out + 3 * static_cast<ptrdiff_t>(i);
        if (bilinear.Sample(static_cast<float>(row.x[i]), static_cast<float>(row.y[i]), pixel))
            band.last = pixel;
        else
            band.Repeat(pixel, dstData);
    }
}
