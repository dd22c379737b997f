// Shooting information from the kit's EXIF lists.
#include "imagefiles/ImageDef.h"

#include "imagefiles/LensIDProperties.h"

float ParseExifRational(const char*)
{
    return 0.0f;
}

void ImageDef::ParseShootingInformation(const GflExifTagList*, const GflExifEntryList*)
{
}

int ImageDef::IsFisheyeLens(const QString& maker, const QString& lensIdentifier)
{
    if (lensIdentifier.trimmed().isEmpty())
        return -1;
    return lensIDProperties.GetModel(maker, lensIdentifier);
}
