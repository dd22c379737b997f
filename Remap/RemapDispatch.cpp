// The fast path's choice of kernels and its view constants.
#include "Remap/Camera.h"
#include "Remap/RemapKernels.h"
#include "ZImage/ZImage.h"
#include "primitives/Primitives.h"

#include <cmath>

namespace remapkernels {
namespace baseline { extern const RemapKernels kKernels; }
namespace sse41 { extern const RemapKernels kKernels; }
namespace avx2 { extern const RemapKernels kKernels; }
} // namespace remapkernels

namespace {

const double kPi = 3.141592653589793;

bool Bit(uint32_t word, int bit) { return (word >> bit) & 1u; }

RemapVariant QueryBestVariant()
{
    if (!CpuIdAvailable())
        return RemapVariantBaseline;
    uint32_t w[4];
    CpuId(w, 0, 0);
    const uint32_t highestLeaf = w[0];
    CpuId(w, 1, 0);
    const bool sse41 = Bit(w[2], 19);
    // AVX2 needs the processor's flag and the operating system saving the YMM registers.
    if (sse41 && highestLeaf >= 7 && OsSavesAvxState()) {
        CpuId(w, 7, 0);
        if (Bit(w[1], 5))
            return RemapVariantAvx2;
    }
    return sse41 ? RemapVariantSse41 : RemapVariantBaseline;
}

} // namespace

RemapVariant RemapBestVariant()
{
    // Asked on every run: a few CPUID instructions, far below the cost of a view,
    // and tests may play another processor in between.
    return QueryBestVariant();
}

RemapVariant RemapUsableVariant(RemapVariant variant)
{
    const RemapVariant best = RemapBestVariant();
    return variant >= RemapVariantBaseline && variant <= best ? variant : best;
}

const char* RemapVariantName(RemapVariant variant)
{
    switch (variant) {
    case RemapVariantAvx2: return "avx2";
    case RemapVariantSse41: return "sse41";
    default: return "baseline";
    }
}

const RemapKernels& RemapKernelsFor(RemapVariant variant)
{
    switch (variant) {
    case RemapVariantAvx2: return remapkernels::avx2::kKernels;
    case RemapVariantSse41: return remapkernels::sse41::kKernels;
    default: return remapkernels::baseline::kKernels;
    }
}

bool RemapFastApplies(const Camera& camera, int method, const ZImage& src)
{
    // k1 = 0 makes the distortion table the identity, whatever k2 and k3 are. The
    // sampler compares positions with the size in single precision.
    const int kExactInFloat = 1 << 24;
    return method == 1 && camera.type == 0 && camera.k1 == 0.0 && src.bitsPerComponent() <= 8 &&
           (src.bytesPerPixel() == 3 || src.bytesPerPixel() == 4) && src.width() <= kExactInFloat &&
           src.height() <= kExactInFloat;
}

RemapFastView MakeRemapFastView(const Camera& camera, const ZImage& src, ZImage& dst, const RemapRows& reference)
{
    RemapFastView v;
    // The ray of pixel (i, j) is backward * (j, i, 1) (column-major 3 x 3).
    const double* B = camera.backward.data;
    for (int k = 0; k < 3; ++k) {
        v.rowStep[k] = B[k];
        v.column[k] = B[3 + k];
        v.origin[k] = B[6 + k];
    }
    const int width = src.width();
    const int height = src.height();
    v.xScale = width / (2.0 * kPi);
    v.yScale = height / kPi;
    v.xLimit = width + 1.0;
    v.yLimit = height + 1.0;
    v.src = src.getData(0, 0);
    v.srcWidth = width;
    v.srcHeight = height;
    v.srcBytesPerLine = src.bytesPerLine();
    v.srcBytesPerPixel = src.bytesPerPixel();
    const int64_t end = static_cast<int64_t>(height - 1) * v.srcBytesPerLine +
                        static_cast<int64_t>(width) * v.srcBytesPerPixel;
    v.lastEightByteLoad = static_cast<int32_t>(end - 8);
    v.dst = dst.getData(0, 0);
    v.dstBytesPerLine = dst.bytesPerLine();
    v.reference = &reference;
    return v;
}
