#include "board/ComputeCubeTextures.h"

#include "core/ZException.h"
#include "imagekit/ImageKit.h"
#include "model/ORTPano.h"
#include "ZImage/ZImage.h"

#include <QtGlobal>

#include <array>
#include <exception>
#include <memory>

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

void ComputeCubeTextures::clearFaces()
{
    for (ZImage*& face : faces)
    {
        delete face;
        face = nullptr;
    }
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
}
