#include "WColorLuminance.h"

#include "ColorBarGeometry.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

WColorLuminance::WColorLuminance(bool horizontal, QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setHorizontal(horizontal);
}

WColorLuminance::~WColorLuminance() = default;

void WColorLuminance::setHorizontal(bool h)
{
    horizontal = h;
    ColorBarGeometry::setOrientation(this, h);
    picture = QPixmap();
    update();
}

QSize WColorLuminance::sizeHint() const
{
    const QMargins m = contentsMargins();
    return QSize(13 + m.left() + m.right(), 32 + m.top() + m.bottom());
}

QSize WColorLuminance::minimumSizeHint() const
{
    return sizeHint();
}

void WColorLuminance::SetValue(QColor c)
{
    if (c == color)
        return;
    color = c;
    picture = QPixmap();
    repaint();
    emit ValueChanged(c);
}

void WColorLuminance::pick(int n)
{
    SetValue(QColor::fromHsv(color.hsvHue(), color.hsvSaturation(), n, color.alpha()));
}

void WColorLuminance::mousePressEvent(QMouseEvent* event)
{
    pick(ColorBarGeometry::valueFromPosition(contentsRect(), event->pos(), horizontal));
    event->accept();
}

void WColorLuminance::mouseMoveEvent(QMouseEvent* event)
{
    pick(ColorBarGeometry::valueFromPosition(contentsRect(), event->pos(), horizontal));
    event->accept();
}

void WColorLuminance::wheelEvent(QWheelEvent* event)
{
    pick(ColorBarGeometry::wheelStep(color.value(), event->angleDelta().y()));
    event->accept();
}

void WColorLuminance::makePicture()
{
    const QSize size = contentsRect().size();
    QImage image(size, QImage::Format_RGB32);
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
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                row[x] = rgb;
        }
    }
    picture = QPixmap::fromImage(image);
}

void WColorLuminance::paintEvent(QPaintEvent*)
{
    const QRect r = contentsRect();
    if (!r.isEmpty() && (picture.isNull() || picture.size() != r.size()))
        makePicture();
    QPainter painter(this);
    drawFrame(&painter);
    if (!r.isEmpty())
        painter.drawPixmap(r.topLeft(), picture);
    ColorBarGeometry::drawIndicator(painter, this, color.value(), horizontal);
}
