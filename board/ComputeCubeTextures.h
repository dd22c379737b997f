// The 3D preview's face worker: computes a panorama's six 512 x 512 cube faces
// off the GUI thread while it holds the panorama's mutex.
//
// The preview writes pano only while the thread is not running and reads faces
// only after finished(). A run that fails (a picture that cannot be read, no
// memory) leaves no face, keeps the failure's text in errorText and releases
// the panorama's mutex in every case.
#pragma once

#include <QRect>
#include <QString>
#include <QThread>

#include <cstdint>
#include <vector>

class ORTPano;
class ZImage;

class ComputeCubeTextures : public QThread
{
    Q_OBJECT

public:
    static constexpr int kFaceCount = 6;
    static constexpr int kFaceSize = 512;

    ComputeCubeTextures();
    // Waits for a run in progress, then deletes the faces.
    ~ComputeCubeTextures() override;

    // True when all six faces are there, 8-bit RGB of kFaceSize x kFaceSize.
    bool hasFaces() const;
    // The same, and texels holds them.
    bool hasTexels() const;

    ORTPano* pano = nullptr;               // the panorama to compute; not owned
    ZImage* faces[kFaceCount] = {};        // owned; all null after a failed run
    // The faces as the preview uploads them: red, green, blue and 255 a pixel, rows
    // packed, which the renderer copies as they are (three bytes a pixel it would
    // widen itself, on the GUI thread). Filled by a successful run; the storage
    // is kept between runs.
    std::vector<uint8_t> texels[kFaceCount];
    QString errorText;                     // the last run's failure, empty after a success

protected:
    void run() override;

private:
    void clearFaces();
    // Face's part of image (the face being drawn) into its texels.
    void widenPart(int face, const ZImage& image, QRect part);
};
