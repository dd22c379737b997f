#pragma once

#include <QColor>
#include <QFrame>
#include <QPixmap>

// Hue and saturation field of the colour picker: hue 359 at the left edge to 0
// at the right, full saturation at the top to none at the bottom.
class WColorRGB : public QFrame {
    Q_OBJECT
public:
    explicit WColorRGB(QWidget* parent = nullptr);
    ~WColorRGB() override;

    QColor value() const { return color; }

    static int hueAt(int x);
    static int saturationAt(int y);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void ValueChanged(QColor);

public slots:
    void SetValue(QColor c);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void pick(const QPoint& pos);

    QPixmap field;  // made once, at value 200
    QColor color;
};
