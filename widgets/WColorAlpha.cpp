/*
 * Supplies the alpha channel to the shared bar: the base class handles input and caching, and
 * calls back here for the level and the picture. The band tile is made when the orientation is
 * set, before any painting needs it.
 */
#include "WColorAlpha.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

WColorAlpha::WColorAlpha(bool horizontal, QWidget* parent)
    : WColorBar(parent)
{
    // Called here and not in the base constructor, where the virtual orientationChanged would not
    // yet reach this class.
    setHorizontal(horizontal);
}

WColorAlpha::~WColorAlpha() = default;

void WColorAlpha::orientationChanged()
{
    // Bands seven pixels wide across the bar.
    const bool h = horizontal;
    // The tile is 14 pixels along the bar, two bands of 7, and repeats from there.
    QImage bands(h ? 14 : 13, 14, QImage::Format_RGB32);
    for (int y = 0; y < bands.height(); ++y)
        for (int x = 0; x < bands.width(); ++x)
            bands.setPixel(x, y, (h ? x : y) < 7 ? qRgb(240, 240, 240) : qRgb(255, 255, 255));
    background = QPixmap::fromImage(bands);
}

QSize WColorAlpha::sizeHint() const
{
    const QMargins m = contentsMargins();
    const QSize s = horizontal ? QSize(100, 13) : QSize(13, 100);
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize WColorAlpha::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    const QSize s = horizontal ? QSize(32, 13) : QSize(13, 32);
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QColor WColorAlpha::withLevel(const QColor& c, int n) const
{
    QColor picked = c;
    picked.setAlpha(n);
    return picked;
}

void WColorAlpha::fillPicture(QImage& image)
{
    const QSize size = image.size();
    QPainter painter(&image);
    painter.drawTiledPixmap(image.rect(), background);
    // The colour's own alpha is left out, so the picture runs from opaque to clear at any level.
    const QColor opaque = QColor::fromHsv(color.hsvHue(), color.hsvSaturation(), color.value(), 255);
    QColor clear = opaque;
    clear.setAlpha(0);
    // The gradient follows the diagonal, from (0,0) to (12,99) in a 13 by 100 picture.
    QLinearGradient gradient(0, 0, size.width() - 1, size.height() - 1);
    gradient.setColorAt(0.0, opaque);
    gradient.setColorAt(1.0, clear);
    painter.setPen(Qt::NoPen);
    painter.fillRect(image.rect(), gradient);
}
