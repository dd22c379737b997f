#pragma once

#include "WColorBar.h"

// Brightness bar of the colour picker: picks the HSV value of its colour,
// keeping hue, saturation and alpha.
class WColorLuminance : public WColorBar {
    Q_OBJECT
public:
    explicit WColorLuminance(bool horizontal = false, QWidget* parent = nullptr);
    ~WColorLuminance() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    int level(const QColor& c) const override { return c.value(); }
    QColor withLevel(const QColor& c, int n) const override;
    void fillPicture(QImage& image) override;
};
