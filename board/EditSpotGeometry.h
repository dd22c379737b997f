// The hotspot editor's plain geometry: normalised picture points to the
// screen and back, screen points to the sphere and back, polygon edges as
// great-circle arcs, the 180-degree working band and the placing and zooming
// of the picture rectangle. No widget involved; every result is finite for
// finite input.
#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QVector>

namespace EditSpotGeometry
{

constexpr double kPi = 3.141592653589793;
// Steps per polygon edge at most, also the stride between vertices in an
// outline built with that many.
constexpr int kArcSegments = 50;
// Outline points the editor builds for one panorama at most, while its edges
// are fewer: a project file may hold millions of points, and 50 for each
// would ask for gigabytes. Each point is kept twice (normalised and on the
// screen), 16 bytes each.
constexpr qint64 kArcPointBudget = qint64(1) << 19;
// Handles are squares of 2 x 4 + 1 pixels centred on their point.
constexpr int kHandleRadius = 4;
// Squared pixel distance below which the pointer catches a vertex or handle.
constexpr int kHitDistance = 30;
// A zoom never makes the picture rectangle wider or taller than this many
// times the source picture: rectangles stay far inside 32-bit integers.
constexpr int kMaxZoomOverSource = 64;

// A direction on the unit sphere.
struct QPoint3DF
{
    double x = 0, y = 0, z = 0;
};

// How the picture lies on the screen and on the sphere: the picture
// rectangle (inclusive edges) and the panorama's fields and vertical offset
// in radians.
struct Frame
{
    QRect picture;
    double hfov = 2 * kPi;
    double vfov = kPi;
    double phi = 0;
    double horizonY() const;
};

// Normalised picture point <-> screen; the span is right - left (the width
// minus one), and a span of 0 maps everything to 0.
QPointF toScreen(const QPointF& n, const QRect& picture);
QPointF toNormalised(const QPointF& s, const QRect& picture);

// Screen point <-> direction, longitudes taken from the reference column xm,
// latitudes positive downwards from the horizon row. A direction on the polar
// axis takes longitude 0.
QPoint3DF toSphere(const QPointF& s, double xm, const Frame& frame);
QPointF fromSphere(const QPoint3DF& u, double xm, const Frame& frame);

// Steps per edge for outlines of that many edges in all: kArcSegments while
// they stay within kArcPointBudget, fewer above, never less than 1 (the
// vertices alone).
int arcSegments(qint64 edges);

// The great-circle edge from a to b in s steps: s points, without a, ending
// exactly on b. A step whose chord passes through the centre takes the
// straight screen interpolation instead.
QVector<QPointF> arcPoints(const QPointF& a, const QPointF& b, const Frame& frame, int s = kArcSegments);
// p0 and the arcs between consecutive points: 1 + s (n - 1) points.
QVector<QPointF> polylinePoints(const QVector<QPointF>& points, const Frame& frame, int s = kArcSegments);
// The polyline closed by the arc back to p0 when n >= 2: 1 + s n points,
// vertex k at s k, the last repeating vertex 0. No points give none.
QVector<QPointF> polygonPoints(const QVector<QPointF>& points, const Frame& frame, int s = kArcSegments);

// The outline of polygonPoints for normalised vertices, in normalised
// coordinates. It depends on the fields and the vertical offset only: any
// picture rectangle maps it to that rectangle's screen outline (the vertices
// exactly, the arc points to the last bits), so a zoom or scroll need not
// rebuild it.
QVector<QPointF> normalisedPolygonPoints(const QVector<QPointF>& points, double hfov, double vfov, double phi,
                                         int s = kArcSegments);
// Each normalised point mapped to the screen, into out (resized to fit).
void toScreen(const QVector<QPointF>& normalised, const QRect& picture, QVector<QPointF>& out);

// The part of the picture rectangle in which the pointer may edit: the whole
// picture, or with the band limit on and more than 180 degrees of field a
// band 180 degrees wide, the middle one with wrap, else centred and shifted
// by panOffset picture widths.
QRect workingBand(const QRect& picture, double hfov, bool bandLimit, bool wrap, double panOffset);

// Places a proposed picture rectangle so that the band is well shown in a
// widget of the given size. Returns a null rectangle when the view fits the
// widget (the caller then fits the picture).
QRect clampViewRect(QRect view, const QRect& band, const QSize& widget, bool wrap);

// r scaled by f about c: size truncated, offsets from c through qRound.
QRect zoomRect(const QRect& r, const QPoint& c, double f);

// The handle square of a point spot or lens flare centred on s.
QRectF handleSquare(const QPointF& s);

} // namespace EditSpotGeometry

// Key order of the lens-flare handles: by x, then by y.
bool operator<(const QPointF& a, const QPointF& b);
