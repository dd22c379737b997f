#include "Remap/Remap.h"

#include "Remap/Interpolate.h"
#include "Remap/RemapAssert.h"
#include "Remap/RemapRows.h"
#include "Remap/RemapTesting.h"
#include "Remap/RemapWorkers.h"
#include "ZImage/ZImage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

const char kFile[] = "Remap/Remap";
const double kPi = 3.141592653589793;
const double kDegreesPerHalfRadian = 114.59155902616465; // 360 / pi
const int kChunkRows = 8; // rows a thread takes at a time (pixel by pixel)
const int kTileRows = kRemapTileRows;
const int kTileColumns = kRemapTileColumns;

std::atomic<RemapUnitHook> unitHook{nullptr};

// Truncation toward zero; values without an int (NaN, infinities, out of range) give 0,
// which the allocation then refuses.
int TruncateToInt(float v)
{
    if (v > -2147483648.0f && v < 2147483648.0f)
        return static_cast<int>(v);
    return 0;
}

struct Source
{
    ZImage* image;
    int width, height, components;
    int depth; // 8, 16 or 32 (float)
    float scale;
};

Source ReadSource(ZImage& image)
{
    Source s;
    s.image = &image;
    s.width = image.width();
    s.height = image.height();
    s.components = image.componentsPerPixel();
    const int bits = image.bitsPerComponent();
    REMAP_ASSERT(bits >= 8 && bits <= 32, "Do", kFile);
    REMAP_ASSERT(s.components >= 3, "Do", kFile);
    s.depth = bits <= 8 ? 8 : (bits <= 16 ? 16 : 32);
    s.scale = s.depth == 8 ? static_cast<float>(1.0 / 255.0)
                           : (s.depth == 16 ? static_cast<float>(1.0 / 65535.0) : 1.0f);
    return s;
}

// One sample into buffer[0..2] (buffer[3] too for the nearest pixel of a four-component
// source); false, leaving buffer as it was, when none is taken. x and y have passed the
// drawing test: floor(x) in 0 .. W, floor(y) in 0 .. H.
bool SamplePixel(const Source& s, int method, double x, double y, float* buffer)
{
    if (method == 0) {
        const double x0 = std::floor(x);
        const double y0 = std::floor(y);
        if (!(x0 < s.width && y0 < s.height))
            return false;
        const uint8_t* p = s.image->getData(static_cast<int>(x0), static_cast<int>(y0));
        const int n = std::min(s.components, 4);
        for (int k = 0; k < n; ++k) {
            if (s.depth == 8) {
                buffer[k] = static_cast<float>(p[k] / 255.0);
            } else if (s.depth == 16) {
                uint16_t v;
                std::memcpy(&v, p + 2 * k, 2);
                buffer[k] = static_cast<float>(v / 65535.0);
            } else {
                std::memcpy(&buffer[k], p + 4 * k, 4);
            }
        }
        return true;
    }
    const float xf = static_cast<float>(x);
    const float yf = static_cast<float>(y);
    switch (s.depth) {
    case 8:
        return Interpolate<unsigned char>(buffer, *s.image, s.width, s.height, s.components, xf, yf, method,
                                          s.scale, true, nullptr);
    case 16:
        return Interpolate<unsigned short>(buffer, *s.image, s.width, s.height, s.components, xf, yf, method,
                                           s.scale, true, nullptr);
    default:
        return Interpolate<float>(buffer, *s.image, s.width, s.height, s.components, xf, yf, method, s.scale,
                                  true, nullptr);
    }
}

// Hands out the units of work of one drawing run, in order, until they run out or
// a thread fails.
class UnitQueue
{
public:
    explicit UnitQueue(int count) : m_count(count) {}

    // The next unit into unit; false when there is none left.
    bool Next(int& unit)
    {
        unit = m_next.fetch_add(1, std::memory_order_relaxed);
        if (unit >= m_count)
            return false;
        if (RemapUnitHook hook = unitHook.load(std::memory_order_relaxed))
            hook(unit);
        return true;
    }
    void Stop() { m_next.store(m_count, std::memory_order_relaxed); }

private:
    const int m_count;
    std::atomic<int> m_next{0};
};

// Runs work(queue) on up to threadCount threads (0 or less: one per core), the
// caller's included (the others from RemapWorkers), sharing one queue of
// unitCount units. The first exception a thread throws stops the others at
// their next unit and is thrown here once all have returned; running out of
// memory becomes ZException "Not enough memory".
template <typename Work>
void RunOnThreads(int threadCount, int unitCount, Work work)
{
    UnitQueue queue(unitCount);
    std::mutex failureLock;
    std::exception_ptr failure;
    const std::function<void()> guarded = [&]() {
        try {
            work(queue);
        } catch (...) {
            queue.Stop();
            std::lock_guard<std::mutex> hold(failureLock);
            if (!failure)
                failure = std::current_exception();
        }
    };

    const unsigned threads =
        std::min<unsigned>(RemapWorkers::Threads(threadCount), static_cast<unsigned>(std::max(unitCount, 1)));
    RemapWorkers::Run(threads - 1, guarded);

    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::bad_alloc&) {
            ZTHROW(kNotEnoughMemory);
        }
    }
}

// Gives every pending pixel the last sample taken before it in row order: the
// nearest earlier pixel that is drawn (skipped pixels keep their own value and
// do not count); black before the first.
void RepeatLastSamples(ZImage& dst, RemapLog& log)
{
    if (log.pending.empty())
        return;
    std::sort(log.pending.begin(), log.pending.end());
    std::sort(log.skipped.begin(), log.skipped.end());
    uint8_t* const data = dst.getData(0, 0);
    const int64_t bytesPerLine = dst.bytesPerLine();
    const int64_t lastColumn = 3 * static_cast<int64_t>(dst.width() - 1);
    // The pixel before offset in row order; -1 before the first.
    auto before = [&](int64_t offset) -> int64_t {
        const int64_t column = offset % bytesPerLine;
        if (column > 0)
            return offset - 3;
        return offset == 0 ? -1 : offset - bytesPerLine + lastColumn;
    };
    for (int64_t offset : log.pending) {
        int64_t from = before(offset);
        while (from >= 0 && std::binary_search(log.skipped.begin(), log.skipped.end(), from))
            from = before(from);
        if (from >= 0)
            std::memcpy(data + offset, data + from, 3);
        else
            std::memset(data + offset, 0, 3);
    }
}

// A band of destination rows drawn by one thread, and where its samples went.
struct Band
{
    int firstRow = 0;
    int endRow = 0;
    RemapBandState state;
};

// Rows in bands of kChunkRows, pixel by pixel through RemapRows and the sampler:
// every view the fast path does not take.
void DrawGeneric(ZImage& dst, const Source& src, int method, const Camera& camera, int threadCount)
{
    const int columns = dst.width();
    const int rowCount = dst.height();
    uint8_t* const dstData = dst.getData(0, 0);
    const ptrdiff_t dstBytesPerLine = dst.bytesPerLine();

    const RemapRows rows(camera, columns, src.width, src.height);
    const bool fastBilinear = method == 1 && src.depth == 8;
    const Bilinear8 bilinear(*src.image);

    std::vector<Band> bands((rowCount + kChunkRows - 1) / kChunkRows);
    for (size_t b = 0; b < bands.size(); ++b) {
        bands[b].firstRow = static_cast<int>(b) * kChunkRows;
        bands[b].endRow = std::min(rowCount, bands[b].firstRow + kChunkRows);
    }

    RunOnThreads(threadCount, static_cast<int>(bands.size()), [&](UnitQueue& queue) {
        RemapRowBuffers buffers(rows.paddedColumns());
        float sample[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int b; queue.Next(b);) {
            Band& band = bands[b];
            for (int j = band.firstRow; j < band.endRow; ++j) {
                rows.SourcePositionsRow(j, buffers);
                uint8_t* const out = dstData + j * dstBytesPerLine;
                if (fastBilinear) {
                    DrawRowBilinear8(bilinear, buffers, columns, dstData, out, band.state);
                    continue;
                }
                for (int i = 0; i < columns; ++i) {
                    if (!buffers.drawn[i])
                        continue;
                    uint8_t* const pixel = out + 3 * static_cast<ptrdiff_t>(i);
                    if (SamplePixel(src, method, buffers.x[i], buffers.y[i], sample)) {
                        for (int c = 0; c < 3; ++c)
                            pixel[c] = SampleToByte(sample[c]);
                        band.state.last = pixel;
                    } else {
                        band.state.Repeat(pixel, dstData);
                    }
                }
            }
        }
    });

    // The last sample carried across bands, in row order.
    uint8_t carry[3] = {0, 0, 0};
    for (const Band& band : bands) {
        for (int64_t offset : band.state.pending)
            std::memcpy(dstData + offset, carry, 3);
        if (band.state.last)
            std::memcpy(carry, band.state.last, 3);
    }
}

// One view of a fast run.
struct FastTarget
{
    ZImage* dst;
    const ZImage* src;
    const Camera* camera;
    bool clear; // dst is not yet written: each tile is cleared to black before it is drawn
};

// Pixels [firstRow, endRow) x [firstColumn, firstColumn + count) of an 8-bit RGB picture to black.
void ClearPart(ZImage& dst, int firstRow, int endRow, int firstColumn, int count)
{
    for (int j = firstRow; j < endRow; ++j)
        std::memset(dst.getData(firstColumn, j), 0, 3 * static_cast<size_t>(count));
}

// Tiles of kTileRows rows by kTileColumns columns through the fast path's kernels,
// the tiles of all targets in one run; partDrawn (when set) hears of each part
// once it is final.
void DrawFast(const std::vector<FastTarget>& targets, int threadCount, RemapVariant variant,
              const Remap::PartDrawn* partDrawn)
{
    const RemapKernels& kernels = RemapKernelsFor(variant);
    const size_t count = targets.size();
    std::vector<std::unique_ptr<RemapRows>> references(count);
    std::vector<RemapFastView> views(count);
    std::vector<int> firstTile(count + 1, 0);
    std::vector<int> tileColumns(count);
    for (size_t v = 0; v < count; ++v) {
        const FastTarget& t = targets[v];
        references[v].reset(new RemapRows(*t.camera, t.dst->width(), t.src->width(), t.src->height()));
        views[v] = MakeRemapFastView(*t.camera, *t.src, *t.dst, *references[v]);
        tileColumns[v] = (t.dst->width() + kTileColumns - 1) / kTileColumns;
        const int tileRows = (t.dst->height() + kTileRows - 1) / kTileRows;
        firstTile[v + 1] = firstTile[v] + tileRows * tileColumns[v];
    }
    std::mutex logLock;
    std::vector<RemapLog> all(count);

    RunOnThreads(threadCount, firstTile[count], [&](UnitQueue& queue) {
        std::unique_ptr<RemapRun> run(new RemapRun);
        std::vector<RemapLog> logs(count);
        for (int t; queue.Next(t);) {
            size_t v = 0;
            while (t >= firstTile[v + 1])
                ++v;
            const int tile = t - firstTile[v];
            const int columns = targets[v].dst->width();
            const int firstRow = tile / tileColumns[v] * kTileRows;
            const int endRow = std::min(targets[v].dst->height(), firstRow + kTileRows);
            const int firstColumn = tile % tileColumns[v] * kTileColumns;
            const int n = std::min(columns - firstColumn, kTileColumns);
            if (targets[v].clear)
                ClearPart(*targets[v].dst, firstRow, endRow, firstColumn, n);
            for (int j = firstRow; j < endRow; ++j)
                kernels.draw(views[v], j, firstColumn, n, *run, logs[v]);
            if (partDrawn)
                (*partDrawn)(static_cast<int>(v), firstRow, endRow, firstColumn, n);
        }
        std::lock_guard<std::mutex> hold(logLock);
        for (size_t v = 0; v < count; ++v) {
            all[v].pending.insert(all[v].pending.end(), logs[v].pending.begin(), logs[v].pending.end());
            all[v].skipped.insert(all[v].skipped.end(), logs[v].skipped.begin(), logs[v].skipped.end());
        }
    });
    for (size_t v = 0; v < count; ++v) {
        ZImage& dst = *targets[v].dst;
        RepeatLastSamples(dst, all[v]);
        if (!partDrawn || all[v].pending.empty())
            continue;
        // Sorted by RepeatLastSamples: each row once.
        int last = -1;
        for (int64_t offset : all[v].pending) {
            const int row = static_cast<int>(offset / dst.bytesPerLine());
            if (row != last)
                (*partDrawn)(static_cast<int>(v), row, row + 1, 0, dst.width());
            last = row;
        }
    }
}

} // namespace

void SetRemapUnitHookForTesting(RemapUnitHook hook)
{
    unitHook.store(hook);
}

Remap::Remap(QObject* parent) : QObject(parent) {}

Remap::~Remap() = default;

void Remap::Init(const RemapInput& input)
{
    static_cast<RemapInput&>(*this) = input;

    // Values that are not above 0 (NaN included) are unset.
    if (!(hfov > 0.0f) && !(vfov > 0.0f))
        hfov = vfov = 81.0f;
    if (!(width > 0) && !(height > 0))
        width = height = 512;
    if (!(hfov > 0.0f)) {
        const float f = static_cast<float>(height / (2.0 * std::tan(vfov * kPi / 360.0)));
        hfov = static_cast<float>(std::atan(width / (2.0 * f)) * kDegreesPerHalfRadian);
    }
    if (!(vfov > 0.0f)) {
        const float f = static_cast<float>(width / (2.0 * std::tan(hfov * kPi / 360.0)));
        vfov = static_cast<float>(std::atan(height / (2.0 * f)) * kDegreesPerHalfRadian);
    }
    if (!(height > 0)) {
        const float f = static_cast<float>(width / (2.0 * std::tan(hfov * kPi / 360.0)));
        height = TruncateToInt(static_cast<float>((2.0 * f) * std::tan(vfov / kDegreesPerHalfRadian)));
    }
    if (!(width > 0)) {
        const float f = static_cast<float>(height / (2.0 * std::tan(vfov * kPi / 360.0)));
        width = TruncateToInt(static_cast<float>((2.0 * f) * std::tan(hfov / kDegreesPerHalfRadian)));
    }

    if (m_pZSrc == nullptr || !m_pZSrc->IsValid())
        ZTHROW(kInvalidBitmap);
    REMAP_ASSERT(m_pZSrc->type() != GFL_GREY, "Init", kFile);
    REMAP_ASSERT(m_pZSrc->bitsPerComponent() >= 8 && m_pZSrc->bitsPerComponent() <= 32, "Init", kFile);
}

bool Remap::Prepare(bool clear)
{
    if (m_pZSrc == nullptr || !m_pZSrc->IsValid())
        ZTHROW(kInvalidBitmap);
    if (m_pZDst == nullptr)
        ZTHROW(kInvalidBitmap);
    const bool fresh = !m_pZDst->IsValid();
    if (fresh)
        m_pZDst->Allocate(width, height, GFL_RGB, 8, clear);
    if (!m_pZDst->IsValid())
        ZTHROW(kInvalidBitmap);
    REMAP_ASSERT(m_pZDst->type() == GFL_RGB && m_pZDst->bitsPerComponent() == 8, "Do", kFile);

    camera.SetRectilinearView(width, height, hfov, yaw, pitch, roll);
    return fresh;
}

void Remap::Do()
{
    Do(0);
}

void Remap::Do(int threadCount)
{
    Do(threadCount, RemapBestVariant());
}

void Remap::Do(int threadCount, RemapVariant variant)
{
    const bool fresh = Prepare(false);
    const Source src = ReadSource(*m_pZSrc);
    if (RemapFastApplies(camera, method, *src.image)) {
        DrawFast({FastTarget{m_pZDst, src.image, &camera, fresh}}, threadCount, RemapUsableVariant(variant), nullptr);
        return;
    }
    if (fresh)
        ClearPart(*m_pZDst, 0, m_pZDst->height(), 0, m_pZDst->width());
    DrawGeneric(*m_pZDst, src, method, camera, threadCount);
}

void Remap::DoViews(Remap* const* views, int count, int threadCount, const PartDrawn& partDrawn)
{
    std::vector<FastTarget> targets;
    bool allFast = true;
    for (int v = 0; v < count; ++v) {
        Remap& view = *views[v];
        const bool fresh = view.Prepare(false);
        const Source src = ReadSource(*view.m_pZSrc);
        allFast = allFast && RemapFastApplies(view.camera, view.method, *src.image);
        targets.push_back(FastTarget{view.m_pZDst, src.image, &view.camera, fresh});
    }
    if (allFast) {
        DrawFast(targets, threadCount, RemapBestVariant(), &partDrawn);
        return;
    }
    // Views the fast path does not take: one after the other.
    for (int v = 0; v < count; ++v) {
        if (targets[v].clear)
            ClearPart(*targets[v].dst, 0, targets[v].dst->height(), 0, targets[v].dst->width());
        views[v]->Do(threadCount);
        partDrawn(v, 0, views[v]->m_pZDst->height(), 0, views[v]->m_pZDst->width());
    }
}

void Remap::DoReference()
{
    Prepare();
    const Source src = ReadSource(*m_pZSrc);
    ZImage& dst = *m_pZDst;
    const int columns = dst.width();
    const int rowCount = dst.height();
    const RemapRows rows(camera, columns, src.width, src.height);

    float sample[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int j = 0; j < rowCount; ++j)
        for (int i = 0; i < columns; ++i) {
            double x, y;
            if (!rows.SourcePosition(i, j, x, y))
                continue;
            SamplePixel(src, method, x, y, sample);
            uint8_t* pixel = dst.getData(i, j);
            for (int c = 0; c < 3; ++c)
                pixel[c] = SampleToByte(sample[c]);
        }
}
