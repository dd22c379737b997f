// Inside the kit: one load through a format module.
#pragma once

#include "imagekit/KitModule.h"
#include "imagekit/RecordBuilder.h"

#include <vector>

namespace imagekit
{
class ModuleLoad
{
public:
    // box: the thumbnail box, or 0 x 0 for a full load. info receives what
    // BeginLoad learns; rowDescription names the format when the module gives no text.
    ModuleLoad(const GflLoadParams& params, int boxWidth, int boxHeight, GflFileInformation* info,
               const char* rowDescription)
        : builder(params), boxWidth(boxWidth), boxHeight(boxHeight), info(info), rowDescription(rowDescription)
    {
    }

    RecordBuilder builder;
    int boxWidth;
    int boxHeight;
    GflFileInformation* info;
    const char* rowDescription;
    GflLoadDescription description = {};
    bool begun = false;
    bool ended = false;
    size_t rowBytes = 0;  // bytes a module row holds
    std::vector<uint8_t> swapped;
};

// The kit error a module's load status stands for; status 2 is the caller's.
GflError LoadStatusToError(KitStatus status);
// The kit error a module's save status stands for.
GflError SaveStatusToError(KitStatus status);
}  // namespace imagekit
