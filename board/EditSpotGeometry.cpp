/*
 * Converts spot outlines between normalised picture coordinates, screen pixels and directions on
 * the unit sphere, and positions the picture in the editor. Angles are in radians. For an outline,
 * each edge goes to the sphere, its chord is divided, and the points are pushed out to the sphere
 * and mapped back, so edges follow great circles. The view functions work on whole pixel
 * rectangles apart from this. Nothing is stored between calls.
 */
#include "board/EditSpotGeometry.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace EditSpotGeometry
{

namespace
{
// Below this a length counts as zero (a polar direction, a chord through the
// centre): its angle is undefined.
constexpr double kTiny = 1e-12;

// One less than width(), as QRect::right() is the last pixel: normalised 1 falls on that pixel,
// not beyond it.
double spanX(const QRect& p)
{
    return double(p.right()) - double(p.left());
}

double spanY(const QRect& p)
{
    return double(p.bottom()) - double(p.top());
}
} // namespace

// Screen y of latitude 0. With top 0, span 100, vfov 2 and phi 0.5 it is (1 + 0.5) * 100 / 2 = 75,
// so a positive phi moves it down.
double Frame::horizonY() const
{
    if (!(vfov > 0))
        return picture.top();
    return picture.top() + (vfov * 0.5 + phi) * spanY(picture) / vfov;
}

QPointF toScreen(const QPointF& n, const QRect& picture)
{
    return QPointF(picture.left() + n.x() * spanX(picture), picture.top() + n.y() * spanY(picture));
}

// Inverse of toScreen for one point; a picture without span in a direction gives 0 there instead
// of dividing by zero.
QPointF toNormalised(const QPointF& s, const QRect& picture)
{
    const double w = spanX(picture);
    const double h = spanY(picture);
    return QPointF(w != 0 ? (s.x() - picture.left()) / w : 0.0, h != 0 ? (s.y() - picture.top()) / h : 0.0);
}

// Longitude counts from the screen column xm and latitude grows downwards from the horizon. The
// result has x pointing up, y to the right and z towards xm on the horizon.
QPoint3DF toSphere(const QPointF& s, double xm, const Frame& frame)
{
    const double w = spanX(frame.picture);
    const double h = spanY(frame.picture);
    const double lon = w != 0 ? (s.x() - xm) * frame.hfov / w : 0.0;
    const double lat = h != 0 ? (s.y() - frame.horizonY()) * frame.vfov / h : 0.0;
    return {-std::sin(lat), std::sin(lon) * std::cos(lat), std::cos(lon) * std::cos(lat)};
}

QPointF fromSphere(const QPoint3DF& u, double xm, const Frame& frame)
{
    // This is the cosine of the latitude; rounding may lift it above 1, where acos gives NaN. acos
    // loses the sign, which u.x restores: negative means below the horizon.
    const double r = std::min(1.0, std::sqrt(u.y * u.y + u.z * u.z));
    double lat = std::acos(r);
    if (!(u.x < 0))
        lat = -lat;
    double lon = 0.0;
    // Straight up or down has no longitude, so the point stays at xm.
    if (r >= kTiny)
    {
        lon = std::acos(std::max(-1.0, std::min(1.0, u.z / r)));
        if (u.y < 0)
            lon = -lon;
    }
    const double x = frame.hfov != 0 ? xm + lon * spanX(frame.picture) / frame.hfov : xm;
    const double y = frame.vfov != 0 ? frame.horizonY() + lat * spanY(frame.picture) / frame.vfov : frame.horizonY();
    return QPointF(x, y);
}

// Shares the point budget among the edges. Each edge keeps at least one segment, so very many
// edges can still exceed the budget.
int arcSegments(qint64 edges)
{
    if (edges <= 0)
        return kArcSegments;
    return int(std::clamp<qint64>(kArcPointBudget / edges, 1, kArcSegments));
}

// Returns s points: the inner ones and b, but not a, so that edges can be joined without doubled
// corners. Equal steps on the chord are not equal angles: a quarter of a 90 degree chord lies at
// about 18.4 degrees, not 22.5.
QVector<QPointF> arcPoints(const QPointF& a, const QPointF& b, const Frame& frame, int s)
{
    s = std::max(s, 1);
    QVector<QPointF> points;
    points.reserve(s);
    // Measuring from the edge's middle puts its ends at opposite longitudes around 0, within the
    // half turn either way that fromSphere can return.
    const double xm = (a.x() + b.x()) / 2;
    const QPoint3DF da = toSphere(a, xm, frame);
    const QPoint3DF db = toSphere(b, xm, frame);
    const QPoint3DF step{(db.x - da.x) / s, (db.y - da.y) / s, (db.z - da.z) / s};
    QPoint3DF c = da;
    for (int k = 1; k < s; ++k)
    {
        c.x += step.x;
        c.y += step.y;
        c.z += step.z;
        const double len = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
        // The chord of two opposite directions passes through the centre, where no direction
        // exists; that point is taken from the straight screen line instead.
        if (len < kTiny || !std::isfinite(len))
        {
            const double t = double(k) / s;
            points.append(QPointF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t));
            continue;
        }
        points.append(fromSphere({c.x / len, c.y / len, c.z / len}, xm, frame));
    }
    // The corner is appended as given, free of rounding from the way over the sphere.
    points.append(b);
    return points;
}

QVector<QPointF> polylinePoints(const QVector<QPointF>& points, const Frame& frame, int s)
{
    s = std::max(s, 1);
    QVector<QPointF> out;
    if (points.isEmpty())
        return out;
    // Leaves room for the closing edge that polygonPoints adds: 3 points with s = 8 make 17 here
    // and 25 when closed.
    out.reserve(1 + s * points.size());
    out.append(points[0]);
    for (int i = 0; i + 1 < points.size(); ++i)
        out += arcPoints(points[i], points[i + 1], frame, s);
    return out;
}

QVector<QPointF> polygonPoints(const QVector<QPointF>& points, const Frame& frame, int s)
{
    QVector<QPointF> out = polylinePoints(points, frame, s);
    // The outline ends on exactly the first point again; a single point has no edge to close.
    if (points.size() >= 2)
        out += arcPoints(points.last(), points.first(), frame, s);
    return out;
}

QVector<QPointF> normalisedPolygonPoints(const QVector<QPointF>& points, double hfov, double vfov, double phi, int s)
{
    // A picture of 2 x 2 pixels has spans of 1: its screen is the normalised
    // picture itself.
    Frame unit;
    unit.picture = QRect(0, 0, 2, 2);
    unit.hfov = hfov;
    unit.vfov = vfov;
    unit.phi = phi;
    return polygonPoints(points, unit, s);
}

// Takes the caller's vector so that its storage can be reused on each redraw.
void toScreen(const QVector<QPointF>& normalised, const QRect& picture, QVector<QPointF>& out)
{
    const double left = picture.left();
    const double top = picture.top();
    const double w = spanX(picture);
    const double h = spanY(picture);
    out.resize(normalised.size());
    const QPointF* in = normalised.constData();
    QPointF* to = out.data();
    for (int i = 0, n = normalised.size(); i < n; ++i)
        to[i] = QPointF(left + in[i].x() * w, top + in[i].y() * h);
}

// The part of the picture that covers half a turn. At hfov 2 pi a picture 1000 wide gives a band
// of 500, moved right by 250; without wrap, a panOffset of 0.1 moves it by 100 more.
QRect workingBand(const QRect& picture, double hfov, bool bandLimit, bool wrap, double panOffset)
{
    QRect band = picture;
    if (!bandLimit || !(hfov > kPi))
        return band;
    const double w = picture.width();
    band.setWidth(qRound(w * kPi / hfov));
    if (wrap)
        band.translate(qRound((hfov - kPi) * w / (2 * hfov)), 0);
    else
        band.translate(qRound(((hfov - kPi) / (2 * hfov) + panOffset) * w), 0);
    return band;
}

// Moves view so that the band leaves no gap where it exceeds the widget, and otherwise stays in
// sight. The band must belong to the view passed in, since the two move together. A null rectangle
// means that the whole view fits.
QRect clampViewRect(QRect view, const QRect& band, const QSize& widget, bool wrap)
{
    const int ww = widget.width();
    const int wh = widget.height();
    if (band.width() > ww)
    {
        if (band.left() > 0)
            view.translate(-band.left(), 0);
        else if (band.right() < ww)
            view.translate(ww - band.right(), 0);
    }
    else if (wrap)
    {
        view.moveLeft((ww - view.width()) / 2);
    }
    else
    {
        const int before = view.left();
        if (view.width() <= ww)
            view.moveLeft((ww - view.width()) / 2);
        else if (view.left() <= 0)
        {
            if (view.right() < ww)
                view.translate(ww - view.right(), 0);
        }
        else
            view.moveLeft(0);
        // The band is still at its old place, so it follows the view's shift before the test. It
        // is no wider than the widget, so at most one of the two corrections applies.
        const QRect moved = band.translated(view.left() - before, 0);
        if (moved.left() < 0)
            view.translate(-moved.left(), 0);
        if (moved.right() > ww)
            view.translate(-(moved.right() - ww), 0);
    }
    if (band.height() > wh)
    {
        if (band.top() > 0)
            view.translate(0, -band.top());
        else if (band.bottom() < wh)
            view.translate(0, wh - band.bottom());
    }
    else
    {
        view.moveTop((wh - view.height()) / 2);
    }
    if (view.width() <= ww && view.height() <= wh)
        return QRect();
    return view;
}

// Scales r by f about c, which stays over the same picture point: c.x = 100, left = 40 and f = 2
// give left = -20.
QRect zoomRect(const QRect& r, const QPoint& c, double f)
{
    const int w = int(r.width() * f);
    const int h = int(r.height() * f);
    const int left = c.x() - qRound((c.x() - r.left()) * f);
    const int top = c.y() - qRound((c.y() - r.top()) * f);
    return QRect(left, top, w, h);
}

// The extra 1 covers the pixel of s itself, with the radius on either side.
QRectF handleSquare(const QPointF& s)
{
    return QRectF(s.x() - kHandleRadius, s.y() - kHandleRadius, 2 * kHandleRadius + 1, 2 * kHandleRadius + 1);
}

} // namespace EditSpotGeometry

// Orders by x, then y, so (1, 5) comes before (2, 0). The comparison is exact, and NaN coordinates
// would break the ordering that sorted containers rely on.
bool operator<(const QPointF& a, const QPointF& b)
{
    return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
}
