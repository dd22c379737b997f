// ZImage: resizing through the primitive library, and its start-up.
#include "ZImage/ZImage.h"

#include "ZImage/ZImage_CopyPaths.h"

#include <memory>

namespace
{
struct KitFreeDeleter
{
    void operator()(uint8_t* p) const { KitFree(p); }
};

template <typename T, auto Entry>
PrimitiveStatus CallEntry(const ZImage& src, ZImage& dst, int interpolation, uint8_t* buffer)
{
    const int w = src.width(), h = src.height();
    const int cols = dst.width(), rows = dst.height();
    return Entry(reinterpret_cast<const T*>(src.getData(0, 0)), ImageSize{w, h}, src.bytesPerLine(),
                 ImageRect{0, 0, w, h}, reinterpret_cast<T*>(dst.getData(0, 0)), dst.bytesPerLine(),
                 ImageRect{0, 0, cols, rows}, double(cols) / w, double(rows) / h, 0.0, 0.0, interpolation,
                 buffer);
}

using ResizeCall = PrimitiveStatus (*)(const ZImage&, ZImage&, int, uint8_t*);

// Indexed by depth (8, 16, float) and layout (grey, RGB, RGBA), as the copy paths are.
const ResizeCall kResizeCalls[3][3] = {
    {CallEntry<uint8_t, ResizeImage8uC1>, CallEntry<uint8_t, ResizeImage8uC3>, CallEntry<uint8_t, ResizeImage8uC4>},
    {CallEntry<uint16_t, ResizeImage16uC1>, CallEntry<uint16_t, ResizeImage16uC3>,
     CallEntry<uint16_t, ResizeImage16uC4>},
    {CallEntry<float, ResizeImage32fC1>, CallEntry<float, ResizeImage32fC3>, CallEntry<float, ResizeImage32fC4>},
};
const int kChannels[3] = {1, 3, 4};
}  // namespace

void ZImage::Resize(ZImage& dst, int cols, int rows, int /*method*/) const
{
    if (!bitmap)
        ZTHROW(kInvalidBitmap);
    const int w = bitmap->Width, h = bitmap->Height;
    if (cols == w && rows == h)
    {
        dst.Copy(*this);
        return;
    }

    const int layout = zimage::LayoutIndex(bitmap->Type);
    if (layout < 0)
        ZTHROW(kInvalidBitmap);
    const int depth = zimage::DepthIndex(bitmap->BitsPerComponent);
    if (depth < 0)
        ZTHROW(kInvalidBitmap);

    if (cols < 1 || rows < 1)
        ZTHROW(kInvalidParameter);

    const int interpolation = (cols < w && rows < h) ? InterpSuperSample : InterpCubic;
    int32_t bufferSize = 0;
    const PrimitiveStatus sizeStatus = ResizeBufferSize(ImageRect{0, 0, w, h}, ImageRect{0, 0, cols, rows},
                                                        kChannels[layout], interpolation, &bufferSize);
    if (sizeStatus == StatusSizeError)  // the work buffer would reach 2^31 bytes
        ZTHROW(kNotEnoughMemory);
    if (sizeStatus < 0)
        ZTHROW(kInvalidParameter);

    // Built aside and handed over at the end: dst may be this image, and a
    // failure leaves dst as it was.
    ZImage result(cols, rows, bitmap->Type, bitmap->BitsPerComponent, true);
    std::unique_ptr<uint8_t, KitFreeDeleter> buffer(static_cast<uint8_t*>(KitMalloc(bufferSize)));
    if (!buffer)
        ZTHROW(kNotEnoughMemory);

    const PrimitiveStatus status = kResizeCalls[depth][layout](*this, result, interpolation, buffer.get());
    if (status < 0)
        ZTHROW(kInvalidParameter);

    dst.TakeOver(result);
}

void ZImage::ResizeInPlace(int cols, int rows, int method)
{
    if (!bitmap)
        ZTHROW(kInvalidBitmap);
    Resize(*this, cols, rows, method);
}

PrimitiveStatus InitPrimitiveLibrary()
{
    return InitPrimitiveDispatch();
}
