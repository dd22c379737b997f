#include "board/ComputeCubeTextures.h"

#include "core/ZException.h"
#include "imagekit/ImageKit.h"
#include "model/CubeFace.h"
#include "model/ORTPano.h"
#include "Remap/RemapWorkers.h"
#include "ZImage/ZImage.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <memory>
#include <new>
#include <thread>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{

// Holds the panorama's mutex for one scope, released on every path.
class PanoLock
{
public:
    explicit PanoLock(ORTPano* pano) : m_pano(pano) { m_pano->lock(); }
    ~PanoLock() { m_pano->unlock(); }
    PanoLock(const PanoLock&) = delete;
    PanoLock& operator=(const PanoLock&) = delete;

private:
    ORTPano* m_pano;
};

bool isPreviewFace(const ZImage* face)
{
    const GflBitmap* b = face ? face->getBitmap() : nullptr;
    return b && b->Data && b->Width == ComputeCubeTextures::kFaceSize &&
           b->Height == ComputeCubeTextures::kFaceSize && b->BitsPerComponent == 8 && b->ComponentsPerPixel == 3 &&
           b->BytesPerPixel == 3 && b->BytesPerLine >= uint32_t(3 * b->Width) && b->BytesPerLine % 3 == 0;
}

} // namespace

ComputeCubeTextures::ComputeCubeTextures() : QThread(nullptr) {}

ComputeCubeTextures::~ComputeCubeTextures()
{
    wait();
    clearFaces();
}

bool ComputeCubeTextures::hasFaces() const
{
    for (const ZImage* face : faces)
        if (!isPreviewFace(face))
            return false;
    return true;
}

bool ComputeCubeTextures::hasTexels() const
{
    for (const std::vector<uint8_t>& texel : texels)
        if (texel.size() != size_t(4) * kFaceSize * kFaceSize)
            return false;
    return hasFaces();
}

void ComputeCubeTextures::clearFaces()
{
    for (ZImage*& face : faces)
    {
        delete face;
        face = nullptr;
    }
}

void ComputeCubeTextures::fillTexels()
{
    for (std::vector<uint8_t>& texel : texels)
        texel.resize(size_t(4) * kFaceSize * kFaceSize);
    // Bands of rows of all six faces on as many threads as drew them.
    constexpr int kBandRows = 32;
    constexpr int kBands = kFaceCount * kFaceSize / kBandRows;
    std::atomic<int> next{0};
    const int threads = CubeFace::threadCount() > 0 ? CubeFace::threadCount() : int(std::thread::hardware_concurrency());
    RemapWorkers::Run(unsigned(std::max(1, threads) - 1), [&] {
        for (int band; (band = next.fetch_add(1, std::memory_order_relaxed)) < kBands;)
        {
            const int face = band * kBandRows / kFaceSize;
            const int first = band * kBandRows % kFaceSize;
            for (int y = first; y < first + kBandRows; ++y)
                widenRow(face, y);
        }
    });
}

void ComputeCubeTextures::widenRow(int face, int y)
{
    const GflBitmap* b = faces[face]->getBitmap();
    const uint8_t* s = b->Data + size_t(y) * b->BytesPerLine;
    uint8_t* d = texels[face].data() + size_t(y) * 4 * kFaceSize;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Four pixels from three words (the width is a multiple of 4): about four
    // times quicker than byte by byte.
    for (int x = 0; x < kFaceSize; x += 4, s += 12, d += 16)
    {
        uint32_t w[3];
        std::memcpy(w, s, sizeof w);
        const uint32_t out[4] = {w[0] | 0xff000000u, (w[0] >> 24) | (w[1] << 8) | 0xff000000u,
                                 (w[1] >> 16) | (w[2] << 16) | 0xff000000u, (w[2] >> 8) | 0xff000000u};
        std::memcpy(d, out, sizeof out);
    }
#else
    for (int x = 0; x < kFaceSize; ++x, s += 3, d += 4)
    {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 255;
    }
#endif
}

void ComputeCubeTextures::run()
{
    // The previous set goes first: the new one is computed beside it otherwise.
    clearFaces();
    errorText.clear();
    if (!pano)
        return;
    std::array<std::unique_ptr<ZImage>, kFaceCount> computed;
    try
    {
        PanoLock lock(pano);
        for (int i = 0; i < kFaceCount; ++i)
            computed[i].reset(pano->computeCubeFace(i, QSize(kFaceSize, kFaceSize)));
    }
    catch (const ZException& e)
    {
        errorText = QString::fromUtf8(e.what());
    }
    catch (const std::exception& e)
    {
        errorText = QString::fromUtf8(e.what());
        if (errorText.isEmpty())
            errorText = QStringLiteral("unknown error");
    }
    if (!errorText.isEmpty())
    {
        qWarning("3D preview: the cube faces could not be computed: %s", qPrintable(errorText));
        return;  // the partial set goes with computed
    }
    for (int i = 0; i < kFaceCount; ++i)
        faces[i] = computed[i].release();
    if (!hasFaces())
        return;
    try
    {
        fillTexels();
    }
    catch (const std::bad_alloc&)
    {
        qWarning("3D preview: no memory for the textures");
        errorText = QStringLiteral("Not enough memory");
        clearFaces();
    }
}
