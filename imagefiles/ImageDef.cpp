// ImageDef: fields, getters, the high-resolution thumbnail and the cache hand-off.
#include "imagefiles/ImageDef.h"

#include "imagefiles/ImageDefCache2.h"
#include "ZImage/ZImage.h"

#include <QFileInfo>

#include <atomic>

namespace
{
// Atomic, since a test may set it while another thread makes a thumbnail.
std::atomic<bool> failHighResThumbnail{false};
}

ImageDef::ImageDef() = default;

ImageDef::~ImageDef()
{
    // Before the members go: the cache reads nothing of the description here,
    // but its versions must not outlive it.
    if (ImageDefCache2* cache = ImageDefCache2::Instance())
        cache->Remove(this);
    delete highRes;
}

QString ImageDef::FileName() const
{
    return path;
}

QString ImageDef::ShortFileName() const
{
    return QFileInfo(path).fileName();
}

QString ImageDef::PathName() const
{
    return QFileInfo(path).path();
}

int ImageDef::nRows() const
{
    return rows;
}

int ImageDef::nCols() const
{
    return cols;
}

int ImageDef::nBands() const
{
    return bands;
}

int ImageDef::nDepth() const
{
    return depth;
}

bool ImageDef::HasExif() const
{
    return shootingValid;
}

bool ImageDef::HasICC() const
{
    return hasIcc;
}

bool ImageDef::IsRaw() const
{
    return isRaw;
}

const QImage& ImageDef::GetThumbnail() const
{
    return thumbnail;
}

bool ImageDef::HasBracket() const
{
    return !brackets.isEmpty();
}

float ImageDef::GetFocal() const
{
    // 0 stands for no shooting information.
    return HasExif() ? static_cast<float>(shooting.focal35mm) : 0.0f;
}

ZImage* ImageDef::Lock(int cols, int rows, bool keepDepth)
{
    // The size and depth flag identify the version, so Unlock has to be given the same three
    // values.
    return ImageDefCache2::CheckedInstance()->Lock(this, cols, rows, keepDepth);
}

void ImageDef::Unlock(int cols, int rows, bool keepDepth)
{
    ImageDefCache2::CheckedInstance()->Unlock(this, cols, rows, keepDepth);
}

void ImageDef::FailHighResThumbnailForTests(bool fail)
{
    failHighResThumbnail = fail;
}

void ImageDef::SetHighResThumbnail(const ZImage& picture)
{
    // Thrown before anything changes, so an earlier thumbnail stays intact.
    if (failHighResThumbnail)
        ZTHROW(kInvalidBitmap);
    if (!highRes)
        highRes = new ZImage();
    const int w = picture.getNCols();
    const int h = picture.getNRows();
    int f = 1;
    // Doubles until one side is at most 96 or the factor is 32. 1000 x 500 stops at 8 and gives
    // 125 x 62; 6000 x 4000 stops at the limit with 187 x 125. Both sides exceed 96 before each
    // doubling, so neither can be halved to zero.
    while (w / f > kThumbnailSize && h / f > kThumbnailSize && f != 32)
        f *= 2;
    picture.Resize(*highRes, w / f, h / f, 1);
    if (highRes->getNDepth() != 8)
    {
        // The conversion writes to a separate picture, which is then copied back.
        ZImage eight;
        highRes->ConvertTo(eight, static_cast<uint16_t>(highRes->getType()), 8);
        highRes->Copy(eight);
    }
    // Set last, so an exception above does not mark the thumbnail as made.
    highResMade = true;
}
