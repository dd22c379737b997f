#pragma once

#include <QColor>
#include <QIcon>
#include <QPushButton>

class WColor;

// Push button showing a colour swatch; a click pops the colour picker up just
// below it. Passes on the picker's changes and its accepted colour.
class WColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit WColorButton(QWidget* parent = nullptr, const QColor& initial = QColor());
    ~WColorButton() override;

    // The swatch of c at size s, over light bands that show its transparency.
    static QIcon colorIcon(const QColor& c, const QSize& s);

    WColor* picker;

signals:
    void ValueChanged(QColor);
    void ValueAccepted(QColor, bool, bool);

public slots:
    void OnWCColorValueChanged(QColor c);
    void OnClicked(bool checked);
};
