// The resize driver: coordinate, fraction and weight tables in the caller's
// work buffer, band counts, and the calls of the border and interior kernels.
#include "primitives/ResizeKernels.h"
#include "primitives/VectorCopy.h"

#include <cmath>

namespace prim::PRIM_VARIANT {
namespace {

// Clamps a double into [lo, hi]; NaN gives lo.
double ClampCoordinate(double c, double lo, double hi)
{
    // A NaN fails both comparisons and so ends at lo. Writing the second test as c < lo would let
    // the NaN through to the integer casts of the callers.
    if (c > hi)
        return hi;
    return c >= lo ? c : lo;
}

// Nearest-neighbour source index for each destination row or column, kept
// inside the image: a position within 1e-10 of a pixel edge past the last
// pixel centre still belongs to the rectangle and would otherwise read one
// pixel beyond the image.
void NearestAxis(int32_t first, int32_t count, double inverse, double offset, int32_t extent,
                 int32_t multiplier, int32_t* offsets)
{
    // Whole groups of four add the offset before the bias, the remainder
    // subtracts the bias first; the order decides which pixel a position on a
    // pixel edge picks, and is kept as the tables have always been built.
    const int32_t grouped = count & ~3;
    const double last = extent - 1;
    for (int32_t i = 0; i < count; ++i) {
        // Pixel centres are mapped, not corners: with inverse 0.5 and offset 0, destinations 0, 1,
        // 2 land on 0.25, 0.75, 1.25 and pick source pixels 0, 0, 1.
        const double scaled = (static_cast<double>(first + i) + 0.5) * inverse;
        // The bias gives a position on a pixel edge to the pixel before it: with inverse 2,
        // destination 0 lands on 1.0, drops just below it and picks pixel 0.
        const double c = i < grouped ? scaled + offset - 1e-10 : scaled - 1e-10 + offset;
        // Clamping comes before the cast, so for a non-empty image the value is non-negative and
        // fits, and truncation acts as floor.
        const int32_t index = static_cast<int32_t>(ClampCoordinate(c, 0.0, last));
        // The tables hold element offsets, already scaled by the row step or the pixel stride, so
        // kernels can add them straight to a typed pointer.
        offsets[i] = index * multiplier;
    }
}

// The offset counts bytes whatever T is. The result must be aligned for T; for the work tables
// ResizeLayoutWork sees to that.
template <typename T>
T* At(void* base, int64_t byteOffset)
{
    return reinterpret_cast<T*>(static_cast<uint8_t*>(base) + byteOffset);
}

// A planar image is passed as an array of plane pointers, so the void pointer is read as that
// array here. Calling this for an interleaved image would take pixel data for addresses.
const void* PlaneOf(const void* images, int32_t plane)
{
    return static_cast<const void* const*>(images)[plane];
}

void* PlaneOf(void* images, int32_t plane)
{
    return static_cast<void* const*>(images)[plane];
}

// Table slots may be null. Border and interior are tested together because the driver calls both
// without a further check, and a missing interior must be noticed before the border has been
// written.
bool KernelsPresent(int32_t mode, int32_t index)
{
    if (mode == InterpNearest)
        return true;
    if (mode == InterpLinear)
        return LinearBorderTable[index] && LinearInteriorTable[index];
    if (IsCubicMode(mode))
        return CubicBorderTable[index] && CubicInteriorTable[index];
    if (mode == InterpLanczos)
        return LanczosBorderTable[index] && LanczosInteriorTable[index];
    return false;
}

} // namespace

// Splits the source coordinate of each destination position into a scaled index and a fraction,
// and counts how many positions lie near either end of the source. Fractions go to qFractions if
// it is given, otherwise to floatFractions, which must then be valid; pairs matters for qFractions
// alone. The counts describe a leading and a trailing run because the coordinates grow with i when
// inverse is positive.
void ResizeBuildAxis(int32_t first, int32_t count, double inverse, double offset, int32_t extent,
                     int32_t multiplier, int32_t* offsets, int16_t* qFractions, bool pairs,
                     float* floatFractions, int32_t lead[3], int32_t trail[3])
{
    lead[0] = lead[1] = lead[2] = 0;
    trail[0] = trail[1] = trail[2] = 0;
    const double n = extent;
    for (int32_t i = 0; i < count; ++i) {
        // Coordinates further than a few pixels outside the image (possible only
        // with extreme factors) are pulled in: they stay in the outer band, and
        // every conversion below stays defined.
        const double c = ClampCoordinate(
            (static_cast<double>(first + i) + 0.5) * inverse - 0.5 + offset, -4.0, n + 3.0);
        // Floor, not truncation, as coordinates left of the first centre are negative: -0.25 gives
        // index -1 and fraction 0.75.
        const double whole = std::floor(c);
        const double t = c - whole;
        // Beyond the image every index is read as -1 or the last index.
        const int32_t index = static_cast<int32_t>(ClampCoordinate(whole, -1.0, n - 1.0));
        offsets[i] = index * multiplier;
        if (qFractions) {
            // The fraction becomes a 14-bit fixed-point value, 0.25 giving 4096. The small addend
            // keeps a product that rounding left just under a whole number from losing a full
            // step.
            const int32_t f = static_cast<int32_t>(t * 16384.0 + 1e-7);
            if (pairs) {
                // Both weights of a pair add up to 16384 exactly, since the first is derived from
                // the rounded second: 0.25 gives 12288 and 4096. Even 16384 itself, for a zero
                // fraction, fits int16_t.
                qFractions[2 * i] = static_cast<int16_t>(16384 - f);
                qFractions[2 * i + 1] = static_cast<int16_t>(f);
            } else {
                qFractions[i] = static_cast<int16_t>(f);
            }
        } else {
            floatFractions[i] = static_cast<float>(t);
        }
        // lead[k] counts positions with fewer than k source pixels before their index, or outside
        // the image for k = 0. Four pixels enlarged to eight with no offset give coordinates
        // -0.25, 0.25, 0.75, 1.25 up to 3.25, so lead becomes 1, 3, 5.
        lead[0] += c < 0.0;
        lead[1] += c < 1.0;
        lead[2] += c < 2.0;
        // trail[k] counts positions lacking k + 1 source pixels after their index. In the same
        // four-to-eight case it is also 1, 3, 5, which leaves a cubic interior of two columns, at
        // 1.25 and 1.75.
        trail[0] += c >= n - 1.0;
        trail[1] += c >= n - 2.0;
        trail[2] += c >= n - 3.0;
    }
}

// Computes offsets only and does not touch the buffer, whose address matters just for the padding.
// Offsets and fractions are placed before the row buffers, so their positions do not depend on
// interiorWidth; the driver relies on this when it calls twice. Fields a mode does not use stay
// zero.
ResizeWorkLayout ResizeLayoutWork(const uint8_t* buffer, int32_t mode, int32_t typeCode, int32_t width,
                                  int32_t height, int32_t channels, int32_t interiorWidth)
{
    ResizeWorkLayout layout{};
    // Addresses are computed as numbers: alignment is to absolute addresses.
    const int64_t origin = static_cast<int64_t>(reinterpret_cast<uintptr_t>(buffer));
    // Sizes are widened to 64 bits before multiplying, so large images do not overflow int32_t.
    const int64_t W = width, H = height, row = int64_t(channels) * interiorWidth;
    int64_t at = AlignUp(origin, 16);
    // Aligns the running address, reserves the bytes and returns the start relative to the buffer.
    // For a buffer at address 1000 and a width of 5, the column offsets start at byte 8 (address
    // 1008) and end at 1028, so the row offsets start at byte 40 (address 1040).
    auto place = [&](int64_t alignment, int64_t bytes) {
        at = AlignUp(at, alignment);
        const int64_t start = at - origin;
        at += bytes;
        return start;
    };
    layout.colOffsets = place(16, 4 * W);
    layout.rowOffsets = place(16, 4 * H);
    if (mode == InterpLinear && typeCode != PixelType32f) {
        // Columns take two 16-bit fractions each, rows one, matching the pairs argument the driver
        // passes to ResizeBuildAxis. The row buffers hold 16-bit values here.
        layout.colFractions = place(32, 4 * W);
        layout.rowFractions = place(32, 2 * H);
        layout.rowBuffers[0] = place(32, 2 * row);
        layout.rowBuffers[1] = place(channels > 1 ? 16 : 32, 2 * row);
    } else if (mode == InterpLinear) {
        layout.colFractions = place(32, 4 * W);
        layout.rowFractions = place(32, 4 * H);
        layout.rowBuffers[0] = place(32, 4 * row);
        layout.rowBuffers[1] = place(32, 4 * row);
    } else if (IsCubicMode(mode)) {
        layout.colFractions = place(64, 4 * W);
        layout.rowFractions = place(64, 4 * H);
        for (int k = 0; k < 4; ++k)
            layout.rowBuffers[k] = place(64, 4 * row);
        // Four float weights per position, 16 bytes. They come after the row buffers, so their
        // place does depend on interiorWidth.
        layout.colWeights = place(32, 16 * W);
        layout.rowWeights = place(32, 16 * H);
    } else if (mode == InterpLanczos) {
        layout.colFractions = place(32, 4 * W);
        layout.rowFractions = place(32, 4 * H);
        for (int k = 0; k < 6; ++k)
            layout.rowBuffers[k] = place(32, 4 * row);
        // Six float weights per position, 24 bytes, again placed behind the row buffers.
        layout.colWeights = place(32, 24 * W);
        layout.rowWeights = place(32, 24 * H);
    }
    // Counted from the buffer's own address, so the padding in front of the first table is
    // included.
    layout.end = at - origin;
    return layout;
}

// Steps are in bytes. For planar images src and dst are arrays of plane pointers, otherwise they
// point to pixels. The tables are built once for the rectangle and shared by the planes; each
// kernel stage then runs over all planes before the next begins. The buffer must hold the layout
// that ResizeLayoutWork gives for the final interior width.
PrimitiveStatus ResizeDriver(const void* src, ImageSize srcSize, int32_t srcStep, void* dst,
                             int32_t dstStep, int32_t dstX, int32_t dstY, int32_t dstWidth,
                             int32_t dstHeight, double invXFactor, double invYFactor, double xOffset,
                             double yOffset, double areaFactor, int32_t interpolation, uint8_t* buffer,
                             int32_t pixelStride, int32_t channels, int32_t typeCode, int32_t planar)
{
    const int32_t elementBytes = ElementBytesOf(typeCode);
    const int32_t shift = ElementShiftOf(typeCode);
    const int32_t planes = planar ? channels : 1;
    // Byte offset of the rectangle's first pixel in the destination (each plane).
    const ptrdiff_t originOffset = ptrdiff_t(dstY) * dstStep +
                                   ptrdiff_t(dstX) * (planar ? 1 : pixelStride) * elementBytes;

    if (interpolation == InterpSuperSample) {
        if (!SuperSampleDispatchSlot)
            return StatusNotImplemented;
        if (!planar)
            return SuperSampleDispatchSlot(src, srcSize, srcStep, At<uint8_t>(dst, originOffset),
                                           dstStep, dstX, dstY, dstWidth, dstHeight, invXFactor,
                                           invYFactor, xOffset, yOffset, areaFactor, buffer,
                                           pixelStride, channels, typeCode, planar);
        // The planar call needs plane pointers moved to the rectangle, and the caller's array must
        // stay unchanged, so the moved ones go into a local array that lasts for the call. The
        // loop bound keeps writes within its four entries.
        void* origins[4];
        for (int32_t p = 0; p < planes && p < 4; ++p)
            origins[p] = At<uint8_t>(PlaneOf(dst, p), originOffset);
        return SuperSampleDispatchSlot(src, srcSize, srcStep, origins, dstStep, dstX, dstY, dstWidth,
                                       dstHeight, invXFactor, invYFactor, xOffset, yOffset,
                                       areaFactor, buffer, pixelStride, channels, typeCode, planar);
    }

    const bool oneChannel = channels == 1 || planar;
    const int32_t mode = interpolation;
    if (mode != InterpNearest && mode != InterpLinear && !IsCubicMode(mode) && mode != InterpLanczos)
        return StatusNoError;
    // typeCode becomes part of a table index below, so its range is settled first.
    if (typeCode < PixelType8u || typeCode > PixelType16s)
        return StatusNoError;
    // Interleaved kernels start at entry 0 and one-channel kernels at entry 4. Planar images use
    // the one-channel kernels, once per plane.
    const int32_t kernelIndex = (oneChannel ? 4 : 0) + typeCode;
    if (!KernelsPresent(mode, kernelIndex))
        return StatusNotImplemented;

    // Kernels step through typed pointers, so byte steps become element steps: with a shift of 1,
    // 640 bytes become 320 elements.
    const int32_t S = srcStep >> shift;
    const int32_t D = dstStep >> shift;
    const int32_t colMultiplier = oneChannel ? 1 : pixelStride;
    uint8_t* base = buffer;

    auto srcPlane = [&](int32_t p) { return planar ? PlaneOf(src, p) : src; };
    auto dstOrigin = [&](int32_t p) { return At<uint8_t>(planar ? PlaneOf(dst, p) : dst, originOffset); };
    // One-channel interior kernels such as the cubic one ignore stride and channel count, so
    // planar calls pass zero. The border kernels below still receive the real values.
    const int32_t kernelStride = planar ? 0 : pixelStride;
    const int32_t kernelChannels = planar ? 0 : channels;

    if (mode == InterpNearest) {
        // Nearest needs just the two offset tables, so the interior width is given as 0.
        const ResizeWorkLayout layout =
            ResizeLayoutWork(buffer, mode, typeCode, dstWidth, dstHeight, channels, 0);
        int32_t* colOffsets = At<int32_t>(base, layout.colOffsets);
        int32_t* rowOffsets = At<int32_t>(base, layout.rowOffsets);
        NearestAxis(dstY, dstHeight, invYFactor, yOffset, srcSize.height, S, rowOffsets);
        NearestAxis(dstX, dstWidth, invXFactor, xOffset, srcSize.width, colMultiplier, colOffsets);
        // Nearest has a further group of kernels for four interleaved channels, starting at entry
        // 8, so kernelIndex cannot be used here.
        const int32_t index = (oneChannel ? 4 : channels == 4 ? 8 : 0) + typeCode;
        for (int32_t p = 0; p < planes; ++p)
            NearestKernelTable[index](srcPlane(p), dstOrigin(p), D, dstWidth, dstHeight, rowOffsets,
                                      colOffsets, kernelStride);
        return StatusNoError;
    }

    // Rows and columns first: the interior width places the row buffers.
    const bool q14 = mode == InterpLinear && typeCode != PixelType32f;
    // The interior width is unknown until the axes are built. From this first layout only the
    // offset and fraction tables are used, and they stay in place in the final layout.
    const ResizeWorkLayout tables =
        ResizeLayoutWork(buffer, mode, typeCode, dstWidth, dstHeight, channels, 0);
    int32_t* colOffsets = At<int32_t>(base, tables.colOffsets);
    int32_t* rowOffsets = At<int32_t>(base, tables.rowOffsets);
    void* colFractions = At<uint8_t>(base, tables.colFractions);
    void* rowFractions = At<uint8_t>(base, tables.rowFractions);
    int32_t top[3], bottom[3], left[3], right[3];
    // Rows get single fractions and columns get pairs. Starting from dstY and dstX maps positions
    // in the whole destination image, although the tables begin at the rectangle.
    ResizeBuildAxis(dstY, dstHeight, invYFactor, yOffset, srcSize.height, S, rowOffsets,
                    q14 ? static_cast<int16_t*>(rowFractions) : nullptr, false,
                    q14 ? nullptr : static_cast<float*>(rowFractions), top, bottom);
    ResizeBuildAxis(dstX, dstWidth, invXFactor, xOffset, srcSize.width, colMultiplier, colOffsets,
                    q14 ? static_cast<int16_t*>(colFractions) : nullptr, true,
                    q14 ? nullptr : static_cast<float*>(colFractions), left, right);
    // The initialisers are positional: top, bottom, left, right for each band in turn, so they
    // must follow the member order of ResizeBandCounts.
    ResizeBandCounts n{top[0],    bottom[0], left[0],   right[0], top[1],    bottom[1],
                       left[1],   right[1],  top[2],    bottom[2], left[2], right[2]};

    // Picks the band the interior must stay clear of. For cubic, reach 1 ensures one source pixel
    // before the index and two after it, which are the taps p[-1] to p[2].
    const int32_t reach = mode == InterpLinear ? 0 : mode == InterpLanczos ? 2 : 1;
    const int32_t leadRows = top[reach], trailRows = bottom[reach];
    const int32_t leadCols = left[reach], trailCols = right[reach];
    // This can be negative when the bands overlap in a small image: the four-to-eight case gives 8
    // - 5 - 5 = -2 for Lanczos. The layout then gets 0 and the interior is skipped.
    const int32_t innerWidth = dstWidth - leadCols - trailCols;
    const int32_t innerHeight = dstHeight - leadRows - trailRows;
    const ResizeWorkLayout layout =
        ResizeLayoutWork(buffer, mode, typeCode, dstWidth, dstHeight, channels,
                         innerWidth > 0 ? innerWidth : 0);
    // Entries beyond the buffers of the mode point to the start of the work buffer and must not be
    // used; each interior call passes just the ones its mode has placed.
    void* rb[6];
    for (int k = 0; k < 6; ++k)
        rb[k] = At<uint8_t>(base, layout.rowBuffers[k]);
    const bool interior = innerWidth > 0 && innerHeight > 0;
    // In bytes, since it is added to the uint8_t pointer from dstOrigin.
    const ptrdiff_t innerOffset =
        ptrdiff_t(leadRows) * dstStep + ptrdiff_t(leadCols) * colMultiplier * elementBytes;

    if (mode == InterpLinear) {
        // The border stage must finish for all planes before the fractions are moved, as it
        // indexes them from the start of the rectangle and the move overwrites the leading ones.
        for (int32_t p = 0; p < planes; ++p)
            LinearBorderTable[kernelIndex](srcPlane(p), dstOrigin(p), S, D, srcSize, dstWidth,
                                           dstHeight, rowOffsets, colOffsets, rowFractions,
                                           colFractions, n.topOut, n.bottomOut, n.leftOut,
                                           n.rightOut, pixelStride, channels);
        // The interior kernel reads the fractions from its first row and column.
        if (q14) {
            // Moves the column pairs down over the leading ones, hence the factor 2: with 8
            // columns and 1 outside, 14 values move.
            MoveVector16(static_cast<uint16_t*>(colFractions) + 2 * n.leftOut,
                         static_cast<uint16_t*>(colFractions), 2 * dstWidth - 2 * n.leftOut);
            MoveVector16(static_cast<uint16_t*>(rowFractions) + n.topOut,
                         static_cast<uint16_t*>(rowFractions), dstHeight - n.topOut);
        } else {
            // Float fractions are moved as 32-bit words, one per column, so no factor is needed.
            MoveVector32(static_cast<uint32_t*>(colFractions) + n.leftOut,
                         static_cast<uint32_t*>(colFractions), dstWidth - n.leftOut);
            MoveVector32(static_cast<uint32_t*>(rowFractions) + n.topOut,
                         static_cast<uint32_t*>(rowFractions), dstHeight - n.topOut);
        }
        // The offset tables were not moved, so they are advanced by pointer here, while the
        // fractions are passed from their start. Advancing both would skip the leading band twice.
        if (interior)
            for (int32_t p = 0; p < planes; ++p)
                LinearInteriorTable[kernelIndex](
                    srcPlane(p), dstOrigin(p) + innerOffset, S, D, innerWidth, innerHeight,
                    rowOffsets + n.topOut, colOffsets + n.leftOut, rowFractions, colFractions, rb[0],
                    rb[1], kernelStride, kernelChannels);
        return StatusNoError;
    }

    const int32_t taps = mode == InterpLanczos ? 6 : 4;
    // Taken from the second layout, because the weights lie behind the row buffers, whose size is
    // now known.
    float* colWeights = At<float>(base, layout.colWeights);
    float* rowWeights = At<float>(base, layout.rowWeights);
    const float* colT = static_cast<const float*>(colFractions);
    const float* rowT = static_cast<const float*>(rowFractions);
    // Weights are computed for the whole rectangle, so border and interior read the same tables.
    // The default case is Lanczos: nearest and linear have returned, and other modes were turned
    // away earlier.
    switch (mode) {
    case InterpCubic:
        CubicWeightsLagrange(colT, dstWidth, colWeights);
        CubicWeightsLagrange(rowT, dstHeight, rowWeights);
        break;
    case InterpCubicBSpline:
        CubicWeightsBSpline(colT, dstWidth, colWeights);
        CubicWeightsBSpline(rowT, dstHeight, rowWeights);
        break;
    case InterpCubicCatmullRom:
        CubicWeightsCatmullRom(colT, dstWidth, colWeights);
        CubicWeightsCatmullRom(rowT, dstHeight, rowWeights);
        break;
    case InterpCubicBC:
        CubicWeightsBC(colT, dstWidth, colWeights);
        CubicWeightsBC(rowT, dstHeight, rowWeights);
        break;
    default:
        LanczosWeights(colT, dstWidth, colWeights);
        LanczosWeights(rowT, dstHeight, rowWeights);
        break;
    }
    const int32_t* innerRows = rowOffsets + leadRows;
    const int32_t* innerCols = colOffsets + leadCols;
    // Weights are stored in groups per position: with 3 leading rows, the cubic interior starts at
    // float 12.
    const float* innerRowWeights = rowWeights + taps * leadRows;
    const float* innerColWeights = colWeights + taps * leadCols;

    if (IsCubicMode(mode)) {
        for (int32_t p = 0; p < planes; ++p)
            CubicBorderTable[kernelIndex](srcPlane(p), dstOrigin(p), S, D, srcSize, dstWidth,
                                          dstHeight, rowOffsets, colOffsets, rowWeights, colWeights,
                                          n.topOut, n.bottomOut, n.leftOut, n.rightOut, n.topBand1,
                                          n.bottomBand1, n.leftBand1, n.rightBand1, pixelStride,
                                          channels);
        // The row buffers are reused from plane to plane; the cubic kernel starts its row window
        // anew on every call, so nothing carries over.
        if (interior)
            for (int32_t p = 0; p < planes; ++p)
                CubicInteriorTable[kernelIndex](srcPlane(p), dstOrigin(p) + innerOffset, S, D,
                                                innerWidth, innerHeight, innerRows, innerCols,
                                                innerRowWeights, innerColWeights, rb[0], rb[1],
                                                rb[2], rb[3], kernelStride, kernelChannels);
        return StatusNoError;
    }

    // The Lanczos border takes column weights before row weights, unlike the cubic border and both
    // interiors. Both are float pointers, so the compiler would not notice a swap.
    for (int32_t p = 0; p < planes; ++p)
        LanczosBorderTable[kernelIndex](srcPlane(p), dstOrigin(p), S, D, srcSize, dstWidth, dstHeight,
                                        rowOffsets, colOffsets, colWeights, rowWeights, n.topOut,
                                        n.bottomOut, n.leftOut, n.rightOut, n.topBand1,
                                        n.bottomBand1, n.leftBand1, n.rightBand1, n.topBand2,
                                        n.bottomBand2, n.leftBand2, n.rightBand2, pixelStride,
                                        channels);
    // The interior starts past the third band on each side, so it needs six row buffers but no
    // edge handling.
    if (interior)
        for (int32_t p = 0; p < planes; ++p)
            LanczosInteriorTable[kernelIndex](srcPlane(p), dstOrigin(p) + innerOffset, S, D,
                                              innerWidth, innerHeight, innerRows, innerCols,
                                              innerRowWeights, innerColWeights, rb[0], rb[1], rb[2],
                                              rb[3], rb[4], rb[5], kernelStride, kernelChannels);
    return StatusNoError;
}

} // namespace prim::PRIM_VARIANT
