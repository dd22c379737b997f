// ZImage: resizing through the kit's resampler (the primitive library), and its start-up.
#include "ZImage/ZImage.h"

#include "ZImage/ZImage_CopyPaths.h"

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

    // Built aside and handed over at the end: dst may be this image, and a
    // failure leaves dst as it was.
    ZImage result(cols, rows, bitmap->Type, bitmap->BitsPerComponent, true);
    const GflError code = imagekit::ResizePixels(bitmap->Data, w, h, int(bitmap->BytesPerLine), result.bitmap->Data,
                                                 cols, rows, int(result.bitmap->BytesPerLine),
                                                 bitmap->ComponentsPerPixel, bitmap->BitsPerComponent, false);
    if (code == GFL_ERROR_NO_MEMORY)
        ZTHROW(kNotEnoughMemory);
    if (code != GFL_NO_ERROR)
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
