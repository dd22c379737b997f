// Kit bitmap to QImage, row by row (rows may be padded).
#include "imagefiles/ImageDef.h"

#include "imagekit/ImageKit.h"

// Never returns a null image for bad input: a bitmap it cannot convert, or one too large to
// allocate, becomes a single transparent pixel.
QImage ToQImage(const GflBitmap* bitmap)
{
    const bool convertible =
        bitmap && bitmap->Data && bitmap->Width > 0 && bitmap->Height > 0 &&
        (bitmap->ComponentsPerPixel == 3 || bitmap->ComponentsPerPixel == 4) &&
        (bitmap->Type == GFL_RGBA || bitmap->Type == GFL_BGRA || bitmap->Type == GFL_RGB || bitmap->Type == GFL_BGR);
    if (!convertible)
    {
        QImage one(1, 1, QImage::Format_ARGB32);
        one.fill(Qt::transparent);
        return one;
    }
    const bool bgr = bitmap->Type == GFL_BGRA || bitmap->Type == GFL_BGR;
    const bool alpha = bitmap->Type == GFL_RGBA || bitmap->Type == GFL_BGRA;
    // Only red and blue trade places between the layouts; green is at offset 1 in both. BGR bytes
    // 10, 20, 30 become red 30, green 20, blue 10 with alpha 255.
    const int r = bgr ? 2 : 0;
    const int b = bgr ? 0 : 2;
    const int step = bitmap->ComponentsPerPixel;
    QImage out(bitmap->Width, bitmap->Height, QImage::Format_ARGB32);
    if (out.isNull())
    {
        QImage one(1, 1, QImage::Format_ARGB32);
        one.fill(Qt::transparent);
        return one;
    }
    for (int y = 0; y < bitmap->Height; ++y)
    {
        // Each row starts from BytesPerLine, so padding is skipped. Widening y first keeps the
        // product out of 32-bit arithmetic.
        const uint8_t* src = bitmap->Data + static_cast<ptrdiff_t>(y) * bitmap->BytesPerLine;
        QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < bitmap->Width; ++x, src += step)
            dst[x] = qRgba(src[r], src[1], src[b], alpha ? src[3] : 255);
    }
    return out;
}
