// Seeded event fuzz on the hotspot editor, run under the sanitizers too:
// presses, moves, releases, double clicks, wheels with random modifiers,
// Space, Escape, arrows, mode changes, another or no panorama, the menu's
// "delete" and extent changes that delete wide hotspots. After every step
// the hotspots the editor made must be sound and the editor must name no
// hotspot that is gone.
#include "EditSpotInputSupport.h"

#include <QSet>
#include <QtTest>

#include <random>

// Drives the hotspot editor with 1500 weighted random steps per data row and checks its state
// after each one. follow() listens to both panoramas and keeps sets of the hotspots that exist;
// broken() compares the editor's hover, caches and menu with those sets and returns the first rule
// that fails. The generator is seeded from the row, so a failing seed can be run again with the
// same standard library.
class TestEditSpotFuzz : public QObject
{
    Q_OBJECT

    // Hotspots the editor made, while they live.
    QSet<ORTSpot*> created;
    // All hotspots that exist in the followed panoramas, those placed by the test included. The
    // pointers are looked up here before they are dereferenced, since a stale one may point to
    // freed memory.
    QSet<ORTSpot*> live;
    // made and polygons only count up, deletions do not lower them; the check at the end of fuzz()
    // relies on that.
    int made = 0;
    int polygons = 0;

    // Call this after placing the test's own hotspots. Those already present go into live only, so
    // the shape rules in broken() apply just to hotspots added later.
    void follow(ORTPano* pano)
    {
        for (ORTSpot* spot : pano->spots)
            live.insert(spot);
        connect(pano, &ORTPano::spotAdded, this, [this](ORTSpot* spot) {
            created.insert(spot);
            live.insert(spot);
            ++made;
            // The size is read while the signal is handled, so a hotspot counts as a polygon only
            // if it has its points by then.
            polygons += spot->Point.size() >= 3;
        });
        connect(pano, &ORTPano::spotDeleted, this, [this](ORTSpot* spot) {
            created.remove(spot);
            live.remove(spot);
        });
    }

    // What must hold after any step; names the broken rule.
    QString broken(const WEditSpot& editor) const
    {
        for (ORTSpot* spot : created)
        {
            const QPolygonF& points = spot->Point;
            // One point or at least three are sound; none or two are reported.
            if (points.size() != 1 && points.size() < 3)
                return QString("a hotspot of %1 points").arg(points.size());
            for (const QPointF& p : points)
            {
                if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
                    return "a point not finite";
                if (p.y() < 0 || p.y() > 1)
                    return QString("y %1 outside the picture").arg(p.y(), 0, 'g', 17);
            }
            // A polygon across the seam may reach past 1, as 0.9 to 1.1 does, but one lying wholly
            // beyond it, such as 1.05 to 1.2, is reported. A left edge of exactly 1 passes.
            if (points.boundingRect().left() > 1)
                return QString("a bounding box starting at %1").arg(points.boundingRect().left(), 0, 'g', 17);
        }
        ORTPano* pano = editor.currentPano();
        ORTSpot* hover = WEditSpotTestAccess::hoverSpot(editor);
        const int index = WEditSpotTestAccess::hoverIndex(editor);
        if (hover)
        {
            // The lookup must stay ahead of the size check below, which dereferences hover. A
            // hover while no panorama is shown is a fault too.
            if (!live.contains(hover) || !pano || !pano->spots.contains(hover))
                return "the hover names a deleted hotspot";
            // A negative index passes here and in the lens flare check; otherwise it has to be
            // below the number of points.
            if (index >= hover->Point.size())
                return "the hover names a missing vertex";
        }
        else if (index >= WEditSpotTestAccess::flareHandleCount(editor))
            return "the hover names a missing lens flare";
        for (ORTSpot* spot : WEditSpotTestAccess::cachedSpots(editor))
            if (!live.contains(spot) || !pano || !pano->spots.contains(spot))
                return "a cache names a deleted hotspot";
        // The menu's hotspots need only exist. Unlike cached ones they may belong to the panorama
        // that is not shown at the moment.
        for (ORTSpot* spot : WEditSpotTestAccess::menuSpots(editor))
            if (!live.contains(spot))
                return "the menu names a deleted hotspot";
        if (!WEditSpotTestAccess::cachesFinite(editor))
            return "a cache not finite";
        // An empty string means that every rule held; fuzz() tests for that.
        return QString();
    }

private slots:
    void fuzz_data()
    {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<double>("hfov");
        for (unsigned seed : {1u, 2u, 3u, 4u})
            QTest::newRow(qPrintable(QString("360 seed %1").arg(seed))) << seed << 360.0;
        for (unsigned seed : {11u, 12u, 13u, 14u})
            QTest::newRow(qPrintable(QString("120 seed %1").arg(seed))) << seed << 120.0;
    }

    void fuzz()
    {
        QFETCH(unsigned, seed);
        QFETCH(double, hfov);
        // Qt Test runs all data rows on the same object, so the sets would otherwise still hold
        // pointers into the previous row's destroyed panoramas.
        created.clear();
        live.clear();
        made = 0;
        polygons = 0;
        int hovered = 0;
        InputEditor e;
        std::unique_ptr<ORTPano> first(MakePano("fuzzfirst", 200, 100));
        std::unique_ptr<ORTPano> second(MakePano("fuzzsecond", 200, 100));
        first->setHFov(hfov);
        // The second panorama gets the other extent, so switching panoramas also switches between
        // a full circle and a part of one.
        second->setHFov(hfov == 360.0 ? 120.0 : 360.0);
        first->addSpot(Poly({{0.4, 0.4}, {0.6, 0.4}, {0.5, 0.6}}));
        first->addSpot(Poly({{0.45, 0.45}}));
        first->addLensflare(QPointF(0.55, 0.5));
        second->addSpot(Poly({{0.9, 0.3}, {1.1, 0.3}, {1.0, 0.5}}));
        follow(first.get());
        follow(second.get());
        e.editor->editPano(first.get());

        std::mt19937 random(seed);
        // Gives 0 to n - 1. n must be above zero, which is why callers check for empty lists
        // first.
        auto pick = [&random](int n) { return int(random() % unsigned(n)); };
        // Points near earlier ones and near the shown hotspots' points come
        // back often, so that vertices are hit, polygons closed and handles
        // dragged.
        QVector<QPoint> recent{QPoint(500, 250)};
        auto point = [&]() {
            QPoint p;
            ORTPano* shown = e.editor->currentPano();
            // 0 gives a spot anywhere, x from -50 to 1049 and y from -50 to 549, so some lie
            // outside the editor. 1 aims at a hotspot's point, and the rest stay within 6 pixels
            // of a recent position. If 1 finds no hotspot it falls through to the recent ones; if
            // the hotspot has no points, p stays at 0, 0.
            const int how = pick(4);
            if (how == 0)
                p = QPoint(pick(1100) - 50, pick(600) - 50);
            else if (how == 1 && shown && !shown->spots.isEmpty())
            {
                const QPolygonF& points = shown->spots[pick(shown->spots.size())]->Point;
                if (!points.isEmpty())
                {
                    const QPointF n = points[pick(points.size())];
                    // Taking off the whole part brings a point past the seam back into the
                    // picture: x = 1.1 becomes 0.1. Up to 3 pixels of jitter then give near misses
                    // as well as hits.
                    p = e.at(n.x() - std::floor(n.x()), n.y()) + QPoint(pick(7) - 3, pick(7) - 3);
                }
            }
            else
                p = recent[pick(recent.size())] + QPoint(pick(13) - 6, pick(13) - 6);
            // Keeps the last 12 positions. The list starts with one entry and is never emptied, so
            // pick() always has something to choose from.
            recent.append(p);
            if (recent.size() > 12)
                recent.removeFirst();
            return p;
        };
        // The left button is listed twice to come up in half of the picks from all four. Clicks
        // pick from the first three, which makes it two in three and leaves out the middle button.
        const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
        const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ControlModifier, Qt::ShiftModifier,
                                                   Qt::AltModifier};
        const int keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
        bool spaceDown = false;
        // The step kinds and their weights. Clicks come often enough that
        // polygons get closed between the steps that drop them.
        enum Kind { Move, Press, Release, DoubleClick, WheelStep, Space, Key, Mode, Panorama, MenuDelete, Extent,
                    Events, Click, Drag };
        // The weights follow the order of Kind, so a new kind needs its weight at the same place.
        // They add up to 29.6: a click is about every third step, an extent change about 20 of the
        // 1500.
        std::discrete_distribution<int> kinds({4, 2, 2, 1, 1, 1, 1, 0.6, 0.6, 2, 0.4, 1, 10, 3});

        for (int step = 0; step < 1500; ++step)
        {
            const int kind = kinds(random);
            QString what;
            switch (kind)
            {
            case Click:
            case Drag:
            {
                // A polygon being drawn is often closed.
                const QPolygonF drawn = WEditSpotTestAccess::editPoints(*e.editor);
                // With more than three points in the outline, one try in three lands within 4
                // pixels of drawn[1].
                const QPoint from = drawn.size() > 3 && pick(3) == 0
                                        ? drawn[1].toPoint() + QPoint(pick(9) - 4, pick(9) - 4)
                                        : point();
                what = kind == Click ? "click" : "drag";
                const Qt::MouseButton button = kind == Click ? buttons[pick(3)] : Qt::LeftButton;
                e.move(from);
                e.press(from, button);
                QPoint to = from;
                // A click makes no move between press and release; a drag makes one to three, and
                // the button is released where the last one ended.
                for (int i = kind == Click ? 0 : 1 + pick(3); i > 0; --i)
                {
                    to = point();
                    e.move(to, Qt::LeftButton);
                }
                e.release(to, button);
                break;
            }
            case Move:
                what = "move";
                // Half of the moves report a held left button whether or not a press came before,
                // so the editor also meets input that does not add up.
                e.move(point(), pick(2) ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(Qt::NoButton));
                break;
            case Press:
                what = "press";
                // Presses and releases of these two kinds are not paired: a second press, a
                // release without a press or one of another button can all occur.
                e.press(point(), buttons[pick(4)]);
                break;
            case Release:
                what = "release";
                e.release(point(), buttons[pick(4)]);
                break;
            case DoubleClick:
                what = "double click";
                e.send(QEvent::MouseButtonDblClick, point(), Qt::LeftButton, Qt::LeftButton);
                break;
            case WheelStep:
            {
                what = "wheel";
                const QPoint p = point();
                QWheelEvent wheel(QPointF(p), QPointF(e.editor->mapToGlobal(p)), QPoint(),
                                  QPoint(0, pick(3) == 0 ? -120 : 120), Qt::NoButton, modifiers[pick(4)],
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(e.editor, &wheel);
                break;
            }
            case Space:
                // Pressed and released in turn, as a keyboard does, with
                // auto-repeated presses while held.
                what = "space";
                if (spaceDown && pick(3) == 0)
                    e.key(QEvent::KeyPress, Qt::Key_Space, true);
                else
                {
                    e.key(spaceDown ? QEvent::KeyRelease : QEvent::KeyPress, Qt::Key_Space);
                    spaceDown = !spaceDown;
                }
                break;
            case Key:
                what = pick(4) == 0 ? "escape" : "arrow";
                e.key(QEvent::KeyPress, what == "escape" ? int(Qt::Key_Escape) : keys[pick(4)]);
                break;
            case Mode:
                what = "mode";
                e.editor->setMode(pick(4));
                break;
            case Panorama:
            {
                what = "panorama";
                const int choice = pick(6);
                // Out of six choices one shows no panorama, two the second and three the first.
                // The one already shown may be set again.
                e.editor->editPano(choice == 0 ? nullptr : choice < 3 ? second.get() : first.get());
                break;
            }
            case MenuDelete:
            {
                what = "menu delete";
                const QPoint p = point();
                e.move(p);
                e.press(p, Qt::RightButton);
                e.release(p, Qt::RightButton);
                // In two of three cases the menu's first action is triggered, otherwise the menu
                // is closed without a choice. It is hidden either way, so the next step does not
                // start with it open.
                if (pick(3) != 0)
                    e.menu()->actions().first()->trigger();
                e.menu()->hide();
                break;
            }
            case Extent:
            {
                what = "extent";
                // With no panorama shown the first one changes its extent behind the editor's
                // back, and the editor meets the result when it is set again.
                ORTPano* pano = e.editor->currentPano() ? e.editor->currentPano() : first.get();
                const double values[] = {90.0, 120.0, 360.0};
                pano->setHFov(values[pick(3)]);
                break;
            }
            default:
                what = "events";
                // The pointer moved by the system, as after a release.
                QApplication::processEvents();
            }
            hovered += WEditSpotTestAccess::hoverSpot(*e.editor) || WEditSpotTestAccess::hoverIndex(*e.editor) >= 0;
            // Checked after every single step, so the message names the step that broke the rule
            // and not a later one that stumbled over it.
            const QString fault = broken(*e.editor);
            if (!fault.isEmpty())
                QFAIL(qPrintable(QString("step %1 (%2): %3").arg(step).arg(what, fault)));
        }
        // Hotspots were made and items hovered; the editor still paints.
        qInfo("%d hotspots made, %d of them polygons, %d steps with a hover", made, polygons, hovered);
        // Keeps the run from passing on nothing: without hotspots or hovers most rules would hold
        // trivially. made > polygons asks for at least one hotspot that was not a polygon.
        QVERIFY(polygons > 0 && made > polygons && hovered > 0);
        QImage image(e.editor->size(), QImage::Format_ARGB32_Premultiplied);
        e.editor->render(&image);
    }
};

EDITSPOT_TEST_MAIN(TestEditSpotFuzz)
#include "tst_EditSpotFuzz.moc"
