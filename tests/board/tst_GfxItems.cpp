// Board items: size from the thumbnail, zoomed rectangle, hotspot symbols
// drawn and hit, selection flags, spot items following the panorama.
#include "BoardTestMain.h"
#include "BoardTestSupport.h"

#include "board/GfxSpot.h"
#include "imagefiles/ImageDefCache2.h"

#include <QSignalSpy>
#include <QtTest>

// Builds board items on small generated panoramas, paints them into an image and checks pixels,
// hit results and signals. Painting is more than output here: it places the items on the screen,
// and the symbol probes and hit tests work from the positions it leaves behind. All tests share
// the global zoomFactor, which init() sets back before each one.
class TestGfxItems : public QObject
{
    Q_OBJECT

    // Paints item into a white image large enough for it, links optional.
    static QImage paintItem(GfxPano* item, QVector<QPair<QPoint, ORTPano*>>* links = nullptr)
    {
        QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        item->paint(&painter, links);
        return image;
    }

private slots:
    void init()
    {
        // Without this the 0.9 left by screenRectFollowsTheZoom() would shift every position the
        // following tests expect.
        zoomFactor = 1.0;
    }

    // Each row gives a source size, the thumbnail expected from it and a quarter of that, rounded.
    // The thumbnails fit 600 x 300 with the proportions kept: 300 x 200 is limited by its height
    // and becomes 450 x 300. A half rounds up, so 112.5 gives 113.
    void boardRectIsAQuarterOfTheThumbnail_data()
    {
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QSize>("thumbnail");
        QTest::addColumn<QSize>("board");
        QTest::newRow("600x300") << 120 << 60 << QSize(600, 300) << QSize(150, 75);
        QTest::newRow("600x257") << 600 << 257 << QSize(600, 257) << QSize(150, 64);   // 64.25
        QTest::newRow("450x300") << 300 << 200 << QSize(450, 300) << QSize(113, 75);   // 112.5
    }
    void boardRectIsAQuarterOfTheThumbnail()
    {
        QFETCH(int, cols);
        QFETCH(int, rows);
        QFETCH(QSize, thumbnail);
        QFETCH(QSize, board);
        std::unique_ptr<ORTPano> pano(MakePano(QString("q%1x%2").arg(cols).arg(rows), cols, rows));
        GfxPano item(pano.get());
        QCOMPARE(item.thumbnail.size(), thumbnail);
        QCOMPARE(item.boardRect, QRect(QPoint(0, 0), board));
        QCOMPARE(item.screenRect, item.boardRect);
        QVERIFY(!item.selected);
    }

    void screenRectFollowsTheZoom()
    {
        std::unique_ptr<ORTPano> pano(MakePano("zoomed"));
        GfxPano item(pano.get());
        item.boardRect.translate(10, 10);
        zoomFactor = 0.9;
        // Both position and size are scaled: 10, 10, 150 x 75 at 0.9 gives 9, 9, 135 x 67.5, and
        // the height rounds to 68. Moving boardRect directly tells the item nothing, so screenRect
        // is compared only after rect() was called.
        QCOMPARE(item.rect(), QRect(9, 9, 135, 68));
        QCOMPARE(item.screenRect, QRect(9, 9, 135, 68));
    }

    void spotCentresAndItemsFollowThePanorama()
    {
        std::unique_ptr<ORTPano> pano(MakePano("spots"));
        ORTSpot* wrapped = pano->addSpot(Poly({{0.9, 0.1}, {1.3, 0.2}, {1.1, 0.7}}));
        GfxPano item(pano.get());
        QCOMPARE(item.spots.size(), 1);
        QCOMPARE(item.spots[0]->spot, wrapped);
        // The outline runs from 0.9 to 1.3 with its middle at 1.1, which is wrapped back into the
        // picture as 0.1.
        QVERIFY(qAbs(item.spots[0]->centre.x() - 0.1) < 1e-12);
        QCOMPARE(item.spots[0]->radius, 6);

        // The spy is never cleared, so the counts below are running totals: one each for the added
        // hotspot, linkChanged(), the deletion and the direct call at the end.
        QSignalSpy updates(&item, &GfxPano::updateNeeded);
        ORTSpot* plain = pano->addSpot(Poly({{0.2, 0.1}, {0.6, 0.2}, {0.4, 0.7}}));
        QCOMPARE(item.spots.size(), 2);
        QVERIFY(qAbs(item.spots[1]->centre.x() - 0.4) < 1e-12);
        QCOMPARE(updates.count(), 1);

        // The centre moves only on linkChanged().
        plain->Point = Poly({{0.0, 0.0}});
        QVERIFY(qAbs(item.spots[1]->centre.x() - 0.4) < 1e-12);
        emit plain->linkChanged();
        QCOMPARE(item.spots[1]->centre, QPointF(0.0, 0.0));
        QCOMPARE(updates.count(), 2);

        pano->deleteSpot(wrapped);
        QCOMPARE(item.spots.size(), 1);
        QCOMPARE(item.spots[0]->spot, plain);
        QCOMPARE(updates.count(), 3);
        // A hotspot without an item still asks for a repaint.
        item.deleteSpot(wrapped);
        QCOMPARE(item.spots.size(), 1);
        QCOMPARE(updates.count(), 4);
    }

    void symbolsAreACircleAndAnApexUpTriangle()
    {
        // Flat black thumbnail; the unselected symbol is outlined white.
        std::unique_ptr<ORTPano> pano(MakePano("flat", 120, 60, Qt::black));
        // The number of points decides the symbol: a single point gives the circle, a polygon the
        // triangle.
        pano->addSpot(Poly({{0.25, 0.5}}));
        pano->addSpot(Poly({{0.7, 0.4}, {0.8, 0.4}, {0.75, 0.6}}));
        GfxPano item(pano.get());
        item.boardRect.translate(20, 20);
        const QImage image = paintItem(&item);
        // Outlines are antialiased, so a probed pixel counts as drawn only when it is more than
        // half way to white.
        auto bright = [&](int x, int y) { return qGray(image.pixel(x, y)) > 128; };

        // Circle: its outline at radius about 5 in every direction, dark inside and beyond.
        const QPoint c = item.spots[0]->screenPoint;
        // Positions are cut to whole pixels: 0.25 of 150 is 37.5 and gives 37, as does half of 75.
        // With the item moved by 20 the point is 57, 57.
        QCOMPARE(c, QPoint(20 + 150 / 4, 20 + 75 / 2));
        QVERIFY(!bright(c.x(), c.y()));
        // The probes are uneven, -6 on one side and +4 on the other, because the ring covers
        // pixels -6 to 4 around the point on both axes.
        QVERIFY(bright(c.x() - 6, c.y() - 1));
        QVERIFY(bright(c.x() + 4, c.y() - 1));
        QVERIFY(bright(c.x() - 1, c.y() - 6));
        QVERIFY(bright(c.x() - 1, c.y() + 4));
        QVERIFY(!bright(c.x() - 9, c.y()));
        QVERIFY(!bright(c.x() + 8, c.y()));
        QVERIFY(!bright(c.x(), c.y() + 8));
        // Not a square: the corners of its box stay dark.
        QVERIFY(!bright(c.x() - 6, c.y() - 6));
        QVERIFY(!bright(c.x() + 5, c.y() + 5));

        // Triangle: apex up, base down.
        const QPoint t = item.spots[1]->screenPoint;
        QVERIFY(bright(t.x(), t.y() - 6));          // apex
        QVERIFY(bright(t.x(), t.y() + 6));          // middle of the base
        QVERIFY(bright(t.x() - 5, t.y() + 6));      // base corners
        QVERIFY(bright(t.x() + 5, t.y() + 6));
        // These two probes tell which way the triangle points: upside down, its wide side would be
        // bright here.
        QVERIFY(!bright(t.x() - 5, t.y() - 5));     // beside the apex
        QVERIFY(!bright(t.x() + 5, t.y() - 5));
        QVERIFY(!bright(t.x(), t.y() + 9));
    }

    void selectionFrameAndSpotColours()
    {
        // A white thumbnail on the white image leaves the frame and the symbol's outline as the
        // only dark pixels looked for.
        std::unique_ptr<ORTPano> pano(MakePano("framed", 120, 60, Qt::white));
        pano->addSpot(Poly({{0.5, 0.5}}));
        GfxPano item(pano.get());
        item.boardRect.translate(20, 20);
        QImage plain = paintItem(&item);
        // Column 19 is the one just left of the item, which starts at 20. It has to be white
        // before selection, or the dark frame found there later would mean nothing.
        QVERIFY(qGray(plain.pixel(19, 50)) > 200);
        item.selected = true;
        item.spots[0]->selected = true;
        const QImage framed = paintItem(&item);
        QVERIFY(qGray(framed.pixel(19, 50)) < 100);            // frame left of the thumbnail
        QVERIFY(qGray(framed.pixel(100, 19)) < 100);            // and above it
        const QPoint c = item.spots[0]->screenPoint;
        QVERIFY(qGray(framed.pixel(c)) > 200);                  // white brush
        QVERIFY(qGray(framed.pixel(c.x() - 6, c.y() - 1)) < 128); // black outline
        // Clears the item's flag and those of its hotspot symbols together.
        item.unselect();
        QVERIFY(!item.selected);
        QVERIFY(!item.spots[0]->selected);
    }

    void hitTestsUseTheLastPaint()
    {
        std::unique_ptr<ORTPano> pano(MakePano("hits"));
        ORTSpot* first = pano->addSpot(Poly({{0.5, 0.5}}));
        // The middle of this triangle is at about 0.525, 0.51, which puts its symbol 3 pixels
        // right of the first one and 1 below, so the two overlap.
        ORTSpot* second = pano->addSpot(Poly({{0.52, 0.5}, {0.53, 0.52}, {0.52, 0.52}}));
        GfxPano item(pano.get());
        item.boardRect.translate(10, 10);
        // Sets the screen points that hitTest() compares with, so it has to come before the first
        // probe.
        paintItem(&item);
        const QPoint c = item.spots[0]->screenPoint;
        QCOMPARE(c, QPoint(10 + 75, 10 + 37));

        struct Probe
        {
            QPoint offset;
            bool hit;
        };
        // The radius is 6 and the distance has to stay below it: 6 straight out misses, while 4
        // and 4 diagonally is about 5.7 and hits. At 6, 0 the second symbol is in reach, so the
        // test asks whether the first was hit, not whether nothing was.
        for (const Probe& probe : {Probe{{6, 0}, false}, Probe{{0, -6}, false}, Probe{{-5, 0}, true},
                                   Probe{{-4, -4}, true}, Probe{{-4, 4}, true}})
        {
            item.unselect();
            ORTSpot* hit = nullptr;
            // The item itself is hit in all cases, since every probe lies within its rectangle;
            // only the hotspot result differs.
            QVERIFY(item.hitTest(c + probe.offset, &hit));
            QCOMPARE(hit == first, probe.hit);
            QCOMPARE(item.spots[0]->selected, probe.hit);
        }

        // Overlapping symbols: the first in hotspot order is hit and flagged.
        item.unselect();
        ORTSpot* hit = nullptr;
        QVERIFY(item.spots[1]->screenPoint != c);
        // This position is 2 pixels from the first symbol's centre and only about 1.4 from the
        // second's, yet the first wins: order counts, not distance.
        QVERIFY(item.hitTest(c + QPoint(2, 0), &hit));
        QCOMPARE(hit, first);
        QVERIFY(item.spots[0]->selected);
        QVERIFY(!item.spots[1]->selected);
        Q_UNUSED(second);

        // Border pixels hit; one beyond misses and leaves everything as it was.
        item.unselect();
        // Null is allowed for the hotspot when only the item matters. QRect's bottomRight() is the
        // last pixel inside, so one further right is already outside.
        QVERIFY(item.hitTest(item.screenRect.topLeft(), nullptr));
        QVERIFY(item.selected);
        QVERIFY(item.hitTest(item.screenRect.bottomRight(), nullptr));
        item.unselect();
        hit = nullptr;
        QVERIFY(!item.hitTest(item.screenRect.bottomRight() + QPoint(1, 0), &hit));
        QVERIFY(!item.selected);
        QVERIFY(!hit);

        // selectAllSpots flags and lists them in order.
        QCOMPARE(item.selectAllSpots(), SpotVector({first, second}));
        QVERIFY(item.spots[0]->selected && item.spots[1]->selected);
    }

    void anchorsOnlyForLinkedSpotsAndOnlyWithAList()
    {
        std::unique_ptr<ORTPano> pano(MakePano("anchors"));
        std::unique_ptr<ORTPano> target(MakePano("target"));
        ORTSpot* linked = pano->addSpot(Poly({{0.5, 0.5}}));
        pano->addSpot(Poly({{0.2, 0.2}}));
        linked->setLinkPano(target.get(), true);
        GfxPano item(pano.get());
        QVector<QPair<QPoint, ORTPano*>> links;
        paintItem(&item, &links);
        QCOMPARE(links.size(), 1);
        QCOMPARE(links[0].first, item.spots[0]->screenPoint);
        QCOMPARE(links[0].second, target.get());
        paintItem(&item, &links);
        // paint() appends and does not clear, so whoever collects links for a whole board must
        // empty the list before each round.
        QCOMPARE(links.size(), 2);   // one per paint
        paintItem(&item, nullptr);
        QCOMPARE(links.size(), 2);
    }

    // A URL, page or object drops a panorama link without linkChanged(): the
    // item asks for the repaint that takes the arrow away all the same, and
    // only when the link changes.
    void droppedPanoramaLinkAsksForARepaint_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("URL") << int(ORTSpot::Url);
        QTest::newRow("HTML") << int(ORTSpot::Html);
        QTest::newRow("object") << int(ORTSpot::ObjectFile);
    }
    void droppedPanoramaLinkAsksForARepaint()
    {
        QFETCH(int, kind);
        std::unique_ptr<ORTPano> pano(MakePano("dropping"));
        std::unique_ptr<ORTPano> target(MakePano("target"));
        ORTSpot* spot = pano->addSpot(Poly({{0.5, 0.5}}));
        spot->setLinkPano(target.get(), true);
        GfxPano item(pano.get());
        // Created after the link was set, so that only later changes are counted.
        QSignalSpy updates(&item, &GfxPano::updateNeeded);
        spot->setTooltip("not a link");
        // A change that leaves the link alone must not cause a repaint.
        QCOMPARE(updates.count(), 0);
        spot->setUrl("tour.swf", ORTSpot::UrlType(kind));
        QVERIFY(!spot->linkPano);
        QCOMPARE(updates.count(), 1);
        QVector<QPair<QPoint, ORTPano*>> links;
        paintItem(&item, &links);
        QVERIFY(links.isEmpty());
        spot->setUrl("other.swf", ORTSpot::UrlType(kind));
        // By now there is no panorama link left to drop, so a second URL adds no further request.
        QCOMPARE(updates.count(), 1);
    }

    void scaledThumbnailFollowsTheZoom()
    {
        // Drawn at the zoomed size: at 0.5 the thumbnail ends at the rectangle's edge.
        std::unique_ptr<ORTPano> pano(MakePano("scaled", 120, 60, Qt::black));
        GfxPano item(pano.get());
        zoomFactor = 0.5;
        QImage image = paintItem(&item);
        // At 0.5 the width of 150 becomes 75, so column 74 is the last dark one. Column 75, right
        // at the edge, is not probed.
        QVERIFY(qGray(image.pixel(74, 37)) < 64);
        QVERIFY(qGray(image.pixel(76, 37)) > 192);
        zoomFactor = 2.0;
        image = paintItem(&item);
        // At 2.0 the item covers 300 x 150, which makes 299, 149 its last pixel.
        QVERIFY(qGray(image.pixel(299, 149)) < 64);
        QVERIFY(qGray(image.pixel(301, 151)) > 192);
    }

    void moveToThreadMovesTheSpotItems()
    {
        std::unique_ptr<ORTPano> pano(MakePano("moved"));
        pano->addSpot(Poly({{0.5, 0.5}}));
        // The thread is never started: moving an object only changes which thread it belongs to.
        // Being declared before the item, it also outlives it.
        QThread other;
        GfxPano item(pano.get());
        item.moveToThread(&other);
        QCOMPARE(item.thread(), &other);
        // QObject::moveToThread() takes children along but not objects that are merely pointed to.
        // A symbol left behind would have its queued slots run in the old thread.
        QCOMPARE(item.spots[0]->thread(), &other);
    }
};

BOARD_TEST_MAIN(QApplication, TestGfxItems)

#include "tst_GfxItems.moc"
