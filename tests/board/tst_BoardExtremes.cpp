// Extreme boards, run under the sanitizers too: positions at the project
// reader's limits, the zoom at both ends of its range, hotspots of 0 or 2
// points (the model keeps them) and far links, painted and hit-tested.
#include "BoardTestMain.h"
#include "BoardTestSupport.h"

#include "board/BoardGeometry.h"
#include "board/GfxSpot.h"
#include "imagefiles/ImageDefCache2.h"

#include <QHelpEvent>
#include <QtTest>

class TestBoardExtremes : public QObject
{
    Q_OBJECT

private slots:
    void extremeBoardsPaintAndHitClean()
    {
        const QPoint corners[] = {{1000000, 1000000}, {-1000000, -1000000}, {1000000, -1000000}, {0, 0}};
        for (double zoom : {BoardGeometry::kMinZoom, 0.2824, 1.0, 4.3712, BoardGeometry::kMaxZoom})
        {
            zoomFactor = zoom;
            BoardFixture f(QSize(300, 200));
            QVector<GfxPano*> items;
            for (int i = 0; i < 4; ++i)
                items.append(f.add(QString("x%1").arg(i), corners[i].x(), corners[i].y()));
            // Hotspots the model keeps: no point, two points, points far outside the picture.
            ORTSpot* none = items[0]->pano->addSpot(QPolygonF());
            ORTSpot* two = items[1]->pano->addSpot(Poly({{0.1, 0.1}, {0.9, 0.9}}));
            ORTSpot* far = items[2]->pano->addSpot(Poly({{1e12, -1e12}, {2e12, 1e12}, {3e12, 0}}));
            ORTSpot* point = items[3]->pano->addSpot(Poly({{0.5, 0.5}}));
            none->setLinkPano(items[1]->pano, true);
            two->setLinkPano(items[2]->pano, true);
            far->setLinkPano(items[0]->pano, true);
            point->setLinkPano(items[0]->pano, true);
            for (GfxPano* item : items)
            {
                item->selected = true;
                item->selectAllSpots();
            }
            f.board->adjustBoardSize();
            QVERIFY(f.board->boardSize.width() > 0);
            QImage image = Render(f.board);
            QVERIFY(!image.isNull());

            for (GfxPano* item : items)
            {
                for (const QPoint& p : {item->screenRect.topLeft(), item->screenRect.center(),
                                        item->screenRect.bottomRight(), QPoint(-2000000000, 2000000000)})
                {
                    ORTSpot* hit = nullptr;
                    item->hitTest(p, &hit);
                    f.board->indexAt(p);
                    QHelpEvent help(QEvent::ToolTip, p, p);
                    QApplication::sendEvent(f.board, &help);
                }
            }
            QCOMPARE(f.board->panoPositions().size(), 4);
            QCOMPARE(f.board->panoPositions().at(1), QPoint(-1000000, -1000000));

            // Zoom from here to both ends and paint again.
            f.board->bestFit();
            QVERIFY(zoomFactor >= BoardGeometry::kMinZoom && zoomFactor <= BoardGeometry::kMaxZoom);
            Render(f.board);
            f.board->moveDelta = QPoint(2000000, -2000000);
            f.board->adjustBoardSize();
            Render(f.board);
            f.board->moveDelta = QPoint();
        }
        zoomFactor = 1.0;
    }
};

BOARD_TEST_MAIN(QApplication, TestBoardExtremes)

#include "tst_BoardExtremes.moc"
