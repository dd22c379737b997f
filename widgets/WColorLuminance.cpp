/*
 * Gives a colour bar its brightness behaviour by turning a level into a colour and painting the
 * strip of levels. Both steps work in HSV and vary only the value, so hue and saturation carry
 * over. The strip is painted opaque, while a colour made from a level keeps its alpha.
 */
#include "WColorLuminance.h"

#include "ColorBarGeometry.h"

#include <QImage>

WColorLuminance::WColorLuminance(bool horizontal, QWidget* parent)
    : WColorBar(parent)
{
    setHorizontal(horizontal);
}

WColorLuminance::~WColorLuminance() = default;

QSize WColorLuminance::sizeHint() const
{
    const QMargins m = contentsMargins();
    return QSize(13 + m.left() + m.right(), 32 + m.top() + m.bottom());
}

QSize WColorLuminance::minimumSizeHint() const
{
    return sizeHint();
}

QColor WColorLuminance::withLevel(const QColor& c, int n) const
{
    // n must lie in 0 to 255; outside that range fromHsv returns an invalid colour.
    return QColor::fromHsv(c.hsvHue(), c.hsvSaturation(), n, c.alpha());
}

void WColorLuminance::fillPicture(QImage& image)
{
    const QSize size = image.size();
    // A grey has hue -1, which fromHsv accepts.
    const int h = color.hsvHue();
    const int s = color.hsvSaturation();
    // The picture runs along the bar, so each pixel shows what a click there picks.
    if (horizontal) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb rgb = QColor::fromHsv(h, s, ColorBarGeometry::valueAtPixel(x, size.width()), 255).rgb();
            for (int y = 0; y < size.height(); ++y)
                image.setPixel(x, y, rgb);
        }
    } else {
        for (int y = 0; y < size.height(); ++y) {
            const QRgb rgb = QColor::fromHsv(h, s, ColorBarGeometry::valueAtPixel(y, size.height()), 255).rgb();
            // Writing QRgb values straight into the row needs an image with 32 bits per pixel.
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                row[x] = rgb;
        }
    }
}
