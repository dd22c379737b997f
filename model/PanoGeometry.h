// The size and view rules of a panorama as plain functions of its picture's
// width W and height H (pixels) and its angular extent, so that they can be
// checked at any picture size. ORTPano forwards to them.
//
// Products of two picture dimensions are formed in 64 bits: a tall picture
// (8000 x 300000) would overflow 32 bits. Where 32 bits do not overflow the
// results are those of 32-bit arithmetic with truncating division.
#pragma once

#include <QSize>

namespace PanoGeometry
{

// Smallest and largest face widths, longest exported preview side.
constexpr int kMinimumFaceWidth = 128;
constexpr int kFullSphereMaximumFaceSize = 5000;
constexpr int kFullSphereDefaultFaceWidth = 1024;
constexpr int kMaximumPreviewSize = 2879;

// Angular extent in degrees: horizontal field, vertical field, vertical offset.
struct Extent
{
    double hfov = 360.0;
    double vfov = 180.0;
    double phi = 0.0;
};

// 360 by 180 degrees, both compared exactly.
bool isFullSphere(double hfov, double vfov);

// An extent read from outside bytes made safe to divide by and to size with:
// a field not finite or not above 0, or above its full value, becomes the full
// value (360, 180); an offset not finite becomes 0, then it is clamped to
// [-180, 180]. Values the program writes itself pass unchanged.
Extent checkedExtent(double hfov, double vfov, double phi);

// Face width used for export by default: 1024 for a full sphere; a partial
// panorama at most 8000 wide and 4000 high, aspect kept.
int defaultFaceWidth(int W, int H, bool fullSphere);
// 5000 for a full sphere, else the width of a picture of these proportions
// with 200 million pixels.
int maximumFaceSize(int W, int H, bool fullSphere);
// The width setFaceWidth stores: 128 below 128, else at most maximum.
int boundedFaceWidth(int width, int maximum);
// W x percent / 100, then for a full sphere the width whose four faces cover
// the equator (w / pi + 1); before boundedFaceWidth.
int optimalFaceWidth(int W, int percent, bool fullSphere);

// Largest size of the picture's aspect inside box.
QSize fittedSize(int W, int H, QSize box);
// (width, H x width / W).
QSize sizeForWidth(int W, int H, int width);
// Longest side maxPreviewSize, aspect kept.
QSize previewSize(int W, int H, int maxPreviewSize);

// Keeps a view (field fov vertically, aspect x fov horizontally) inside the
// extent; a full extent in one direction leaves it free, yaw never wraps and a
// view touching an edge stays.
void clampView(const Extent& extent, double& yaw, double& pitch, double& fov, double aspect);

} // namespace PanoGeometry
