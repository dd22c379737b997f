// Resampling of whole pixel blocks through the primitive library, so that the
// kit, its thumbnails and the image container give the same pixels.
#include "imagekit/ImageKit.h"

#include "primitives/Primitives.h"

#include <memory>

namespace imagekit
{
namespace
{
template <typename T, auto Entry>
PrimitiveStatus Call(const uint8_t* src, int w, int h, int srcStep, uint8_t* dst, int cols, int rows, int dstStep,
                     int interpolation, uint8_t* buffer)
{
    return Entry(reinterpret_cast<const T*>(src), ImageSize{w, h}, srcStep, ImageRect{0, 0, w, h},
                 reinterpret_cast<T*>(dst), dstStep, ImageRect{0, 0, cols, rows}, double(cols) / w,
                 double(rows) / h, 0.0, 0.0, interpolation, buffer);
}

using Entry = PrimitiveStatus (*)(const uint8_t*, int, int, int, uint8_t*, int, int, int, int, uint8_t*);

// Indexed by depth (8, 16, float) and samples per pixel (1, 3, 4).
const Entry kEntries[3][3] = {
    {Call<uint8_t, ResizeImage8uC1>, Call<uint8_t, ResizeImage8uC3>, Call<uint8_t, ResizeImage8uC4>},
    {Call<uint16_t, ResizeImage16uC1>, Call<uint16_t, ResizeImage16uC3>, Call<uint16_t, ResizeImage16uC4>},
    {Call<float, ResizeImage32fC1>, Call<float, ResizeImage32fC3>, Call<float, ResizeImage32fC4>},
};

struct KitDeleter
{
    void operator()(uint8_t* p) const { KitFree(p); }
};
}  // namespace

int ResizeInterpolation(int width, int height, int cols, int rows, bool nearest)
{
    if (nearest)
        return InterpNearest;
    return cols < width && rows < height ? InterpSuperSample : InterpCubic;
}

GflError ResizePixels(const uint8_t* src, int width, int height, int srcStep, uint8_t* dst, int cols, int rows,
                      int dstStep, int channels, int bits, bool nearest)
{
    const int depth = bits == 8 ? 0 : bits == 16 ? 1 : bits == 32 ? 2 : -1;
    const int layout = channels == 1 ? 0 : channels == 3 ? 1 : channels == 4 ? 2 : -1;
    if (!src || !dst || depth < 0 || layout < 0 || width < 1 || height < 1 || cols < 1 || rows < 1)
        return GFL_ERROR_BAD_PARAMETERS;
    const int interpolation = ResizeInterpolation(width, height, cols, rows, nearest);
    int32_t bufferSize = 0;
    const PrimitiveStatus sizeStatus = ResizeBufferSize(ImageRect{0, 0, width, height}, ImageRect{0, 0, cols, rows},
                                                        channels, interpolation, &bufferSize);
    if (sizeStatus == StatusSizeError)  // the work buffer would reach 2^31 bytes
        return GFL_ERROR_NO_MEMORY;
    if (sizeStatus < 0)
        return GFL_ERROR_BAD_PARAMETERS;
    std::unique_ptr<uint8_t, KitDeleter> buffer(static_cast<uint8_t*>(KitMalloc(bufferSize > 0 ? bufferSize : 1)));
    if (!buffer)
        return GFL_ERROR_NO_MEMORY;
    const PrimitiveStatus status =
        kEntries[depth][layout](src, width, height, srcStep, dst, cols, rows, dstStep, interpolation, buffer.get());
    return status < 0 ? GFL_ERROR_BAD_PARAMETERS : GFL_NO_ERROR;
}
}  // namespace imagekit
