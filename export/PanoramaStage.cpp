#include "export/PanoramaStage.h"

#include "core/ZException.h"
#include "export/ExportLevels.h"
#include "export/ExportProgress.h"
#include "export/TiledLevels.h"
#include "model/LockedPicture.h"
#include "model/ORTProject.h"
#include "ZImage/ZImage.h"

#include <memory>
#include <mutex>

namespace
{

constexpr int kFaceCount = 6;
constexpr int kWholePicture = 6;

// Writes image as a JPEG at the panorama's quality into the folder and enters
// it in map under the destination name.
void writePicture(PanoramaStage& stage, const ZImage& image, const ORTPano& pano, const QString& name,
                  const QString& destination, QMap<QString, QString>& map)
{
    const QString path = stage.folder + "/" + name;
    image.Write(path.toUtf8().toStdString(), "jpg", pano.JpegQuality);
    stage.written.insert(path);
    map.insert(destination, path);
}

// A face (above 5 the whole picture) under the panorama's mutex: a face run of
// the preview on the same panorama waits, and the two never share the canvas.
std::unique_ptr<ZImage> lockedFace(ORTPano& pano, int face, QSize size)
{
    const std::lock_guard<ORTPano> hold(pano);
    return std::unique_ptr<ZImage>(pano.computeCubeFace(face, size));
}

void writePreview(PanoramaStage& stage, ORTPano& pano)
{
    const QString& key = pano.exportKey;
    const QString name = key + ".jpg";
    const QString destination = key + "/preview.jpg";
    if (pano.isFullSphere())
    {
        const int p = pano.MaxPreviewSize;
        const std::unique_ptr<ZImage> whole = lockedFace(pano, kWholePicture, QSize(p, p / 2));
        writePicture(stage, *whole, pano, name, destination, stage.previewMap);
    }
    else
    {
        const LockedPicture picture(pano.picture, pano.previewSize(), false);
        writePicture(stage, *picture.image(), pano, name, destination, stage.previewMap);
    }
}

// The six faces; false when cancelled after one of them.
bool writeFaces(PanoramaStage& stage, ORTPano& pano, int& progress)
{
    const ExportLevels levels = fullSphereLevels(pano.FaceWidth, stage.project.Embed);
    pano.levelCount = levels.levelCount;
    pano.tileSize = levels.tileSize;
    const QString& key = pano.exportKey;
    const int w = pano.FaceWidth;
    for (int f = 0; f < kFaceCount; ++f)
    {
        const std::unique_ptr<ZImage> face = lockedFace(pano, f, QSize(w, w));
        if (levels.levelCount == 1)
        {
            writePicture(stage, *face, pano, QString("%1_%2.jpg").arg(key).arg(f), QString("%1/%2.jpg").arg(key).arg(f),
                         stage.fileMap);
        }
        else
        {
            cutTiledLevels(*face, levels.levelCount, levels.tileSize, [&](const ZImage& tile, int l, int r, int c) {
                writePicture(stage, tile, pano, QString("%1_%2_%3_%4_%5.jpg").arg(key).arg(f).arg(l).arg(r).arg(c),
                             QString("%1/%2/%3/%4_%5.jpg").arg(key).arg(f).arg(l).arg(r).arg(c), stage.fileMap);
            });
        }
        if (stage.cancel.load())
            return false;
        stage.progress.value(++progress);
    }
    return true;
}

// The partial panorama's picture at its export width; false when cancelled.
bool writePartial(PanoramaStage& stage, ORTPano& pano, int& progress)
{
    const QSize size = pano.sizeForWidth(pano.FaceWidth);
    const ExportLevels levels = partialLevels(size, pano.FaceWidth, stage.project.Embed);
    pano.levelCount = levels.levelCount;
    pano.tileSize = levels.tileSize;
    const QString& key = pano.exportKey;
    if (levels.levelCount == 0)
    {
        const LockedPicture picture(pano.picture, size, false);
        writePicture(stage, *picture.image(), pano, key + "view.jpg", key + "/0.jpg", stage.fileMap);
    }
    else
    {
        // A copy, so that the cache may drop the picture while the tiles are cut.
        std::unique_ptr<ZImage> copy;
        {
            const LockedPicture picture(pano.picture, size, false);
            copy = std::make_unique<ZImage>(*picture.image());
        }
        cutTiledLevels(*copy, levels.levelCount, levels.tileSize, [&](const ZImage& tile, int l, int r, int c) {
            writePicture(stage, tile, pano, QString("%1_%2_%3_%4.jpg").arg(key).arg(l).arg(r).arg(c),
                         QString("%1/%2/%3_%4.jpg").arg(key).arg(l).arg(r).arg(c), stage.fileMap);
        });
    }
    if (stage.cancel.load())
        return false;
    progress += 6;
    stage.progress.value(progress);
    return true;
}

} // namespace

bool writePanoramaPictures(PanoramaStage& stage)
{
    int progress = 1;
    stage.progress.value(progress);
    for (ORTPano* pano : stage.project.panos)
    {
        stage.progress.label(pano->name());
        writePreview(stage, *pano);
        if (stage.cancel.load())
            return false;
        stage.progress.value(++progress);
        const bool done = pano->isFullSphere() ? writeFaces(stage, *pano, progress) : writePartial(stage, *pano, progress);
        if (!done)
            return false;
        stage.byteMap.insert(pano->exportKey + ".xml", pano->viewerXml(stage.dataFolderName, &stage.fileMap).toUtf8());
    }
    return true;
}
