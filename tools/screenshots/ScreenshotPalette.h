// The colours of the screenshot tour's panoramas: the tour maker paints each
// panorama's grid cells with its pair, and the grabber's checks look for them
// in the pictures it took.
#pragma once

#include <QColor>

namespace screenshots {

constexpr int kPanoramas = 3;
constexpr int kPanoWidth = 4096;
constexpr int kPanoHeight = 2048;

// Two cell colours per panorama, far apart from one another's pairs.
inline QColor cellColour(int pano, int which)
{
    static const int rgb[kPanoramas][2][3] = {
        {{225, 55, 45}, {240, 165, 35}},   // reds and oranges
        {{40, 175, 75}, {30, 165, 165}},   // greens and teals
        {{50, 85, 225}, {150, 65, 215}},   // blues and violets
    };
    const int* c = rgb[pano][which];
    return QColor(c[0], c[1], c[2]);
}

// A pixel that is near one of the panorama's cell colours (JPEG, scaling and
// the 3D view's filtering move them a little).
inline bool nearCellColour(int pano, QRgb pixel, int tolerance = 48)
{
    for (int which = 0; which < 2; ++which) {
        const QColor c = cellColour(pano, which);
        if (qAbs(qRed(pixel) - c.red()) + qAbs(qGreen(pixel) - c.green()) + qAbs(qBlue(pixel) - c.blue()) <= tolerance)
            return true;
    }
    return false;
}

} // namespace screenshots
