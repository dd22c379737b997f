/*
 * Computes face sizes, preview sizes and permitted views from numbers alone, keeping no state.
 * Size results return to int through helpers that saturate instead of wrapping. Several functions
 * divide by W or H, so both must be above zero.
 */
#include "model/PanoGeometry.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace PanoGeometry
{

namespace
{

// A 64-bit result brought back into int; only sizes of absurd proportions
// reach the bounds.
int toInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

int truncateToInt(double value)
{
    // NaN alone differs from itself; std::clamp would pass it through, and converting it to int is
    // undefined.
    if (!(value == value))
        return 0;
    return static_cast<int>(std::clamp(value, double(std::numeric_limits<int>::min()),
                                       double(std::numeric_limits<int>::max())));
}

} // namespace

bool isFullSphere(double hfov, double vfov)
{
    return hfov == 360.0 && vfov == 180.0;
}

Extent checkedExtent(double hfov, double vfov, double phi)
{
    Extent e;
    e.hfov = (std::isfinite(hfov) && hfov > 0.0 && hfov <= 360.0) ? hfov : 360.0;
    e.vfov = (std::isfinite(vfov) && vfov > 0.0 && vfov <= 180.0) ? vfov : 180.0;
    e.phi = std::isfinite(phi) ? std::clamp(phi, -180.0, 180.0) : 0.0;
    return e;
}

int defaultFaceWidth(int W, int H, bool fullSphere)
{
    if (fullSphere)
        return kFullSphereDefaultFaceWidth;
    int64_t w = std::min(W, 8000);
    // w is 64-bit, which keeps w * H from overflowing. A 10000 x 8000 picture starts at 8000,
    // would be 6400 high, and so ends at 5000 x 4000.
    if (w * H / W > 4000)
        w = int64_t(W) * 4000 / H;
    return toInt(w);
}

int maximumFaceSize(int W, int H, bool fullSphere)
{
    if (fullSphere)
        return kFullSphereMaximumFaceSize;
    // Solves w * (w * H / W) = 200 million for w: a 2:1 picture gives 20000, hence 20000 x 10000.
    return truncateToInt(std::sqrt(double(W) * 200000000.0 / double(H)));
}

int boundedFaceWidth(int width, int maximum)
{
    if (width < kMinimumFaceWidth)
        return kMinimumFaceWidth;
    return std::min(width, maximum);
}

int optimalFaceWidth(int W, int percent, bool fullSphere)
{
    int w = truncateToInt(double(int64_t(W) * percent) / 100.0);
    // Matches the scale at a face's centre: a 90-degree view w wide has w / 2 pixels per radian
    // there, the picture W / (2 pi). A width of 10000 gives 3184.
    if (fullSphere)
        w = truncateToInt(w / M_PI + 1.0);
    return w;
}

QSize fittedSize(int W, int H, QSize box)
{
    const int64_t bw = box.width();
    const int64_t bh = box.height();
    // Compares aspect ratios by cross-multiplying, without division: 4000 x 2000 in a 300 x 300
    // box is the wider, giving 300 x 150.
    if (W * bh > H * bw)
        return QSize(box.width(), toInt(H * bw / W));
    return QSize(toInt(W * bh / H), box.height());
}

QSize sizeForWidth(int W, int H, int width)
{
    return QSize(width, toInt(int64_t(H) * width / W));
}

QSize previewSize(int W, int H, int maxPreviewSize)
{
    if (W > H)
        return sizeForWidth(W, H, maxPreviewSize);
    // Single precision, as the exported previews have always been sized.
    const float width = float(int64_t(W) * maxPreviewSize) / float(H);
    // The height is derived from the truncated width and can fall just short: 1000 x 3000 with a
    // limit of 1000 gives 333 x 999.
    return sizeForWidth(W, H, truncateToInt(width));
}

void clampView(const Extent& extent, double& yaw, double& pitch, double& fov, double aspect)
{
    const bool vertical = extent.vfov != 180.0;
    const bool horizontal = extent.hfov != 360.0;
    // The field is settled first, since the edge tests use half of it. For an extent of 90 x 60
    // and aspect 2, fov 80 drops to 60, then to 45 because 120 exceeds 90.
    if (vertical && fov > extent.vfov)
        fov = extent.vfov;
    if (horizontal && aspect * fov > extent.hfov)
        fov = extent.hfov / aspect;
    if (vertical)
    {
        const double low = extent.phi - extent.vfov / 2;
        // The field now fits the extent, so correcting one edge cannot push the view over the
        // other.
        if (low > pitch - fov / 2)
            pitch = low + fov / 2;
        const double high = extent.phi + extent.vfov / 2;
        if (pitch + fov / 2 > high)
            pitch = high - fov / 2;
    }
    if (horizontal)
    {
        const double h = aspect * fov;
        const double low = -extent.hfov / 2;
        if (low > yaw - h / 2)
            yaw = low + h / 2;
        const double high = extent.hfov / 2;
        if (yaw + h / 2 > high)
            yaw = high - h / 2;
        fov = h / aspect;
    }
}

} // namespace PanoGeometry
