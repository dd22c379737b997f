#pragma once

#include <QColor>
#include <QFrame>

class QLabel;
class QSpinBox;
class WColorAlpha;
class WColorLuminance;
class WColorRGB;
class WColorShow;

// Pop-up colour picker: a hue and saturation field, brightness and alpha bars,
// a preview of the new colour over the old one and seven spin boxes, kept on
// one colour by a ring of signals. Closing with a colour other than the old
// one accepts it; Escape goes back to the old one.
class WColor : public QFrame {
    Q_OBJECT
public:
    explicit WColor(const QColor& initial = QColor(), QWidget* parent = nullptr,
                    Qt::WindowFlags flags = Qt::WindowFlags());
    ~WColor() override;

    QColor value() const { return current; }

    WColorLuminance* colorLuminance;
    WColorAlpha* colorAlpha;
    WColorRGB* colorRGB;
    WColorShow* colorShow;
    QSpinBox* hueBox;
    QSpinBox* valueBox;
    QSpinBox* saturationBox;
    QSpinBox* redBox;
    QSpinBox* greenBox;
    QSpinBox* blueBox;
    QSpinBox* alphaBox;

signals:
    void ValueChanged(QColor);
    void ValueAccepted(QColor, bool, bool);

public slots:
    void SetValue(QColor c);
    void SetDefaultValue(QColor c);
    void OnSBRgbChanged();
    void OnHSVChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QSpinBox* makeBox(int maximum, const char* label, QLabel*& labelWidget);
    bool outside(const QPoint& pos) const;

    QLabel* hueLabel;
    QLabel* saturationLabel;
    QLabel* valueLabel;
    QLabel* redLabel;
    QLabel* greenLabel;
    QLabel* blueLabel;
    QLabel* alphaLabel;
    bool updating = false;
    QColor current;
};
