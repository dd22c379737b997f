// ZImage: resizing through the primitive library, and its start-up.
#include "ZImage/ZImage.h"

#include <memory>

namespace
{
struct KitFreeDeleter
{
    void operator()(uint8_t* p) const { KitFree(p); }
};

template <typename T, typename Entry>
PrimitiveStatus CallEntry(Entry entry, const ZImage& src, ZImage& dst, int interpolation,
                          uint8_t* buffer)
{
    const int w = src.width(), h = src.height();
    const int cols = dst.width(), rows = dst.height();
    return entry(reinterpret_cast<const T*>(src.getData(0, 0)), ImageSize{w, h}, src.bytesPerLine(),
                 ImageRect{0, 0, w, h}, reinterpret_cast<T*>(dst.getData(0, 0)), dst.bytesPerLine(),
                 ImageRect{0, 0, cols, rows}, double(cols) / w, double(rows) / h, 0.0, 0.0,
                 interpolation, buffer);
}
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

    int channels = 0;
    switch (bitmap->Type)
    {
    case GFL_GREY: channels = 1; break;
    case GFL_RGB: channels = 3; break;
    case GFL_RGBA: channels = 4; break;
    default: ZTHROW(kInvalidBitmap);
    }
    const int bits = bitmap->BitsPerComponent;
    if (bits != 8 && bits != 16 && bits != 32)
        ZTHROW(kInvalidBitmap);

    if (cols < 1 || rows < 1)
        ZTHROW(kInvalidParameter);

    const int interpolation = (cols < w && rows < h) ? InterpSuperSample : InterpCubic;
    int32_t bufferSize = 0;
    const PrimitiveStatus sizeStatus = ResizeBufferSize(ImageRect{0, 0, w, h}, ImageRect{0, 0, cols, rows},
                                                        channels, interpolation, &bufferSize);
    if (sizeStatus == StatusSizeError)  // the work buffer would reach 2^31 bytes
        ZTHROW(kNotEnoughMemory);
    if (sizeStatus < 0)
        ZTHROW(kInvalidParameter);

    // Built aside and handed over at the end: dst may be this image, and a
    // failure leaves dst as it was.
    ZImage result(cols, rows, bitmap->Type, bits, true);
    std::unique_ptr<uint8_t, KitFreeDeleter> buffer(static_cast<uint8_t*>(KitMalloc(bufferSize)));
    if (!buffer)
        ZTHROW(kNotEnoughMemory);

    PrimitiveStatus status = StatusNoError;
    uint8_t* work = buffer.get();
    if (bits == 8)
        status = channels == 1   ? CallEntry<uint8_t>(ResizeImage8uC1, *this, result, interpolation, work)
                 : channels == 3 ? CallEntry<uint8_t>(ResizeImage8uC3, *this, result, interpolation, work)
                                 : CallEntry<uint8_t>(ResizeImage8uC4, *this, result, interpolation, work);
    else if (bits == 16)
        status = channels == 1   ? CallEntry<uint16_t>(ResizeImage16uC1, *this, result, interpolation, work)
                 : channels == 3 ? CallEntry<uint16_t>(ResizeImage16uC3, *this, result, interpolation, work)
                                 : CallEntry<uint16_t>(ResizeImage16uC4, *this, result, interpolation, work);
    else
        status = channels == 1   ? CallEntry<float>(ResizeImage32fC1, *this, result, interpolation, work)
                 : channels == 3 ? CallEntry<float>(ResizeImage32fC3, *this, result, interpolation, work)
                                 : CallEntry<float>(ResizeImage32fC4, *this, result, interpolation, work);
    if (status < 0)
        ZTHROW(kInvalidParameter);

    dst.Adopt(result.bitmap);
    result.bitmap = nullptr;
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
