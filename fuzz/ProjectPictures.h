// The pictures the project file seeds name, relative to the project's folder:
// a full sphere, a partial panorama and a nadir picture. The seed maker writes
// them beside the seeds, the project target beside its input, and the project
// corpus test beside the findings it replays.
#pragma once

#include "imagekit/Bitmap.h"
#include "imagekit/ImageKit.h"

#include <string>

namespace fuzz
{
constexpr const char* kSpherePicture = "sphere.jpg";
constexpr const char* kPartialPicture = "partial.jpg";
constexpr const char* kNadirPicture = "nadir.png";

// Writes the three pictures into folder; false when one cannot be written.
inline bool WriteProjectPictures(const std::string& folder)
{
    struct Picture
    {
        const char* name;
        int width, height;
        const char* format;
    };
    for (const Picture& p : {Picture{kSpherePicture, 64, 32, "jpeg"}, Picture{kPartialPicture, 48, 16, "jpeg"},
                             Picture{kNadirPicture, 16, 16, "png"}})
    {
        GflBitmap* b = nullptr;
        if (imagekit::NewBitmap(GFL_RGB, p.width, p.height, 8, 4, true, &b) != GFL_NO_ERROR)
            return false;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width * 3; ++x)
                b->Data[size_t(y) * b->BytesPerLine + size_t(x)] = uint8_t(x * 5 + y * 3);
        GflSaveParams params;
        DefaultSaveParams(&params);
        params.FormatIndex = FormatIndexByName(p.format);
        const GflError e = SaveBitmap((folder + "/" + p.name).c_str(), b, &params);
        FreeBitmap(b);
        if (e != GFL_NO_ERROR)
            return false;
    }
    return true;
}
}  // namespace fuzz
