#pragma once

#include <QRect>

class QFrame;
class QPainter;
class QPoint;

// Mapping and drawing shared by the brightness bar and the alpha bar. The
// bar's value 255 lies at the top (left) end of the contents, 0 at the bottom
// (right) end.
namespace ColorBarGeometry {

// Size policy and contents margins of a vertical or horizontal bar: the
// indicator lives in the margin beside the picture.
void setOrientation(QFrame* bar, bool horizontal);

// Length of the contents along the bar minus one; a bar squeezed to one pixel
// (or none) counts as one so that the mapping never divides by zero.
int span(const QRect& contents, bool horizontal);

// The value a click at p picks, 0 to 255.
int valueFromPosition(const QRect& contents, const QPoint& p, bool horizontal);

// Where value v lies along the bar: a y for a vertical bar, an x otherwise.
int valueToY(const QRect& contents, int v);
int valueToX(const QRect& contents, int v);

// The value shown by row (column) i of a bar picture n pixels long.
int valueAtPixel(int i, int n);

// The triangle pointing at value v, in the palette's window-text colour.
void drawIndicator(QPainter& painter, const QFrame* bar, int v, bool horizontal);

// The value after a wheel turn of angleDelta (120 per notch), 0 to 255.
int wheelStep(int value, int angleDelta);

}  // namespace ColorBarGeometry
