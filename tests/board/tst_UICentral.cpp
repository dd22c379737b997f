// The board core: item list, board size, zoom by wheel and fits, positions
// for saving, project changes, painted links and tool tips.
#include "BoardTestMain.h"
#include "BoardTestSupport.h"

#include "board/GfxSpot.h"
#include "core/ZException.h"
#include "imagefiles/ImageDefCache2.h"

#include <QHelpEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextDocument>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest>

namespace
{
// Sends one wheel event straight to the board. angleDelta counts eighths of a degree, so 120 is
// one notch of a common wheel. A failed QVERIFY in here marks the running test as failed but
// returns from this helper only, so the caller goes on.
void Wheel(UICentral* board, QPoint angleDelta, QPoint at = QPoint(20, 20))
{
    QWheelEvent event(at, board->mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Qt creates input events as accepted; without clearing the flag, the check below would hold
    // even if nobody took the event.
    event.setAccepted(false);
    QApplication::sendEvent(board, &event);
    QVERIFY(event.isAccepted());
}
} // namespace

// The zoom is a global that outlives each board, and screen and board sizes derive from it. Tests
// therefore set the zoom first and then call adjustBoardSize() to lay the items out for it.
// Expected sizes follow QRect, whose right edge is x + width - 1, plus a margin of 10.
class TestUICentral : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function. Tests leave the shared zoom at values such as
    // 0.01 or 2.5, which would otherwise carry over into the next one.
    void init()
    {
        zoomFactor = 1.0;
    }

    // A value of -1 in these members means not set: no size worked out yet, no zoom centre
    // waiting, no button pressed. Other tests check that the zoom centre and the press point
    // return to it.
    void constructorState()
    {
        QWidget window;
        QScrollArea area;
        // Declared last, so it is destroyed first, while the window and the area it keeps pointers
        // to still exist.
        UICentral board(&window, &area);
        QCOMPARE(board.mainWindow, &window);
        QCOMPARE(board.scrollArea, &area);
        QCOMPARE(board.focusPolicy(), Qt::StrongFocus);
        QVERIFY(board.acceptDrops());
        QCOMPARE(board.boardSize, QSize(-1, -1));
        QCOMPARE(board.zoomCentre, QPointF(-1, -1));
        QCOMPARE(board.pressPoint, QPoint(-1, -1));
        QVERIFY(!board.project);
        QVERIFY(board.selectionBounds.isNull());
    }

    // Items are 150 x 75 at zoom 1. The second one ends at 200 + 149 = 349 and 100 + 74 = 174, so
    // with the margin of 10 the board is 359 x 184. The point (160, 10) lies between the items:
    // past 149, where the first ends, and before 200.
    void boardSizeIsTheItemsExtentPlusMargin()
    {
        BoardFixture f;
        f.board->adjustBoardSize();
        // Without items the extent is zero and the margin alone remains.
        QCOMPARE(f.board->boardSize, QSize(10, 10));
        f.add("a", 0, 0);
        f.add("b", 200, 100);
        QCOMPARE(f.board->indexAt(QPoint(250, 120)), 1);
        QCOMPARE(f.board->indexAt(QPoint(160, 10)), -1);
        f.board->adjustBoardSize();
        QCOMPARE(f.board->boardSize, QSize(359, 184));
        // The size is also the widget's minimum, so a layout or scroll area cannot squeeze the
        // board below its content.
        QCOMPARE(f.board->minimumSize(), QSize(359, 184));
    }

    // A step multiplies or divides the zoom by 0.9. From 0.31 one step down gives 0.279 and the
    // next is refused; from 3.9 one step up gives about 4.33 and the next is refused. A refused
    // step leaves the zoom as it was instead of clamping it to a bound, and the event still counts
    // as taken.
    void wheelZoomsInStepsWithinItsRange()
    {
        BoardFixture f;
        f.add("w", 0, 0);
        zoomFactor = 0.31;
        Wheel(f.board, QPoint(0, -120));
        QVERIFY(qAbs(zoomFactor - 0.279) < 1e-12);
        Wheel(f.board, QPoint(0, -120));
        QVERIFY(qAbs(zoomFactor - 0.279) < 1e-12);
        zoomFactor = 3.9;
        Wheel(f.board, QPoint(0, 120));
        QVERIFY(qAbs(zoomFactor - 3.9 / 0.9) < 1e-12);
        Wheel(f.board, QPoint(0, 120));
        QVERIFY(qAbs(zoomFactor - 3.9 / 0.9) < 1e-12);
        // One step per event whatever its size; a sideways scroll changes nothing.
        zoomFactor = 1.0;
        // 960 is eight notches in one event, and it still makes a single step.
        Wheel(f.board, QPoint(0, 960));
        QVERIFY(qAbs(zoomFactor - 1 / 0.9) < 1e-12);
        Wheel(f.board, QPoint(120, 0));
        QVERIFY(qAbs(zoomFactor - 1 / 0.9) < 1e-12);
    }

    void wheelKeepsTheZoomCentreInView()
    {
        // A 200 x 200 area (a 184 x 184 viewport inside its frame and bars) on a
        // board of 1010 x 1010: both bars span 1010 with a page step of 184.
        BoardFixture f(QSize(200, 200));
        f.add("far", 851, 926);   // right 1000, bottom 1000
        f.board->adjustBoardSize();
        // The scroll area may update its bars through posted events; their ranges and the viewport
        // size are relied on from here on.
        QCoreApplication::processEvents();
        QScrollBar* h = f.area.horizontalScrollBar();
        QScrollBar* v = f.area.verticalScrollBar();
        QCOMPARE(f.board->size(), QSize(1010, 1010));
        QCOMPARE(f.area.viewport()->size(), QSize(184, 184));
        QCOMPARE(h->maximum() + h->pageStep(), 1010);
        QCOMPARE(v->maximum() + v->pageStep(), 1010);
        // 101 is a tenth of the board's 1010, the same share as the wheel point's 20 of 200 across
        // the area. That makes the horizontal term B come out at exactly 0.5, while the vertical
        // bar at 0 tests the uneven case.
        h->setValue(101);
        v->setValue(0);
        // Wheel at (20, 60) of the area: zoom centre (0.1, 0.3).
        const QPoint inArea(20, 60);
        // The event carries board coordinates, which the scrolling has shifted against the area's,
        // so the point is mapped instead of being passed to Wheel() as it is.
        const QPoint onBoard = f.board->mapFrom(&f.area, inArea);
        QWheelEvent event(onBoard, f.area.mapToGlobal(inArea), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.board, &event);
        // Board at 1/0.9: (946, 1029, 167, 83), size (1122, 1121). Horizontal:
        // R 1010, A = 184 x 1010 / 1010 = 184, B = 0.5 - (101 - 101) / 184 = 0.5:
        // x = trunc(112.2 + 92) = 204, margin 92: 296 lies past 101 + 184, so the
        // bar moves to 296 - 184 = 112. Vertical: C = 184, D = 0.5 - 303 / 184:
        // y = trunc(336.3 - 211) = 125, margin 92: the bar moves to 217 - 184 = 33.
        QCOMPARE(f.board->boardSize, QSize(1122, 1121));
        // The zoom centre serves one zoom and is then unset, so a later change of size does not
        // scroll towards an old point.
        QCOMPARE(f.board->zoomCentre, QPointF(-1, -1));
        QCoreApplication::processEvents();
        QCOMPARE(h->value(), 112);
        QCOMPARE(v->value(), 33);
    }

    // The fit takes the smaller of the two ratios so that the whole board shows: 800 / 400 = 2
    // across against 400 / 100 = 4 down gives 2. defaultFit() goes back to zoom 1 and works the
    // board size out again.
    void bestFitAndDefaultFit()
    {
        BoardFixture f;
        f.add("fit", 241, 16);   // right 390, bottom 90
        f.board->adjustBoardSize();
        QCOMPARE(f.board->boardSize, QSize(400, 100));
        f.board->bestFit();       // 800 / 400 < 400 / 100
        QCOMPARE(zoomFactor, 2.0);
        QCOMPARE(f.board->zoomCentre, QPointF(-1, -1));
        f.board->defaultFit();
        QCOMPARE(zoomFactor, 1.0);
        QCOMPARE(f.board->boardSize, QSize(400, 100));
    }

    // Faults mended: an empty board or a stale size must not blow the zoom up.
    void bestFitOnAnEmptyBoardChangesNothing()
    {
        // Fits are repeated because one wrong factor multiplies with each call, so even a small
        // error would show after ten.
        BoardFixture f;
        for (int i = 0; i < 10; ++i)
            f.board->bestFit();
        QCOMPARE(zoomFactor, 1.0);
        // Now the board is its bare 10 x 10 margin instead of the unset size. Fitting that by
        // ratio would give a zoom of 40 in an 800 x 400 view, so a board without items has to be
        // left alone.
        f.board->adjustBoardSize();
        for (int i = 0; i < 10; ++i)
            f.board->bestFit();
        QCOMPARE(zoomFactor, 1.0);
    }

    // The same item is fitted once with the board size still unset and once after an adjustment;
    // both must give 2.
    void bestFitBeforeTheFirstAdjustUsesTheExtent()
    {
        double withoutAdjust;
        {
            BoardFixture f;
            f.add("a", 241, 16);
            QCOMPARE(f.board->boardSize, QSize(-1, -1));
            f.board->bestFit();
            withoutAdjust = zoomFactor;
        }
        // The first fit left the shared zoom at 2; the second has to start from the same value to
        // be comparable.
        zoomFactor = 1.0;
        BoardFixture f;
        f.add("a", 241, 16);
        f.board->adjustBoardSize();
        f.board->bestFit();
        QCOMPARE(withoutAdjust, zoomFactor);
        QCOMPARE(zoomFactor, 2.0);
    }

    // The fits have wider limits than the wheel, 0.01 to 16. The small item makes a board of 159 x
    // 84, which would fit a 4000 x 3000 area at about 25, so 16 is the cap. The far item would
    // need a zoom well below 0.0001 and gets 0.01.
    void bestFitStopsAtTheZoomLimits()
    {
        {
            BoardFixture f(QSize(4000, 3000));
            f.add("small", 0, 0);
            f.board->bestFit();
            QCOMPARE(zoomFactor, 16.0);
            f.board->bestFit();
            QCOMPARE(zoomFactor, 16.0);
        }
        zoomFactor = 1.0;
        BoardFixture f(QSize(30, 30));
        f.add("far", 1000000, 1000000);
        f.board->bestFit();
        QCOMPARE(zoomFactor, 0.01);
    }

    // Positions must be saved from the board units, not worked back from the screen. At zoom 0.3
    // the position 5 is 1.5 on screen and is rounded to 2; dividing that by 0.3 would give 6.67
    // and save 7, and each further save would drift again.
    void positionsAreSavedWithoutDrift()
    {
        BoardFixture f;
        GfxPano* item = f.add("drift", 5, 5);
        zoomFactor = 0.3;
        f.board->adjustBoardSize();
        QCOMPARE(item->screenRect.topLeft(), QPoint(2, 2));
        QCOMPARE(f.board->panoPositions(), QVector<QPoint>({QPoint(5, 5)}));

        // Saved and reopened ten times at other zooms: every position stays.
        const QVector<QPoint> start = {QPoint(5, 5), QPoint(0, 0), QPoint(333, 17), QPoint(-7, 1001)};
        for (double zoom : {0.3, 0.9, 2.5})
        {
            zoomFactor = zoom;
            // Each zoom starts from the same positions; within it, a round's result is the next
            // round's input, so errors would add up. A zero, a negative and a large value are
            // among them.
            QVector<QPoint> positions = start;
            for (int round = 0; round < 10; ++round)
            {
                BoardFixture g;
                for (int i = 0; i < positions.size(); ++i)
                    g.add(QString("p%1").arg(i), positions[i].x(), positions[i].y());
                g.board->adjustBoardSize();
                positions = g.board->panoPositions();
            }
            QCOMPARE(positions, start);
        }
    }

    // What happens depends on whether a project is held when the call comes. With one, the board
    // deletes its items, empties the selection and reports that in a fixed order: the current
    // panorama, the panoramas, the hotspots. Without one, it takes the new project and leaves
    // items and listeners alone.
    void setProjectClearsOnlyAHeldProject()
    {
        BoardFixture f;
        // A QPointer turns null when its object is deleted, which is how the test sees the item
        // go.
        QPointer<GfxPano> item = f.add("old", 0, 0);
        item->selected = true;
        f.board->selectedPanos = {item->pano};
        f.board->currentPano = item->pano;
        QStringList order;
        connect(f.board, &UICentral::panoEditionNeeded, this,
                [&](ORTPano* p) { order << (p ? "pano" : "pano(null)"); });
        connect(f.board, &UICentral::selectedPanoChanged, this,
                [&](const PanoVector& v) { order << QString("panos(%1)").arg(v.size()); });
        connect(f.board, &UICentral::selectedSpotChanged, this,
                [&](const SpotVector& v) { order << QString("spots(%1)").arg(v.size()); });
        zoomFactor = 0.5;
        f.board->setProject(nullptr);
        QVERIFY(item.isNull());
        QVERIFY(f.board->items.isEmpty());
        QVERIFY(f.board->selectedPanos.isEmpty());
        QVERIFY(!f.board->currentPano);
        QCOMPARE(order, QStringList({"pano(null)", "panos(0)", "spots(0)"}));
        QCOMPARE(f.board->boardSize, QSize(10, 10));
        QCOMPARE(zoomFactor, 0.5);   // the zoom survives project changes

        // No project held: items handed over meanwhile stay, nothing is emitted.
        order.clear();
        ORTPano* pano = MakePano("new");
        f.project->addPano(pano);
        QPointer<GfxPano> handed = PlacedItem(pano, 10, 10);
        f.board->addGfxPano(handed);
        f.board->setProject(f.project);
        QVERIFY(!handed.isNull());
        QCOMPARE(f.board->items.size(), 1);
        QCOMPARE(f.board->project, f.project);
        QVERIFY(order.isEmpty());
    }

    void itemsFollowTheirSignalsAndGoWithTheBoard()
    {
        // Declared outside the block, so it can be asked about the item after the board is gone.
        QPointer<GfxPano> item;
        {
            BoardFixture f;
            item = f.add("owned", 0, 0);
            QCOMPARE(f.board->findGfxPano(item->pano), item.data());
            QVERIFY(!f.board->findGfxPano(nullptr));
            // A hotspot added to the panorama reaches the board's repaint.
            f.board->repaint();
            // The item is not told directly: it follows its panorama, and its list of symbols
            // grows with the panorama's hotspots.
            ORTSpot* spot = item->pano->addSpot(Poly({{0.5, 0.5}}));
            QCOMPARE(item->spots.size(), 1);
            // ... and its deletion the board's selection.
            f.board->selectedSpots = {spot};
            QSignalSpy spots(f.board, &UICentral::selectedSpotChanged);
            item->pano->deleteSpot(spot);
            // Exactly one signal, and the deleted hotspot has left the selection, so no dangling
            // pointer stays in it.
            QCOMPARE(spots.count(), 1);
            QVERIFY(f.board->selectedSpots.isEmpty());
            // takeWidget() leaves the board without a parent, so the area's destructor no longer
            // deletes it. The item must be gone by the end of the block all the same.
            f.area.takeWidget();
        }
        QVERIFY(item.isNull());
    }

    // These calls deal in plain QObject pointers, and the caller owns what makeItem() returns. The
    // offset is in board units: at zoom 0.75 the item still moves by exactly (30, -40).
    void jobSideOfTheBoard()
    {
        BoardFixture f;
        std::unique_ptr<ORTPano> pano(MakePano("job"));
        zoomFactor = 0.75;
        QCOMPARE(f.board->zoomFactor(), 0.75);
        QObject* item = f.board->makeItem(pano.get());
        GfxPano* gfx = qobject_cast<GfxPano*>(item);
        QVERIFY(gfx);
        f.board->translateItem(item, QPoint(30, -40));
        QCOMPARE(gfx->boardRect, QRect(30, -40, 150, 75));
        // Never started: only the item's thread affinity is checked. With no event loop running
        // there, the item can be deleted from this thread.
        QThread other;
        f.board->moveItemToThread(item, &other);
        QCOMPARE(item->thread(), &other);
        delete item;
        // A picture that cannot be read: the thumbnail's exception passes.
        const QString path = WritePicture("gone.jpg", 40, 20);
        // The panorama is created while its file exists and the file is removed afterwards, so it
        // is the item's thumbnail that fails to load.
        std::unique_ptr<ORTPano> gone(new ORTPano(path));
        QFile::remove(path);
        bool threw = false;
        try
        {
            delete f.board->makeItem(gone.get());
        }
        catch (const ZException&)
        {
            threw = true;
        }
        QVERIFY(threw);
    }

    void linksOfSelectedItemsArePainted()
    {
        BoardFixture f;
        GfxPano* a = f.add("from", 0, 0);
        GfxPano* b = f.add("to", 300, 0);
        ORTSpot* spot = a->pano->addSpot(Poly({{0.5, 0.5}}));
        spot->setLinkPano(b->pano, true);
        f.board->adjustBoardSize();
        // The pixel lies 3 left of the target's left edge at 300 and at half its height of 75,
        // where the arrow head ends. Each call renders anew and so sees the state of that moment.
        auto arrowDark = [&] { return qGray(Render(f.board).pixel(297, 37)) < 128; };
        QVERIFY(!arrowDark());      // only selected items show links
        a->selected = true;
        QVERIFY(arrowDark());
        // A move offset that is not zero is what the board takes for a drag in progress.
        f.board->moveDelta = QPoint(3, 0);
        QVERIFY(!arrowDark());      // none while dragging
        f.board->moveDelta = QPoint();
        f.project->deletePano(b->pano);   // link gone with its target
        QVERIFY(!arrowDark());
    }

    // The point (60, 30) lies in both items, and the one added later is on top.
    void toolTipNamesTheTopItem()
    {
        BoardFixture f;
        GfxPano* under = f.add("under", 0, 0);
        GfxPano* over = f.add("over", 50, 20);
        under->pano->setName("Under");
        // A name is shown as written, markup and all.
        over->pano->setName("<b>Over</b>");
        f.board->adjustBoardSize();
        QHelpEvent onBoth(QEvent::ToolTip, QPoint(60, 30), f.board->mapToGlobal(QPoint(60, 30)));
        QApplication::sendEvent(f.board, &onBoth);
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        // The tip has to be rich text with the name escaped inside. Qt would show it as plain text
        // otherwise, with the escapes visible, while an unescaped name would lose its tags in the
        // document and read as "Over".
        QVERIFY(Qt::mightBeRichText(QToolTip::text()));
        QCOMPARE(shown.toPlainText(), QString("<b>Over</b>"));
        QHelpEvent onNothing(QEvent::ToolTip, QPoint(400, 300), f.board->mapToGlobal(QPoint(400, 300)));
        QApplication::sendEvent(f.board, &onNothing);
        // QToolTip hides its text after a short delay, so the comparison is retried until it
        // holds.
        QTRY_COMPARE(QToolTip::text(), QString());
    }
};

BOARD_TEST_MAIN(QApplication, TestUICentral)

#include "tst_UICentral.moc"
