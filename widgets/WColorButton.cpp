/*
 * Shows the picker's colour as the button's icon and opens the picker on a click. The picker is a
 * child pop-up whose changes redraw the icon before they are passed on.
 */
#include "WColorButton.h"

#include "WColor.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

WColorButton::WColorButton(QWidget* parent, const QColor& initial)
    : QPushButton(parent)
{
    setIconSize(QSize(32, 14));
    picker = new WColor(initial, this, Qt::Popup);
    connect(picker, &WColor::ValueChanged, this, &WColorButton::OnWCColorValueChanged);
    connect(this, &QPushButton::clicked, this, &WColorButton::OnClicked);
    connect(picker, &WColor::ValueAccepted, this, &WColorButton::ValueAccepted);
}

WColorButton::~WColorButton() = default;

void WColorButton::OnClicked(bool)
{
    // The size hint is used because the picker may not have been laid out before its first show.
    const int pw = picker->sizeHint().width();
    // Centred below the button; the division truncates toward zero.
    picker->move(mapToGlobal(QPoint((width() - pw) / 2, height())));
    picker->show();
}

void WColorButton::OnWCColorValueChanged(QColor c)
{
    setIcon(colorIcon(c, iconSize()));
    emit ValueChanged(c);
}

QIcon WColorButton::colorIcon(const QColor& c, const QSize& s)
{
    // An empty size has no pixels to paint, so the icon is null.
    if (s.isEmpty())
        return QIcon();
    QImage bands(20, s.height(), QImage::Format_RGB32);
    for (int y = 0; y < bands.height(); ++y)
        for (int x = 0; x < 20; ++x)
            bands.setPixel(x, y, x < 10 ? qRgb(240, 240, 240) : qRgb(255, 255, 255));
    QPixmap swatch(s);
    QPainter painter(&swatch);
    painter.drawTiledPixmap(swatch.rect(), QPixmap::fromImage(bands));
    // A translucent colour blends with the bands; an opaque one covers them.
    painter.fillRect(swatch.rect(), QBrush(c));
    // Painting must end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(swatch);
}
