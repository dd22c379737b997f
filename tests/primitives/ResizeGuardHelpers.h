// Guard machinery for the resize entries: a call described as data, run with
// every block allocated to the exact byte (source rows up to the last pixel,
// destination image, work buffer of exactly the size ResizeBufferSize reports)
// so that the sanitizers see any access past them, and canary bytes around and
// inside the destination so that any write outside the destination rectangle
// shows. A refused call must leave the destination untouched; a successful one
// must write every byte of the rectangle (it is run twice over different
// canaries and must give the same rectangle) and nothing else but, with an
// edge flag, the ring of partly covered pixels, by the edge pass's formula.
//
// To cover a resize mode: generate calls with RandomResizeCall and check each
// with RunGuardedResize (see ResizeGuardTest.cpp).
#pragma once

#include "VariantHelpers.h"
#include "primitives/Primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Element type codes of the entries.
enum : int32_t
{
    ResizeType8u = 0,
    ResizeType16u = 1,
    ResizeType32f = 2,
};

struct ResizeCall
{
    int32_t typeCode = ResizeType8u;
    int32_t channels = 1;
    ImageSize srcSize{1, 1};
    int32_t srcStep = 1;  // bytes
    ImageRect srcRoi{0, 0, 1, 1};
    ImageSize dstSize{1, 1};  // the whole destination image
    int32_t dstStep = 1;      // bytes
    ImageRect dstRoi{0, 0, 1, 1};
    double xFactor = 1, yFactor = 1, xShift = 0, yShift = 0;
    int32_t interpolation = InterpNearest;
    int32_t bufferOffset = 0;  // start of the work buffer past a 16-byte boundary

    std::string Describe() const
    {
        std::ostringstream s;
        s.precision(17);
        s << "type " << typeCode << " C" << channels << " src " << srcSize.width << "x"
          << srcSize.height << " step " << srcStep << " roi (" << srcRoi.x << "," << srcRoi.y << ","
          << srcRoi.width << "," << srcRoi.height << ") dst " << dstSize.width << "x"
          << dstSize.height << " step " << dstStep << " roi (" << dstRoi.x << "," << dstRoi.y << ","
          << dstRoi.width << "," << dstRoi.height << ") factors " << xFactor << " " << yFactor
          << " shifts " << xShift << " " << yShift << " interpolation 0x" << std::hex
          << uint32_t(interpolation) << std::dec << " buffer +" << bufferOffset;
        return s.str();
    }
};

// Also right for the driver's 16-bit signed code (3).
inline int32_t ResizeElementBytes(int32_t typeCode)
{
    return typeCode == ResizeType32f ? 4 : typeCode == ResizeType8u ? 1 : 2;
}

inline int32_t ResizePixelBytes(const ResizeCall& c)
{
    return ResizeElementBytes(c.typeCode) * c.channels;
}

// Bytes from an image's first pixel to the end of its last pixel.
inline size_t ResizeImageBytes(ImageSize size, int32_t step, int32_t pixelBytes)
{
    return size_t(step) * size_t(size.height - 1) + size_t(size.width) * size_t(pixelBytes);
}

// The mode the entries use after lowering it for small sources (no flags).
inline int32_t ResizeEffectiveMode(int32_t interpolation, ImageSize srcSize)
{
    int32_t mode = interpolation & 0x3FFFFFFF;
    if ((srcSize.width < 6 || srcSize.height < 6) && mode == InterpLanczos)
        mode = InterpCubic;
    if ((srcSize.width < 4 || srcSize.height < 4) && mode >= InterpCubic && mode <= InterpCubicBC)
        mode = InterpLinear;
    return mode;
}

inline PrimitiveStatus CallResizeEntry(const ResizeCall& c, const void* src, void* dst, uint8_t* buffer)
{
#define RESIZE_CALL(Entry, T)                                                                      \
    return Entry(static_cast<const T*>(src), c.srcSize, c.srcStep, c.srcRoi, static_cast<T*>(dst),  \
                 c.dstStep, c.dstRoi, c.xFactor, c.yFactor, c.xShift, c.yShift, c.interpolation,   \
                 buffer)
    switch (c.typeCode * 8 + c.channels) {
    case 1: RESIZE_CALL(ResizeImage8uC1, uint8_t);
    case 3: RESIZE_CALL(ResizeImage8uC3, uint8_t);
    case 4: RESIZE_CALL(ResizeImage8uC4, uint8_t);
    case 9: RESIZE_CALL(ResizeImage16uC1, uint16_t);
    case 11: RESIZE_CALL(ResizeImage16uC3, uint16_t);
    case 12: RESIZE_CALL(ResizeImage16uC4, uint16_t);
    case 17: RESIZE_CALL(ResizeImage32fC1, float);
    case 19: RESIZE_CALL(ResizeImage32fC3, float);
    case 20: RESIZE_CALL(ResizeImage32fC4, float);
    default: ADD_FAILURE() << "no resize entry for " << c.Describe(); return StatusNotImplemented;
    }
#undef RESIZE_CALL
}

// The destination rectangle [x0, x1) x [y0, y1) a successful call writes,
// worked out from the mapping rule on its own (no flags: pixels whose centres
// the mapped source region covers; with a flag: pixels it covers completely).
struct ResizeRect
{
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

inline ResizeRect ExpectedResizeRect(const ResizeCall& c)
{
    const int64_t w = std::min<int64_t>(c.srcRoi.width, int64_t(c.srcSize.width) - c.srcRoi.x);
    const int64_t h = std::min<int64_t>(c.srcRoi.height, int64_t(c.srcSize.height) - c.srcRoi.y);
    const double roiRight = double(c.dstRoi.x) + c.dstRoi.width;
    const double roiBottom = double(c.dstRoi.y) + c.dstRoi.height;
    auto clip = [](double v, double lo, double hi) { return std::min(std::max(v, lo), hi); };
    const double left = clip(c.srcRoi.x * c.xFactor + c.xShift, c.dstRoi.x, roiRight);
    const double right = clip((c.srcRoi.x + w) * c.xFactor + c.xShift, c.dstRoi.x, roiRight);
    const double top = clip(c.srcRoi.y * c.yFactor + c.yShift, c.dstRoi.y, roiBottom);
    const double bottom = clip((c.srcRoi.y + h) * c.yFactor + c.yShift, c.dstRoi.y, roiBottom);
    ResizeRect r;
    if (uint32_t(c.interpolation) & (InterpEdgeBlend | InterpEdgeFade)) {
        r.x0 = int64_t(std::ceil(left - 1e-10));
        r.y0 = int64_t(std::ceil(top - 1e-10));
        r.x1 = int64_t(std::floor(right + 1e-10));
        r.y1 = int64_t(std::floor(bottom + 1e-10));
    } else {
        r.x0 = int64_t(left + 0.4999999999);
        r.y0 = int64_t(top + 0.4999999999);
        r.x1 = int64_t(right + 0.5000000001);
        r.y1 = int64_t(bottom + 0.5000000001);
    }
    return r;
}

// A random valid call: small images, padded steps, regions that may reach past
// the source, factors from 1/20 to 8 (below 1 for InterpSuperSample), shifts
// that are sometimes 0, sometimes whole or half pixels nudged by 1e-11.
inline ResizeCall RandomResizeCall(std::mt19937& rng, int32_t interpolation)
{
    auto pick = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
    auto real = [&](double lo, double hi) { return lo + (hi - lo) * (rng() / 4294967296.0); };
    ResizeCall c;
    c.typeCode = pick(0, 2);
    const int channelChoice[3] = {1, 3, 4};
    c.channels = channelChoice[pick(0, 2)];
    c.interpolation = interpolation;
    const int e = ResizeElementBytes(c.typeCode);
    const int big = pick(0, 4) == 0 ? 90 : 24;
    c.srcSize = {pick(1, big), pick(1, big)};
    c.srcStep = c.srcSize.width * ResizePixelBytes(c) + e * pick(0, 5);
    c.srcRoi.x = pick(0, c.srcSize.width - 1);
    c.srcRoi.y = pick(0, c.srcSize.height - 1);
    c.srcRoi.width = pick(1, c.srcSize.width - c.srcRoi.x + 3);
    c.srcRoi.height = pick(1, c.srcSize.height - c.srcRoi.y + 3);
    const bool shrink = (interpolation & 0x3FFFFFFF) == InterpSuperSample;
    auto factor = [&]() {
        const double f = std::exp(real(std::log(0.05), std::log(shrink ? 0.95 : 8.0)));
        switch (pick(0, 5)) {
        case 0: return shrink ? 0.5 : 2.0;
        case 1: return shrink ? 1.0 / 3.0 : 1.0;
        default: return f;
        }
    };
    c.xFactor = factor();
    c.yFactor = factor();
    auto shift = [&]() {
        switch (pick(0, 4)) {
        case 0: return 0.0;
        case 1: return double(pick(-3, 3)) + (pick(0, 1) ? 1e-11 : -1e-11);
        case 2: return double(pick(-3, 3)) + 0.5 + (pick(0, 1) ? 1e-11 : -1e-11);
        default: return real(-4.0, 4.0);
        }
    };
    c.xShift = shift();
    c.yShift = shift();
    c.dstRoi.x = pick(0, 6);
    c.dstRoi.y = pick(0, 6);
    c.dstRoi.width = pick(1, 80);
    c.dstRoi.height = pick(1, 80);
    c.dstSize = {c.dstRoi.x + c.dstRoi.width + pick(0, 3), c.dstRoi.y + c.dstRoi.height + pick(0, 3)};
    c.dstStep = c.dstSize.width * ResizePixelBytes(c) + e * pick(0, 5);
    c.bufferOffset = pick(0, 15);
    return c;
}

// Fills a block with a reproducible pattern; float images get finite values.
inline void FillResizeImage(std::vector<uint8_t>& bytes, int32_t typeCode, std::mt19937& rng)
{
    if (typeCode == ResizeType32f && bytes.size() % 4 == 0) {
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
            const float v = float(rng() % 200001) / 100.0f - 500.0f;
            std::memcpy(&bytes[i], &v, 4);
        }
    } else {
        for (auto& b : bytes)
            b = static_cast<uint8_t>(rng());
    }
}

// The ring an edge pass writes: the coverage of each side (0: no ring there),
// worked out from the mapped edges and the rectangle.
struct ResizeRing
{
    double left = 0, right = 0, top = 0, bottom = 0;
};

inline ResizeRing ExpectedResizeRing(const ResizeCall& c)
{
    ResizeRing ring;
    if (!(uint32_t(c.interpolation) & (InterpEdgeBlend | InterpEdgeFade)))
        return ring;
    const int64_t w = std::min<int64_t>(c.srcRoi.width, int64_t(c.srcSize.width) - c.srcRoi.x);
    const int64_t h = std::min<int64_t>(c.srcRoi.height, int64_t(c.srcSize.height) - c.srcRoi.y);
    auto clip = [](double v, double lo, double hi) { return std::min(std::max(v, lo), hi); };
    const double roiRight = double(c.dstRoi.x) + c.dstRoi.width;
    const double roiBottom = double(c.dstRoi.y) + c.dstRoi.height;
    const ResizeRect r = ExpectedResizeRect(c);
    ring.left = std::max(0.0, double(r.x0) - clip(c.srcRoi.x * c.xFactor + c.xShift, c.dstRoi.x, roiRight));
    ring.top = std::max(0.0, double(r.y0) - clip(c.srcRoi.y * c.yFactor + c.yShift, c.dstRoi.y, roiBottom));
    ring.right = std::max(0.0, clip((c.srcRoi.x + w) * c.xFactor + c.xShift, c.dstRoi.x, roiRight) - double(r.x1));
    ring.bottom = std::max(0.0, clip((c.srcRoi.y + h) * c.yFactor + c.yShift, c.dstRoi.y, roiBottom) - double(r.y1));
    return ring;
}

// Coverage of destination pixel (x, y) when it is a ring pixel, else 0; *ix,
// *iy receive its inner pixel.
inline double ResizeRingCoverage(const ResizeRect& r, const ResizeRing& ring, int64_t x, int64_t y, int64_t* ix,
                                 int64_t* iy)
{
    const double cx = x == r.x0 - 1 ? ring.left : x == r.x1 ? ring.right : x >= r.x0 && x < r.x1 ? 1.0 : 0.0;
    const double cy = y == r.y0 - 1 ? ring.top : y == r.y1 ? ring.bottom : y >= r.y0 && y < r.y1 ? 1.0 : 0.0;
    *ix = std::min(std::max(x, r.x0), r.x1 - 1);
    *iy = std::min(std::max(y, r.y0), r.y1 - 1);
    return cx == 1.0 && cy == 1.0 ? 0.0 : cx * cy;
}

// The value an edge pass stores for one element: blend mixes old with inner,
// fade scales inner, by the coverage in single precision.
inline double ResizeRingValue(int32_t typeCode, bool fade, double inner, double old, double coverage)
{
    const float c = float(coverage);
    if (typeCode == ResizeType32f) {
        const float in = float(inner), was = float(old);
        return fade ? double(in * c) : double((in - was) * c + was);
    }
    const float v = fade ? float(inner) * c : float(inner - old) * c + float(old);
    const double hi = typeCode == ResizeType8u ? 255 : 65535;
    return std::min(std::max(std::trunc(double(v) + 0.5000001), 0.0), hi);
}

inline double ResizeElementAt(const std::vector<uint8_t>& bytes, size_t at, int32_t typeCode)
{
    if (typeCode == ResizeType8u)
        return bytes[at];
    if (typeCode == ResizeType16u) {
        uint16_t v;
        std::memcpy(&v, &bytes[at], 2);
        return v;
    }
    float f;
    std::memcpy(&f, &bytes[at], 4);
    return f;
}

// Runs one call under the guards and reports every breach through gtest.
// Returns the entry's status; *rectangle receives the rectangle's bytes after a
// successful call when asked for.
inline PrimitiveStatus RunGuardedResize(const ResizeCall& c, uint32_t seed,
                                        std::vector<uint8_t>* rectangle = nullptr)
{
    SCOPED_TRACE(c.Describe());
    std::mt19937 rng(seed);
    int32_t size = 0;
    const PrimitiveStatus sized = ResizeBufferSize(c.srcRoi, c.dstRoi, c.channels, c.interpolation, &size);
    if (sized != StatusNoError)
        size = 1;
    const int32_t pixelBytes = ResizePixelBytes(c);

    // Each block on its own heap allocation of the exact size.
    std::vector<uint8_t> src(c.srcStep >= pixelBytes * c.srcSize.width && c.srcSize.height > 0
                                 ? ResizeImageBytes(c.srcSize, c.srcStep, pixelBytes)
                                 : 64);
    FillResizeImage(src, c.typeCode, rng);
    const std::vector<uint8_t> srcCopy = src;
    std::vector<uint8_t> dstInit(ResizeImageBytes(c.dstSize, c.dstStep, pixelBytes));
    FillResizeImage(dstInit, ResizeType8u, rng);
    std::vector<uint8_t> work(size_t(size) + size_t(c.bufferOffset));
    FillResizeImage(work, ResizeType8u, rng);
    // Start the buffer bufferOffset bytes past a 16-byte boundary when the
    // allocation allows; the bytes before it are canaries.
    const std::vector<uint8_t> workPrefix(work.begin(), work.begin() + c.bufferOffset);

    std::vector<uint8_t> dst = dstInit;
    const PrimitiveStatus status = CallResizeEntry(c, src.data(), dst.data(), work.data() + c.bufferOffset);
    EXPECT_TRUE(src == srcCopy) << "the source changed";
    EXPECT_TRUE(std::equal(workPrefix.begin(), workPrefix.end(), work.begin()))
        << "bytes before the work buffer changed";
    if (status != StatusNoError) {
        EXPECT_TRUE(dst == dstInit) << "a refused call (status " << status << ") wrote the destination";
        return status;
    }
    EXPECT_EQ(sized, StatusNoError) << "a call succeeded whose buffer size was refused";

    const ResizeRect r = ExpectedResizeRect(c);
    EXPECT_FALSE(r.Empty());
    auto inside = [&](size_t byte) {
        const int64_t y = int64_t(byte / size_t(c.dstStep));
        const int64_t inRow = int64_t(byte % size_t(c.dstStep));
        const int64_t x = inRow / pixelBytes;
        return inRow < int64_t(c.dstSize.width) * pixelBytes && x >= r.x0 && x < r.x1 &&
               y >= r.y0 && y < r.y1;
    };
    // With an edge flag the ring sides of non-zero coverage are written too,
    // each element as the pass's formula gives it from the inner pixel and
    // (blend) the old value.
    const ResizeRing ring = ExpectedResizeRing(c);
    const int32_t e = ResizeElementBytes(c.typeCode);
    auto ringValue = [&](size_t byte, double* expected) {
        const int64_t y = int64_t(byte / size_t(c.dstStep));
        const int64_t inRow = int64_t(byte % size_t(c.dstStep));
        if (inRow >= int64_t(c.dstSize.width) * pixelBytes)
            return false;
        int64_t ix, iy;
        const double coverage = ResizeRingCoverage(r, ring, inRow / pixelBytes, y, &ix, &iy);
        if (coverage == 0.0)
            return false;
        const size_t at = byte - byte % size_t(e);
        const size_t innerAt = size_t(iy * c.dstStep + ix * pixelBytes + inRow % pixelBytes) - byte % size_t(e);
        *expected = ResizeRingValue(c.typeCode, (uint32_t(c.interpolation) & InterpEdgeFade) != 0,
                                    ResizeElementAt(dst, innerAt, c.typeCode),
                                    ResizeElementAt(dstInit, at, c.typeCode), coverage);
        return true;
    };
    size_t breaches = 0, firstBreach = 0, ringErrors = 0, firstRingError = 0;
    for (size_t i = 0; i < dst.size(); ++i) {
        if (inside(i))
            continue;
        double expected = 0;
        if (ringValue(i, &expected)) {
            const double got = ResizeElementAt(dst, i, c.typeCode);
            const bool same = got == expected || (std::isnan(got) && std::isnan(expected));
            if (i % size_t(e) == 0 && !same && ringErrors++ == 0)
                firstRingError = i;
        } else if (dst[i] != dstInit[i] && breaches++ == 0) {
            firstBreach = i;
        }
    }
    EXPECT_EQ(breaches, 0u) << "bytes outside the rectangle changed, first at byte " << firstBreach;
    EXPECT_EQ(ringErrors, 0u) << "ring elements differ from the edge formula, first at byte " << firstRingError;

    // The same call over other canaries must give the same rectangle: every
    // byte of it is written, whatever it held before.
    std::vector<uint8_t> again(dstInit.size());
    FillResizeImage(again, ResizeType8u, rng);
    std::vector<uint8_t> work2(work.size());
    EXPECT_EQ(CallResizeEntry(c, src.data(), again.data(), work2.data() + c.bufferOffset), StatusNoError);
    std::vector<uint8_t> rect;
    size_t unwritten = 0;
    for (size_t i = 0; i < dst.size(); ++i)
        if (inside(i)) {
            rect.push_back(dst[i]);
            unwritten += dst[i] != again[i];
        }
    EXPECT_EQ(unwritten, 0u) << "rectangle bytes depend on what the destination held";
    if (rectangle)
        *rectangle = std::move(rect);
    return status;
}
