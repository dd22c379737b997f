// ORTPano::computeCubeFace: one cube face of the panorama, or its whole
// equirectangular picture, rendered from the picture in the decoded-picture
// cache. A partial panorama is first pasted into a black full-sphere canvas
// that the panorama keeps for the next faces.
//
// No lock is taken here: the preview's face thread holds the panorama's mutex
// around its six calls, the export runs while the window is disabled. Every
// picture lock is given back on every path, so that a failed face never keeps
// a picture locked in the cache (the cache refuses to forget a picture that
// is still locked when the panorama goes).
#include "model/ORTPano.h"

#include "core/ZException.h"
#include "imagefiles/ImageDef.h"
#include "model/CubeFace.h"
#include "model/LockedPicture.h"
#include "Remap/Remap.h"
#include "ZImage/ZImage.h"

#include <memory>

namespace
{

// The partial panorama's full-sphere canvas for a source of size wanted: the
// kept one while the extent is unchanged and the size matches, else a new
// one. A rebuild that fails leaves no canvas and the stale flag as it was.
ZImage* partialCanvas(ORTPano& pano, QSize wanted)
{
    const CubeFace::CanvasLayout layout = CubeFace::canvasLayout(wanted, pano.HFov, pano.VFov, pano.Phi,
                                                                 pano.picture->nCols(), pano.picture->nRows());
    if (pano.canvas && !pano.canvasStale && pano.canvas->width() == layout.canvas.width() &&
        pano.canvas->height() == layout.canvas.height())
        return pano.canvas;

    // The old canvas goes first: at export sizes it is hundreds of megabytes.
    delete pano.canvas;
    pano.canvas = nullptr;
    auto canvas = std::make_unique<ZImage>(layout.canvas.width(), layout.canvas.height(), GFL_RGB, 8, true);
    if (layout.hasPicture)
    {
        LockedPicture picture(pano.picture, layout.picture, false);
        picture.image()->Paste(*canvas, layout.position.x(), layout.position.y());
    }
    pano.canvas = canvas.release();
    pano.canvasStale = false;
    return pano.canvas;
}

void blendNadir(ORTPano& pano, ZImage& face, QSize size)
{
    const QRect place =
        CubeFace::nadirRect(size, pano.nadirPicture->nCols(), pano.nadirPicture->nRows(), pano.nadirScale);
    if (place.isEmpty())
        return;
    // Kept at its depth so that its alpha survives.
    LockedPicture nadir(pano.nadirPicture, place.size(), true);
    nadir.image()->PasteBlend(face, place.x(), place.y());
}

} // namespace

ZImage* ORTPano::computeCubeFace(int face, QSize size)
{
    if (face < 0 || size.width() < 1 || size.height() < 1)
        ZTHROW(kInvalidParameter);
    const QSize wanted = CubeFace::sourceSize(face, size);

    std::unique_ptr<LockedPicture> sphere;
    ZImage* source;
    if (isFullSphere())
    {
        sphere = std::make_unique<LockedPicture>(
            picture, CubeFace::fullSphereLockSize(wanted, picture->nCols(), picture->nRows()), false);
        source = sphere->image();
    }
    else
    {
        source = partialCanvas(*this, wanted);
    }

    auto result = std::make_unique<ZImage>();
    if (face > CubeFace::kLastFace)
    {
        result->Allocate(source->width(), source->height(), GFL_RGB, 8, true);
        source->Paste(*result, 0, 0);
        return result.release();
    }

    const CubeFace::View view = CubeFace::faceView(face);
    RemapInput input;
    input.m_pZDst = result.get();
    input.m_pZSrc = source;
    input.yaw = view.yaw;
    input.pitch = view.pitch;
    input.hfov = 90.0f;
    input.vfov = 90.0f;
    input.width = size.width();
    input.height = size.height();
    input.method = 1;
    input.reserved = 10;
    {
        Remap remap;
        remap.Init(input);
        remap.Do(CubeFace::threadCount());
    }
    if (face == CubeFace::kLastFace && nadirPicture)
        blendNadir(*this, *result, size);
    return result.release();
}
