#pragma once

#include <QMap>
#include <QPointF>
#include <QRect>
#include <QVector>
#include <QWidget>

// A miniature of the viewer's screen with one circle per place where a tour
// element can be anchored; a click chooses the nearest offered place.
class WPosition : public QWidget
{
    Q_OBJECT

public:
    // The numbers are stored in project files and read by the export. Held
    // in an int: a hand-edited project may carry any value.
    enum Position : int
    {
        NoPosition = 0,
        RightTop = 1,
        Top = 2,
        LeftTop = 3,
        RightBottom = 4,
        Bottom = 5,
        LeftBottom = 6,
        Right = 7,
        Center = 8,
        Left = 9
    };
    Q_ENUM(Position)

    explicit WPosition(QWidget* parent = nullptr);
    ~WPosition() override;

    // Adds the positions to the offered ones (a union over calls) and lays
    // them out; no repaint.
    void setPositions(const QVector<WPosition::Position>& positions);
    // Shows a model value; emits nothing. A value not offered shows no choice.
    void setCurrentPosition(WPosition::Position position);
    WPosition::Position currentPosition() const { return current; }

    QRect frame() const { return frameRect; }
    float diameter() const { return d; }
    const QMap<WPosition::Position, QPointF>& anchors() const { return anchorTable; }

signals:
    void positionChanged(WPosition::Position position);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect frameRect;
    float d = 0.0f;
    Position current = NoPosition;
    QMap<Position, QPointF> anchorTable;
};

Q_DECLARE_METATYPE(WPosition::Position)
