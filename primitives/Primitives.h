// The image primitive library: every type, status code and entry point that the
// rest of the system uses. Callers include this header only.
//
// Conventions shared by every entry:
// - An image is a pointer to the first element of the region's top-left pixel and
//   a signed 32-bit row step in bytes (the resize entries take the whole image's
//   first pixel and their regions as ImageRect).
// - Arguments: source image, destination image, region size, then the
//   operation's own values. Checks run in the order: null pointers, region size,
//   row steps, operation values; the first failing check decides the result.
// - Every entry that can fail returns a PrimitiveStatus: 0 success, negative an
//   error with nothing written, positive a warning. The library never throws.
// - Each entry jumps to the implementation chosen for the processor once, by
//   InitPrimitiveDispatch, at start-up.
#pragma once

#include <cstdint>

struct ImageSize
{
    int32_t width;
    int32_t height;
};

struct ImageRect
{
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

using PrimitiveStatus = int32_t;

enum : PrimitiveStatus
{
    StatusNoError = 0,
    StatusSizeError = -6,
    StatusNullPointerError = -8,
    StatusMemoryError = -9,
    StatusDivisionByZero = -10,
    StatusRangeError = -13,
    StatusStepError = -14,
    StatusInterpolationError = -22,
    StatusResizeFactorError = -23,
    StatusMaskSizeError = -33,
    StatusChannelError = -53,
    StatusChannelOrderError = -60,
    StatusStrideError = -182,
    StatusSingularMatrix = -195,
    StatusCountError = -203,
    // An operation of the library that this build does not provide yet.
    StatusNotImplemented = -1000,

    StatusNothingToDo = 1,
    StatusCpuNotRecognised = 20,
    StatusUnknownCpuCode = 21,
    StatusRoiOutsideSource = 29,
    StatusCpuInfoUnavailable = 36,
};

// The slot of every dispatch table.
enum CpuVariant : int32_t
{
    CpuVariantBaseline = 0,
    CpuVariantSse3 = 1,
    CpuVariantSsse3 = 2,
    CpuVariantSse41 = 3,
};
constexpr int CpuVariantCount = 4;

// Bits of the processor feature mask.
enum : uint64_t
{
    CpuFeatureMmx = 1ull << 0,
    CpuFeatureSse = 1ull << 1,
    CpuFeatureSse2 = 1ull << 2,
    CpuFeatureSse3 = 1ull << 3,
    CpuFeatureSsse3 = 1ull << 4,
    CpuFeatureMovbe = 1ull << 5,
    CpuFeatureSse41 = 1ull << 6,
    CpuFeatureSse42 = 1ull << 7,
    CpuFeatureAvx = 1ull << 8,
    CpuFeatureAvxOsSupport = 1ull << 9,
    CpuFeatureAes = 1ull << 10,
    CpuFeaturePclmulqdq = 1ull << 11,
};

// The variant every entry jumps to; 0 (baseline) until InitPrimitiveDispatch runs.
extern int32_t PrimitiveVariantIndex;

// Processor query and variant choice.
PrimitiveStatus InitPrimitiveDispatch();
PrimitiveStatus SelectPrimitiveVariant(int32_t cpuCode);
PrimitiveStatus GetCpuInfo(uint64_t* featureMask, uint32_t words[4]);
int32_t HasCpuFeature(uint64_t featureBits);
int32_t QueryCpuFeatures(uint64_t* featureMask);
void CpuId(uint32_t words[4], int32_t leaf, int32_t subleaf);
int32_t CpuIdAvailable();
int32_t OsSavesAvxState();
int32_t IsGenuineIntelCpu();

// 32-byte aligned blocks (the allocator's own address sits in the 8 bytes below).
void* AlignedMalloc(int32_t byteCount);
void AlignedFree(void* block);
int32_t* VectorAlloc32s(int32_t count);
void VectorFree(void* vector);

// Interpolation word of the resize entries: the low 30 bits hold the mode,
// bits 31 and 30 the edge flags.
enum : int32_t
{
    InterpNearest = 1,
    InterpLinear = 2,
    InterpCubic = 4,
    InterpCubicBSpline = 5,
    InterpCubicCatmullRom = 6,
    InterpCubicBC = 7,
    InterpSuperSample = 8,
    InterpLanczos = 16,
};
constexpr uint32_t InterpEdgeBlend = 0x80000000u;
constexpr uint32_t InterpEdgeFade = 0x40000000u;

// The entry points.
#define PRIM_DECLARE(ret, name, params, args) ret name params;
#define PRIM_SIMD PRIM_DECLARE
#define PRIM_BASE PRIM_DECLARE
#define PRIM_TODO PRIM_DECLARE
#include "primitives/PrimitiveEntries.def"
#undef PRIM_SIMD
#undef PRIM_BASE
#undef PRIM_TODO
#undef PRIM_DECLARE
