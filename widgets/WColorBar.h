#pragma once

#include <QColor>
#include <QFrame>
#include <QPixmap>

class QImage;

// One channel bar of the colour picker: a frame showing a picture of the
// channel along the bar and an indicator at the colour's level; a click, a
// drag or the wheel picks a level (0-255). The alpha and brightness bars
// differ only in the channel and in the picture.
class WColorBar : public QFrame {
    Q_OBJECT
public:
    ~WColorBar() override;

    void setHorizontal(bool horizontal);
    bool isHorizontal() const { return horizontal; }
    QColor value() const { return color; }

signals:
    void ValueChanged(QColor);

public slots:
    void SetValue(QColor c);

protected:
    explicit WColorBar(QWidget* parent);

    // The channel's level of c, and c with the channel set to n.
    virtual int level(const QColor& c) const = 0;
    virtual QColor withLevel(const QColor& c, int n) const = 0;
    // Paints the channel for the current colour over the whole image.
    virtual void fillPicture(QImage& image) = 0;
    virtual void orientationChanged() {}

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    QColor color;
    bool horizontal = false;

private:
    void pick(int n);

    QPixmap picture;  // null when it must be rebuilt
};
