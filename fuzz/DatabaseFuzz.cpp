// The camera and lens tables: the input read as cameras.txt and as
// lensid.txt, then looked up as the probe does.
#include "FuzzSupport.h"

#include "imagefiles/CameraProperties.h"
#include "imagefiles/LensIDProperties.h"

#include <QString>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString cameraFile = QString::fromStdString(fuzz::WriteInput("cameras.txt", data, size));
    const QString lensFile = QString::fromStdString(fuzz::WriteInput("lensid.txt", data, size));
    CameraProperties cameras(cameraFile);
    cameras.GetCropFactor(QStringLiteral("Canon"), QStringLiteral("Canon EOS 350D DIGITAL"));
    // Lookups with the table's own texts (a few: each one walks the table).
    for (int i = 0; i < cameras.Cameras().size() && i < 8; ++i)
        cameras.GetCropFactor(cameras.Cameras()[i].maker, cameras.Cameras()[i].model);
    LensIDProperties lenses(lensFile);
    lenses.Initialize();
    lenses.GetModel(QStringLiteral("NIKON CORPORATION"), QStringLiteral("8"));
    for (int i = 0; i < lenses.Lenses().size() && i < 8; ++i)
        lenses.GetModel(lenses.Lenses()[i].maker, lenses.Lenses()[i].lensIdentifier);
    return 0;
}
