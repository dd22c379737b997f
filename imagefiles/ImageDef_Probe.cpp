// The probe: a picture file's description from a small thumbnail and the
// file information, never a full decode.
#include "imagefiles/ImageDef.h"

#include "imagefiles/CameraProperties.h"
#include "imagefiles/LensIDProperties.h"
#include "imagekit/ImageKit.h"
#include "ZImage/ZImage.h"

#include <QByteArray>
#include <QDebug>

#include <exception>
#include <memory>

namespace
{
// Refused by name alone, before the file is opened.
const char* const kRefusedEndings[] = {".THM", ".PSB", ".PSD"};

template <size_t N>
bool EndsWithAny(const QString& path, const char* const (&endings)[N])
{
    for (const char* ending : endings)
        if (path.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    return false;
}

// What the kit handed out, released on every way out of the probe.
struct ProbeResources
{
    GflBitmap* thumbnail = nullptr;
    GflFileInformation info{};
    bool haveInfo = false;
    ImageDef* made = nullptr;
    GflExifTagList* tags = nullptr;
    GflExifEntryList* entries = nullptr;

    // Runs on refusal, exception and success alike, so a field released early or handed over must
    // be set to null first. The file information is freed only if the load filled it.
    ~ProbeResources()
    {
        FreeExifTags(tags);
        FreeExifEntries(entries);
        FreeBitmap(thumbnail);
        if (haveInfo)
            FreeFileInformation(&info);
        delete made;
    }
};

// Either the colour model or the description text is enough to refuse. The text is read no further
// than its array, so it need not end in a zero. A one-component grey file is refused by the last
// test.
bool Refused(const GflFileInformation& info)
{
    const QString description = QString::fromLatin1(info.Description, int(qstrnlen(info.Description, sizeof info.Description)));
    if (info.ColorModel == GFL_CM_LAB || description.contains(QLatin1String("LAB"), Qt::CaseInsensitive))
        return true;
    if (info.ColorModel == GFL_CM_CMYK || description.contains(QLatin1String("CMYK"), Qt::CaseInsensitive))
        return true;
    return info.ComponentsPerPixel != 3 && info.ComponentsPerPixel != 4;
}

// The reduction of a W x H picture by the first of 32, 16, ... 1 that keeps a
// side at 96 pixels or more.
int PlaceholderFactor(int width, int height)
{
    // 6000 x 4000 stops at 32, since 6000 / 32 = 187; 1000 x 800 gives 31, 62, then 125 at 8. An
    // 80 x 60 picture falls through to 1.
    for (int f = 32; f > 1; f /= 2)
        if (width / f >= ImageDef::kThumbnailSize || height / f >= ImageDef::kThumbnailSize)
            return f;
    return 1;
}
}  // namespace

// On true the caller owns *out; on false it is null. The component count is filled even for a file
// refused for its colours, and tooLarge is set only when the load ran out of memory.
bool ImageDef::IsAPicture(const QString& path, ImageDef** out, int* components, bool* tooLarge)
{
    *out = nullptr;
    if (components)
        *components = 0;
    if (tooLarge)
        *tooLarge = false;
    ProbeResources r;
    try
    {
        cameraProperties.Initialize();
        lensIDProperties.Initialize();

        if (EndsWithAny(path, kRefusedEndings))
            return false;

        GflLoadParams params;
        DefaultLoadParams(&params);
        params.Flags |= 0x10 | 0x2000 | 0x400 | 0x4000 | 0x20;
        params.ColorModel = GFL_RGBA;
        params.DefaultAlpha = 255;

        // Kept in a variable because the raw-name test further down uses its bytes too.
        const QByteArray utf8 = path.toUtf8();
        const GflError loaded = LoadThumbnail(utf8.constData(), kThumbnailSize, kThumbnailSize, &r.thumbnail, &params,
                                              &r.info);
        if (loaded != GFL_NO_ERROR)
        {
            // Nothing is released after a failed load: the pointer is cleared and haveInfo is
            // still false.
            r.thumbnail = nullptr;
            if (tooLarge)
                *tooLarge = loaded == GFL_ERROR_NO_MEMORY;
            return false;
        }
        r.haveInfo = true;
        if (components)
            *components = r.info.ComponentsPerPixel;
        if (Refused(r.info))
            return false;

        // The placeholder is resized from the thumbnail, not decoded from the file; a 6000 x 4000
        // picture gets 187 x 125. If that fails, the probe goes on with a null bitmap.
        GflBitmap* placeholder = nullptr;
        const int f = PlaceholderFactor(r.info.Width, r.info.Height);
        if (ResizeBitmap(r.thumbnail, &placeholder, r.info.Width / f, r.info.Height / f, 3, 0) != 0)
            placeholder = nullptr;
        // Owned at once, so that nothing below can leak it.
        auto placeholderImage = std::make_unique<ZImage>(placeholder);

        // Centred on a transparent square; a failure leaves the fitted size.
        const GflColor transparent{0, 0, 0, 0};
        ResizeCanvas(r.thumbnail, nullptr, kThumbnailSize, kThumbnailSize, 4, &transparent);

        r.made = new ImageDef();
        ImageDef& d = *r.made;
        d.path = path;
        // Size and depth come from the file information, not from the thumbnail, which has its own
        // size.
        d.cols = r.info.Width;
        d.rows = r.info.Height;
        d.bands = r.info.ComponentsPerPixel;
        d.depth = r.info.BitsPerComponent;
        d.thumbnail = ToQImage(r.thumbnail);
        d.highRes = placeholderImage.release();
        d.hasIcc = HasIccProfile(r.thumbnail);
        d.hasIptc = HasIptc(r.thumbnail);
        d.isRaw = imagekit::IsRawFileName(utf8.constData());  // the kit's raw row reads these

        if (::HasExif(r.thumbnail))
        {
            r.tags = GetExifTags(r.thumbnail, 1);
            r.entries = GetExifEntries(r.thumbnail);
            if (r.tags)
                d.ParseShootingInformation(r.tags, r.entries);
            FreeExifTags(r.tags);
            FreeExifEntries(r.entries);
            // Cleared after freeing, or the destructor would free them again.
            r.tags = nullptr;
            r.entries = nullptr;
            const float focal = static_cast<float>(d.shooting.focal35mm);
            if (d.shootingValid)
            {
                // An answer above 1 leaves the lens model as it was. When the table does not
                // decide, 10 mm gives fisheye, while 16 mm or a focal length of 0 gives
                // rectilinear.
                const int kind = IsFisheyeLens(d.shooting.maker, d.shooting.lensIdentifier);
                if (kind == 1)
                    d.lensModel = LensFisheye;
                else if (kind == 0)
                    d.lensModel = LensRectilinear;
                else if (kind < 0)
                    // The lens table does not decide: short lenses are fisheyes.
                    d.lensModel = focal != 0 && focal < 16.0f ? LensFisheye : LensRectilinear;
            }
        }

        *out = r.made;
        // Without this the destructor would delete the description just handed out.
        r.made = nullptr;
        return true;
    }
    catch (const std::exception& e)
    {
        qDebug("CATCHED EXCEPTION in IsAPicture with picture %s, %s", path.toUtf8().constData(), e.what());
    }
    *out = nullptr;
    return false;
}
