// ImageDef: the description of one picture file (size, components, depth,
// thumbnail, raw/ICC/IPTC flags, shooting information, lens kind), made by the
// probe IsAPicture, and the handle through which the picture's decoded pixels
// are locked in the cache (ImageDefCache2).
//
// Path, sizes and flags are fixed once the probe hands a description out; only
// the lens model and the high-resolution thumbnail change afterwards. Lock and
// Unlock may be called from any thread; the cache serialises them.
#pragma once

#include "imagefiles/ShootingInformation.h"
#include "imagefiles/ZIImage.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

class ZImage;
struct GflBitmap;
struct GflExifTagList;
struct GflExifEntryList;

// Kind of lens a picture was taken with; the values are those of lensid.txt.
enum LensModel : int32_t
{
    LensRectilinear = 0,
    LensFisheye = 1,
};

class ImageDef : public QObject, public ZIImage
{
    Q_OBJECT
    Q_INTERFACES(ZIImage)

public:
    // Side of the square thumbnail, and the target of the high-resolution one.
    static constexpr int kThumbnailSize = 96;

    // An empty description: no path, zero sizes, flags false, lens model 0.
    ImageDef();
    // Drops the description from the cache (none of its versions may be locked).
    ~ImageDef() override;

    // Probes the file and, on success, hands a new description (owned by the
    // caller) to *out. Never throws: false with *out null for a refused name,
    // a file the kit cannot read, a Lab or CMYK picture, or one with other
    // than 3 or 4 components. components, when given, receives the components
    // per pixel of a file the kit could read (also when refused), else 0;
    // tooLarge whether the kit refused the file for its size
    // (GFL_ERROR_NO_MEMORY: its thumbnail would pass the kit's bounds).
    static bool IsAPicture(const QString& path, ImageDef** out, int* components = nullptr, bool* tooLarge = nullptr);

    QString FileName() const override;
    QString ShortFileName() const override;
    QString PathName() const override;
    int nRows() const override;
    int nCols() const override;
    int nBands() const override;
    int nDepth() const override;
    bool HasExif() const override;
    bool HasICC() const override;
    bool IsRaw() const override;
    const QImage& GetThumbnail() const override;
    bool HasBracket() const override;
    // The 35 mm equivalent focal length when HasExif, else 0.
    float GetFocal() const override;

    bool HasIPTC() const { return hasIptc; }
    // The labelled EXIF values the parse found; empty without EXIF data.
    const QString& ExifSummary() const { return exifSummary; }
    ShootingInformation GetShootingInformation() const { return shooting; }
    LensModel GetModel() const { return lensModel; }
    void SetModel(LensModel model) { lensModel = model; }

    // The picture at cols x rows (the file's depth with keepDepth, else 8
    // bits), valid until the matching Unlock. Throws the cache's ZException.
    ZImage* Lock(int cols, int rows, bool keepDepth);
    void Unlock(int cols, int rows, bool keepDepth);

    bool HasThumbnailHighRes() const { return highResMade; }
    // Makes the high-resolution thumbnail from decoded pixels: the picture
    // reduced by the smallest power of two up to 32 that brings one side to 96
    // pixels or less, 8 bits per component. Throws ZException of the resize or
    // conversion; the made flag then stays false. The cache calls it.
    void SetHighResThumbnail(const ZImage& picture);
    // The high-resolution thumbnail (after the probe, its placeholder); may be
    // null or empty.
    const ZImage* HighResThumbnail() const { return highRes; }

    // Fills the shooting information, the valid flag and the EXIF summary from
    // the kit's EXIF lists; tags must not be null, entries may be.
    void ParseShootingInformation(const GflExifTagList* tags, const GflExifEntryList* entries);
    // The lens model of the only lens-database entry matching the maker and
    // lens identifier; -1 when none or several match, or when the identifier
    // is empty after trimming.
    static int IsFisheyeLens(const QString& maker, const QString& lensIdentifier);

    // Tests only: makes SetHighResThumbnail throw, to check the cache's recovery.
    static void FailHighResThumbnailForTests(bool fail);

private:
    QString path;
    int32_t rows = 0;
    int32_t cols = 0;
    int32_t bands = 0;
    int32_t depth = 0;
    bool shootingValid = false;
    ShootingInformation shooting;
    QString exifSummary;
    bool hasIcc = false;
    bool hasIptc = false;
    bool isRaw = false;
    LensModel lensModel = LensRectilinear;
    QImage thumbnail;
    bool highResMade = false;
    ZImage* highRes = nullptr;
    QList<QPointer<ImageDef>> brackets;  // nothing fills it yet
};

// A kit bitmap as a 32-bit ARGB picture: 8-bit RGB, BGR, RGBA or BGRA
// bitmaps convert; anything else (null included) gives a 1 x 1 picture.
QImage ToQImage(const GflBitmap* bitmap);

// The number an EXIF value text stands for, read as a fraction when it has one
// ("1/250" gives 0.004, "2.8" 2.8, "F2.8" 0).
float ParseExifRational(const char* text);
