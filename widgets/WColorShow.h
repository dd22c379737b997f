#pragma once

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QPoint>

class QDrag;
class QMimeData;

// Colour preview of the picker: the new colour A above the old colour B, over
// a chequer. A drag carries A away; a dropped colour becomes A.
class WColorShow : public QFrame {
    Q_OBJECT
public:
    explicit WColorShow(QWidget* parent = nullptr);
    ~WColorShow() override;

    QColor valueA() const { return colorA; }
    QColor valueB() const { return colorB; }

    // What a drag of colour c carries: its colour data, and a 30 x 20 picture of
    // it outlined in black.
    static QMimeData* dragMimeData(const QColor& c);
    static QPixmap dragPicture(const QColor& c);

signals:
    void ColorDropped(QColor);
    void ValueAChanged(QColor);
    void ValueBChanged(QColor);
    void Pressed();

public slots:
    void SetValue(QColor c);
    void SetValueA(QColor c);
    void SetValueB(QColor c);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Runs the drag; blocks until the user drops it.
    virtual void execDrag(QDrag* drag);

private:
    QColor colorA;
    QColor colorB;
    bool pressed = false;
    QPoint pressPosition;
    QPixmap chequer;
};
