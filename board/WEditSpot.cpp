/*
 * Shows one panorama's picture with its hotspots and lens flares drawn over it, and lets the view
 * be fitted, zoomed and scrolled. editPano takes the panorama and fills the caches; from then on
 * view changes go through updateView, which settles the picture rectangle, the working band, the
 * scroll bars and the screen position of outlines, handles and dragged points. paintEvent draws
 * from that state. Outlines are also kept in normalised form, so that zooming and scrolling only
 * map them to the screen again. Two guards break the loops with the scroll bars: scrollBarGuard
 * for resizes, viewMutex for value changes.
 */
#include "board/WEditSpot.h"

#include "model/ORTPano.h"
#include "model/ORTSpot.h"

#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace EditSpotGeometry;

namespace
{
const QColor kYellow(255, 255, 0, 255);
const QColor kWhite(255, 255, 255, 255);
const QColor kBlack(0, 0, 0, 255);
// Alpha 96 of 255 covers about 38 percent, so the picture shows through a filled shape.
const QColor kSpotFill(255, 255, 255, 96);
const QColor kFlareFill(0, 0, 0, 96);
const QColor kDim(0, 0, 0, 128);

QPen Pen(const QColor& colour, int width)
{
    // The square cap makes drawPoints paint square dots as wide as the pen.
    return QPen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

QRectF Handle(const QPointF& s)
{
    return handleSquare(s);
}

// The outline as painted: the vertices and the arc points at least 2 pixels
// from the last one kept. Sub-pixel steps cost the stroker much and show
// nothing; the cache keeps every point for the hit tests.
QPolygonF Thinned(const QPolygonF& outline, int steps)
{
    QPolygonF kept;
    kept.reserve(outline.size());
    for (int i = 0; i < outline.size(); ++i)
    {
        const QPointF& p = outline[i];
        // Vertices sit at every steps-th index (0, 8, 16 with 8 steps) and must survive the
        // thinning, or corners would be cut. steps must not be 0 here.
        if (i % steps == 0 || i + 1 == outline.size() || kept.isEmpty())
            kept.append(p);
        else
        {
            const QPointF d = p - kept.last();
            // Compares squared lengths, so no root is needed: a step of (1, 1) gives 2 and is
            // dropped, (2, 0) gives 4 and is kept.
            if (d.x() * d.x() + d.y() * d.y() >= 4.0)
                kept.append(p);
        }
    }
    return kept;
}

// The picture in a format the raster painter scales and draws on its fast
// paths: RGB32 when every pixel is opaque, else premultiplied ARGB32. Both
// look exactly like the picture; plain ARGB32 would be premultiplied again
// on every scaling and every paint.
QImage Paintable(const QImage& image)
{
    if (image.isNull())
        return image;
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    // Plain ARGB32 first: the scan below reads each pixel as a 32-bit QRgb, which other formats
    // would not allow.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    bool opaque = true;
    for (int y = 0; y < argb.height() && opaque; ++y)
    {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255)
            {
                opaque = false;
                break;
            }
    }
    return argb.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
}

// Exactly the same points: QPointF's own comparison is fuzzy, and an
// outline must follow even the smallest move of a vertex.
bool SamePoints(const QPolygonF& a, const QPolygonF& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].x() != b[i].x() || a[i].y() != b[i].y())
            return false;
    return true;
}

// Vertices of an outline built in steps steps per edge: every steps-th point.
QPolygonF Vertices(const QPolygonF& outline, int steps)
{
    QPolygonF vertices;
    // steps has to be positive, or the loop would not end.
    for (int i = 0; i < outline.size(); i += steps)
        vertices.append(outline[i]);
    return vertices;
}
} // namespace

QSize WEditSpot::chosenSourceSize;

void WEditSpot::setSourceSize(QSize size)
{
    // editPano reads the size when it takes a different panorama; a rebuild of the current one
    // keeps the picture it has.
    chosenSourceSize = size;
}

QSize WEditSpot::sourceSize()
{
    if (chosenSourceSize.isValid() && !chosenSourceSize.isEmpty())
        return chosenSourceSize;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->geometry().size();
    return QSize(1920, 1080);
}

WEditSpot::WEditSpot(QWidget* parent)
    : QWidget(parent), contextMenu(this)
{
    setAttribute(Qt::WA_MouseTracking);
    setFocusPolicy(Qt::StrongFocus);

    // A right click fills only its own mode's list: one of the two slots
    // always finds nothing to do.
    QAction* remove = contextMenu.addAction(QIcon(":/icon/delete"), tr("delete"));
    connect(remove, &QAction::triggered, this, &WEditSpot::deleteSpot);
    connect(remove, &QAction::triggered, this, &WEditSpot::deleteLensflare);

    QAction* fit = new QAction(this);
    fit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    // The shortcuts fire only while the editor itself has the focus, which the StrongFocus policy
    // lets it take by click or Tab.
    fit->setShortcutContext(Qt::WidgetShortcut);
    connect(fit, &QAction::triggered, this, &WEditSpot::bestFit);
    addAction(fit);
    QAction* defaultView = new QAction(this);
    defaultView->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    defaultView->setShortcutContext(Qt::WidgetShortcut);
    connect(defaultView, &QAction::triggered, this, &WEditSpot::defaultFit);
    addAction(defaultView);

    // Starts disabled and empty. The scroll bars are not set yet, which is why updateView tests
    // them for null.
    editPano(nullptr);
}

WEditSpot::~WEditSpot()
{
    dropHandCursor();
}

// Either bar may be null; the view then has no bar in that direction. Values that updateView sets
// itself also reach the two slots, which turn them away through viewMutex.
void WEditSpot::setScrollBars(QScrollBar* horizontal, QScrollBar* vertical)
{
    hBar = horizontal;
    vBar = vertical;
    if (hBar)
        connect(hBar, &QScrollBar::valueChanged, this, &WEditSpot::onXSliderMoved);
    if (vBar)
        connect(vBar, &QScrollBar::valueChanged, this, &WEditSpot::onYSliderMoved);
}

// Null empties the editor, another panorama loads its picture, and the current one is rebuilt only
// if rebuildPano asked for it. In every case a drag in progress is dropped first, because its
// points belong to the old state.
void WEditSpot::editPano(ORTPano* p)
{
    editScreen.clear();
    editNormalised.clear();
    pressPosition = QPoint(-1, -1);
    // What the pointer or the menu named may be gone after a rebuild
    // (setHFov deletes wide hotspots) or with another panorama.
    clearHover();
    menuSpots.clear();
    menuFlares.clear();
    contextMenu.hide();

    if (!p)
    {
        if (pano)
            disconnect(pano, &ORTPano::updateNeeded, this, &WEditSpot::rebuildPano);
        // pano must be null before updateView runs, as that sends it into the branch that clears
        // the caches and hides the bars.
        pano = nullptr;
        source = QImage();
        updateView(QRect());
        setEnabled(false);
        update();
        return;
    }
    if (p != pano)
    {
        if (pano)
            disconnect(pano, &ORTPano::updateNeeded, this, &WEditSpot::rebuildPano);
        pano = p;
        connect(pano, &ORTPano::updateNeeded, this, &WEditSpot::rebuildPano);
        source = Paintable(pano->thumbnail(sourceSize()));
    }
    else if (!rebuildRequested)
        return;

    panOffset = 0;
    livePan = 0;

    polygonCache = pano->spotPolygons();
    pointHandles.clear();
    // Hotspots whose polygon is a single point move to pointHandles, with an empty rectangle until
    // updateView places them. erase returns the next entry, so only the other branch advances.
    for (auto it = polygonCache.begin(); it != polygonCache.end();)
    {
        if (it.value().size() == 1)
        {
            pointHandles.insert(it.key(), QRectF());
            it = polygonCache.erase(it);
        }
        else
            ++it;
    }
    flareHandles.clear();
    for (const QPointF& flare : pano->lensflares)
        flareHandles.insert(flare, QRectF());

    // Only a field of exactly 360 degrees wraps; 359.9 does not. The angles below are kept in
    // radians, so 180 degrees becomes pi.
    wrap = (pano->HFov == 360.0);
    hfov = pano->HFov * kPi / 180;
    vfov = pano->VFov * kPi / 180;
    phi = pano->Phi * kPi / 180;

    updateView(QRect());
    rebuildRequested = false;
    setEnabled(true);
    update();
}

void WEditSpot::rebuildPano()
{
    // Without the flag editPano would return early, since the panorama is the one already held.
    rebuildRequested = true;
    editPano(pano);
}

void WEditSpot::bestFit()
{
    // An empty rectangle asks updateView to fit the whole picture.
    updateView(QRect());
    update();
}

void WEditSpot::defaultFit()
{
    updateView(QRect());
    update();
}

Frame WEditSpot::frame() const
{
    Frame f;
    f.picture = picture;
    f.hfov = hfov;
    f.vfov = vfov;
    f.phi = phi;
    return f;
}

// Recomputes all that depends on the view. r is the picture's wanted place in widget coordinates.
// The order matters: the band follows from the picture, the need for bars from the band, and
// outlines and bar values are worked out only once the bars are settled.
void WEditSpot::updateView(QRect r)
{
    picture = r;
    pressPosition = QPoint(-1, -1);
    lastSize = size();

    if (!pano)
    {
        display = QImage();
        picture = band = QRect();
        polygonCache.clear();
        normalisedOutlines.clear();
        pointHandles.clear();
        flareHandles.clear();
        for (QScrollBar* bar : {hBar, vBar})
            if (bar)
            {
                bar->setVisible(false);
                bar->setEnabled(false);
            }
        return;
    }

    // A rectangle without area (a resize to nothing) fits as well.
    if (r.width() <= 0 || r.height() <= 0)
    {
        // A source of 2000 by 1000 in a widget of 800 by 600 is shown at 800 by 400, then moved
        // down by 100 to be centred.
        display = source.scaled(size(), Qt::KeepAspectRatio, Qt::FastTransformation);
        picture = display.rect();
        picture.translate((width() - picture.width()) / 2, (height() - picture.height()) / 2);
    }
    else if (r.width() > source.width() || r.height() > source.height())
        display = source;
    else if (display.size() != r.size())
        display = source.scaled(r.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);

    band = EditSpotGeometry::workingBand(picture, hfov, bandLimit, wrap, panOffset);

    // Showing or hiding a bar resizes the editor; the resize comes back here,
    // at once when the layout is active: the bar is enabled (or disabled)
    // first so that the nested update sees its new state.
    if (hBar)
    {
        const bool need = band.width() > width();
        // While the guard is set no bar is switched, so the update brought by the resize runs
        // through to the end and clears it. Otherwise a bar that takes room could change the need
        // for itself and toggle for ever.
        if (need != hBar->isEnabled() && !scrollBarGuard)
        {
            scrollBarGuard = true;
            hBar->setEnabled(need);
            hBar->setVisible(need);
            return;
        }
    }
    if (vBar)
    {
        const bool need = band.height() > height();
        if (need != vBar->isEnabled() && !scrollBarGuard)
        {
            scrollBarGuard = true;
            vBar->setEnabled(need);
            vBar->setVisible(need);
            return;
        }
    }

    scrollBarGuard = false;
    const Frame f = frame();
    horizonY = f.horizonY();

    // Fewer steps per edge when the panorama's outlines are long, so that
    // the points kept stay within the budget.
    qint64 edges = 0;
    // A closed outline has as many edges as points: outlines of 4 and 6 points count 10. Those
    // with fewer than two points count none.
    for (auto it = polygonCache.cbegin(); it != polygonCache.cend(); ++it)
        edges += it.key()->Point.size() >= 2 ? it.key()->Point.size() : 0;
    arcSteps = arcSegments(edges);

    // Outlines kept from the last view are reused while their spot's points,
    // the fields and the steps are unchanged; those of spots gone are dropped.
    QHash<ORTSpot*, NormalisedOutline> outlines;
    outlines.reserve(polygonCache.size());
    for (auto it = polygonCache.begin(); it != polygonCache.end(); ++it)
    {
        const QPolygonF& points = it.key()->Point;
        auto known = normalisedOutlines.find(it.key());
        NormalisedOutline& built = outlines[it.key()];
        // The picture rectangle is not part of this test: normalised outlines do not depend on
        // zoom or scroll, and only toScreen below has to run again.
        if (known != normalisedOutlines.end() && known->hfov == hfov && known->vfov == vfov && known->phi == phi
            && known->steps == arcSteps && SamePoints(known->points, points))
            built = *known;
        else
        {
            built.points = points;
            built.hfov = hfov;
            built.vfov = vfov;
            built.phi = phi;
            built.steps = arcSteps;
            built.outline = normalisedPolygonPoints(points, hfov, vfov, phi, arcSteps);
        }
        toScreen(built.outline, picture, it.value());
    }
    normalisedOutlines.swap(outlines);
    // A hotspot that has lost its points gets an empty rectangle, which paintEvent skips.
    for (auto it = pointHandles.begin(); it != pointHandles.end(); ++it)
        it.value() = it.key()->Point.isEmpty() ? QRectF() : Handle(toScreen(it.key()->Point.first(), picture));
    for (auto it = flareHandles.begin(); it != flareHandles.end(); ++it)
        it.value() = Handle(toScreen(it.key(), picture));

    // editScreen[0] is the pointer, held inside the band; the entries after it are the vertices
    // being edited, each recomputed from the editNormalised entry one index lower.
    if (!editScreen.isEmpty())
    {
        QPointF& pointer = editScreen[0];
        pointer.setX(std::min(std::max(pointer.x(), double(band.left())), double(band.right())));
        pointer.setY(std::min(std::max(pointer.y(), double(band.top())), double(band.bottom())));
        if (editScreen.size() >= 2)
        {
            const int W = picture.width();
            bool pastRight = false;
            for (int i = 0; i < editNormalised.size() && i + 1 < editScreen.size(); ++i)
            {
                QPointF s = toScreen(editNormalised[i], picture);
                if (wrap)
                    s.rx() += W * panOffset;
                editScreen[i + 1] = s;
                pastRight = pastRight || s.x() > picture.right();
            }
            // If one vertex passes the right edge, all move left by one picture width, so that the
            // shape stays in one piece: with W 1000, x values 950 and 1020 become -50 and 20. The
            // pointer was moved along by translate and is put back.
            if (pastRight)
            {
                editScreen.translate(-W, 0);
                editScreen[0].rx() += W;
            }
        }
    }

    // Setting the bar emits valueChanged at once; with the mutex taken, the slot returns instead
    // of scrolling again. When the update comes from a slot, the mutex is already held and the
    // bars are left alone. A band 1000 wide in a view of 400 gives values from 0 to 600.
    if (hBar && hBar->isEnabled() && viewMutex.tryLock())
    {
        hBar->setPageStep(width());
        hBar->setMaximum(band.width() - width());
        hBar->setValue(-band.left());
        viewMutex.unlock();
    }
    if (vBar && vBar->isEnabled() && viewMutex.tryLock())
    {
        vBar->setPageStep(height());
        vBar->setMaximum(band.height() - height());
        vBar->setValue(-band.top());
        viewMutex.unlock();
    }
}

void WEditSpot::scrollBy(QPoint delta)
{
    // Picture and band move together, since the clamping needs both at the new place. A positive
    // delta moves the content left or up.
    picture.translate(-delta);
    band.translate(-delta);
    updateView(clampViewRect(picture, band, size(), wrap));
    update();
}

void WEditSpot::onXSliderMoved(int value)
{
    if (!hBar || !hBar->isVisible() || !viewMutex.tryLock())
        return;
    // The bar's value is the negated left edge of the band: with the band at -100, a value of 130
    // scrolls by 30 and brings it to -130.
    scrollBy(QPoint(value + band.left(), 0));
    viewMutex.unlock();
}

void WEditSpot::onYSliderMoved(int value)
{
    if (!vBar || !vBar->isVisible() || !viewMutex.tryLock())
        return;
    scrollBy(QPoint(0, value + band.top()));
    viewMutex.unlock();
}

// Scales the view by f about the widget point c. Returns false, with the view unchanged, when
// there is no panorama or the factor or the result is out of range; resizeEvent then fits instead.
bool WEditSpot::zoomAt(QPoint c, double f)
{
    // Written as !(f > 0) so that NaN is refused too.
    if (!pano || !(f > 0) || !std::isfinite(f))
        return false;
    // Sizes checked in double before anything is rounded into an int.
    const double w = picture.width() * f;
    const double h = picture.height() * f;
    // The size limit applies only to enlarging, so it never stands in the way of zooming out.
    if (f > 1 && (w > double(kMaxZoomOverSource) * source.width() || h > double(kMaxZoomOverSource) * source.height()))
        return false;
    if (std::abs((c.x() - picture.left()) * f) > 1e9 || std::abs((c.y() - picture.top()) * f) > 1e9)
        return false;
    const QRect zoomed = zoomRect(picture, c, f);
    const QRect zoomedBand = zoomRect(band, c, f);
    updateView(clampViewRect(zoomed, zoomedBand, size(), wrap));
    update();
    return true;
}

void WEditSpot::wheelEvent(QWheelEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int delta = event->angleDelta().y();
    // Sideways scrolls carry no vertical delta: they zoom neither way.
    if (!picture.contains(at) || delta == 0)
        return;
    // The factors are inverses, so a step in and a step out cancel apart from rounding. The size
    // of the delta does not count, only its sign.
    zoomAt(at, delta < 0 ? 0.9 : 1.1111111111111112);
}

void WEditSpot::resizeEvent(QResizeEvent* event)
{
    const QSize old = lastSize;
    const QSize now = event->size();
    // A picture that lay wholly within the old size is fitted again. A larger one keeps its zoom
    // level relative to the widget, about the centre.
    if (picture.width() <= old.width() && picture.height() <= old.height() && !scrollBarGuard)
    {
        updateView(QRect());
        return;
    }
    // Keeps the centre in place: a width going from 800 to 600 shifts the picture by -100.
    const QPoint shift(now.width() / 2 - old.width() / 2, now.height() / 2 - old.height() / 2);
    picture.translate(shift);
    band.translate(shift);
    // This resize comes from a bar being shown or hidden, so the picture is only shifted, not
    // zoomed.
    if (scrollBarGuard)
    {
        updateView(picture);
        return;
    }
    // The ratio in double: integer sizes would give 0 on any shrink.
    if (old.width() <= 0 || old.height() <= 0 || now.width() <= 0 || now.height() <= 0
        || !zoomAt(QPoint(now.width() / 2, now.height() / 2),
                   std::min(double(now.width()) / old.width(), double(now.height()) / old.height())))
        updateView(QRect());
}

// The caller sets pen and brush beforehand; pen must be the one in use, as it is restored after
// the black dots for the next outline.
void WEditSpot::drawOutline(QPainter& p, const QPolygonF& outline, bool dots, const QPen& pen)
{
    p.drawPolygon(Thinned(outline, arcSteps), Qt::OddEvenFill);
    if (dots)
    {
        p.setPen(Pen(kBlack, 3));
        p.drawPoints(Vertices(outline, arcSteps));
        p.setPen(pen);
    }
}

void WEditSpot::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    if (!pano || picture.isEmpty())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(picture, Qt::ReplaceClip);
    const int W = picture.width();
    // livePan is a fraction of the picture width when wrapping: 0.25 of 1000 draws the picture at
    // 250 and again at -750, and the clip cuts both to the picture.
    const double o = W * livePan;

    if (!wrap || o == 0)
        p.drawImage(picture, display);
    else
    {
        const QRect first = picture.translated(int(o), 0);
        p.drawImage(first, display);
        p.drawImage(first.translated(-W, 0), display);
    }

    // Cached outlines do not include panOffset, so the band is moved back to match them. The
    // second copy, one width on, serves outlines lying past the edge.
    QRectF b1(band);
    if (wrap)
        b1.translate(-W * panOffset, 0);
    const QRectF b2 = b1.translated(W, 0);
    const bool dragging = !editScreen.isEmpty();
    const double right = picture.right();
    const QRectF visible(picture.intersected(event->rect()));

    // Polygons, doubled across the right edge with wrap.
    QPen pen = Pen(mode == 1 ? kYellow : kWhite, 2);
    p.setPen(pen);
    p.setBrush(kSpotFill);
    for (auto it = polygonCache.cbegin(); it != polygonCache.cend(); ++it)
    {
        // The hotspot being dragged is drawn at the end from editScreen instead.
        if ((dragging && it.key() == hoverSpot) || it.value().isEmpty())
            continue;
        const QPolygonF& outline = it.value();
        const QRectF box = outline.boundingRect();
        const bool dots = mode == 1 && (b1.contains(box) || b2.contains(box));
        // Outlines out of sight are not handed to the painter at all.
        const QRectF reach = box.adjusted(-3, -3, 3, 3);
        double dx = 0;
        // With the right edge at 999, W 1000 and o 250, a box from 900 to 950 would start at 1150,
        // so it is moved by -750 to 150.
        if (wrap)
            dx = box.left() + o > right ? o - W : o;
        if (reach.translated(dx, 0).intersects(visible))
        {
            p.translate(dx, 0);
            drawOutline(p, outline, dots, pen);
            p.resetTransform();
        }
        // A box from 700 to 800 in that example straddles the edge at 950 to 1050; this copy shows
        // the rest from -50 to 50. For an outline already moved back, the copy falls out of sight
        // and is skipped.
        if (wrap && box.right() + o > right && reach.translated(dx - W, 0).intersects(visible))
        {
            p.translate(dx - W, 0);
            drawOutline(p, outline, dots, pen);
            p.resetTransform();
        }
    }

    // Handles are drawn once, never doubled.
    auto drawHandle = [&](const QRectF& handle) {
        if (handle.isEmpty())
            return;
        if (wrap)
            p.translate(handle.left() + o > right ? o - W : o, 0);
        p.drawEllipse(handle);
        p.resetTransform();
    };
    p.setPen(Pen(mode == 2 ? kYellow : kWhite, 2));
    for (auto it = pointHandles.cbegin(); it != pointHandles.cend(); ++it)
        if (!(dragging && it.key() == hoverSpot))
            drawHandle(it.value());

    p.setPen(Pen(mode == 3 ? kYellow : kWhite, 2));
    p.setBrush(kFlareFill);
    // hoverIndex counts flares only when no hotspot is hovered; with one it is the index of a
    // vertex.
    const int draggedFlare = hoverSpot ? -1 : hoverIndex;
    int index = 0;
    for (auto it = flareHandles.cbegin(); it != flareHandles.cend(); ++it, ++index)
        if (!(dragging && index == draggedFlare))
            drawHandle(it.value());

    if (dragging)
    {
        pen = Pen(kYellow, 2);
        p.setPen(pen);
        const QPolygonF vertices = editScreen.mid(1);
        if (!hoverSpot && hoverIndex < 0)
        {
            // A new polygon: its edges so far and the pointer.
            QPolygonF open = vertices;
            open.append(editScreen[0]);
            p.drawPolyline(QPolygonF(polylinePoints(open, frame(), arcSteps)));
            p.setPen(Pen(kBlack, 3));
            p.drawPoints(open);
        }
        else
        {
            p.setBrush(hoverSpot ? kSpotFill : kFlareFill);
            // The pointer alone means a single handle is being moved, a point hotspot or a flare.
            if (editScreen.size() < 2)
                p.drawEllipse(Handle(editScreen[0]));
            else
            {
                QPolygonF moved = vertices;
                // The dragged vertex follows the pointer. Without a valid index the vertices are
                // drawn as they stand.
                if (hoverIndex >= 0 && hoverIndex < moved.size())
                    moved[hoverIndex] = editScreen[0];
                p.drawPolygon(QPolygonF(polygonPoints(moved, frame(), arcSteps)), Qt::OddEvenFill);
                p.setPen(Pen(kBlack, 3));
                p.drawPoints(moved);
            }
        }
    }

    if (band != picture)
    {
        QRect shown = band;
        if (!wrap && livePan != 0)
            shown.translate(int(livePan), 0);
        // Painted last, so that outlines and handles beyond the band are dimmed along with the
        // picture.
        p.fillRect(QRect(picture.topLeft(), QPoint(shown.left(), shown.bottom())), kDim);
        p.fillRect(QRect(QPoint(shown.right(), shown.top()), picture.bottomRight()), kDim);
    }
}
