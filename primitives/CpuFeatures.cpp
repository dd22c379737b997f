// Processor feature query and the choice of the primitive variant.
#include "primitives/CpuIdentification.h"
#include "primitives/Primitives.h"

#include <cpuid.h>
#include <cstring>

namespace {

// Asks the processor for its feature bits through a replaceable table of functions, packs them
// into one mask and turns that mask into the index of the primitive variant. InitPrimitiveDispatch
// reaches QueryCpuFeatures through GetCpuInfo, and the first query that succeeds keeps its mask
// for later ones. HasCpuFeature reads the kept mask without filling it, so it answers 0 until a
// query has succeeded. SelectPrimitiveVariant sets the same index from a numeric code and does not
// look at the processor.
void HardwareCpuId(uint32_t words[4], int32_t leaf, int32_t subleaf)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(static_cast<unsigned>(leaf), static_cast<unsigned>(subleaf), a, b, c, d);
    words[0] = a;
    words[1] = b;
    words[2] = c;
    words[3] = d;
}

uint64_t HardwareReadXcr(uint32_t xcr)
{
    uint32_t lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(xcr));
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

int32_t HardwareAvailable() { return 1; }

const CpuIdentification hardware = {HardwareCpuId, HardwareReadXcr, HardwareAvailable};
const CpuIdentification* identification = &hardware;

// Filled once, on the first query, on the main thread before any job thread exists.
uint64_t keptMask = 0;
// Kept apart from the mask because 0 is a valid mask.
int32_t maskReady = 0;

inline bool Bit(uint32_t word, int bit) { return (word >> bit) & 1u; }

} // namespace

void SetCpuIdentification(const CpuIdentification* replacement)
{
    // Only the pointer is kept, so a replacement must live as long as it is installed. The variant
    // index already chosen stays as it is.
    identification = replacement ? replacement : &hardware;
    keptMask = 0;
    maskReady = 0;
}

void CpuId(uint32_t words[4], int32_t leaf, int32_t subleaf)
{
    identification->cpuId(words, leaf, subleaf);
}

int32_t CpuIdAvailable() { return identification->available(); }

int32_t OsSavesAvxState()
{
    uint32_t w[4];
    CpuId(w, 1, 0);
    // Bit 27 has to be tested before XGETBV runs, since the instruction faults when the system has
    // not enabled it.
    if (!Bit(w[2], 27) || !Bit(w[2], 28))
        return 0;
    const uint64_t xcr0 = identification->readXcr(0);
    // Both the SSE and the AVX register state must be enabled: an XCR0 of 7 gives 1, an XCR0 of 3
    // gives 0.
    return ((xcr0 >> 1) & 1u) && ((xcr0 >> 2) & 1u) ? 1 : 0;
}

int32_t IsGenuineIntelCpu()
{
    uint32_t w[4];
    CpuId(w, 0, 0);
    // CPUID spreads the vendor text over EBX, EDX, ECX in that order, hence words 1, 3, 2.
    return std::memcmp(&w[1], "Genu", 4) == 0 && std::memcmp(&w[3], "ineI", 4) == 0 &&
                   std::memcmp(&w[2], "ntel", 4) == 0
               ? 1
               : 0;
}

int32_t QueryCpuFeatures(uint64_t* featureMask)
{
    if (maskReady) {
        *featureMask = keptMask;
        return 1;
    }
    // Nothing is kept on this failure, so a later call tries again.
    if (!CpuIdAvailable())
        return 0;
    uint32_t w[4];
    CpuId(w, 1, 0);
    const uint32_t ecx = w[2], edx = w[3];
    uint64_t mask = 0;
    if (Bit(edx, 23)) mask |= CpuFeatureMmx;
    if (Bit(edx, 25)) mask |= CpuFeatureSse;
    if (Bit(edx, 26)) mask |= CpuFeatureSse2;
    if (Bit(ecx, 0)) mask |= CpuFeatureSse3;
    if (Bit(ecx, 9)) mask |= CpuFeatureSsse3;
    if (Bit(ecx, 22)) mask |= CpuFeatureMovbe;
    if (Bit(ecx, 19)) mask |= CpuFeatureSse41;
    if (Bit(ecx, 20)) mask |= CpuFeatureSse42;
    if (Bit(ecx, 28)) mask |= CpuFeatureAvx;
    if (Bit(ecx, 27) && Bit(ecx, 28) && OsSavesAvxState()) mask |= CpuFeatureAvxOsSupport;
    if (Bit(ecx, 25)) mask |= CpuFeatureAes;
    if (Bit(ecx, 1)) mask |= CpuFeaturePclmulqdq;
    keptMask = mask;
    maskReady = 1;
    *featureMask = mask;
    return 1;
}

PrimitiveStatus GetCpuInfo(uint64_t* featureMask, uint32_t words[4])
{
    uint64_t mask = 0;
    if (!QueryCpuFeatures(&mask))
        return StatusCpuInfoUnavailable;
    if (!featureMask)
        return StatusNullPointerError;
    // The slot may carry a request tag; read it as bytes, whatever its alignment.
    char tag[8];
    // The tag must be copied out first, because the mask is then written over the same eight
    // bytes.
    std::memcpy(tag, featureMask, sizeof tag);
    std::memcpy(featureMask, &mask, sizeof mask);
    if (!words)
        return StatusNoError;
    if (std::memcmp(tag, "getinfoa", 8) == 0)
        CpuId(words, static_cast<int32_t>(words[0]), static_cast<int32_t>(words[2]));
    else
        CpuId(words, 1, 0);
    return StatusNoError;
}

// One matching bit is enough; a caller that needs several features must ask for each alone.
int32_t HasCpuFeature(uint64_t featureBits) { return (keptMask & featureBits) ? 1 : 0; }

PrimitiveStatus InitPrimitiveDispatch()
{
    uint64_t mask = 0; // zeroed, so the slot never looks like a request tag
    if (GetCpuInfo(&mask, nullptr) != StatusNoError)
        PrimitiveVariantIndex = CpuVariantBaseline;
    else if (mask & CpuFeatureSse41)
        PrimitiveVariantIndex = CpuVariantSse41;
    else if (mask & CpuFeatureSsse3)
        PrimitiveVariantIndex = CpuVariantSsse3;
    else if (mask & CpuFeatureSse3)
        PrimitiveVariantIndex = CpuVariantSse3;
    else
        PrimitiveVariantIndex = CpuVariantBaseline;
    // The variant chosen above stays in force even when this status is returned.
    if (!CpuIdAvailable() || !IsGenuineIntelCpu())
        return StatusCpuNotRecognised;
    return StatusNoError;
}

PrimitiveStatus SelectPrimitiveVariant(int32_t cpuCode)
{
    switch (cpuCode) {
    case 0: case 96: case -1:
        PrimitiveVariantIndex = CpuVariantBaseline;
        return StatusNoError;
    case 32: case 66:
        PrimitiveVariantIndex = CpuVariantSse3;
        return StatusNoError;
    case 33: case 34: case 36: case 67:
        PrimitiveVariantIndex = CpuVariantSsse3;
        return StatusNoError;
    case 35: case 37: case 38: case 68: case 69:
        PrimitiveVariantIndex = CpuVariantSse41;
        return StatusNoError;
    default:
        // An unknown code leaves the current variant unchanged.
        return StatusUnknownCpuCode;
    }
}
