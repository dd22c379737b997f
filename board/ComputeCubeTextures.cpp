/*
 * Computes the preview's cube faces on a worker thread and prepares their pixels for upload. A run
 * drops the old faces, locks the panorama and lets it draw into a local set, while a callback
 * widens each finished part to four bytes a pixel. Only a run without an exception hands the local
 * set over to the members. Since texel storage survives failures, the faces decide whether a
 * result is valid.
 */
#include "board/ComputeCubeTextures.h"

#include "core/ZException.h"
#include "imagekit/ImageKit.h"
#include "model/ORTPano.h"
#include "ZImage/ZImage.h"

#include <QtGlobal>

#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>

namespace
{

// Rows may be padded, but only by whole pixels: at least 1536 bytes and a multiple of 3.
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
    // The thread writes faces and texels, so it must have ended before they are destroyed.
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
    // Buffers of 1048576 bytes may remain from an earlier or failed run, so their size alone
    // proves nothing.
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

// Called on the drawing threads without a lock. It writes only the texels of its own part, so
// parts drawn at the same time must not overlap.
void ComputeCubeTextures::widenPart(int face, const ZImage& image, QRect part)
{
    const GflBitmap* b = image.getBitmap();
    if (!isPreviewFace(&image) || !QRect(0, 0, kFaceSize, kFaceSize).contains(part))
        return;  // not a face the preview takes: hasFaces says so after the run
    for (int y = part.top(); y <= part.bottom(); ++y)
    {
        const uint8_t* s = b->Data + size_t(y) * b->BytesPerLine + size_t(3) * part.left();
        uint8_t* d = texels[face].data() + (size_t(y) * kFaceSize + part.left()) * 4;
        int x = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // Four pixels from three words: about four times quicker than byte by byte.
        for (; x + 4 <= part.width(); x += 4, s += 12, d += 16)
        {
            uint32_t w[3];
            // Copied with memcpy because a pixel's address need not be a multiple of 4.
            std::memcpy(w, s, sizeof w);
            // The words hold R0G0B0R1, G1B1R2G2 and B2R3G3B3 in memory order. The shifts bring
            // each pixel's red to the lowest byte, and the mask overwrites the next pixel's byte
            // with 255.
            const uint32_t out[4] = {w[0] | 0xff000000u, (w[0] >> 24) | (w[1] << 8) | 0xff000000u,
                                     (w[1] >> 16) | (w[2] << 16) | 0xff000000u, (w[2] >> 8) | 0xff000000u};
            std::memcpy(d, out, sizeof out);
        }
#endif
        // Takes what the blocks of four leave, two pixels of a part 10 wide, or the entire row on
        // other byte orders.
        for (; x < part.width(); ++x, s += 3, d += 4)
        {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
        }
    }
}

void ComputeCubeTextures::run()
{
    // The previous set goes first: the new one is computed beside it otherwise.
    clearFaces();
    errorText.clear();
    // Without a panorama the run ends with no faces and no error text.
    if (!pano)
        return;
    std::array<std::unique_ptr<ZImage>, kFaceCount> computed;
    try
    {
        // Sized before drawing starts, because widenPart writes through data() from other threads
        // and a later resize could move the storage.
        for (std::vector<uint8_t>& texel : texels)
            texel.resize(size_t(4) * kFaceSize * kFaceSize);
        const std::lock_guard<ORTPano> hold(*pano);
        // The texels are filled on the drawing threads as the faces' parts are
        // drawn, while those are still in the cache.
        pano->computeCubeFaces(QSize(kFaceSize, kFaceSize), computed,
                               [this](int face, const ZImage& image, QRect part) { widenPart(face, image, part); });
    }
    catch (const std::bad_alloc&)
    {
        errorText = QStringLiteral("Not enough memory");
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
    // Ownership passes to the raw pointers here; clearFaces deletes them.
    for (int i = 0; i < kFaceCount; ++i)
        faces[i] = computed[i].release();
}
