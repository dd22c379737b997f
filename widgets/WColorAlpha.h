#pragma once

#include "WColorBar.h"

// Alpha bar of the colour picker: picks the alpha of its colour over light
// bands that show the transparency.
class WColorAlpha : public WColorBar {
    Q_OBJECT
public:
    explicit WColorAlpha(bool horizontal = false, QWidget* parent = nullptr);
    ~WColorAlpha() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    int level(const QColor& c) const override { return c.alpha(); }
    QColor withLevel(const QColor& c, int n) const override;
    void fillPicture(QImage& image) override;
    void orientationChanged() override;

private:
    QPixmap background;
};
