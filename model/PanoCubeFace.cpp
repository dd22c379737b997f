// ORTPano::computeCubeFace: one cube face of the panorama, or its whole
// equirectangular picture, rendered from the picture in the decoded-picture
// cache. A partial panorama is first pasted into a black full-sphere canvas
// that the panorama keeps for the next faces.
//
// No lock is taken here: the caller holds the panorama's mutex (the preview's
// face thread for its run, the export around each face), since the canvas is
// replaced and the extent and nadir read. Every picture lock is given back on
// every path, so that a failed face never keeps a picture locked in the cache
// (the cache refuses to forget a picture that is still locked when the
// panorama goes).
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

// The nadir picture blended onto the bottom face; the place it took (empty
// when it is left out).
QRect blendNadir(ORTPano& pano, ZImage& face, QSize size)
{
    const QRect place =
        CubeFace::nadirRect(size, pano.nadirPicture->nCols(), pano.nadirPicture->nRows(), pano.nadirScale);
    if (place.isEmpty())
        return QRect();
    // Kept at its depth so that its alpha survives.
    LockedPicture nadir(pano.nadirPicture, place.size(), true);
    nadir.image()->PasteBlend(face, place.x(), place.y());
    return place;
}

// The picture the faces are drawn from, at the source size wanted: a full
// sphere's locked picture (held by sphere) or a partial panorama's canvas.
ZImage* faceSource(ORTPano& pano, QSize wanted, std::unique_ptr<LockedPicture>& sphere)
{
    if (!pano.isFullSphere())
        return partialCanvas(pano, wanted);
    sphere = std::make_unique<LockedPicture>(
        pano.picture, CubeFace::fullSphereLockSize(wanted, pano.picture->nCols(), pano.picture->nRows()), false);
    return sphere->image();
}

// Face's 90 x 90-degree bilinear view of source into destination, at size.
void initFace(Remap& remap, int face, QSize size, ZImage* source, ZImage* destination)
{
    const CubeFace::View view = CubeFace::faceView(face);
    RemapInput input;
    input.m_pZDst = destination;
    input.m_pZSrc = source;
    input.yaw = view.yaw;
    input.pitch = view.pitch;
    input.hfov = 90.0f;
    input.vfov = 90.0f;
    input.width = size.width();
    input.height = size.height();
    input.method = 1;
    input.reserved = 10;
    remap.Init(input);
}

} // namespace

void ORTPano::computeCubeFaces(QSize size, std::array<std::unique_ptr<ZImage>, 6>& faces, const CubeFacePart& partDone)
{
    if (size.width() < 1 || size.height() < 1)
        ZTHROW(kInvalidParameter);
    std::unique_ptr<LockedPicture> sphere;
    ZImage* source = faceSource(*this, CubeFace::sourceSize(0, size), sphere);

    std::array<std::unique_ptr<ZImage>, 6> made;
    std::array<Remap, 6> remaps;
    Remap* views[6];
    for (int face = 0; face <= CubeFace::kLastFace; ++face)
    {
        made[face] = std::make_unique<ZImage>();
        initFace(remaps[face], face, size, source, made[face].get());
        views[face] = &remaps[face];
    }
    Remap::DoViews(views, 6, CubeFace::threadCount(), [&](int face, int firstRow, int endRow, int firstColumn, int count) {
        partDone(face, *made[face], QRect(firstColumn, firstRow, count, endRow - firstRow));
    });
    if (nadirPicture)
    {
        const QRect place = blendNadir(*this, *made[CubeFace::kLastFace], size);
        if (!place.isEmpty())
            partDone(CubeFace::kLastFace, *made[CubeFace::kLastFace], place.intersected(QRect(QPoint(0, 0), size)));
    }
    faces = std::move(made);
}

ZImage* ORTPano::computeCubeFace(int face, QSize size)
{
    if (face < 0 || size.width() < 1 || size.height() < 1)
        ZTHROW(kInvalidParameter);
    std::unique_ptr<LockedPicture> sphere;
    ZImage* source = faceSource(*this, CubeFace::sourceSize(face, size), sphere);

    auto result = std::make_unique<ZImage>();
    if (face > CubeFace::kLastFace)
    {
        result->Allocate(source->width(), source->height(), GFL_RGB, 8, true);
        source->Paste(*result, 0, 0);
        return result.release();
    }

    {
        Remap remap;
        initFace(remap, face, size, source, result.get());
        remap.Do(CubeFace::threadCount());
    }
    if (face == CubeFace::kLastFace && nadirPicture)
        blendNadir(*this, *result, size);
    return result.release();
}
