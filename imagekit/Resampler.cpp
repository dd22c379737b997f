/*
 * Works out once for each axis which source entries a destination entry reads and with what
 * weights, then applies the two axes in turn. Each row fed is resampled across to the destination
 * width as floats and put in a ring of rows. As soon as the last source row that a destination row
 * reads has come, the ring rows are summed down and stored. Rows must therefore come in order, and
 * the destination must stay allocated until the last one is in.
 */
#include "imagekit/Resampler.h"

#include <algorithm>
#include <cmath>

namespace imagekit
{
Resampler::Taps Resampler::MakeTaps(int src, int dst, bool nearest)
{
    Taps t;
    t.first.resize(dst);
    t.count.resize(dst);
    t.offset.resize(dst);
    const double scale = double(src) / dst;
    for (int j = 0; j < dst; ++j)
    {
        t.offset[j] = int(t.weights.size());
        if (nearest || src == dst)
        {
            // Takes the source pixel under the destination pixel's centre: 10 to 4 has scale 2.5
            // and reads 1, 3, 6 and 8. With equal sizes this is a plain copy.
            t.first[j] = std::min(src - 1, int((j + 0.5) * scale));
            t.count[j] = 1;
            t.weights.push_back(1.0f);
        }
        else if (dst < src)
        {
            // Area average: destination pixel j covers [j, j + 1) * scale.
            const double lo = j * scale;
            const double hi = std::min<double>(src, (j + 1) * scale);
            int i0 = int(std::floor(lo));
            int i1 = std::min(src, int(std::ceil(hi)));
            // Rounding in j * scale can leave a sliver of a pixel at either edge; dropping it
            // keeps the count, and so the ring, small. One pixel stays in any case.
            if (i1 - i0 > 1 && std::min<double>(i0 + 1, hi) - lo < 1e-9)
                ++i0;
            if (i1 - i0 > 1 && hi - (i1 - 1) < 1e-9)
                --i1;
            // Dividing by the total makes the weights sum to one, so flat areas keep their value:
            // 5 to 2 gives 0.4, 0.4, 0.2 and then 0.2, 0.4, 0.4.
            double total = 0.0;
            for (int i = i0; i < i1; ++i)
                total += std::min<double>(i + 1, hi) - std::max<double>(i, lo);
            t.first[j] = i0;
            t.count[j] = i1 - i0;
            for (int i = i0; i < i1; ++i)
                t.weights.push_back(float((std::min<double>(i + 1, hi) - std::max<double>(i, lo)) / total));
        }
        else
        {
            // Linear interpolation between the two nearest source centres.
            const double pos = std::clamp((j + 0.5) * scale - 0.5, 0.0, double(src - 1));
            const int i0 = int(pos);
            const double f = pos - i0;
            t.first[j] = i0;
            // From 2 to 4 the positions are 0, 0.25, 0.75 and 1; the clamped ends take one pixel,
            // so nothing past the last is read.
            if (i0 + 1 < src && f > 0.0)
            {
                t.count[j] = 2;
                t.weights.push_back(float(1.0 - f));
                t.weights.push_back(float(f));
            }
            else
            {
                t.count[j] = 1;
                t.weights.push_back(1.0f);
            }
        }
        t.maxCount = std::max(t.maxCount, t.count[j]);
    }
    return t;
}

Resampler::Resampler(int srcWidth, int srcHeight, GflBitmap* dst, int channels, int bits, bool nearest)
    : m_srcWidth(srcWidth), m_srcHeight(srcHeight), m_dst(dst), m_channels(channels), m_bits(bits),
      m_x(MakeTaps(srcWidth, dst->Width, nearest)), m_y(MakeTaps(srcHeight, dst->Height, nearest))
{
    const size_t rowFloats = size_t(dst->Width) * channels;
    // As many rows as the tallest vertical footprint, the most one destination row reads.
    m_ring.resize(rowFloats * m_y.maxCount);
    m_sum.resize(rowFloats);
}

namespace
{
template <typename S>
void Horizontal(const S* src, int channels, const std::vector<int>& first, const std::vector<int>& count,
                const std::vector<int>& offset, const std::vector<float>& weights, float* out)
{
    const int width = int(first.size());
    for (int x = 0; x < width; ++x)
    {
        const S* p = src + size_t(first[x]) * channels;
        const float* w = weights.data() + offset[x];
        for (int c = 0; c < channels; ++c)
        {
            float s = 0.0f;
            for (int k = 0; k < count[x]; ++k)
                s += w[k] * float(p[k * channels + c]);
            out[x * channels + c] = s;
        }
    }
}

template <typename D> void Store(const float* sum, D* out, size_t n, float maxValue)
{
    for (size_t i = 0; i < n; ++i)
    {
        const float v = sum[i];
        // The negated test also sends NaN to 0; adding 0.5 before truncation rounds to nearest.
        out[i] = !(v > 0.0f) ? D(0) : v >= maxValue ? D(maxValue) : D(v + 0.5f);
    }
}
}  // namespace

void Resampler::putRow(const uint8_t* row)
{
    if (m_rowsIn >= m_srcHeight)
        return;
    const size_t rowFloats = size_t(m_dst->Width) * m_channels;
    // Overwrites the row maxCount back, which no destination row still to come reads.
    float* slot = m_ring.data() + (m_rowsIn % m_y.maxCount) * rowFloats;
    switch (m_bits)
    {
    case 8:
        Horizontal(row, m_channels, m_x.first, m_x.count, m_x.offset, m_x.weights, slot);
        break;
    case 16:
        Horizontal(reinterpret_cast<const uint16_t*>(row), m_channels, m_x.first, m_x.count, m_x.offset,
                   m_x.weights, slot);
        break;
    default:
        Horizontal(reinterpret_cast<const float*>(row), m_channels, m_x.first, m_x.count, m_x.offset, m_x.weights,
                   slot);
        break;
    }
    const int y = m_rowsIn++;
    // When enlarging, one source row can complete several: from 2 rows to 4, the first gives row 0
    // and the second rows 1 to 3.
    while (m_rowsOut < m_dst->Height && m_y.first[m_rowsOut] + m_y.count[m_rowsOut] - 1 <= y)
        emitRow(m_rowsOut++);
}

void Resampler::emitRow(int j)
{
    const size_t rowFloats = size_t(m_dst->Width) * m_channels;
    std::fill(m_sum.begin(), m_sum.end(), 0.0f);
    const float* w = m_y.weights.data() + m_y.offset[j];
    for (int k = 0; k < m_y.count[j]; ++k)
    {
        const float* src = m_ring.data() + ((m_y.first[j] + k) % m_y.maxCount) * rowFloats;
        for (size_t i = 0; i < rowFloats; ++i)
            m_sum[i] += w[k] * src[i];
    }
    uint8_t* out = m_dst->Data + size_t(j) * m_dst->BytesPerLine;
    switch (m_bits)
    {
    case 8:
        Store(m_sum.data(), out, rowFloats, 255.0f);
        break;
    case 16:
        Store(m_sum.data(), reinterpret_cast<uint16_t*>(out), rowFloats, 65535.0f);
        break;
    default:
        // Float samples are neither rounded nor clamped.
        std::copy(m_sum.begin(), m_sum.end(), reinterpret_cast<float*>(out));
        break;
    }
    const size_t used = rowFloats * (m_bits / 8);
    std::fill(out + used, out + m_dst->BytesPerLine, uint8_t(0));
}
}  // namespace imagekit
