#pragma once

#include <QColor>
#include <QFrame>
#include <QPixmap>

// Brightness bar of the colour picker: picks the HSV value of its colour,
// keeping hue, saturation and alpha.
class WColorLuminance : public QFrame {
    Q_OBJECT
public:
    explicit WColorLuminance(bool horizontal = false, QWidget* parent = nullptr);
    ~WColorLuminance() override;

    void setHorizontal(bool horizontal);
    bool isHorizontal() const { return horizontal; }
    QColor value() const { return color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void ValueChanged(QColor);

public slots:
    void SetValue(QColor c);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void pick(int n);
    void makePicture();

    QColor color;
    QPixmap picture;  // null when it must be rebuilt
    bool horizontal = false;
};
