/*
 * Turns presses, drags and wheel turns into a level, has the subclass put it into the colour, and
 * passes the result through SetValue. That drops the cached picture, and the next paint has the
 * subclass draw a new one.
 */
#include "WColorBar.h"

#include "ColorBarGeometry.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

WColorBar::WColorBar(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

WColorBar::~WColorBar() = default;

void WColorBar::setHorizontal(bool h)
{
    horizontal = h;
    ColorBarGeometry::setOrientation(this, h);
    orientationChanged();
    picture = QPixmap();
    update();
}

void WColorBar::SetValue(QColor c)
{
    // An unchanged colour emits nothing, which lets bars be connected in a loop.
    if (c == color)
        return;
    color = c;
    picture = QPixmap();
    repaint();
    emit ValueChanged(c);
}

void WColorBar::pick(int n)
{
    SetValue(withLevel(color, n));
}

void WColorBar::mousePressEvent(QMouseEvent* event)
{
    pick(ColorBarGeometry::valueFromPosition(contentsRect(), event->pos(), horizontal));
    event->accept();
}

void WColorBar::mouseMoveEvent(QMouseEvent* event)
{
    // Without mouse tracking, Qt's default, moves arrive only while a button is held.
    pick(ColorBarGeometry::valueFromPosition(contentsRect(), event->pos(), horizontal));
    event->accept();
}

void WColorBar::wheelEvent(QWheelEvent* event)
{
    pick(ColorBarGeometry::wheelStep(level(color), event->angleDelta().y()));
    event->accept();
}

void WColorBar::paintEvent(QPaintEvent*)
{
    const QRect r = contentsRect();
    // Resizing doesn't clear the picture, so its size is compared here as well.
    if (!r.isEmpty() && (picture.isNull() || picture.size() != r.size())) {
        QImage image(r.size(), QImage::Format_RGB32);
        fillPicture(image);
        picture = QPixmap::fromImage(image);
    }
    QPainter painter(this);
    drawFrame(&painter);
    if (!r.isEmpty())
        painter.drawPixmap(r.topLeft(), picture);
    ColorBarGeometry::drawIndicator(painter, this, level(color), horizontal);
}
