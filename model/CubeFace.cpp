#include "model/CubeFace.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace CubeFace
{

namespace
{

const View kViews[kLastFace + 1] = {{0, 0}, {90, 0}, {180, 0}, {270, 0}, {0, 90}, {0, -90}};

std::atomic<int> g_threads{0};

// Truncation toward zero that stays defined for any double: sizes this large
// fail later, at allocation, with a clear error.
int truncated(double value)
{
    if (!(value < double(INT_MAX / 2)))
        return INT_MAX / 2;
    if (!(value > double(INT_MIN / 2)))
        return INT_MIN / 2;
    return int(value);
}

} // namespace

View faceView(int face)
{
    return kViews[std::clamp(face, 0, kLastFace)];
}

QSize sourceSize(int face, QSize size)
{
    if (face > kLastFace)
        return size;
    const int h = truncated(size.height() * 1.5707963267948966 * 1.4142135623730951 + 1.0);
    return QSize(truncated(2.0 * h), h);
}

QSize fullSphereLockSize(QSize source, int cols, int rows)
{
    return QSize(std::min(source.width(), cols), std::min(source.height(), rows));
}

CanvasLayout canvasLayout(QSize source, double hfov, double vfov, double phi, int cols, int rows)
{
    CanvasLayout layout;
    int W = source.width();
    int H = source.height();
    const double bottom = std::max(-90.0, phi - vfov / 2);
    const double top = std::min(90.0, phi + vfov / 2);
    const double span = top - bottom;
    if (!(span > 0.0))
    {
        // A band that leaves nothing on the sphere (Phi 100, VFov 10): black.
        layout.canvas = source;
        return layout;
    }
    double pw = hfov * W / 360;
    double ph = H * span / 180;
    // The picture is never enlarged: the canvas shrinks instead.
    if (pw > cols)
    {
        W = truncated(360.0 * cols / hfov + 0.5);
        pw = cols;
    }
    if (ph > rows)
    {
        H = truncated(180.0 * rows / span + 0.5);
        ph = rows;
    }
    layout.canvas = QSize(W, H);
    layout.picture = QSize(truncated(pw + 0.5), truncated(ph + 0.5));
    layout.position = QPoint(truncated(W / 2 - pw / 2 + 0.5), truncated(H / 2 - ph / 2 - H * (top + bottom) / 360 + 0.5));
    // A picture of less than half a canvas pixel (HFov 0.001) is left out.
    layout.hasPicture = layout.picture.width() > 0 && layout.picture.height() > 0;
    return layout;
}

QRect nadirRect(QSize face, int cols, int rows, double scale)
{
    // Above 1 the nadir would start left of and above the face.
    if (!(scale <= 1.0))
        scale = 1.0;
    int pw;
    int ph;
    if (cols > rows)
    {
        pw = truncated(face.width() * scale);
        ph = truncated(pw * (double(rows) / cols));
    }
    else
    {
        ph = truncated(face.height() * scale);
        pw = truncated(ph * (double(cols) / rows));
    }
    if (pw < 1 || ph < 1)
        return QRect();
    return QRect((face.width() - pw) / 2, (face.height() - ph) / 2, pw, ph);
}

void setThreadCount(int threads)
{
    g_threads.store(threads, std::memory_order_relaxed);
}

int threadCount()
{
    return g_threads.load(std::memory_order_relaxed);
}

} // namespace CubeFace
