// The resize entries: work-buffer size, call checks and the destination
// rectangle, then the driver and, when a flag asks for one, the edge pass.
#include "primitives/ResizeKernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace prim::PRIM_VARIANT {
namespace {

// Turns a resize request into a checked plan and runs it. ResizeBufferSizeImpl tells the caller
// how many bytes of work memory to allocate. A resize call then passes through ResizeSetup, which
// validates the arguments and fills a ResizePlan, ResizeCheckPlan, which compares the plan's real
// memory need with that same byte formula, the driver, and finally an optional edge pass. The
// first status other than StatusNoError ends the call. The size query and the later call must use
// the same regions, channels and interpolation word, since ResizeBufferBytes is evaluated afresh
// in each.
constexpr int32_t ModeMask = 0x3FFFFFFF;
constexpr int64_t Int32Max = std::numeric_limits<int32_t>::max();

// Expects the word with ModeMask already applied; a flag bit left in it would match no case.
bool IsResizeMode(int32_t mode)
{
    switch (mode) {
    case InterpNearest:
    case InterpLinear:
    case InterpCubic:
    case InterpCubicBSpline:
    case InterpCubicCatmullRom:
    case InterpCubicBC:
    case InterpSuperSample:
    case InterpLanczos:
        return true;
    default:
        return false;
    }
}

// Takes the unmasked word, since ModeMask clears the top two bits. The two flags exclude each
// other because ResizeImage runs a single edge pass.
bool HasBothFlags(int32_t interpolation)
{
    const uint32_t word = static_cast<uint32_t>(interpolation);
    return (word & InterpEdgeBlend) && (word & InterpEdgeFade);
}

// For n >= 0 and a positive multiple: RoundUp(17, 16) = 32 / 16 * 16 = 32, while RoundUp(16, 16)
// stays 16 and 0 stays 0.
int64_t RoundUp(int64_t n, int64_t multiple)
{
    return (n + multiple - 1) / multiple * multiple;
}

} // namespace

// Computed in 64 bits, because the products can pass the int32 range; callers compare the result
// with Int32Max before narrowing it. Any change here must still cover what ResizeLayoutWork and
// the super-sampling hook ask for, or ResizeCheckPlan refuses the call.
int64_t ResizeBufferBytes(ImageRect srcRoi, ImageRect dstRoi, int32_t channels, int32_t mode)
{
    const int64_t dw = dstRoi.width, dh = dstRoi.height, c = channels;
    const int64_t tables = 4 * (RoundUp(dw, 16) + RoundUp(dh, 16));
    switch (mode) {
    case InterpNearest:
        return 16 + tables;
    // Example for a 100 x 100 destination with 3 channels: tables = 4 x (112 + 112) = 896, the
    // second term is 4 x (128 + 128) = 1024, and the last is 12 x (327 & ~63) = 12 x 320 = 3840,
    // so 16 + 896 + 1024 + 3840 = 5776 bytes.
    case InterpLinear:
        return 16 + tables + 4 * (RoundUp(dw, 64) + RoundUp(dh, 64)) +
               4 * c * ((2 * dw + 127) & ~int64_t(63));
    case InterpCubic:
    case InterpCubicBSpline:
    case InterpCubicCatmullRom:
    case InterpCubicBC:
        return 16 + tables + 4 * (RoundUp(dw, 32) + RoundUp(dh, 32)) +
               4 * c * ((4 * dw + 255) & ~int64_t(63)) + 4 * ((4 * dw + 127) & ~int64_t(31)) +
               4 * ((4 * dh + 127) & ~int64_t(31));
    case InterpLanczos:
        return 16 + tables + 4 * (RoundUp(dw, 32) + RoundUp(dh, 32)) +
               4 * c * ((6 * dw + 191) & ~int64_t(31)) + 4 * ((6 * dw + 191) & ~int64_t(31)) +
               4 * ((6 * dh + 191) & ~int64_t(31));
    case InterpSuperSample:
        // The work row (up to 16 + 8 x c x the rounded width, a shift widening
        // it) after its start is rounded up to 16 bytes, wherever the buffer
        // starts.
        return 32 + 8 * c * RoundUp(srcRoi.width, 16);
    default:
        return 0;
    }
}

// *size is written only on success, so a failing call leaves the caller's value alone.
PrimitiveStatus ResizeBufferSizeImpl(ImageRect srcRoi, ImageRect dstRoi, int32_t channels,
                                     int32_t interpolation, int32_t* size)
{
    if (!size)
        return StatusNullPointerError;
    if (srcRoi.x < 0 || srcRoi.y < 0 || srcRoi.width < 1 || srcRoi.height < 1 || dstRoi.x < 0 ||
        dstRoi.y < 0 || dstRoi.width < 1 || dstRoi.height < 1)
        return StatusSizeError;
    if (channels != 1 && channels != 3 && channels != 4)
        return StatusChannelError;
    const int32_t mode = interpolation & ModeMask;
    if (!IsResizeMode(mode) || HasBothFlags(interpolation))
        return StatusInterpolationError;
    // Uses the requested mode, although ResizeSetup may later fall back to a narrower kernel for a
    // small source; this query does not know the source image size.
    const int64_t bytes = ResizeBufferBytes(srcRoi, dstRoi, channels, mode);
    if (bytes > Int32Max)
        return StatusSizeError;
    *size = static_cast<int32_t>(bytes);
    return StatusNoError;
}

// Works in a local plan and copies it out last, so *plan is unchanged on every status but
// StatusNoError. The order of the checks decides which status a call with several bad arguments
// gets.
PrimitiveStatus ResizeSetup(const void* src, ImageSize srcSize, ImageRect srcRoi, const void* dst,
                            ImageRect dstRoi, int32_t interpolation, const uint8_t* buffer,
                            ResizePlan* plan, double xFactor, double yFactor, double xShift,
                            double yShift, int32_t srcStep, int32_t channels, int32_t typeCode)
{
    if (!src || !dst || !buffer)
        return StatusNullPointerError;
    if (srcSize.width < 1 || srcSize.height < 1 || srcRoi.x < 0 || srcRoi.y < 0 ||
        srcRoi.width < 1 || srcRoi.height < 1 || dstRoi.x < 0 || dstRoi.y < 0 ||
        dstRoi.width < 1 || dstRoi.height < 1)
        return StatusSizeError;
    // Destination pixels are numbered in int32.
    if (int64_t(dstRoi.x) + dstRoi.width > Int32Max || int64_t(dstRoi.y) + dstRoi.height > Int32Max)
        return StatusSizeError;
    // Rows that overlap would break the classification of rows by their offsets
    // and let the kernels read past the image.
    const int64_t rowBytes = int64_t(srcSize.width) * channels * ElementBytesOf(typeCode);
    // Also refuses zero and negative steps, as a row holds at least one byte.
    if (srcStep < rowBytes)
        return StatusStepError;
    // Row offsets are int32 element counts.
    if (int64_t(srcSize.height) * (srcStep >> ElementShiftOf(typeCode)) > Int32Max)
        return StatusSizeError;

    // Written as !(factor > 0) so that NaN fails along with zero and negative values.
    if (!(xFactor > 0) || !(yFactor > 0) || !std::isfinite(xFactor) || !std::isfinite(yFactor) ||
        !std::isfinite(xShift) || !std::isfinite(yShift))
        return StatusResizeFactorError;
    // A tiny positive factor can still have an infinite reciprocal, for example 1e-310, hence the
    // second finiteness check.
    const double invXFactor = 1.0 / xFactor, invYFactor = 1.0 / yFactor;
    // Inverts destination = source x factor + shift. With factor 2 and shift 10 the offset is -5,
    // so destination 10 maps back to 10 x 0.5 - 5 = 0. Subtracting from 0.0 gives +0.0, not -0.0,
    // for a zero shift.
    const double xOffset = 0.0 - xShift / xFactor, yOffset = 0.0 - yShift / yFactor;
    if (!std::isfinite(invXFactor) || !std::isfinite(invYFactor) || !std::isfinite(xOffset) ||
        !std::isfinite(yOffset))
        return StatusResizeFactorError;

    int32_t mode = interpolation & ModeMask;
    if (!IsResizeMode(mode) || HasBothFlags(interpolation))
        return StatusInterpolationError;

    // Small sources: the border bands of the wider kernels must not overlap.
    if ((srcSize.width < 6 || srcSize.height < 6) && mode == InterpLanczos)
        mode = InterpCubic;
    // Must follow the Lanczos fallback: a Lanczos request on a source 3 pixels wide becomes cubic
    // first and linear here.
    if ((srcSize.width < 4 || srcSize.height < 4) && IsCubicMode(mode))
        mode = InterpLinear;

    ResizePlan p{};
    p.edgeBlend = static_cast<uint32_t>(interpolation) & InterpEdgeBlend;
    p.edgeFade = static_cast<uint32_t>(interpolation) & InterpEdgeFade;
    p.interpolation = mode;
    if (mode == InterpSuperSample) {
        // Both axes must shrink; a factor of exactly 1 on either one is refused.
        if (xFactor >= 1 || yFactor >= 1)
            return StatusResizeFactorError;
        p.areaFactor = xFactor * yFactor;
    }

    if (srcRoi.x >= srcSize.width || srcRoi.y >= srcSize.height)
        return StatusRoiOutsideSource;
    // Compares with the remaining width instead of adding x and width, which could overflow int32.
    // As x lies inside the source, the result is at least 1: x = 90 in a 100-pixel row leaves at
    // most 10.
    const int32_t roiWidth = srcRoi.width < srcSize.width - srcRoi.x ? srcRoi.width
                                                                      : srcSize.width - srcRoi.x;
    const int32_t roiHeight = srcRoi.height < srcSize.height - srcRoi.y
                                  ? srcRoi.height
                                  : srcSize.height - srcRoi.y;

    const double left = srcRoi.x * xFactor + xShift;
    const double right = (srcRoi.x + roiWidth) * xFactor + xShift;
    const double top = srcRoi.y * yFactor + yShift;
    const double bottom = (srcRoi.y + roiHeight) * yFactor + yShift;
    // Finite factors can still overflow here, for example 1e308 x 100.
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) ||
        !std::isfinite(bottom))
        return StatusResizeFactorError;
    // Clipped to the destination region on both sides, so that every edge
    // converts to a pixel number safely.
    const double roiLeft = dstRoi.x, roiRight = double(dstRoi.x) + dstRoi.width;
    const double roiTop = dstRoi.y, roiBottom = double(dstRoi.y) + dstRoi.height;
    // A region wholly outside collapses to an empty one: mapped 120 .. 150 against a destination
    // of 0 .. 100 gives left = right = 100, which ends as StatusNothingToDo below.
    p.mappedLeft = std::min(std::max(left, roiLeft), roiRight);
    p.mappedRight = std::max(std::min(right, roiRight), roiLeft);
    p.mappedTop = std::min(std::max(top, roiTop), roiBottom);
    p.mappedBottom = std::max(std::min(bottom, roiBottom), roiTop);

    int64_t x0, x1, y0, y1;
    // x1 and y1 are exclusive. A mapped span of 10.3 .. 20.7 gives 11 .. 20 here, so pixels 11 to
    // 19, but 10 .. 21 in the other branch, so pixels 10 to 20. The 1e-10 terms keep an edge that
    // rounding moved slightly off a pixel boundary or centre from losing that pixel. Truncation in
    // the other branch equals floor because the clipped edges are never negative.
    if (p.edgeBlend || p.edgeFade) {
        // Only the pixels the mapped region covers completely.
        x0 = static_cast<int64_t>(std::ceil(p.mappedLeft - 1e-10));
        y0 = static_cast<int64_t>(std::ceil(p.mappedTop - 1e-10));
        x1 = static_cast<int64_t>(std::floor(p.mappedRight + 1e-10));
        y1 = static_cast<int64_t>(std::floor(p.mappedBottom + 1e-10));
    } else {
        // The pixels whose centres the mapped region covers.
        x0 = static_cast<int64_t>(p.mappedLeft + 0.4999999999);
        y0 = static_cast<int64_t>(p.mappedTop + 0.4999999999);
        x1 = static_cast<int64_t>(p.mappedRight + 0.5000000001);
        y1 = static_cast<int64_t>(p.mappedBottom + 0.5000000001);
    }
    if (x0 >= x1 || y0 >= y1)
        return StatusNothingToDo;

    // The narrowing fits: clipping keeps the edges inside the destination region, whose far sides
    // were checked against Int32Max.
    p.dstX = static_cast<int32_t>(x0);
    p.dstY = static_cast<int32_t>(y0);
    p.dstWidth = static_cast<int32_t>(x1 - x0);
    p.dstHeight = static_cast<int32_t>(y1 - y0);
    p.invXFactor = invXFactor;
    p.invYFactor = invYFactor;
    p.xOffset = xOffset;
    p.yOffset = yOffset;

    *plan = p;
    return StatusNoError;
}

// Relies on ResizeSetup having accepted the same arguments. It runs before the driver, so a
// refusal leaves the destination untouched.
PrimitiveStatus ResizeCheckPlan(const ResizePlan& plan, ImageSize srcSize, ImageRect srcRoi,
                                ImageRect dstRoi, int32_t interpolation, int32_t channels,
                                int32_t typeCode, const uint8_t* buffer)
{
    // An edge pass this build lacks: refuse rather than leave the ring unwritten.
    const bool edgeTypes = typeCode >= PixelType8u && typeCode <= PixelType32f;
    // Three table entries per type, for 1, 3 and 4 channels. The index is used only after
    // edgeTypes has been tested.
    const int32_t edgeIndex = 3 * typeCode + (channels == 1 ? 0 : channels == 3 ? 1 : 2);
    if ((plan.edgeBlend && (!edgeTypes || !EdgeBlendTable[edgeIndex])) ||
        (plan.edgeFade && (!edgeTypes || !EdgeFadeTable[edgeIndex])))
        return StatusNotImplemented;

    // The work must fit in what ResizeBufferSize reports for these arguments:
    // the caller allocated exactly that.
    const int64_t reported = ResizeBufferBytes(srcRoi, dstRoi, channels, interpolation & ModeMask);
    if (reported > Int32Max)
        return StatusSizeError;
    int64_t needed = 0;
    if (plan.interpolation == InterpSuperSample) {
        if (SuperSampleWorkBytesSlot)
            needed = SuperSampleWorkBytesSlot(plan, srcSize, channels, buffer);
    } else {
        // Lays out the plan's mode, which may be narrower than the requested one that sized the
        // buffer.
        needed = ResizeLayoutWork(buffer, plan.interpolation, typeCode, plan.dstWidth,
                                  plan.dstHeight, channels, plan.dstWidth)
                     .end;
    }
    return needed > reported ? StatusSizeError : StatusNoError;
}

namespace {

// Left undefined, so an element type without a specialisation fails to compile.
template <typename T>
constexpr int32_t TypeCodeOf();
template <>
constexpr int32_t TypeCodeOf<uint8_t>()
{
    return PixelType8u;
}
template <>
constexpr int32_t TypeCodeOf<uint16_t>()
{
    return PixelType16u;
}
template <>
constexpr int32_t TypeCodeOf<float>()
{
    return PixelType32f;
}

// The source region acts only through the destination rectangle derived from it; the driver
// receives the whole source size.
template <typename T, int Channels>
PrimitiveStatus ResizeImage(const T* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, T* dst,
                            int32_t dstStep, ImageRect dstRoi, double xFactor, double yFactor,
                            double xShift, double yShift, int32_t interpolation, uint8_t* buffer)
{
    constexpr int32_t typeCode = TypeCodeOf<T>();
    ResizePlan plan;
    PrimitiveStatus status =
        ResizeSetup(src, srcSize, srcRoi, dst, dstRoi, interpolation, buffer, &plan, xFactor, yFactor,
                    xShift, yShift, srcStep, Channels, typeCode);
    if (status != StatusNoError)
        return status;
    status = ResizeCheckPlan(plan, srcSize, srcRoi, dstRoi, interpolation, Channels, typeCode, buffer);
    if (status != StatusNoError)
        return status;
    status = ResizeDriver(src, srcSize, srcStep, dst, dstStep, plan.dstX, plan.dstY, plan.dstWidth,
                          plan.dstHeight, plan.invXFactor, plan.invYFactor, plan.xOffset,
                          plan.yOffset, plan.areaFactor, plan.interpolation, buffer, Channels,
                          Channels, typeCode, 0);
    if (status != StatusNoError)
        return status;
    if (plan.edgeBlend || plan.edgeFade) {
        const int32_t index = 3 * typeCode + (Channels == 1 ? 0 : Channels == 3 ? 1 : 2);
        // dstStep counts bytes, so the address is formed on a byte pointer, in ptrdiff_t to avoid
        // int32 overflow. For 16u with 3 channels, dstX = 5 adds 5 x 3 x 2 = 30 bytes.
        T* origin = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(dst) +
                                         ptrdiff_t(plan.dstY) * dstStep +
                                         ptrdiff_t(plan.dstX) * Channels * ptrdiff_t(sizeof(T)));
        // The entry is known to be non-null from ResizeCheckPlan, and at most one flag is set.
        const EdgePassKernel pass = plan.edgeBlend ? EdgeBlendTable[index] : EdgeFadeTable[index];
        pass(origin, dstStep, plan.dstWidth, plan.dstHeight, plan.mappedLeft, plan.mappedRight,
             plan.mappedTop, plan.mappedBottom);
    }
    return StatusNoError;
}

} // namespace

// Gives the file-local template externally visible names: (8u, uint8_t, 3) defines
// ResizeImage8uC3Impl. Type only forms the name, so it must agree with T.
#define PRIM_RESIZE_ENTRY(Type, T, N)                                                             \
    PrimitiveStatus ResizeImage##Type##C##N##Impl(                                               \
        const T* src, ImageSize srcSize, int32_t srcStep, ImageRect srcRoi, T* dst,               \
        int32_t dstStep, ImageRect dstRoi, double xFactor, double yFactor, double xShift,         \
        double yShift, int32_t interpolation, uint8_t* buffer)                                    \
    {                                                                                             \
        return ResizeImage<T, N>(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoi, xFactor,    \
                                 yFactor, xShift, yShift, interpolation, buffer);                 \
    }
PRIM_RESIZE_ENTRY(8u, uint8_t, 1)
PRIM_RESIZE_ENTRY(8u, uint8_t, 3)
PRIM_RESIZE_ENTRY(8u, uint8_t, 4)
PRIM_RESIZE_ENTRY(16u, uint16_t, 1)
PRIM_RESIZE_ENTRY(16u, uint16_t, 3)
PRIM_RESIZE_ENTRY(16u, uint16_t, 4)
PRIM_RESIZE_ENTRY(32f, float, 1)
PRIM_RESIZE_ENTRY(32f, float, 3)
PRIM_RESIZE_ENTRY(32f, float, 4)

} // namespace prim::PRIM_VARIANT
