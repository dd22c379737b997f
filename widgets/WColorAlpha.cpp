#include "WColorAlpha.h"

#include "ColorBarGeometry.h"

#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

WColorAlpha::WColorAlpha(bool horizontal, QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setHorizontal(horizontal);
}

WColorAlpha::~WColorAlpha() = default;

void WColorAlpha::setHorizontal(bool h)
{
    horizontal = h;
    ColorBarGeometry::setOrientation(this, h);
    // Bands seven pixels wide across the bar.
    QImage bands(h ? 14 : 13, 14, QImage::Format_RGB32);
    for (int y = 0; y < bands.height(); ++y)
        for (int x = 0; x < bands.width(); ++x)
            bands.setPixel(x, y, (h ? x : y) < 7 ? qRgb(240, 240, 240) : qRgb(255, 255, 255));
    background = QPixmap::fromImage(bands);
    picture = QPixmap();
    update();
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

void WColorAlpha::SetValue(QColor c)
{
    if (c == color)
        return;
    color = c;
    picture = QPixmap();
    repaint();
    emit ValueChanged(c);
}

void WColorAlpha::pick(int n)
{
    QColor c = color;
    c.setAlpha(n);
    SetValue(c);
}

void WColorAlpha::mousePressEvent(QMouseEvent* event)
{
    pick(ColorBarGeometry::valueFromPosition(contentsRect(), event->pos(), horizontal));
    event->accept();
}

void WColorAlpha::mouseMoveEvent(QMouseEvent* event)
{
    pick(ColorBarGeometry::valueFromPosition(contentsRect(), event->pos(), horizontal));
    event->accept();
}

void WColorAlpha::wheelEvent(QWheelEvent* event)
{
    pick(ColorBarGeometry::wheelStep(color.alpha(), event->angleDelta().y()));
    event->accept();
}

void WColorAlpha::makePicture()
{
    const QSize size = contentsRect().size();
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.drawTiledPixmap(image.rect(), background);
    const QColor opaque = QColor::fromHsv(color.hsvHue(), color.hsvSaturation(), color.value(), 255);
    QColor clear = opaque;
    clear.setAlpha(0);
    QLinearGradient gradient(0, 0, size.width() - 1, size.height() - 1);
    gradient.setColorAt(0.0, opaque);
    gradient.setColorAt(1.0, clear);
    painter.setPen(Qt::NoPen);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    picture = QPixmap::fromImage(image);
}

void WColorAlpha::paintEvent(QPaintEvent*)
{
    const QRect r = contentsRect();
    if (!r.isEmpty() && (picture.isNull() || picture.size() != r.size()))
        makePicture();
    QPainter painter(this);
    drawFrame(&painter);
    if (!r.isEmpty())
        painter.drawPixmap(r.topLeft(), picture);
    ColorBarGeometry::drawIndicator(painter, this, color.alpha(), horizontal);
}
