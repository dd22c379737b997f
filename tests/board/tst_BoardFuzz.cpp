// Seeded event fuzz on a board of 8 panoramas with linked hotspots, run under
// the sanitizers too: presses, moves, releases, double clicks, wheels with
// random modifiers, Space, Delete, Ctrl+A/0/1, the menu's "delete" and
// selections from outside. After every step the board must be consistent.
#include "BoardTestMain.h"
#include "BoardTestSupport.h"

#include "board/BoardGeometry.h"
#include "board/GfxSpot.h"
#include "imagefiles/ImageDefCache2.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QSet>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <random>

// Each data row builds a linked board, sends it 500 random steps and calls Broken after each one,
// so a failure names the first step that left the board inconsistent, not a later one that tripped
// over it.
class TestBoardFuzz : public QObject
{
    Q_OBJECT

    static QAction* ShortcutAction(UICentral* board, const QKeySequence& keys)
    {
        // Finds an action by its shortcut, so the test needs no access to the action members. The
        // callers trigger the result without a null check, so each key they pass must belong to an
        // action of the board.
        for (QAction* action : board->actions())
        {
            if (action->shortcut() == keys)
                return action;
        }
        return nullptr;
    }

    // What must hold after any step; names the broken rule.
    static QString Broken(UICentral* board, ORTProject* project)
    {
        // Returns the first rule that fails, or an empty string when all hold. Equal sizes
        // together with exactly one item per panorama, counted below, rule out both leftover items
        // and doubled ones.
        if (board->items.size() != project->panos.size())
            return "an item per panorama";
        // Filled from the project, which decides what is alive. Selected hotspots are then only
        // compared by address and never dereferenced, so a dangling pointer is reported instead of
        // read.
        QSet<ORTSpot*> liveSpots;
        for (ORTPano* pano : project->panos)
        {
            int count = 0;
            for (GfxPano* item : board->items)
                count += item->pano == pano;
            if (count != 1)
                return "one item per panorama";
            for (ORTSpot* spot : pano->spots)
                liveSpots.insert(spot);
        }
        QSet<ORTPano*> flagged;
        for (GfxPano* item : board->items)
        {
            if (item->selected)
                flagged.insert(item->pano);
        }
        const QSet<ORTPano*> listed(board->selectedPanos.begin(), board->selectedPanos.end());
        // Sets drop duplicates, so the size is compared too: a selection list holding the same
        // panorama twice gives a set of 1 against a list of 2.
        if (flagged != listed || listed.size() != board->selectedPanos.size())
            return "flagged items equal the selected panoramas";
        for (ORTPano* pano : board->selectedPanos)
        {
            if (!project->panos.contains(pano))
                return "selected panorama deleted";
        }
        // Having no current panorama is allowed; only a pointer to one that has left the project
        // breaks the rule.
        if (board->currentPano && !project->panos.contains(board->currentPano))
            return "current panorama deleted";
        for (ORTSpot* spot : board->selectedSpots)
        {
            if (!liveSpots.contains(spot))
                return "selected hotspot deleted";
        }
        if (board->currentSpot && !liveSpots.contains(board->currentSpot))
            return "current hotspot deleted";
        // A NaN zoom compares false against both limits and would pass the range test, so it needs
        // the separate finite check.
        if (!std::isfinite(zoomFactor) || zoomFactor < BoardGeometry::kMinZoom || zoomFactor > BoardGeometry::kMaxZoom)
            return "zoom in range";
        return QString();
    }

private slots:
    void fuzz_data()
    {
        QTest::addColumn<unsigned>("seed");
        // Each seed is a row named after itself, so a failing sequence can be run again alone.
        for (unsigned seed : {1u, 7u, 2026u, 90210u})
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }
    void fuzz()
    {
        QFETCH(unsigned, seed);
        // The zoom is global and may still hold the value of an earlier run, so it is reset before
        // the fixture is built.
        zoomFactor = 1.0;
        FakeHost host;
        BoardFixture f(QSize(500, 400), &host);
        std::mt19937 random(seed);
        // Gives 0 to n - 1. n must not be 0, as the remainder would be undefined, so picks from a
        // list that may be empty are guarded first.
        auto pick = [&](int n) { return int(random() % unsigned(n)); };

        QVector<GfxPano*> items;
        for (int i = 0; i < 8; ++i)
        {
            // Four columns and two rows: item 5 lands at (180, 110).
            items << f.add(QString("p%1").arg(i), (i % 4) * 170 + 10, (i / 4) * 100 + 10);
            BoardFixture::spot(items[i], QString("s%1").arg(i), QPointF(0.3, 0.5));
            items[i]->pano->addSpot(Poly({{0.6, 0.2}, {0.8, 0.3}, {0.7, 0.6}}));
        }
        for (int i = 0; i < 8; ++i)
        {
            // Links run 1 and 3 places ahead, wrapping at 8, so panorama 6 links to 7 and 1. None
            // links to itself and each is the target of two others, so deleting any of them
            // touches links in both directions.
            items[i]->pano->spots[0]->setLinkPano(items[(i + 1) % 8]->pano, true);
            items[i]->pano->spots[1]->setLinkPano(items[(i + 3) % 8]->pano, true);
        }
        f.board->adjustBoardSize();
        Render(f.board);

        const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ControlModifier, Qt::ShiftModifier,
                                                   Qt::ControlModifier | Qt::ShiftModifier};
        for (int step = 0; step < 500; ++step)
        {
            UICentral* b = f.board;
            // Often on an item or a symbol, else anywhere.
            QPoint p(pick(900) - 50, pick(400) - 50);
            // Two steps in three aim at an item, since purely random points would often hit empty
            // board.
            if (!b->items.isEmpty() && pick(3))
            {
                GfxPano* item = b->items[pick(b->items.size())];
                // The empty test comes first, so pick never gets 0 for an item without hotspots.
                // Otherwise half the points are the item's centre and half a hotspot's symbol.
                p = item->spots.isEmpty() || pick(2) ? item->screenRect.center()
                                                     : item->spots[pick(item->spots.size())]->screenPoint;
            }
            const Qt::KeyboardModifiers mods = modifiers[pick(4)];
            const Qt::MouseButton button = pick(5) == 0 ? Qt::RightButton : Qt::LeftButton;
            // Presses, moves and releases get two of the 14 cases each. They are drawn
            // independently, so releases without a press, repeated presses and drags cut short by
            // a deletion all occur.
            switch (pick(14))
            {
            case 0:
            case 1:
                Mouse(b, QEvent::MouseButtonPress, p, button, mods);
                break;
            case 2:
            case 3:
                Mouse(b, QEvent::MouseMove, p, Qt::LeftButton, mods);
                break;
            case 4:
            case 5:
                Mouse(b, QEvent::MouseButtonRelease, p, button, mods);
                break;
            case 6:
                Mouse(b, QEvent::MouseButtonDblClick, p, button, mods);
                break;
            case 7:
            {
                // Each axis gets -120, 0 or 120, so diagonal steps and a wheel event without any
                // movement are included.
                QWheelEvent wheel(p, b->mapToGlobal(p), QPoint(), QPoint(pick(3) * 120 - 120, pick(3) * 120 - 120),
                                  Qt::NoButton, mods, Qt::NoScrollPhase, false);
                QApplication::sendEvent(b, &wheel);
                break;
            }
            case 8:
            {
                // Press and release are not paired, and one event in four is marked as
                // auto-repeat, so Space can go down twice or come up without having been down.
                QKeyEvent key(pick(2) ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier,
                              " ", pick(4) == 0);
                QApplication::sendEvent(b, &key);
                break;
            }
            case 9:
                ShortcutAction(b, QKeySequence(Qt::Key_Delete))->trigger();
                break;
            case 10:
            {
                const QKeySequence keys[] = {QKeySequence(Qt::CTRL + Qt::Key_A), QKeySequence(Qt::CTRL + Qt::Key_0),
                                             QKeySequence(Qt::CTRL + Qt::Key_1)};
                ShortcutAction(b, keys[pick(3)])->trigger();
                break;
            }
            case 11:
                // Taken by position, so "delete" has to stay the first entry of the menu. It is
                // triggered without the menu being opened at a point first.
                b->contextMenu.actions()[0]->trigger();
                break;
            case 12:
            {
                // An editor's Previous or Next, sometimes with a panorama the board does not show.
                std::unique_ptr<ORTPano> stray;
                ORTPano* pano = nullptr;
                if (!f.project->panos.isEmpty() && pick(4))
                    pano = f.project->panos[pick(f.project->panos.size())];
                b->selectPano(pano);
                break;
            }
            default:
                Render(b);
                break;
            }
            // A right click may have opened the menu; closing it lets each step start without a
            // popup.
            if (b->contextMenu.isVisible())
                b->contextMenu.close();
            // Checked after the menu is closed, so whatever closing it changes is covered as well.
            const QString broken = Broken(b, f.project);
            if (!broken.isEmpty())
                QFAIL(qPrintable(QString("step %1: %2").arg(step).arg(broken)));
        }
        // The last step may have deleted something, so the final state is painted once more.
        Render(f.board);
        // The loop can end with Space still down; this release ends that state before the fixture
        // goes away.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(f.board, &release);
        zoomFactor = 1.0;
    }
};

BOARD_TEST_MAIN(QApplication, TestBoardFuzz)

#include "tst_BoardFuzz.moc"
