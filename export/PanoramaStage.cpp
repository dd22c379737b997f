#include "export/PanoramaStage.h"

#include "core/ZException.h"
#include "export/ExportLevels.h"
#include "export/ExportProgress.h"
#include "export/TiledLevels.h"
#include "model/CubeFace.h"
#include "model/LockedPicture.h"
#include "model/ORTProject.h"
#include "Remap/RemapWorkers.h"
#include "ZImage/ZImage.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace
{

constexpr int kFaceCount = 6;
constexpr int kWholePicture = 6;

// Writes image as a JPEG at the panorama's quality into the folder and enters
// it in map under the destination name; the entries under recording when
// tiles are written on several threads.
void writePicture(PanoramaStage& stage, const ZImage& image, const ORTPano& pano, const QString& name,
                  const QString& destination, QMap<QString, QString>& map, std::mutex* recording = nullptr)
{
    const QString path = stage.folder + "/" + name;
    image.Write(path.toUtf8().toStdString(), "jpg", pano.JpegQuality);
    std::unique_lock<std::mutex> hold;
    if (recording)
        hold = std::unique_lock<std::mutex>(*recording);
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

// The six faces, each once single or cut into its levels; false when cancelled.
bool writeFaces(PanoramaStage& stage, ORTPano& pano, int& progress)
{
    const ExportLevels levels = fullSphereLevels(pano.FaceWidth, stage.project.Embed);
    pano.levelCount = levels.levelCount;
    pano.tileSize = levels.tileSize;
    const QString& key = pano.exportKey;
    const int w = pano.FaceWidth;
    const bool single = levels.levelCount == 1;
    const int threads = CubeFace::threadCount();
    const int atOnce = facesAtOnce(w, RemapWorkers::Threads(threads));
    std::mutex recording;
    for (int first = 0; first < kFaceCount; first += atOnce)
    {
        std::vector<std::unique_ptr<ZImage>> faces;
        std::vector<TiledPicture> cuts;
        for (int f = first; f < std::min(first + atOnce, kFaceCount); ++f)
        {
            if (stage.cancel.load())
                return false;
            faces.push_back(lockedFace(pano, f, QSize(w, w)));
            // A single face is one tile however large it is.
            cuts.push_back({faces.back().get(), levels.levelCount, single ? w : levels.tileSize});
        }
        const auto write = [&](const ZImage& tile, int i, int l, int r, int c) {
            const int f = first + i;
            if (single)
                writePicture(stage, tile, pano, QString("%1_%2.jpg").arg(key).arg(f),
                             QString("%1/%2.jpg").arg(key).arg(f), stage.fileMap, &recording);
            else
                writePicture(stage, tile, pano, QString("%1_%2_%3_%4_%5.jpg").arg(key).arg(f).arg(l).arg(r).arg(c),
                             QString("%1/%2/%3/%4_%5.jpg").arg(key).arg(f).arg(l).arg(r).arg(c), stage.fileMap,
                             &recording);
        };
        if (!cutTiledLevels(cuts, threads, stage.cancel, write, [&](int) { stage.progress.value(++progress); }))
            return false;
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
        std::mutex recording;
        const auto write = [&](const ZImage& tile, int, int l, int r, int c) {
            writePicture(stage, tile, pano, QString("%1_%2_%3_%4.jpg").arg(key).arg(l).arg(r).arg(c),
                         QString("%1/%2/%3_%4.jpg").arg(key).arg(l).arg(r).arg(c), stage.fileMap, &recording);
        };
        return cutTiledLevels({{copy.get(), levels.levelCount, levels.tileSize}}, CubeFace::threadCount(),
                              stage.cancel, write, [&](int) { stage.progress.value(progress += 6); });
    }
    if (stage.cancel.load())
        return false;
    progress += 6;
    stage.progress.value(progress);
    return true;
}

} // namespace

// A face's bytes count its halved level too: the halving makes it beside the
// face, which goes only once the copy is done.
constexpr int64_t kFacesBytes = int64_t(256) << 20;

int facesAtOnce(int faceWidth, unsigned threads)
{
    const int64_t half = (int64_t(faceWidth) + 1) / 2;
    const int64_t faceBytes = (int64_t(faceWidth) * faceWidth + half * half) * 3;
    const int64_t fit = std::max<int64_t>(1, kFacesBytes / std::max<int64_t>(faceBytes, 1));
    const int most = int(std::min<int64_t>({fit, kFaceCount, int64_t(threads)}));
    const int batches = (kFaceCount + most - 1) / most;
    return (kFaceCount + batches - 1) / batches;
}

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
