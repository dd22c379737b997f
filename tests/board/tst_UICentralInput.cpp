// The board's interaction: selection by mouse, moving, panning, linking by
// drag, deleting, the selection slots, shortcuts and drops, with the signals
// each emits and what it asks of the window.
#include "BoardTestMain.h"
#include "BoardTestSupport.h"

#include "board/GfxSpot.h"
#include "imagefiles/ImageDefCache2.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace
{
// A host window with a board in a scroll area; items 150 x 75 at zoom 1.
struct Board
{
    // The fixture gets the host's address and the log connects to the fixture's board, so host, f
    // and log must stay declared in this order: members are built in declaration order, whatever
    // the list here says.
    explicit Board(QSize area = QSize(810, 410))
        : f(area, &host)
        , log(f.board)
    {
    }
    // Lets a test write b->member for the board itself, while b.f, b.host and b.log reach what
    // surrounds it.
    UICentral* operator->() const
    {
        return f.board;
    }
    void click(QPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Mouse(f.board, QEvent::MouseButtonPress, p, Qt::LeftButton, modifiers);
        Mouse(f.board, QEvent::MouseButtonRelease, p, Qt::LeftButton, modifiers);
    }
    // The mouse jumps in one move event, so the whole distance arrives at once. The press carries
    // no modifier and therefore replaces the selection if it hits an unselected item.
    void drag(QPoint from, QPoint to)
    {
        Mouse(f.board, QEvent::MouseButtonPress, from);
        Mouse(f.board, QEvent::MouseMove, to);
        Mouse(f.board, QEvent::MouseButtonRelease, to);
    }
    FakeHost host;
    BoardFixture f;
    BoardLog log;
};

QKeyEvent Key(QEvent::Type type, int key, bool repeat = false)
{
    return QKeyEvent(type, key, Qt::NoModifier, QString(), repeat);
}

// The caller owns the result. Drag and drop events only point to their data, so it must outlive
// the event.
QMimeData* Urls(const QList<QUrl>& urls)
{
    QMimeData* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// The drop action the board sets on a drag entering with urls.
Qt::DropAction Enter(UICentral* board, const QList<QUrl>& urls)
{
    std::unique_ptr<QMimeData> data(Urls(urls));
    QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(board, &event);
    // An event that was not accepted still carries the action proposed to it, so acceptance is
    // asked first and a refusal is reported as IgnoreAction.
    return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
}

// QApplication passes a drop to the widget that took the preceding drag enter, so one is sent
// first. Its answer is not looked at, so tests can also try to drop what the board refuses.
void Drop(UICentral* board, const QList<QUrl>& urls, QPoint at = QPoint(10, 10))
{
    Enter(board, urls);
    std::unique_ptr<QMimeData> data(Urls(urls));
    QDropEvent event(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(board, &event);
}

QUrl File(const QString& name)
{
    return QUrl::fromLocalFile("/pictures/" + name);
}
} // namespace

// Each test sends events to the board and compares two records in order: b.log holds the signals
// the board emitted, b.host the calls it made on its window. take() hands out the log and empties
// it, so a test takes it once after its preparations and again after the step it checks. A
// trailing "-" in the log stands for a null panorama or hotspot.
class TestUICentralInput : public QObject
{
    Q_OBJECT

private slots:
    // The zoom is global and some tests leave it at 0.3 or 0.9; the pixel positions below count on
    // 1.
    void init()
    {
        zoomFactor = 1.0;
    }

    // A shortcut with the widget context acts only while its own widget has the focus. Those on
    // the board therefore do nothing while the scroll area has it, and the area carries three
    // actions of its own.
    void constructorActions()
    {
        Board b;
        QCOMPARE(b->contextMenu.actions().size(), 1);
        QCOMPARE(b->contextMenu.actions()[0]->text(), QString("delete"));
        QStringList keys;
        for (QAction* a : b->actions())
        {
            QCOMPARE(a->shortcutContext(), Qt::WidgetShortcut);
            QVERIFY(a->text().isEmpty());
            keys << a->shortcut().toString(QKeySequence::PortableText);
        }
        QCOMPARE(keys, QStringList({"Del", "Ctrl+A", "Ctrl+0", "Ctrl+1"}));
        QCOMPARE(b.f.area.actions().size(), 3);
    }

    // A plain press that selects a new item reports panoramas, hotspots and the current panorama
    // in that order. With Ctrl the hotspot selection is not touched, so its signal is missing.
    void pressSelectsAndCtrlAdds()
    {
        Board b;
        GfxPano* a = b.f.add("A", 0, 0);
        GfxPano* c = b.f.add("B", 200, 0);
        b.click(QPoint(10, 10));
        QCOMPARE(b.log.take(), QStringList({"panos A", "spots ", "pano A"}));
        QCOMPARE(b.host.calls.takeLast(), QString("raise pano"));
        b.click(QPoint(210, 10), Qt::ControlModifier);
        QCOMPARE(b.log.take(), QStringList({"panos A,B", "pano B"}));
        // Ctrl+click on a selected item keeps it and moves it last.
        b.click(QPoint(10, 10), Qt::ControlModifier);
        // Both lists follow the click: A moves behind B in the selection and to the end of the
        // items, which is the top of the drawing order.
        QCOMPARE(b->selectedPanos, PanoVector({c->pano, a->pano}));
        QVERIFY(a->selected && c->selected);
        QCOMPARE(b->items.last(), a);   // on top now
        // A plain click replaces the selection.
        b.click(QPoint(210, 10));
        QCOMPARE(b->selectedPanos, PanoVector({c->pano}));
        QVERIFY(!a->selected);
    }

    void pressOnTheEmptyBoardClearsAndPans()
    {
        Board b(QSize(200, 200));
        GfxPano* a = b.f.add("A", 10, 10);
        b.f.add("far", 851, 926);   // the board is 1010 x 1010
        b->adjustBoardSize();
        // The bars need their new ranges before they can be moved.
        QCoreApplication::processEvents();
        // Selects A first, so that the press on the empty board has something to clear.
        b.click(QPoint(20, 20));
        b.log.take();
        b.host.calls.clear();
        // The global position is given apart from the board position, because panning works from
        // it.
        Mouse(b.f.board, QEvent::MouseButtonPress, QPoint(400, 300), Qt::LeftButton, Qt::NoModifier,
              QPoint(1400, 1300));
        QCOMPARE(b.log.take(), QStringList({"panos ", "spots ", "pano -"}));
        QCOMPARE(b.host.calls, QStringList({"raise project"}));
        QVERIFY(!a->selected);
        // The content follows the mouse: 50 left and 30 up scroll by as much
        // (bar span 1010 over a board of 1010).
        Mouse(b.f.board, QEvent::MouseMove, QPoint(350, 270), Qt::LeftButton, Qt::NoModifier, QPoint(1350, 1270));
        QCOMPARE(b.f.area.horizontalScrollBar()->value(), 50);
        QCOMPARE(b.f.area.verticalScrollBar()->value(), 30);
        Mouse(b.f.board, QEvent::MouseButtonRelease, QPoint(350, 270));
        QCOMPARE(b->pressPoint, QPoint(-1, -1));
        // Panning scrolls the view and leaves the items' board positions alone.
        QCOMPARE(a->boardRect.topLeft(), QPoint(10, 10));
    }

    void spaceHeldPansOverItems()
    {
        Board b(QSize(200, 200));
        GfxPano* a = b.f.add("A", 0, 0);
        b.f.add("far", 851, 926);
        b->adjustBoardSize();
        QCoreApplication::processEvents();
        QKeyEvent space = Key(QEvent::KeyPress, Qt::Key_Space);
        QApplication::sendEvent(b.f.board, &space);
        QVERIFY(b->panning);
        // A is under the mouse, but while the space bar is held a press begins a pan and neither
        // selects the item nor makes it current.
        Mouse(b.f.board, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::NoModifier, QPoint(500, 500));
        QVERIFY(!a->selected);
        QVERIFY(!b->currentPano);
        // The board position moves by (-20, -20) but the global one by (-20, -10), and the bars
        // end at 20 and 10. So the global position counts: the board slides under the mouse while
        // it scrolls, and positions relative to it would shift with it.
        Mouse(b.f.board, QEvent::MouseMove, QPoint(0, 0), Qt::LeftButton, Qt::NoModifier, QPoint(480, 490));
        QCOMPARE(b.f.area.horizontalScrollBar()->value(), 20);
        QCOMPARE(b.f.area.verticalScrollBar()->value(), 10);
        Mouse(b.f.board, QEvent::MouseButtonRelease, QPoint(0, 0));
        QCOMPARE(a->boardRect.topLeft(), QPoint(0, 0));
        // An automatic repeat of the release changes nothing; the real one ends panning.
        QKeyEvent repeat = Key(QEvent::KeyRelease, Qt::Key_Space, true);
        // Some platforms send a release and a press for each automatic repeat of a held key.
        // Ending the pan on such a release would break it off while the key is still down.
        QApplication::sendEvent(b.f.board, &repeat);
        QVERIFY(b->panning);
        QKeyEvent release = Key(QEvent::KeyRelease, Qt::Key_Space);
        QApplication::sendEvent(b.f.board, &release);
        QVERIFY(!b->panning);
        // Other keys are taken and do nothing.
        QKeyEvent other = Key(QEvent::KeyPress, Qt::Key_X);
        // Key events are created as accepted, so this is needed for the check below to mean
        // anything.
        other.ignore();
        QApplication::sendEvent(b.f.board, &other);
        QVERIFY(other.isAccepted());
        QVERIFY(!b->panning);
    }

    void rightClick()
    {
        Board b;
        GfxPano* a = b.f.add("A", 0, 0);
        GfxPano* c = b.f.add("B", 200, 0);
        // A stays selected throughout, to show that right clicks never clear the selection.
        b.click(QPoint(10, 10));
        b.log.take();
        // Empty board: no menu, nothing cleared, the edition signal only.
        Mouse(b.f.board, QEvent::MouseButtonPress, QPoint(500, 300), Qt::RightButton);
        Mouse(b.f.board, QEvent::MouseButtonRelease, QPoint(500, 300), Qt::RightButton);
        QCOMPARE(b.log.take(), QStringList({"pano -"}));
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(b->selectedPanos, PanoVector({a->pano}));
        QVERIFY(a->selected);
        // On an unselected item: added, current, menu up.
        Mouse(b.f.board, QEvent::MouseButtonPress, QPoint(210, 10), Qt::RightButton);
        QCOMPARE(b->selectedPanos, PanoVector({a->pano, c->pano}));
        QCOMPARE(b->currentPano, c->pano);
        QCOMPARE(QApplication::activePopupWidget(), &b->contextMenu);
        // The open menu takes the mouse release, so the board must not keep a press point that a
        // later move could take for a drag.
        QCOMPARE(b->pressPoint, QPoint(-1, -1));
        // "delete" removes that panorama only.
        ORTPano* deleted = c->pano;
        b->contextMenu.actions()[0]->trigger();
        // An open popup would stay the active one and take the mouse input of later steps.
        b->contextMenu.close();
        QCOMPARE(b.f.project->panos, PanoVector({a->pano}));
        QCOMPARE(b->items, QVector<GfxPano*>({a}));
        QCOMPARE(b->selectedPanos, PanoVector({a->pano}));
        QVERIFY(!b->currentPano);
        QVERIFY(!b.f.project->panos.contains(deleted));
    }

    // A drag collects its offset in moveDelta while the button is down, and the items' board
    // positions change on the release. The offset is limited so that the selection stops 2 short
    // of the left edge, and it is divided by the zoom when it is applied.
    void movingTheSelection()
    {
        Board b;
        GfxPano* a = b.f.add("A", 10, 50);
        GfxPano* c = b.f.add("B", 200, 100);
        ORTSpot* s = BoardFixture::spot(a, "s", QPointF(0.9, 0.9));
        s->setLinkPano(c->pano, true);
        b->adjustBoardSize();
        // Left stops at x = 2.
        b.drag(QPoint(20, 60), QPoint(-100, 60));
        // The mouse went 120 to the left, which would put A at -110; the offset is cut to -8. B
        // was not selected and stays.
        QCOMPARE(a->boardRect.topLeft(), QPoint(2, 50));
        QCOMPARE(c->boardRect.topLeft(), QPoint(200, 100));

        // While dragging 30 right and 20 up: the extent counts 30 further
        // right, the bottom unchanged, and no links are drawn.
        b.click(QPoint(210, 110));
        // With Ctrl, so that B stays selected and both items move together.
        b.click(QPoint(20, 60), Qt::ControlModifier);
        auto arrowDark = [&] {
            const QImage image = Render(b.f.board);
            return qGray(image.pixel(197, 137)) < 128;
        };
        b->adjustBoardSize();
        const QSize before = b->boardSize;
        QVERIFY(arrowDark());
        // Ctrl again: the drag has to start with both items selected.
        Mouse(b.f.board, QEvent::MouseButtonPress, QPoint(20, 60), Qt::LeftButton, Qt::ControlModifier);
        Mouse(b.f.board, QEvent::MouseMove, QPoint(50, 40));
        QCOMPARE(b->moveDelta, QPoint(30, -20));
        // The board grows at once, so that the dragged items stay within it. A move upwards does
        // not shrink it during the drag: the height counts the old bottom.
        QCOMPARE(b->boardSize, QSize(before.width() + 30, before.height()));
        QVERIFY(!arrowDark());
        Mouse(b.f.board, QEvent::MouseButtonRelease, QPoint(50, 40));
        QCOMPARE(b->moveDelta, QPoint(0, 0));
        // The release adds (30, -20) to both: A from (2, 50) to (32, 30), B from (200, 100) to
        // (230, 80).
        QCOMPARE(a->boardRect.topLeft(), QPoint(32, 30));
        QCOMPARE(c->boardRect.topLeft(), QPoint(230, 80));

        // (9, -9) pixels at zoom 0.9 are (10, -10) board units.
        zoomFactor = 0.9;
        b->adjustBoardSize();
        // B at (230, 80) is drawn from (207, 72) at zoom 0.9, so this point hits it, and the plain
        // click leaves it as the one selected item.
        b.click(QPoint(220, 80));
        const QPoint start = c->boardRect.topLeft();
        b.drag(QPoint(220, 80), QPoint(229, 71));
        QCOMPARE(c->boardRect.topLeft(), start + QPoint(10, -10));
    }

    // Selecting is no modification, and neither is a drag that ends where it began; a single unit
    // of movement is, and it is reported once.
    void movedSelectionMarksTheProjectModified()
    {
        Board b;
        b.f.add("A", 10, 10);
        QSignalSpy modified(b.f.project, &ORTProject::hasBeenModified);
        b.click(QPoint(20, 20));
        QCOMPARE(modified.count(), 0);
        b.drag(QPoint(20, 20), QPoint(21, 20));   // 1 pixel at zoom 1 is 1 unit
        QCOMPARE(modified.count(), 1);
        zoomFactor = 0.3;
        b->adjustBoardSize();
        // At zoom 0.3 the item at (11, 10) is drawn from (3, 3), so the press does hit it; the
        // offset is zero and no second signal comes.
        b.drag(QPoint(4, 4), QPoint(4, 4));
        QCOMPARE(modified.count(), 1);
    }

    // A drag that begins on a hotspot's symbol links it instead of moving items. The item under
    // the release decides: another panorama becomes the target, while the hotspot's own panorama
    // or the empty board leaves the link as it was.
    void linkingByDrag()
    {
        Board b;
        GfxPano* a = b.f.add("A", 0, 0);
        GfxPano* c = b.f.add("B", 200, 0);
        GfxPano* d = b.f.add("C", 0, 200);
        ORTSpot* s = BoardFixture::spot(a, "s", QPointF(0.5, 0.5));
        s->setLinkPano(d->pano, true);
        Render(b.f.board);   // places the symbols
        // Read after the first rendering, since a symbol's screen position is set by painting.
        const QPoint symbol = a->spots[0]->screenPoint;
        // On its own panorama or the empty board: the link stays.
        b.drag(symbol, QPoint(10, 10));
        QCOMPARE(s->linkPano, d->pano);
        b.drag(symbol, QPoint(600, 100));
        QCOMPARE(s->linkPano, d->pano);
        QCOMPARE(a->boardRect.topLeft(), QPoint(0, 0));   // a hotspot drag moves nothing
        b.log.take();
        // On another panorama: linked, the dock hears of it.
        Mouse(b.f.board, QEvent::MouseButtonPress, symbol);
        Mouse(b.f.board, QEvent::MouseMove, QPoint(250, 30));
        // The limit at the left edge belongs to moving items; a link drag must reach any point, so
        // its offset is the plain distance from the symbol.
        QCOMPARE(b->moveDelta, QPoint(250, 30) - symbol);   // not clamped
        const QImage circle = Render(b.f.board);
        QVERIFY(qGray(circle.pixel(250 - 5, 30)) < 160);   // the drag circle
        Mouse(b.f.board, QEvent::MouseButtonRelease, QPoint(250, 30));
        QCOMPARE(s->linkPano, c->pano);
        // The first four entries come from the press: the hotspot already had a link, so it is
        // offered for edition. The last comes from the release, which reports the hotspot
        // selection again because the link's target changed.
        QCOMPARE(b.log.take(), QStringList({"panos A", "spots s", "pano A", "spot s", "spots s"}));
    }

    // A hotspot is offered for edition when it is the one selected and has a link. Adding the
    // second with Ctrl makes two, so the "spot" entry is missing although both are linked.
    void spotEditionOnlyForOneLinkedHotspot()
    {
        Board b;
        GfxPano* a = b.f.add("A", 0, 0);
        GfxPano* c = b.f.add("B", 200, 0);
        ORTSpot* s = BoardFixture::spot(a, "s", QPointF(0.2, 0.5));
        ORTSpot* t = BoardFixture::spot(a, "t", QPointF(0.8, 0.5));
        s->setLinkPano(c->pano, true);
        t->setLinkPano(c->pano, true);
        Render(b.f.board);   // places the symbols
        b.click(a->spots[0]->screenPoint);
        QCOMPARE(b.log.take(), QStringList({"panos A", "spots s", "pano A", "spot s"}));
        QCOMPARE(b.host.calls.takeLast(), QString("raise spot"));
        b.click(a->spots[1]->screenPoint, Qt::ControlModifier);
        QCOMPARE(b.log.take(), QStringList({"panos A", "spots s,t", "pano A"}));

        // Deleting the panorama of selected hotspots.
        b->deleteCurrentPano();
        // s goes first (t, still current and linked, is edited), then t.
        QCOMPARE(b.log.take(),
                 QStringList({"pano -", "spots t", "spot t", "spots ", "spot -", "panos "}));
        // The selection and the current pointers must be empty now, since what they pointed to is
        // deleted.
        QVERIFY(b->selectedSpots.isEmpty());
        QVERIFY(!b->currentPano && !b->currentSpot);
        // Delete without a current panorama does nothing.
        b->deleteCurrentPano();
        QVERIFY(b.log.take().isEmpty());
        QCOMPARE(b.f.project->panos.size(), 1);
    }

    void doubleClickListsWhatIsDrawn()
    {
        Board b;
        GfxPano* a = b.f.add("A", 0, 0);
        GfxPano* c = b.f.add("B", 200, 0);
        ORTSpot* s = BoardFixture::spot(a, "s", QPointF(0.5, 0.5));
        Render(b.f.board);   // places the symbols
        b.click(QPoint(10, 10));
        b.log.take();
        // Sent without the presses around it, so the double click itself has to select the
        // hotspot. It has no link, so no "spot" entry follows.
        Mouse(b.f.board, QEvent::MouseButtonDblClick, a->spots[0]->screenPoint);
        QCOMPARE(b.log.take(), QStringList({"panos A", "spots s", "pano A"}));
        // A was selected before the double click and is listed once, not twice.
        QCOMPARE(b->selectedPanos, PanoVector({a->pano}));
        QCOMPARE(b->selectedSpots, SpotVector({s}));
        b.click(QPoint(210, 10), Qt::ControlModifier);
        QCOMPARE(b->selectedPanos, PanoVector({a->pano, c->pano}));
        QVERIFY(a->selected && c->selected);
    }

    // These slots select without the mouse. selectAll() takes in the hotspots too and keeps the
    // current panorama, so it sends no "pano" signal; selectPano() replaces the selection and
    // makes its panorama current.
    void selectionSlots()
    {
        Board b;
        GfxPano* a = b.f.add("A", 10, 10);
        GfxPano* c = b.f.add("B", 200, 10);
        BoardFixture::spot(a, "s", QPointF(0.5, 0.5));
        b.click(QPoint(20, 20));
        b.log.take();
        b.host.calls.clear();
        b->selectAll();
        QCOMPARE(b.log.take(), QStringList({"panos A,B", "spots s"}));
        QCOMPARE(b.host.calls, QStringList({"raise pano"}));
        QCOMPARE(b->currentPano, a->pano);
        // The union of both items: from 10 to 200 + 149 = 349 is a width of 340.
        QCOMPARE(b->selectionBounds, QRect(10, 10, 340, 75));

        b->selectPano(c->pano);
        QCOMPARE(b.log.take(), QStringList({"panos B", "spots ", "pano B"}));
        QCOMPARE(b->currentPano, c->pano);
        QVERIFY(!a->selected && c->selected);
        // A panorama without an item: an empty selection and no signal.
        std::unique_ptr<ORTPano> stray(MakePano("stray"));
        b->selectPano(stray.get());
        QVERIFY(b.log.take().isEmpty());
        QVERIFY(b->selectedPanos.isEmpty());
        // The old selection is cleared although the panorama asked for has no item.
        QVERIFY(!c->selected);
    }

    // A drop is either one project file on its own or any number of local pictures. Endings are
    // compared without regard to case, and a mix or an empty list is refused.
    void drops()
    {
        Board b;
        QCOMPARE(Enter(b.f.board, {File("Tour.ORT")}), Qt::CopyAction);
        QCOMPARE(Enter(b.f.board, {File("Tour.ort"), File("a.png")}), Qt::IgnoreAction);
        QCOMPARE(Enter(b.f.board, {File("a.PNG"), File("b.tif")}), Qt::CopyAction);
        QCOMPARE(Enter(b.f.board, {}), Qt::IgnoreAction);

        Drop(b.f.board, {File("Tour.ORT")});
        QCOMPARE(b.host.calls, QStringList({"ask", "open /pictures/Tour.ORT"}));
        b.host.calls.clear();
        // Opening a project replaces the current one, so the window is asked first, and on a
        // refusal the open call must not follow.
        b.host.answer = false;   // Cancel
        Drop(b.f.board, {File("Tour.ORT")});
        QCOMPARE(b.host.calls, QStringList({"ask"}));
        b.host.calls.clear();

        zoomFactor = 0.9;
        Drop(b.f.board, {File("a.PNG"), File("b.tif")}, QPoint(100, 50));
        // The drop point is turned into board units and rounded: 100 / 0.9 = 111.1 gives 111, and
        // 50 / 0.9 = 55.6 gives 56. The host still answers no here, yet the pictures are added:
        // adding them asks nothing.
        QCOMPARE(b.host.calls, QStringList({"add 111,56 /pictures/a.PNG|/pictures/b.tif"}));
        b.host.calls.clear();
        // A remote picture among local ones: refused, nothing called.
        QCOMPARE(Enter(b.f.board, {File("a.jpg"), QUrl("http://example.com/b.jpg")}), Qt::IgnoreAction);
        // Sent although the enter was refused: a drop that comes through anyway must not call the
        // window either.
        Drop(b.f.board, {File("a.jpg"), QUrl("http://example.com/b.jpg")});
        Drop(b.f.board, {File("Tour.ort"), File("a.png")});
        QVERIFY(b.host.calls.isEmpty());
    }

    // The fixture is made without a host here. Selecting still works, while the calls to raise a
    // dock, ask, open or add are left out; the drops pass by not crashing on the absent window.
    void withoutAHostNothingIsAsked()
    {
        BoardFixture f;
        GfxPano* a = f.add("A", 0, 0);
        Mouse(f.board, QEvent::MouseButtonPress, QPoint(10, 10));
        QVERIFY(a->selected);
        Drop(f.board, {File("Tour.ort")});
        Drop(f.board, {File("a.jpg")});
    }
};

BOARD_TEST_MAIN(QApplication, TestUICentralInput)

#include "tst_UICentralInput.moc"
