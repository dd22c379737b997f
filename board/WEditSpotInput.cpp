// The hotspot editor's modes, mouse and keys, its context menu and the edits
// it makes in the model.
//
// The model changes only on a press (a point spot, a lens flare, closing a
// polygon), on a release (the end of a drag) and from the context menu;
// moving the pointer changes the editor's own state only.
#include "board/WEditSpot.h"

#include "model/ORTPano.h"
#include "model/ORTSpot.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace EditSpotGeometry;

namespace
{
const QPoint kNoPress(-1, -1);

// No root is taken, so kHitDistance, which this is compared with, is in squared pixels: a limit of
// 100 would mean 10 pixels.
double SquaredDistance(const QPointF& a, const QPointF& b)
{
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    return dx * dx + dy * dy;
}
} // namespace

// Takes the wrap rotation off the pointer, so that hits, handles and stored points share the
// unrotated frame of the caches. With the picture at 0, 1001 wide, and panOffset 0.25, x = 100
// gives 100 - 250.25 = -150.25; adding the span of 1000 makes 849.75, normalised 0.84975.
WEditSpot::PointerPoint WEditSpot::pointerPoint(const QPointF& s) const
{
    const double left = picture.left();
    // QRect::right() is left + width - 1, so the span is one less than the width and the last
    // pixel column maps to exactly 1.
    const double span = double(picture.right()) - left;
    const double spanY = double(picture.bottom()) - picture.top();
    double fx = s.x() - left;
    if (wrap)
        fx -= picture.width() * panOffset;
    if (fx < 0)
        fx += span;
    PointerPoint p;
    p.normalised = QPointF(span != 0 ? fx / span : 0.0, spanY != 0 ? (s.y() - picture.top()) / spanY : 0.0);
    p.centre = QPointF(fx + left, s.y());
    return p;
}

// Drops an unfinished polygon and the hover, then rebuilds the view only if the band limit
// changes: going from 1 to 2 lifts it and rebuilds, 0 to 1 just repaints.
void WEditSpot::setMode(int m)
{
    // savedMode follows, so that a Space release after this restores the new mode and not the one
    // held before.
    mode = savedMode = m;
    editScreen.clear();
    editNormalised.clear();
    pressPosition = kNoPress;
    // The hovered item was found for the old mode: a press in the new one
    // must not drag it.
    clearHover();

    const bool limit = m < 2;
    if (limit == bandLimit)
    {
        update();
        return;
    }
    bandLimit = limit;

    const int W = picture.width();
    if (pano && bandLimit && hfov > kPi && W > 0)
    {
        // The new band is centred on what lies at the widget's centre.
        const int L = picture.left();
        const int Rt = picture.right();
        // The pixels that 180 degrees take: a full panorama 2000 wide gives 1000, and in a widget
        // 800 wide the band becomes -100..899.
        const int w180 = qRound(W * kPi / hfov);
        int bl = (width() - w180) / 2;
        int br = bl + w180 - 1;
        if (wrap)
        {
            // What the user sees does not move: the rotation absorbs it.
            panOffset += double((L + Rt) / 2 - (bl + br) / 2) / W;
            if (panOffset > 1)
                panOffset -= 1;
            if (panOffset < 0)
                panOffset += 1;
            livePan = panOffset;
            // Centring the picture makes up for the rotation added above. With the picture at
            // -900..1099 in a widget 800 wide, the rotation changes by (99 - 399) / 2000 = -0.15,
            // or -300 pixels, while the left edge goes from -900 to -600, +300.
            picture.moveLeft((width() - W) / 2);
        }
        else
        {
            if (bl < L)
            {
                br += L - bl;
                bl = L;
            }
            if (br > Rt)
            {
                bl -= br - Rt;
                br = Rt;
            }
            // Without wrap, panOffset is the distance from the picture's centre to the band's as a
            // fraction of the width: picture 0..1499 and band 0..999 give -500 / 3000, about
            // -0.17.
            panOffset = double(bl + br - L - Rt) / (2.0 * W);
        }
    }
    updateView(picture);
    update();
}

// Qt stacks override cursors, so each push needs one restore; the flag keeps repeated calls from
// pushing a second hand.
void WEditSpot::showHandCursor()
{
    if (ownsCursor)
        return;
    QApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor));
    ownsCursor = true;
}

// Leaves ownsCursor set when another cursor lies on top, so that a later call tries again.
// Restoring at once would take off that other cursor and leave the hand.
void WEditSpot::dropHandCursor()
{
    if (!ownsCursor)
        return;
    const QCursor* top = QApplication::overrideCursor();
    if (!top)
    {
        // Somebody cleared the stack, ours with it.
        ownsCursor = false;
        return;
    }
    // A busy cursor set over ours stays; ours comes off once it is on top.
    if (top->shape() != Qt::PointingHandCursor)
        return;
    QApplication::restoreOverrideCursor();
    ownsCursor = false;
}

// The edit arrays are emptied only when an item is hovered: otherwise they may hold a polygon
// being drawn, which has to survive a deletion from the context menu.
void WEditSpot::clearHover()
{
    if (hoverSpot || hoverIndex >= 0)
    {
        editScreen.clear();
        editNormalised.clear();
    }
    hoverSpot = nullptr;
    hoverIndex = -1;
    dropHandCursor();
}

// Call it after the model has deleted the flare, or the loop finds that very flare and the handle
// stays. Coordinates are compared exactly, as QPointF's own == allows a tolerance.
void WEditSpot::dropFlareHandle(const QPointF& key)
{
    if (pano)
        for (const QPointF& flare : pano->lensflares)
            if (flare.x() == key.x() && flare.y() == key.y())
                return;
    flareHandles.remove(key);
}

// Leaves its result in two fields that the press and release handlers read together: a spot alone
// is a point spot, an index alone a lens flare, both a polygon vertex.
void WEditSpot::searchHover(const QPoint& at)
{
    hoverSpot = nullptr;
    hoverIndex = -1;
    double best = kHitDistance;
    const int W = picture.width();

    // The caches hold no rotation: the pointer is turned back instead, and
    // tried once more a picture width further for what lies past the seam.
    const double xi = wrap ? std::trunc(at.x() - W * panOffset) : at.x();
    // With a width of 1000 and panOffset 0.25, a pointer at 100 is tested at -150 and at 850.
    QVector<QPointF> tests{QPointF(xi, at.y())};
    if (wrap)
        tests.append(QPointF(xi + W, at.y()));

    // True when one of the test points lies in the handle's square strictly
    // closer to its centre than the best so far, which it then becomes.
    const auto closer = [&tests, &best](const QRectF& square) {
        bool found = false;
        for (const QPointF& t : tests)
        {
            if (!square.contains(t))
                continue;
            const double d = SquaredDistance(square.center(), t);
            if (d < best)
            {
                best = d;
                found = true;
            }
        }
        return found;
    };
    if (mode == 2)
    {
        for (auto it = pointHandles.cbegin(); it != pointHandles.cend(); ++it)
            if (closer(it.value()))
                hoverSpot = it.key();
    }
    else if (mode == 3)
    {
        // The index counts in the map's key order. mouseReleaseEvent steps through the same map to
        // find the flare again, so the map must not change in between.
        int index = 0;
        for (auto it = flareHandles.cbegin(); it != flareHandles.cend(); ++it, ++index)
            if (closer(it.value()))
                hoverIndex = index;
    }
    else if (mode == 1)
    {
        // Only polygons wholly inside the band offer their vertices.
        QRectF b1(band);
        if (wrap)
            b1.translate(-W * panOffset, 0);
        const QRectF b2 = b1.translated(W, 0);
        for (auto it = polygonCache.cbegin(); it != polygonCache.cend(); ++it)
        {
            const QPolygonF& outline = it.value();
            if (outline.isEmpty())
                continue;
            const QRectF box = outline.boundingRect();
            if (!b1.contains(box) && !b2.contains(box))
                continue;
            for (const QPointF& t : tests)
                for (int i = 0; i < outline.size(); i += arcSteps)
                {
                    const double d = SquaredDistance(outline[i], t);
                    if (d < best)
                    {
                        best = d;
                        hoverSpot = it.key();
                        // Vertices sit arcSteps points apart in a cached outline, with points
                        // along the arcs between them: with 8 steps, point 24 is vertex 3.
                        hoverIndex = i / arcSteps;
                    }
                }
        }
    }

    if (hoverSpot || hoverIndex >= 0)
        showHandCursor();
    else
        dropHandCursor();
    update();
}

// In Move only livePan follows the drag; band and panOffset keep their values from the press until
// mouseReleaseEvent commits the result.
void WEditSpot::mouseMoveEvent(QMouseEvent* event)
{
    setFocus(Qt::OtherFocusReason);
    const QPoint at = event->pos();

    if (mode == 0)
    {
        const int W = picture.width();
        if ((event->buttons() & Qt::LeftButton) && editScreen.isEmpty() && pressPosition != kNoPress && W > 0)
        {
            const int dx = at.x() - pressPosition.x();
            if (wrap)
            {
                // Counted from the press, not from the last move, so nothing accumulates. At
                // panOffset 0.9 and width 1000, 250 pixels give 1.15, shown as 0.15; -950 give
                // -0.05, which trunc leaves negative and the step below lifts to 0.95.
                const double turned = double(dx) / W + panOffset;
                livePan = turned - std::trunc(turned);
                if (livePan < 0)
                    livePan += 1;
            }
            else
            {
                // The band stays inside the picture.
                livePan = std::min(std::max(double(dx), double(picture.left() - band.left())),
                                   double(picture.right() - band.right()));
            }
        }
        update();
        return;
    }
    if (mode < 1 || mode > 3)
    {
        update();
        return;
    }
    // Outside the band the hover and editScreen[0] stay as last set; mouseReleaseEvent falls back
    // on that position.
    if (!band.contains(at))
        return;
    if (!editScreen.isEmpty())
    {
        editScreen[0] = at;
        update();
        return;
    }
    searchHover(at);
}

// The hover found by earlier moves decides what a left press does: with nothing hovered it adds to
// the drawing or the model, otherwise it starts a drag that mouseReleaseEvent completes.
void WEditSpot::mousePressEvent(QMouseEvent* event)
{
    if (pressPosition != kNoPress)
        return;
    const QPoint at = event->pos();
    pressPosition = at;
    if (!pano || !band.contains(at))
        return;

    const int W = picture.width();
    const bool hovered = hoverSpot || hoverIndex >= 0;
    const bool vertexHovered = hoverSpot && hoverIndex >= 0;

    if (event->button() == Qt::LeftButton && !hovered)
    {
        const PointerPoint p = pointerPoint(at);
        if (mode == 2)
        {
            ORTSpot* spot = pano->addSpot(QPolygonF(QVector<QPointF>{p.normalised}));
            pointHandles.insert(spot, handleSquare(p.centre));
        }
        else if (mode == 3)
        {
            pano->addLensflare(p.normalised);
            flareHandles.insert(p.normalised, handleSquare(p.centre));
        }
        else if (mode == 1 && editScreen.size() < 2)
        {
            // The first click is stored twice: slot 0 will follow the pointer, slot 1 is the
            // vertex. Hence editNormalised[i] belongs to editScreen[i + 1].
            editScreen = QPolygonF(QVector<QPointF>{at, at});
            editNormalised = QPolygonF(QVector<QPointF>{p.normalised});
        }
        else if (mode == 1 && SquaredDistance(at, editScreen[1]) >= kHitDistance)
        {
            editScreen.append(at);
            QPointF n = p.normalised;
            if (wrap)
            {
                // Keep a polygon across the seam contiguous: x above 1 where needed.
                const QRectF box = editNormalised.boundingRect();
                // A jump of more than half a picture counts as crossing the seam. Earlier points
                // at 0.05..0.1 and a new one at 0.95: the earlier ones become 1.05..1.1. Earlier
                // ones from 0.9 and a new one at 0.05: the new one becomes 1.05.
                if (n.x() > box.right() + 0.5)
                    editNormalised.translate(1, 0);
                else if (box.left() - n.x() >= 0.5)
                    n.rx() += 1;
            }
            editNormalised.append(n);
        }
        else if (mode == 1)
        {
            // Close to the first vertex: the polygon is done.
            if (wrap)
                editScreen.translate(-W * panOffset, 0);
            editScreen.removeFirst();
            const QPolygonF points = editNormalised;
            const QPolygonF outline = editScreen.size() >= 3 ? QPolygonF(polygonPoints(editScreen, frame(), arcSteps)) : QPolygonF();
            editScreen.clear();
            editNormalised.clear();
            // Closing after one or two vertices discards the drawing.
            if (points.size() >= 3)
            {
                ORTSpot* spot = pano->addSpot(points);
                polygonCache.insert(spot, outline);
            }
        }
        update();
    }
    else if (event->button() == Qt::LeftButton)
    {
        // A drag: the pointer first, then the vertices of a hovered polygon
        // where they are shown.
        editScreen = QPolygonF(QVector<QPointF>{at});
        editNormalised.clear();
        if (vertexHovered)
        {
            // The drag works on a copy, so the model keeps its points until the release and Escape
            // can drop the change.
            editNormalised = hoverSpot->Point;
            bool pastRight = false;
            for (const QPointF& n : editNormalised)
            {
                QPointF s = toScreen(n, picture);
                if (wrap)
                    s.rx() += W * panOffset;
                editScreen.append(s);
                pastRight = pastRight || s.x() > picture.right();
            }
            // One vertex beyond the right edge moves the whole polygon a picture width left: with
            // width 1000, 950 and 1050 become -50 and 50. The pointer in slot 0 was moved along
            // and is put back.
            if (pastRight)
            {
                editScreen.translate(-W, 0);
                editScreen[0].rx() += W;
            }
        }
        update();
    }
    else if (event->button() == Qt::RightButton && !vertexHovered)
    {
        const double xr = wrap ? at.x() + std::trunc(-panOffset * W) : at.x();
        const QPointF first(xr, at.y());
        const QPointF second(xr + W, at.y());
        menuSpots.clear();
        menuFlares.clear();
        if (mode == 2)
        {
            // Unlike searchHover, this collects each handle under the pointer and not the nearest
            // one, so overlapping spots are deleted together.
            for (auto it = pointHandles.cbegin(); it != pointHandles.cend(); ++it)
                if (it.value().contains(first) || it.value().contains(second))
                    menuSpots.prepend(it.key());
        }
        else if (mode == 3)
        {
            for (auto it = flareHandles.cbegin(); it != flareHandles.cend(); ++it)
                if (it.value().contains(first) || it.value().contains(second))
                    menuFlares.prepend(it.key());
        }
        else if (mode == 1)
        {
            for (auto it = polygonCache.cbegin(); it != polygonCache.cend(); ++it)
                if (it.value().containsPoint(first, Qt::OddEvenFill) || it.value().containsPoint(second, Qt::OddEvenFill))
                    menuSpots.prepend(it.key());
        }
        if (!menuSpots.isEmpty() || !menuFlares.isEmpty())
            contextMenu.popup(mapToGlobal(pressPosition));
        // Reset here because an open menu can take the release; the guard at the top would then
        // refuse the next press.
        pressPosition = kNoPress;
    }
}

void WEditSpot::moveVertex(const QPointF& at, const PointerPoint& to)
{
    const int i = hoverIndex;
    QPolygonF& points = editNormalised;
    if (i >= points.size() || i + 1 >= editScreen.size())
        return;
    if (!wrap || points.size() < 2)
        points[i] = to.normalised;
    else
    {
        // Seen against the other vertices, the new one is put where the
        // polygon stays contiguous across the seam.
        points[i] = points[i == 0 ? 1 : 0];
        // Slot i now repeats a neighbour, so the box spans the other vertices alone; the old
        // position could stretch it. With the others at 0.9..0.98, a drop at 0.05 becomes 1.05.
        const QRectF box = points.boundingRect();
        if (to.normalised.x() > box.right() + 0.5)
        {
            points.translate(1, 0);
            points[i] = to.normalised;
        }
        else if (box.left() - to.normalised.x() >= 0.5)
            points[i] = to.normalised + QPointF(1, 0);
        else
            points[i] = to.normalised;
        // A polygon dragged wholly past the seam comes back by one turn: 1.05..1.2 becomes
        // 0.05..0.2.
        if (points.boundingRect().left() > 1.0)
            points.translate(-1, 0);
    }
    editScreen[i + 1] = at;
    if (wrap)
        editScreen.translate(-picture.width() * panOffset, 0);
    editScreen.removeFirst();
    ORTSpot* spot = hoverSpot;
    const QPolygonF moved = points;
    polygonCache.insert(spot, QPolygonF(polygonPoints(editScreen, frame(), arcSteps)));
    spot->setPoints(moved);
}

void WEditSpot::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->pos();
    const bool left = event->button() == Qt::LeftButton;

    // A polygon being drawn fills editScreen too but has no hovered item, so the release after
    // each of its clicks leaves it alone.
    if (left && pano && !editScreen.isEmpty() && (hoverSpot || hoverIndex >= 0))
    {
        // Outside the band the last position inside it counts.
        const QPointF pointer = band.contains(at) ? QPointF(at) : editScreen[0];
        const PointerPoint to = pointerPoint(pointer);
        const QRectF square = handleSquare(to.centre);
        if (!hoverSpot)
        {
            // A moved lens flare goes to the end of the list.
            if (hoverIndex < flareHandles.size())
            {
                const QPointF key = std::next(flareHandles.cbegin(), hoverIndex).key();
                // key is a copy, as its map entry is about to go. The model deletes first because
                // dropFlareHandle looks there, and the new handle goes in last so that a drop on
                // the same point keeps it.
                pano->deleteLensflare(key.x(), key.y());
                dropFlareHandle(key);
                pano->addLensflare(to.normalised);
                flareHandles.insert(to.normalised, square);
            }
        }
        else if (hoverIndex < 0)
        {
            pointHandles.insert(hoverSpot, square);
            hoverSpot->setPoints(QPolygonF(QVector<QPointF>{to.normalised}));
        }
        else
            moveVertex(pointer, to);
        hoverSpot = nullptr;
        hoverIndex = -1;
        // Has to be empty before the move below: with editScreen filled, mouseMoveEvent returns
        // without searching.
        editScreen.clear();
        editNormalised.clear();
    }

    // Bring the hover and the cursor up to date where the pointer now is.
    const QPoint global = QCursor::pos();
    QMouseEvent move(QEvent::MouseMove, mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    mouseMoveEvent(&move);
    update();

    if (left && mode == 0)
    {
        if (pressPosition == kNoPress)
        {
            // A view change cut the pan short: what it showed is dropped.
            livePan = wrap ? panOffset : 0;
            return;
        }
        if (!editScreen.isEmpty())
            return;
        const int dx = at.x() - pressPosition.x();
        const int W = picture.width();
        const int L = picture.left();
        const int Rt = picture.right();
        if (!wrap && W > 0)
        {
            // The limits of mouseMoveEvent again: picture -300..1199 and band 0..999 allow
            // -300..200, so a drag of 500 moves the band by 200.
            const double shift =
                std::min(std::max(double(dx), double(L - band.left())), double(Rt - band.right()));
            band.translate(int(shift), 0);
            livePan = 0;
            panOffset = (double(band.left()) + band.right() - L - Rt) / (2.0 * (Rt - L) + 2);
            updateView(clampViewRect(picture, band, size(), wrap));
        }
        else if (wrap && W > 0)
        {
            double turned = double(dx) / W + panOffset;
            while (turned < 0)
                turned += 1;
            while (turned > 1)
                turned -= 1;
            // Both are set, so that the next drag starts from what is shown. The caches hold no
            // rotation, so a repaint is enough.
            panOffset = livePan = turned;
        }
        update();
    }
    pressPosition = kNoPress;
}

void WEditSpot::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->ignore();
}

void WEditSpot::keyPressEvent(QKeyEvent* event)
{
    switch (event->key())
    {
    case Qt::Key_Space:
        // A repeat would run the steps below again and save Move itself as the mode to return to.
        if (event->isAutoRepeat())
            return;
        // Grabbed so that the Space release arrives here even if the focus has moved;
        // keyReleaseEvent lets go.
        grabKeyboard();
        if (!editScreen.isEmpty())
            return;
        // Move while Space is held; the band, lists and view stay.
        savedMode = mode;
        // Set directly: setMode would overwrite savedMode and could move the band.
        mode = 0;
        clearHover();
        update();
        return;
    case Qt::Key_Escape:
        if (mode == 0)
            return;
        editScreen.clear();
        editNormalised.clear();
        clearHover();
        update();
        return;
    case Qt::Key_Right:
        scrollBy(QPoint(10, 0));
        return;
    case Qt::Key_Left:
        scrollBy(QPoint(-10, 0));
        return;
    case Qt::Key_Up:
        scrollBy(QPoint(0, -10));
        return;
    case Qt::Key_Down:
        scrollBy(QPoint(0, 10));
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void WEditSpot::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Space || event->isAutoRepeat())
    {
        QWidget::keyReleaseEvent(event);
        return;
    }
    releaseKeyboard();
    if (!editScreen.isEmpty())
        return;
    if (savedMode != 0)
    {
        // Ends a pan under way while the mode is still Move.
        const QPoint global = QCursor::pos();
        QMouseEvent release(QEvent::MouseButtonRelease, mapFromGlobal(global), global, Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
        // The handler commits a pan only in mode 0, so the mode is restored after this call. With
        // no pan under way pressPosition is kNoPress and the handler returns early.
        mouseReleaseEvent(&release);
    }
    mode = savedMode;
    update();
}

void WEditSpot::leaveEvent(QEvent* event)
{
    // A drag or drawing under way keeps its state when the pointer leaves. Otherwise the hand must
    // go, as an override cursor applies to the whole application.
    if (editScreen.isEmpty())
    {
        clearHover();
        update();
    }
    QWidget::leaveEvent(event);
}

void WEditSpot::deleteSpot()
{
    while (!menuSpots.isEmpty())
    {
        ORTSpot* spot = menuSpots.takeFirst();
        if (pano)
            pano->deleteSpot(spot);
        // From here on the pointer serves just as a map key and is not followed, as the model has
        // been told to delete the spot.
        polygonCache.remove(spot);
        pointHandles.remove(spot);
    }
    clearHover();
    update();
}

void WEditSpot::deleteLensflare()
{
    while (!menuFlares.isEmpty())
    {
        const QPointF flare = menuFlares.takeFirst();
        if (pano)
            pano->deleteLensflare(flare.x(), flare.y());
        // Follows the model's deletion, so that the handle stays only if another flare shares the
        // point.
        dropFlareHandle(flare);
    }
    clearHover();
    update();
}
