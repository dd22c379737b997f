// The hotspot editor's interaction, run under the sanitizers too: drawing and
// closing polygons, seam-contiguous points, hover and handles, drags, the
// context menu, Space and Escape, the band re-centring of setMode, the
// pointing-hand cursor, and the faults of a stale hover.
#include "EditSpotInputSupport.h"

#include <QtTest>

namespace
{
// Normalised x of what is shown at widget column x (the rotation undone).
double ShownAt(const QRect& picture, double pan, int x)
{
    const double span = picture.right() - picture.left();
    double n = (x - picture.left() - picture.width() * pan) / span;
    return n - std::floor(n);
}

int Darkest(const QImage& image, QPoint p)
{
    int darkest = 255;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            darkest = std::min(darkest, qGray(image.pixel(p.x() + dx, p.y() + dy)));
    return darkest;
}
} // namespace

class TestWEditSpotInput : public QObject
{
    Q_OBJECT

private slots:
    // A click whose squared distance from the first vertex is below 30
    // closes the polygon; 32 adds a vertex; two vertices make nothing.
    void closesWithinTheHitDistance()
    {
        InputEditor e;
        std::unique_ptr<ORTPano> pano(MakePano("close", 200, 100));
        e.editor->editPano(pano.get());
        e.editor->setMode(1);
        const QPoint v0(400, 200);
        e.click(v0);
        e.click(QPoint(500, 200));
        e.click(v0); // closing after two vertices
        QVERIFY(pano->spots.isEmpty());
        QVERIFY(!WEditSpotTestAccess::editing(*e.editor));

        for (QPoint p : {v0, QPoint(500, 200), QPoint(450, 300), v0 + QPoint(4, 4)})
            e.click(p);
        QVERIFY(pano->spots.isEmpty());
        e.click(v0 + QPoint(5, 2));
        QCOMPARE(pano->spots.size(), 1);
        const QPolygonF points = pano->spots[0]->Point;
        QCOMPARE(points.size(), 4);
        QCOMPARE(points[0], QPointF(400 / 999.0, 200 / 499.0));
        QCOMPARE(points[3], QPointF(404 / 999.0, 204 / 499.0));
        QVERIFY(!WEditSpotTestAccess::editing(*e.editor));
    }

    // Panned by 300 pixels, a triangle across the seam keeps contiguous x.
    void seamCrossingPolygonStaysContiguous()
    {
        InputEditor e;
        std::unique_ptr<ORTPano> pano(MakePano("seam", 200, 100));
        e.editor->editPano(pano.get());
        e.drag(QPoint(400, 250), QPoint(700, 250));
        QCOMPARE(WEditSpotTestAccess::panOffset(*e.editor), 0.3);
        e.editor->setMode(1);
        for (QPoint p : {QPoint(260, 200), QPoint(340, 200), QPoint(300, 300), QPoint(260, 200)})
            e.click(p);
        QCOMPARE(pano->spots.size(), 1);
        const QPolygonF points = pano->spots[0]->Point;
        QCOMPARE(points.size(), 3);
        QVERIFY(std::abs(points[0].x() - 0.960) < 1e-3);
        QVERIFY(std::abs(points[1].x() - 1.040) < 1e-3);
        QVERIFY(std::abs(points[2].x() - 1.000) < 1e-3);
        QVERIFY(points.boundingRect().left() <= 1.0);

        // A vertex dragged keeps the polygon contiguous across the seam.
        e.drag(QPoint(340, 200), QPoint(360, 210));
        const QPolygonF moved = pano->spots[0]->Point;
        QVERIFY(std::abs(moved[1].x() - (360 - 300) / 999.0 - 1.0) < 1e-9);
        QCOMPARE(moved[0], points[0]);
        QVERIFY(moved.boundingRect().left() <= 1.0);
    }

    // Vertex dots and vertex hover only for polygons wholly inside the band.
    void onlyPolygonsInsideTheBandOfferVertices()
    {
        InputEditor e;
        std::unique_ptr<ORTPano> pano(MakePano("band", 200, 100, QColor(60, 60, 160)));
        ORTSpot* inside = pano->addSpot(Poly({{0.4, 0.3}, {0.6, 0.3}, {0.5, 0.6}}));
        ORTSpot* across = pano->addSpot(Poly({{0.2, 0.3}, {0.3, 0.3}, {0.25, 0.6}}));
        Q_UNUSED(across);
        e.editor->editPano(pano.get());
        e.editor->setMode(1);
        QCOMPARE(e.editor->workingBand(), QRect(250, 0, 500, 500));
        const QImage image = Render(e.editor);
        QVERIFY(Darkest(image, e.at(0.4, 0.3)) < 30);
        QVERIFY(Darkest(image, e.at(0.3, 0.3)) > 50);

        e.move(e.at(0.6, 0.3) + QPoint(2, 1));
        QCOMPARE(e.hover(), inside);
        QCOMPARE(WEditSpotTestAccess::hoverIndex(*e.editor), 1);
        e.move(e.at(0.3, 0.3));
        QVERIFY(e.hover() == nullptr);
        // A click there starts a new polygon over the old one.
        e.click(e.at(0.3, 0.3));
        QVERIFY(WEditSpotTestAccess::editing(*e.editor));
        QCOMPARE(pano->spots[1]->Point, Poly({{0.2, 0.3}, {0.3, 0.3}, {0.25, 0.6}}));
    }

    // A handle catches the pointer inside its square and below squared
    // distance 30 from its centre, so not at its corners.
    void handlesCatchNearTheirCentre_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("point spot") << 2;
        QTest::newRow("lens flare") << 3;
    }
    void handlesCatchNearTheirCentre()
    {
        QFETCH(int, mode);
        InputEditor e;
        std::unique_ptr<ORTPano> pano(MakePano("handle", 200, 100));
        e.editor->editPano(pano.get());
        e.editor->setMode(mode);
        const QPoint p(500, 250);
        e.click(p);
        QCOMPARE(pano->spots.size() + pano->lensflares.size(), 1);
        auto hovered = [&] {
            return mode == 2 ? e.hover() != nullptr : WEditSpotTestAccess::hoverIndex(*e.editor) == 0;
        };
        e.move(p + QPoint(4, 3));
        QVERIFY(hovered());
        QVERIFY(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::PointingHandCursor);
        e.move(p + QPoint(-4, -4));
        QVERIFY(!hovered());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        // A click at the corner makes a new item; one near the centre drags.
        e.click(p + QPoint(-4, -4));
        QCOMPARE(pano->spots.size() + pano->lensflares.size(), 2);
    }

    // Moving a lens flare takes the one at the hover position in key order
    // and puts it at the end of the list.
    void movedFlareGoesLast()
    {
        InputEditor e;
        std::unique_ptr<ORTPano> pano(MakePano("flares", 200, 100));
        pano->addLensflare(QPointF(0.3, 0.5));
        pano->addLensflare(QPointF(0.6, 0.5));
        pano->addLensflare(QPointF(0.2, 0.4));
        e.editor->editPano(pano.get());
        e.editor->setMode(3);
        QSignalSpy modified(pano.get(), &ORTPano::hasBeenModified);
        e.move(e.at(0.6, 0.5));
        QCOMPARE(WEditSpotTestAccess::hoverIndex(*e.editor), 2);
        e.drag(e.at(0.6, 0.5), QPoint(700, 100));
        QCOMPARE(pano->lensflares.size(), 3);
        QCOMPARE(pano->lensflares[0], QPointF(0.3, 0.5));
        QCOMPARE(pano->lensflares[1], QPointF(0.2, 0.4));
        QCOMPARE(pano->lensflares[2], QPointF(700 / 999.0, 100 / 499.0));
        QCOMPARE(modified.size(), 2);
        QCOMPARE(WEditSpotTestAccess::flareHandleCount(*e.editor), 3);
    }

    // A dragged point spot and polygon vertex: the points replaced as a
    // whole, then hasBeenModified and linkChanged in this order.
    void dragsReplaceThePoints()
    {
        InputEditor e;
        std::unique_ptr<ORTPano> pano(MakePano("drags", 200, 100));
        pano->setHFov(120);
        ORTSpot* point = pano->addSpot(Poly({{0.5, 0.5}}));
        ORTSpot* polygon = pano->addSpot(Poly({{0.1, 0.1}, {0.3, 0.1}, {0.2, 0.3}}));
        e.editor->editPano(pano.get());
        QStringList order;
        for (ORTSpot* s : {point, polygon})
        {
            connect(s, &ORTSpot::hasBeenModified, [&order] { order << "modified"; });
            connect(s, &ORTSpot::linkChanged, [&order] { order << "link"; });
        }
        e.editor->setMode(2);
        e.drag(e.at(0.5, 0.5), QPoint(600, 300));
        QCOMPARE(point->Point, Poly({{600 / 999.0, 300 / 499.0}}));
        e.editor->setMode(1);
        e.drag(e.at(0.3, 0.1), QPoint(400, 100));
        QCOMPARE(polygon->Point, Poly({{0.1, 0.1}, {400 / 999.0, 100 / 499.0}, {0.2, 0.3}}));
        QCOMPARE(order, QStringList({"modified", "link", "modified", "link"}));
        QCOMPARE(pano->spots.size(), 2);
    }

    // A release outside the band commits the last position inside it.
    void releaseOutsideTheBandKeepsTheLastInside()
    {
        InputEditor e;
        std::unique_ptr<ORTPano> pano(MakePano("outside", 200, 100));
        ORTSpot* polygon = pano->addSpot(Poly({{0.4, 0.4}, {0.6, 0.4}, {0.5, 0.6}}));
        e.editor->editPano(pano.get());
        e.editor->setMode(1);
        const QPoint vertex = e.at(0.4, 0.4);
        e.move(vertex);
        e.press(vertex);
        e.move(QPoint(300, 150), Qt::LeftButton);
        e.move(QPoint(100, 120), Qt::LeftButton); // left of the band: ignored
        e.release(QPoint(100, 120));
        QCOMPARE(polygon->Point[0], QPointF(300 / 999.0, 150 / 499.0));
    }

    // No menu in Move, nor on a hovered vertex; "delete" removes every
    // polygon under the pointer.
    void contextMenuDeletesEverythingUnderThePointer()
    {
        InputEditor e;
        std::unique_ptr<ORTPano> pano(MakePano("menu", 200, 100));
        ORTSpot* a = pano->addSpot(Poly({{0.4, 0.3}, {0.6, 0.3}, {0.6, 0.6}, {0.4, 0.6}}));
        ORTSpot* b = pano->addSpot(Poly({{0.45, 0.4}, {0.7, 0.4}, {0.55, 0.7}}));
        ORTSpot* c = pano->addSpot(Poly({{0.65, 0.1}, {0.7, 0.1}, {0.7, 0.2}}));
        e.editor->editPano(pano.get());
        QSignalSpy deleted(pano.get(), &ORTPano::spotDeleted);
        const QPoint overlap = e.at(0.5, 0.5);
        e.click(overlap, Qt::RightButton);
        QVERIFY(!e.menu()->isVisible());

        e.editor->setMode(1);
        e.move(e.at(0.4, 0.3));
        QCOMPARE(e.hover(), a);
        e.press(e.at(0.4, 0.3), Qt::RightButton);
        e.release(e.at(0.4, 0.3), Qt::RightButton);
        QVERIFY(!e.menu()->isVisible());

        e.click(overlap, Qt::RightButton);
        QVERIFY(e.menu()->isVisible());
        QCOMPARE(e.menu()->actions().first()->text(), QString("delete"));
        QCOMPARE(WEditSpotTestAccess::menuSpots(*e.editor).size(), 2);
        e.deleteFromMenu();
        QCOMPARE(pano->spots, QVector<ORTSpot*>({c}));
        QCOMPARE(deleted.size(), 2);
        QVERIFY(!WEditSpotTestAccess::cachedSpots(*e.editor).contains(b));
        Q_UNUSED(b);
    }

    // Two lens flares at one point share a handle: deleting one keeps the
    // handle for the other.
    void deletingOneOfTwoFlaresAtAPointKeepsTheOther()
    {
        InputEditor e;
        std::unique_ptr<ORTPano> pano(MakePano("twins", 200, 100));
        pano->addLensflare(QPointF(0.5, 0.5));
        pano->addLensflare(QPointF(0.5, 0.5));
        e.editor->editPano(pano.get());
        e.editor->setMode(3);
        const QPoint p = e.at(0.5, 0.5);
        e.click(p, Qt::RightButton);
        e.deleteFromMenu();
        QCOMPARE(pano->lensflares.size(), 1);
        e.move(p);
        QCOMPARE(WEditSpotTestAccess::hoverIndex(*e.editor), 0);
        e.click(p, Qt::RightButton);
        e.deleteFromMenu();
        QVERIFY(pano->lensflares.isEmpty());
        QCOMPARE(WEditSpotTestAccess::flareHandleCount(*e.editor), 0);
    }

    // Space while drawing keeps the mode; Space held turns a drag into a
    // pan, then the mode returns; Escape drops a drawing, not in Move.
    void spaceAndEscape()
    {
        InputEditor e;
        std::unique_ptr<ORTPano> pano(MakePano("space", 200, 100));
        e.editor->editPano(pano.get());
        e.editor->setMode(1);
        e.click(QPoint(400, 200));
        e.key(QEvent::KeyPress, Qt::Key_Space);
        QCOMPARE(e.editor->currentMode(), 1);
        e.key(QEvent::KeyRelease, Qt::Key_Space);
        QCOMPARE(e.editor->currentMode(), 1);
        QVERIFY(WEditSpotTestAccess::editing(*e.editor));
        e.key(QEvent::KeyPress, Qt::Key_Escape);
        QVERIFY(!WEditSpotTestAccess::editing(*e.editor));

        e.key(QEvent::KeyPress, Qt::Key_Space);
        QCOMPARE(e.editor->currentMode(), 0);
        e.key(QEvent::KeyPress, Qt::Key_Space, true); // auto-repeat
        QCOMPARE(e.editor->currentMode(), 0);
        e.move(QPoint(400, 250));
        e.press(QPoint(400, 250));
        e.move(QPoint(440, 250), Qt::LeftButton);
        QCursor::setPos(e.editor->mapToGlobal(QPoint(440, 250)));
        e.key(QEvent::KeyRelease, Qt::Key_Space);
        QCOMPARE(e.editor->currentMode(), 1);
        QCOMPARE(WEditSpotTestAccess::panOffset(*e.editor), 0.04);
        e.release(QPoint(440, 250));
        QCOMPARE(WEditSpotTestAccess::panOffset(*e.editor), 0.04);
        QVERIFY(pano->spots.isEmpty() && !WEditSpotTestAccess::editing(*e.editor));

        // Escape in Move does nothing, even to a drag that Space left.
        e.editor->setMode(0);
        e.key(QEvent::KeyPress, Qt::Key_Escape);
        QCOMPARE(e.editor->currentMode(), 0);
    }

    // Escape drops a drag under way: the release then changes nothing.
    void escapeDropsADrag()
    {
        InputEditor e;
        std::unique_ptr<ORTPano> pano(MakePano("escape", 200, 100));
        ORTSpot* point = pano->addSpot(Poly({{0.5, 0.5}}));
        e.editor->editPano(pano.get());
        e.editor->setMode(2);
        QSignalSpy modified(pano.get(), &ORTPano::hasBeenModified);
        const QPoint p = e.at(0.5, 0.5);
        e.move(p);
        e.press(p);
        e.move(QPoint(700, 100), Qt::LeftButton);
        e.key(QEvent::KeyPress, Qt::Key_Escape);
        QVERIFY(!WEditSpotTestAccess::editing(*e.editor) && e.hover() == nullptr);
        e.release(QPoint(700, 100));
        QCOMPARE(point->Point, Poly({{0.5, 0.5}}));
        QCOMPARE(modified.size(), 0);
    }

    // Without wrap a Move drag shifts the band, kept inside the picture.
    void moveDragShiftsTheBandOfAPartialPanorama()
    {
        InputEditor e;
        std::unique_ptr<ORTPano> pano(MakePano("shift", 200, 100));
        pano->setHFov(270);
        e.editor->editPano(pano.get());
        QCOMPARE(e.editor->workingBand(), QRect(167, 0, 667, 500));
        e.drag(QPoint(500, 250), QPoint(600, 250));
        QCOMPARE(e.editor->workingBand(), QRect(267, 0, 667, 500));
        e.drag(QPoint(500, 250), QPoint(800, 250));
        QCOMPARE(e.editor->workingBand(), QRect(333, 0, 667, 500));
        QCOMPARE(e.editor->pictureRect(), QRect(0, 0, 1000, 500));
    }

    // Arrows scroll by 10 pixels; a double click reaches the parent.
    void arrowsScrollAndDoubleClicksPassOn()
    {
        InputEditor e;
        std::unique_ptr<ORTPano> pano(MakePano("arrows", 200, 100));
        e.editor->editPano(pano.get());
        for (int i = 0; i < 8; ++i)
            Wheel(e.editor, QPoint(500, 250));
        const QRect zoomed = e.editor->pictureRect();
        e.key(QEvent::KeyPress, Qt::Key_Right);
        QCOMPARE(e.editor->pictureRect(), zoomed.translated(-10, 0));
        e.key(QEvent::KeyPress, Qt::Key_Down);
        QCOMPARE(e.editor->pictureRect(), zoomed.translated(-10, -10));
        e.key(QEvent::KeyPress, Qt::Key_Left);
        e.key(QEvent::KeyPress, Qt::Key_Up);
        QCOMPARE(e.editor->pictureRect(), zoomed);

        e.editor->setMode(2);
        e.send(QEvent::MouseButtonDblClick, QPoint(500, 250), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(e.host.doubleClicks, 1);
        QVERIFY(pano->spots.isEmpty());
    }

    // Switching to a band mode centres the band in the widget; with wrap the
    // picture does not move on screen, the rotation absorbs it.
    void setModeRecentresTheBand()
    {
        InputEditor e;
        std::unique_ptr<ORTPano> pano(MakePano("recentre", 200, 100));
        e.editor->editPano(pano.get());
        e.editor->setMode(2);
        QCOMPARE(e.editor->workingBand(), e.editor->pictureRect());
        for (int i = 0; i < 4; ++i)
            Wheel(e.editor, QPoint(150, 250));
        const QRect before = e.editor->pictureRect();
        const double pan = WEditSpotTestAccess::panOffset(*e.editor);
        QVERIFY(before.left() != (1000 - before.width()) / 2);
        e.editor->setMode(1);
        const QRect after = e.editor->pictureRect();
        QCOMPARE(after.left(), (1000 - after.width()) / 2);
        QCOMPARE(after.size(), before.size());
        const QRect band = e.editor->workingBand();
        QVERIFY(std::abs(band.center().x() - 500) <= 1);
        for (int x : {100, 500, 900})
            QVERIFY(std::abs(ShownAt(before, pan, x) - ShownAt(after, WEditSpotTestAccess::panOffset(*e.editor), x))
                    < 2.0 / before.width());

        // Without wrap the band centres on the widget where the picture
        // allows, else stays inside the picture.
        pano->setHFov(270);
        e.editor->setMode(2);
        for (int i = 0; i < 7; ++i)
            Wheel(e.editor, QPoint(700, 250));
        e.editor->setMode(1);
        QRect picture = e.editor->pictureRect();
        QVERIFY(picture.width() > 1500);
        QCOMPARE(e.editor->workingBand().width(), qRound(picture.width() * 2 / 3.0));
        QVERIFY(std::abs(e.editor->workingBand().center().x() - 500) <= 1);
        e.editor->setMode(2);
        for (int i = 0; i < 200 && e.editor->pictureRect().left() < 0; ++i)
            e.key(QEvent::KeyPress, Qt::Key_Left);
        picture = e.editor->pictureRect();
        QCOMPARE(picture.left(), 0);
        e.editor->setMode(1);
        QVERIFY(std::abs(e.editor->workingBand().left() - e.editor->pictureRect().left()) <= 1);
    }

    // The editor pushes one pointing hand, takes off only its own, and
    // forgets the hover when the pointer leaves with no edit under way.
    void pointingHandIsTheEditorsOwn()
    {
        InputEditor e;
        std::unique_ptr<ORTPano> pano(MakePano("cursor", 200, 100));
        pano->addSpot(Poly({{0.5, 0.5}}));
        e.editor->editPano(pano.get());
        e.editor->setMode(2);
        const QPoint p = e.at(0.5, 0.5);
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        e.move(p);
        e.move(p + QPoint(1, 0));
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        e.move(QPoint(100, 100));
        QVERIFY(QApplication::overrideCursor() != nullptr);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QApplication::restoreOverrideCursor();
        QVERIFY(QApplication::overrideCursor() == nullptr);

        e.move(p);
        QVERIFY(e.hover() != nullptr);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(e.editor, &leave);
        QVERIFY(e.hover() == nullptr);
        QVERIFY(QApplication::overrideCursor() == nullptr);

        // A drag under way survives the pointer leaving.
        e.move(p);
        e.press(p);
        QApplication::sendEvent(e.editor, &leave);
        QVERIFY(e.hover() != nullptr && WEditSpotTestAccess::editing(*e.editor));
        e.release(QPoint(600, 200));
        QCOMPARE(pano->spots[0]->Point, Poly({{600 / 999.0, 200 / 499.0}}));
    }

    // A vertex hovered in mode 1, then Move: a drag pans, the spot stays.
    void moveModeDragPansWhateverWasHovered()
    {
        InputEditor e;
        std::unique_ptr<ORTPano> pano(MakePano("stale", 200, 100));
        ORTSpot* polygon = pano->addSpot(Poly({{0.4, 0.4}, {0.6, 0.4}, {0.5, 0.6}}));
        const QPolygonF points = polygon->Point;
        e.editor->editPano(pano.get());
        e.editor->setMode(1);
        const QPoint vertex = e.at(0.4, 0.4);
        e.move(vertex);
        QCOMPARE(e.hover(), polygon);
        e.editor->setMode(0);
        QVERIFY(e.hover() == nullptr);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        e.press(vertex);
        e.move(vertex + QPoint(40, 0), Qt::LeftButton);
        e.release(vertex + QPoint(40, 0));
        QCOMPARE(polygon->Point, points);
        QCOMPARE(WEditSpotTestAccess::panOffset(*e.editor), 0.04);
    }

    // setHFov deletes a hovered wide polygon; the press and release after
    // it must not touch the freed hotspot.
    void hoveredSpotDeletedByTheExtent()
    {
        InputEditor e;
        std::unique_ptr<ORTPano> pano(MakePano("wide", 200, 100));
        pano->setHFov(120);
        pano->addSpot(Poly({{0.3, 0.4}, {0.9, 0.4}, {0.6, 0.6}}));
        e.editor->editPano(pano.get());
        e.editor->setMode(1);
        const QPoint vertex = e.at(0.3, 0.4);
        e.move(vertex);
        QVERIFY(e.hover() != nullptr);
        pano->setHFov(360);
        QVERIFY(pano->spots.isEmpty());
        QVERIFY(e.hover() == nullptr);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        e.press(vertex);
        e.release(vertex + QPoint(10, 10));
        QVERIFY(pano->spots.isEmpty());
    }

    // A hovered point spot deleted from the menu: a click without moving
    // makes one new point spot instead of dragging the freed one.
    void hoveredSpotDeletedFromTheMenu()
    {
        InputEditor e;
        std::unique_ptr<ORTPano> pano(MakePano("menuhover", 200, 100));
        ORTSpot* old = pano->addSpot(Poly({{0.5, 0.5}}));
        e.editor->editPano(pano.get());
        e.editor->setMode(2);
        const QPoint p = e.at(0.5, 0.5);
        e.move(p);
        QCOMPARE(e.hover(), old);
        e.press(p, Qt::RightButton);
        e.release(p, Qt::RightButton);
        QVERIFY(e.menu()->isVisible());
        e.deleteFromMenu();
        QVERIFY(pano->spots.isEmpty());
        QVERIFY(e.hover() == nullptr);
        e.press(p);
        e.release(p);
        QCOMPARE(pano->spots.size(), 1);
        QCOMPARE(pano->spots[0]->Point.size(), 1);
    }

    // A hovered lens flare deleted from the menu, then another panorama:
    // the hover index never names what is gone.
    void staleFlareIndexIsCleared()
    {
        InputEditor e;
        std::unique_ptr<ORTPano> pano(MakePano("flareindex", 200, 100));
        std::unique_ptr<ORTPano> other(MakePano("flareother", 200, 100));
        pano->addLensflare(QPointF(0.3, 0.5));
        pano->addLensflare(QPointF(0.6, 0.5));
        e.editor->editPano(pano.get());
        e.editor->setMode(3);
        e.move(e.at(0.6, 0.5));
        QCOMPARE(WEditSpotTestAccess::hoverIndex(*e.editor), 1);
        e.press(e.at(0.6, 0.5), Qt::RightButton);
        e.release(e.at(0.6, 0.5), Qt::RightButton);
        e.deleteFromMenu();
        QCOMPARE(WEditSpotTestAccess::hoverIndex(*e.editor), -1);
        // Pressed where the deleted one was, without moving first.
        e.press(e.at(0.6, 0.5));
        e.release(e.at(0.6, 0.5));
        QCOMPARE(pano->lensflares.size(), 2);
        QCOMPARE(pano->lensflares[0], QPointF(0.3, 0.5));

        e.move(e.at(0.3, 0.5));
        QCOMPARE(WEditSpotTestAccess::hoverIndex(*e.editor), 0);
        e.editor->editPano(other.get());
        QCOMPARE(WEditSpotTestAccess::hoverIndex(*e.editor), -1);
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }
};

EDITSPOT_TEST_MAIN(TestWEditSpotInput)
#include "tst_WEditSpotInput.moc"
