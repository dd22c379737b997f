// Helpers shared by the 3D preview tests: a full sphere whose six cube faces
// have six colours, the colour at the middle of the preview, and whether an
// OpenGL context can be made at all.
#pragma once

#include "PanoFixtures.h"

#include "board/WEditVisu3D.h"

#include <QColor>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <cmath>
#include <cstdlib>

// Face colours in face order: front, right, back, left, up, down.
inline QColor FaceColour(int face)
{
    static const QColor colours[6] = {QColor(220, 30, 30),  QColor(30, 200, 40),  QColor(40, 60, 220),
                                      QColor(230, 220, 30), QColor(210, 40, 210), QColor(30, 210, 210)};
    return colours[face];
}

// An equirectangular PNG, each pixel coloured by the face its direction falls
// on (its dominant axis): yaw grows to the right from the picture's centre,
// pitch upwards.
inline QString WriteAxisSphere(const QString& name, int cols = 720, int rows = 360)
{
    QImage image(cols, rows, QImage::Format_RGB888);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
        {
            const double yaw = ((x + 0.5) / cols * 2.0 - 1.0) * M_PI;
            const double pitch = (0.5 - (y + 0.5) / rows) * M_PI;
            const double right = std::cos(pitch) * std::sin(yaw);
            const double up = std::sin(pitch);
            const double front = std::cos(pitch) * std::cos(yaw);
            int face;
            if (std::fabs(up) >= std::fabs(right) && std::fabs(up) >= std::fabs(front))
                face = up > 0 ? 4 : 5;
            else if (std::fabs(front) >= std::fabs(right))
                face = front > 0 ? 0 : 2;
            else
                face = right > 0 ? 1 : 3;
            image.setPixelColor(x, y, FaceColour(face));
        }
    const QString path = FixtureFolder() + "/" + name + ".png";
    image.save(path, "PNG");
    return path;
}

inline bool Near(QColor a, QColor b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

inline QColor CentreColour(WEditVisu3D* preview)
{
    const QImage frame = preview->grabFramebuffer();
    return frame.pixelColor(frame.width() / 2, frame.height() / 2);
}

inline bool CanMakeGLContext()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    return context.create() && context.makeCurrent(&surface);
}
