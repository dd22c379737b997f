// The plain rules behind a panorama's cube faces (ORTPano::computeCubeFace):
// the view of each face, the source size a face needs, where a partial
// panorama lies on its full-sphere canvas, where the nadir picture lies on the
// bottom face, and how many threads draw a face.
//
// Faces 0-3 look around the horizon (front, right, back, left: yaw 0, 90,
// 180, 270), 4 up and 5 down, each a 90 x 90-degree view; a face number above
// 5 asks for the whole equirectangular picture instead.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace CubeFace
{

constexpr int kLastFace = 5;

struct View
{
    float yaw;
    float pitch;
};

// Faces 0 to 5.
View faceView(int face);

// The equirectangular size the source must have for faces of size: h·(π/2)·√2 + 1
// high (so that a face pixel is never larger than a source pixel) and twice as
// wide; 512 gives 2276 x 1138. For the whole picture (face above 5) size itself.
QSize sourceSize(int face, QSize size);

// A full sphere's picture is locked at the source size, each side at most the
// picture's own (cols x rows).
QSize fullSphereLockSize(QSize source, int cols, int rows);

// A partial panorama on its black full-sphere canvas.
struct CanvasLayout
{
    QSize canvas;    // smaller than asked where the picture would be enlarged
    QSize picture;   // the size the picture is locked and pasted at
    QPoint position; // its top-left corner on the canvas
    // False when the extent leaves nothing on the sphere (the elevation band
    // is empty) or the picture would be less than a pixel: the canvas stays black.
    bool hasPicture = false;
};

// The picture (cols x rows, covering hfov x vfov degrees, its centre phi
// degrees up) centred on yaw 0 and on the middle of its elevation band, the
// band clamped to the poles. Asked again with the same source size and extent,
// it gives the same canvas size, so a reduced canvas is reused.
CanvasLayout canvasLayout(QSize source, double hfov, double vfov, double phi, int cols, int rows);

// Where the nadir picture (cols x rows) goes on the bottom face: centred, its
// longer side scale times the face's side, scale at most 1 so that it stays on
// the face. Empty when a side truncates to 0; the nadir is left out then.
QRect nadirRect(QSize face, int cols, int rows, double scale);

// Threads Remap::Do draws each face on; 0 or less (the default): one per core.
void setThreadCount(int threads);
int threadCount();

} // namespace CubeFace
