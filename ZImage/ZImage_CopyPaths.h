// The per-pixel steps of the container's region copies: for every pair of
// layouts (grey, RGB, RGBA in 8-bit, 16-bit and float) the primitive-library
// calls that convert a region, in their fixed order and with their constants,
// and the temporaries those calls need. Internal to the ZImage library.
//
// A path never fails once its temporaries exist, so a caller allocates them
// first (CopyTemps) and only then lets the path write the destination. Every
// primitive call is still checked (ZCHECK): a failure the checks before it
// did not foresee becomes the container's exception instead of going unseen.
#pragma once

#include "primitives/Primitives.h"

#include <cstdint>

namespace zimage
{
// Throws the container's message for a primitive's error status (negative):
// "Not enough memory" for a memory error, "Invalid Parameter" otherwise, with
// the where-text of the call. Warnings (positive) pass.
void CheckPrimitiveStatus(PrimitiveStatus status, const char* file, int line);
#define ZCHECK(call) ::zimage::CheckPrimitiveStatus((call), __FILE__, __LINE__)

// Depth index: 0 for 8 bits, 1 for 16, 2 for float; -1 for any other depth.
int DepthIndex(int bits);
// Layout index: 0 grey, 1 RGB, 2 RGBA; -1 for any other bitmap type.
int LayoutIndex(int type);

// Layouts of the primitive-library temporaries a path uses.
enum class TempLayout : uint8_t
{
    None,
    U8C1,
    U8C3,
    U16C1,
    U16C3,
    U16C4,
    F32C1,
    F32C3,
    F32C4,
};

// One run of a path: the source and destination regions, their size, and the
// temporaries of that size (null where the path needs none).
struct CopyRun
{
    const uint8_t* src;
    int32_t srcStep;
    uint8_t* dst;
    int32_t dstStep;
    ImageSize size;
    uint8_t* t = nullptr;
    int32_t tStep = 0;
    uint8_t* t2 = nullptr;
    int32_t t2Step = 0;
};

struct CopyPath
{
    TempLayout t;
    TempLayout t2;
    void (*run)(const CopyRun&);
};

// The path from one layout into another (indices as above, all valid).
const CopyPath& FindCopyPath(int srcDepth, int srcLayout, int dstDepth, int dstLayout);

// The path from the alpha channel of a four-channel region into a grey region:
// the run's src is the address of the first pixel's alpha sample.
const CopyPath& FindAlphaPath(int srcDepth, int dstDepth);

// The temporaries of one run, released when this goes out of scope.
class CopyTemps
{
public:
    CopyTemps() = default;
    ~CopyTemps();
    CopyTemps(const CopyTemps&) = delete;
    CopyTemps& operator=(const CopyTemps&) = delete;

    // Allocates the path's temporaries at run.size and puts them into run;
    // false when one cannot be had (none is kept then).
    bool Allocate(const CopyPath& path, CopyRun& run);

private:
    void* t = nullptr;
    void* t2 = nullptr;
};
}  // namespace zimage
