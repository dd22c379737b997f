// Resampling through the primitive library, so that the kit, its thumbnails
// and the image container give the same pixels. Area reductions run in bands
// of destination rows, each reading only the source rows under it, so that a
// reduction fed row by row needs one band of the source, and gives the bytes
// a whole picture in memory gives.
#include "imagekit/PixelResize.h"

#include "primitives/Primitives.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace imagekit
{
namespace
{
// One call of a resize entry: src holds source rows first .. first + count - 1
// of a width x height picture; destination rows dstTop .. dstTop + dstCount - 1
// of the cols x rows block at dst are written.
template <typename T, auto Entry>
PrimitiveStatus Call(const uint8_t* src, int width, int height, int first, int count, int srcStep, uint8_t* dst,
                     int cols, int rows, int dstTop, int dstCount, int dstStep, int interpolation, uint8_t* buffer)
{
    const double yFactor = double(rows) / height;
    return Entry(reinterpret_cast<const T*>(src), ImageSize{width, count}, srcStep, ImageRect{0, 0, width, count},
                 reinterpret_cast<T*>(dst), dstStep, ImageRect{0, dstTop, cols, dstCount}, double(cols) / width,
                 yFactor, 0.0, first * yFactor, interpolation, buffer);
}

using Entry = PrimitiveStatus (*)(const uint8_t*, int, int, int, int, int, uint8_t*, int, int, int, int, int, int,
                                  uint8_t*);

// Indexed by depth (8, 16, float) and samples per pixel (1, 3, 4).
const Entry kEntries[3][3] = {
    {Call<uint8_t, ResizeImage8uC1>, Call<uint8_t, ResizeImage8uC3>, Call<uint8_t, ResizeImage8uC4>},
    {Call<uint16_t, ResizeImage16uC1>, Call<uint16_t, ResizeImage16uC3>, Call<uint16_t, ResizeImage16uC4>},
    {Call<float, ResizeImage32fC1>, Call<float, ResizeImage32fC3>, Call<float, ResizeImage32fC4>},
};

int DepthIndex(int bits)
{
    return bits == 8 ? 0 : bits == 16 ? 1 : bits == 32 ? 2 : -1;
}

int LayoutIndex(int channels)
{
    return channels == 1 ? 0 : channels == 3 ? 1 : channels == 4 ? 2 : -1;
}

struct KitDeleter
{
    void operator()(uint8_t* p) const { KitFree(p); }
};

// Bands of an area reduction: about 64 source rows each (one destination row
// at least), and the source rows a band reads, with two rows of margin for the
// rounding of its edges.
struct Bands
{
    int height, rows, perBand;

    Bands(int h, int r) : height(h), rows(r), perBand(std::max(1, int(64.0 * r / h))) {}
    int end(int top) const { return top + std::min(perBand, rows - top); }
    int firstRow(int top) const
    {
        return std::max(0, int(std::floor(double(top) * height / rows)) - 2);
    }
    int endRow(int end) const
    {
        return int(std::min<int64_t>(height, int64_t(std::ceil(double(end) * height / rows)) + 2));
    }
};

// Bytes of the work buffer of the largest call (for area reductions their
// sizes depend on the widths only).
GflError WorkSize(int width, int cols, int srcRows, int dstRows, int channels, int interpolation, int32_t* size)
{
    const PrimitiveStatus status = ResizeBufferSize(ImageRect{0, 0, width, srcRows}, ImageRect{0, 0, cols, dstRows},
                                                    channels, interpolation, size);
    if (status == StatusSizeError)  // the work buffer would reach 2^31 bytes
        return GFL_ERROR_NO_MEMORY;
    if (status < 0)
        return GFL_ERROR_BAD_PARAMETERS;
    if (*size < 1)
        *size = 1;
    return GFL_NO_ERROR;
}

// The work buffer of a whole-picture call, from the hooks.
GflError WorkBuffer(int width, int cols, int srcRows, int dstRows, int channels, int interpolation,
                    std::unique_ptr<uint8_t, KitDeleter>* buffer)
{
    int32_t size = 0;
    if (const GflError e = WorkSize(width, cols, srcRows, dstRows, channels, interpolation, &size))
        return e;
    buffer->reset(static_cast<uint8_t*>(KitMalloc(size_t(size))));
    return *buffer ? GFL_NO_ERROR : GFL_ERROR_NO_MEMORY;
}

// Source rows of the largest band.
int LargestBand(const Bands& bands)
{
    int most = 0;
    for (int top = 0; top < bands.rows; top = bands.end(top))
        most = std::max(most, bands.endRow(bands.end(top)) - bands.firstRow(top));
    return most;
}
}  // namespace

int ResizeInterpolation(int width, int height, int cols, int rows, bool nearest)
{
    if (nearest)
        return InterpNearest;
    return cols < width && rows < height ? InterpSuperSample : InterpCubic;
}

bool AreaReduces(int width, int height, int cols, int rows)
{
    return (cols < width || rows < height) && cols <= width && rows <= height;
}

GflError ReducePixels(const uint8_t* src, int width, int height, int srcStep, uint8_t* dst, int cols, int rows,
                      int dstStep, int channels, int bits)
{
    if (!src || !dst)
        return GFL_ERROR_BAD_PARAMETERS;
    BandReducer reducer(width, height, dst, cols, rows, dstStep, channels, bits);
    if (const GflError e = reducer.start())
        return e;
    for (int y = 0; y < height; ++y)
        if (const GflError e = reducer.putRow(src + ptrdiff_t(y) * srcStep))
            return e;
    return GFL_NO_ERROR;
}

GflError ResizePixels(const uint8_t* src, int width, int height, int srcStep, uint8_t* dst, int cols, int rows,
                      int dstStep, int channels, int bits, bool nearest)
{
    const int depth = DepthIndex(bits), layout = LayoutIndex(channels);
    if (!src || !dst || depth < 0 || layout < 0 || width < 1 || height < 1 || cols < 1 || rows < 1)
        return GFL_ERROR_BAD_PARAMETERS;
    const Entry entry = kEntries[depth][layout];
    const int interpolation = ResizeInterpolation(width, height, cols, rows, nearest);
    std::unique_ptr<uint8_t, KitDeleter> buffer;
    if (interpolation != InterpSuperSample)
    {
        if (const GflError e = WorkBuffer(width, cols, height, rows, channels, interpolation, &buffer))
            return e;
        return entry(src, width, height, 0, height, srcStep, dst, cols, rows, 0, rows, dstStep, interpolation,
                     buffer.get()) < 0
                   ? GFL_ERROR_BAD_PARAMETERS
                   : GFL_NO_ERROR;
    }
    const Bands bands(height, rows);
    if (const GflError e = WorkBuffer(width, cols, LargestBand(bands), std::min(rows, bands.perBand), channels,
                                      interpolation, &buffer))
        return e;
    for (int top = 0; top < rows; top = bands.end(top))
    {
        const int end = bands.end(top), first = bands.firstRow(top), last = bands.endRow(end);
        if (entry(src + ptrdiff_t(first) * srcStep, width, height, first, last - first, srcStep, dst, cols, rows, top,
                  end - top, dstStep, interpolation, buffer.get()) != StatusNoError)
            return GFL_ERROR_BAD_PARAMETERS;
    }
    return GFL_NO_ERROR;
}

BandReducer::BandReducer(int width, int height, uint8_t* dst, int cols, int rows, int dstStep, int channels,
                         int bits)
    : m_width(width), m_height(height), m_dst(dst), m_cols(cols), m_rows(rows), m_dstStep(dstStep),
      m_channels(channels), m_bits(bits)
{
}

GflError BandReducer::start()
{
    if (DepthIndex(m_bits) < 0 || LayoutIndex(m_channels) < 0 || m_width < 1 || m_height < 1 || m_cols < 1 ||
        m_rows < 1 || !AreaReduces(m_width, m_height, m_cols, m_rows))
        return GFL_ERROR_BAD_PARAMETERS;
    // The area average needs both sides to shrink: a side that keeps its
    // size is doubled, each pixel repeated, so that halving it gives every
    // pixel back as it was. Sizes are checked before they multiply: a row,
    // doubled or not, stays below a record's limit.
    m_pixel = size_t(m_channels) * size_t(m_bits / 8);
    const bool sameWidth = m_cols == m_width;
    if (m_width > (kMaxPixelBytes - 1) / int64_t(m_pixel) / (sameWidth ? 2 : 1))
        return GFL_ERROR_NO_MEMORY;
    if (sameWidth)
    {
        m_doubled = true;
        m_width *= 2;
    }
    if (m_rows == m_height)
    {
        if (m_height > INT32_MAX / 2)
            return GFL_ERROR_NO_MEMORY;
        m_repeat = 2;
        m_height *= 2;
    }
    m_line = size_t(m_width) * m_pixel;
    const Bands bands(m_height, m_rows);
    const int most = LargestBand(bands);
    int32_t size = 0;
    if (const GflError e = WorkSize(m_width, m_cols, most, std::min(m_rows, bands.perBand), m_channels,
                                    InterpSuperSample, &size))
        return e;
    // The band, the work row and the doubled row are made as rows come (the
    // work row with the first band call): a picture whose data ends first
    // never needs them. Whether they fit the bound is told at the first row.
    m_workSize = size_t(size);
    m_bandLimit = m_line * size_t(most);  // below 2^31 x 2^31
    m_held = int64_t(m_bandLimit) + int64_t(m_workSize) + (sameWidth ? int64_t(m_line) : 0);
    return GFL_NO_ERROR;
}

GflError BandReducer::putRow(const uint8_t* row)
{
    if (m_received == 0 && m_held >= kMaxThumbnailBandBytes)
        return GFL_ERROR_NO_MEMORY;
    if (m_doubled)
    {
        m_wide.resize(m_line);
        const size_t width = m_line / (2 * m_pixel);
        for (size_t x = 0; x < width; ++x)
        {
            std::memcpy(m_wide.data() + 2 * x * m_pixel, row + x * m_pixel, m_pixel);
            std::memcpy(m_wide.data() + (2 * x + 1) * m_pixel, row + x * m_pixel, m_pixel);
        }
        row = m_wide.data();
    }
    for (int i = 0; i < m_repeat; ++i)
        if (const GflError e = feed(row))
            return e;
    return GFL_NO_ERROR;
}

GflError BandReducer::feed(const uint8_t* row)
{
    if (m_received >= m_height || m_nextDstRow >= m_rows)
        return GFL_NO_ERROR;
    const Bands bands(m_height, m_rows);
    const size_t needed = size_t(m_bandRows + 1) * m_line;
    if (needed > m_bandLimit)
        return GFL_ERROR_BAD_PARAMETERS;  // the band was sized for every call
    // The band grows with the rows that come, so that a picture whose data
    // ends early costs no more than what it held.
    if (needed > m_band.size())
        m_band.resize(std::min(m_bandLimit, std::max(needed, 2 * m_band.size())));
    std::memcpy(m_band.data() + size_t(m_bandRows) * m_line, row, m_line);
    ++m_bandRows;
    ++m_received;
    while (m_nextDstRow < m_rows)
    {
        const int top = m_nextDstRow, end = bands.end(top);
        const int first = bands.firstRow(top), last = bands.endRow(end);
        if (m_received < last)
            return GFL_NO_ERROR;
        if (first < m_bandFirst)
            return GFL_ERROR_BAD_PARAMETERS;
        const Entry entry = kEntries[DepthIndex(m_bits)][LayoutIndex(m_channels)];
        if (m_work.empty())
            m_work.resize(m_workSize);
        const PrimitiveStatus status =
            entry(m_band.data() + size_t(first - m_bandFirst) * m_line, m_width, m_height, first, last - first,
                  int(m_line), m_dst, m_cols, m_rows, top, end - top, m_dstStep, InterpSuperSample, m_work.data());
        // A footprint the resampler cannot count (more than 2^24 rows into
        // one) is a picture too large, not a fault of the caller's.
        if (status == StatusSizeError)
            return GFL_ERROR_NO_MEMORY;
        if (status != StatusNoError)
            return GFL_ERROR_BAD_PARAMETERS;
        m_nextDstRow = end;
        if (end < m_rows)
        {
            // Keep the rows from the next band's first one on.
            const int keepFrom = bands.firstRow(end);
            const int drop = std::min(m_bandRows, std::max(0, keepFrom - m_bandFirst));
            std::memmove(m_band.data(), m_band.data() + size_t(drop) * m_line, size_t(m_bandRows - drop) * m_line);
            m_bandRows -= drop;
            m_bandFirst += drop;
        }
    }
    return GFL_NO_ERROR;
}
}  // namespace imagekit
