// Resampling through the primitive library, so that the kit, its thumbnails
// and the image container give the same pixels. Area reductions of a whole
// picture run in bands of destination rows (ResizeBands.h), whose arithmetic
// a thumbnail's RowReducer restates row by row.
#include "imagekit/PixelResize.h"

#include "imagekit/ResizeBands.h"
#include "imagekit/RowReducer.h"

#include "primitives/Primitives.h"

#include <algorithm>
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
    const BandFactors f(width, height, cols, rows, first);
    return Entry(reinterpret_cast<const T*>(src), ImageSize{width, count}, srcStep, ImageRect{0, 0, width, count},
                 reinterpret_cast<T*>(dst), dstStep, ImageRect{0, dstTop, cols, dstCount}, f.x, f.y, 0.0, f.yShift,
                 interpolation, buffer);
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
    RowReducer reducer(width, height, dst, cols, rows, dstStep, channels, bits);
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
}  // namespace imagekit
