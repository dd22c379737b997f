// The hotspot editor's view: fitting, the dimmed band, zoom with its scroll
// bars, wheel events, the wrap drawn on both sides, rebuilding and emptying.
#include "EditSpotTestSupport.h"

#include "model/ORTSpot.h"

#include <QtTest>

namespace
{
const QColor kPictureColour(60, 60, 160);

int Brightness(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y));
}
} // namespace

class TestWEditSpot : public QObject
{
    Q_OBJECT

private slots:
    void fitsAndReturnsToTheFit()
    {
        EditorFixture f;
        std::unique_ptr<ORTPano> pano(MakePano("fit", 200, 100, kPictureColour));
        QVERIFY(!f.editor->isEnabled());
        f.editor->editPano(pano.get());
        f.settle();
        QVERIFY(f.editor->isEnabled());
        QCOMPARE(f.editor->size(), QSize(800, 500));
        QCOMPARE(WEditSpotTestAccess::sourceSize(*f.editor), QSize(1920, 960));
        const QRect fit(0, 50, 800, 400);
        QCOMPARE(f.editor->pictureRect(), fit);
        for (void (WEditSpot::*slot)() : {&WEditSpot::bestFit, &WEditSpot::defaultFit})
        {
            Wheel(f.editor, QPoint(400, 250));
            f.settle();
            QVERIFY(f.editor->pictureRect() != fit);
            (f.editor->*slot)();
            f.settle();
            QCOMPARE(f.editor->pictureRect(), fit);
        }
    }

    void dimsOutsideTheBandOfAFullSphere()
    {
        EditorFixture f;
        std::unique_ptr<ORTPano> pano(MakePano("dim", 200, 100, kPictureColour));
        f.editor->editPano(pano.get());
        f.settle();
        QCOMPARE(f.editor->workingBand(), QRect(200, 50, 400, 400));
        QImage image = Render(f.editor);
        const int inside = Brightness(image, 400, 250);
        for (int x : {100, 200, 599, 700})
            QVERIFY2(Brightness(image, x, 250) < inside - 20, qPrintable(QString::number(x)));
        QVERIFY(std::abs(Brightness(image, 201, 250) - inside) <= 2);
        QVERIFY(std::abs(Brightness(image, 598, 250) - inside) <= 2);

        pano->setHFov(120);
        f.settle();
        QCOMPARE(f.editor->workingBand(), f.editor->pictureRect());
        image = Render(f.editor);
        for (int x : {100, 400, 700})
            QVERIFY(std::abs(Brightness(image, x, 250) - inside) <= 2);
    }

    void zoomShowsTheBarsTheBandNeeds()
    {
        EditorFixture f;
        std::unique_ptr<ORTPano> pano(MakePano("bars", 200, 100, kPictureColour));
        f.editor->editPano(pano.get());
        f.settle();
        QVERIFY(f.hBar->isHidden() && f.vBar->isHidden());

        // The band is half as wide as the picture: the picture outgrows the
        // height long before the band outgrows the width.
        bool verticalFirst = false;
        for (int step = 0; step < 30 && f.hBar->isHidden(); ++step)
        {
            Wheel(f.editor, QPoint(f.editor->width() / 2, f.editor->height() / 2));
            f.settle();
            if (!f.vBar->isHidden() && f.hBar->isHidden())
                verticalFirst = true;
        }
        QVERIFY(verticalFirst);
        QVERIFY(!f.hBar->isHidden() && f.hBar->isEnabled() && f.vBar->isEnabled());
        QCOMPARE(f.editor->size(), QSize(800 - f.vBar->width(), 500 - f.hBar->height()));
        const QRect band = f.editor->workingBand();
        QVERIFY(band.width() > f.editor->width());
        QCOMPARE(f.hBar->value(), -band.left());
        QCOMPARE(f.vBar->value(), -band.top());
        QCOMPARE(f.hBar->maximum(), band.width() - f.editor->width());
        QCOMPARE(f.vBar->pageStep(), f.editor->height());

        // A slider moved by the user scrolls; the value written back does not scroll again.
        const QRect before = f.editor->pictureRect();
        QVERIFY(f.hBar->value() >= 10);
        f.hBar->setValue(f.hBar->value() - 10);
        f.settle();
        QCOMPARE(f.editor->pictureRect(), before.translated(10, 0));
        QCOMPARE(f.hBar->value(), -f.editor->workingBand().left());
        f.vBar->setValue(f.vBar->value() + 20);
        f.settle();
        QCOMPARE(f.editor->pictureRect(), before.translated(10, -20));
        // Past the band's edge the view stops at it.
        f.hBar->setValue(0);
        f.settle();
        QCOMPARE(f.editor->workingBand().left(), 0);

        // Zooming out past the fit returns to it and hides the bars.
        for (int step = 0; step < 40; ++step)
        {
            Wheel(f.editor, QPoint(f.editor->width() / 2, f.editor->height() / 2), QPoint(0, -120));
            f.settle();
        }
        QVERIFY(f.hBar->isHidden() && f.vBar->isHidden());
        QCOMPARE(f.editor->pictureRect(), QRect(0, 50, 800, 400));
    }

    void wheelsThatDoNotZoom()
    {
        EditorFixture f;
        std::unique_ptr<ORTPano> pano(MakePano("wheel", 200, 100, kPictureColour));
        f.editor->editPano(pano.get());
        f.settle();
        const QRect fit = f.editor->pictureRect();
        Wheel(f.editor, QPoint(400, 20));             // above the picture
        Wheel(f.editor, QPoint(400, 250), QPoint(120, 0)); // sideways
        f.settle();
        QCOMPARE(f.editor->pictureRect(), fit);
        Wheel(f.editor, QPoint(400, 250), QPoint(0, 1)); // any size is one step
        QCOMPARE(f.editor->pictureRect().width(), 888);
    }

    void wrapDrawsAcrossTheRightEdgeOnBothSides()
    {
        EditorFixture f;
        std::unique_ptr<ORTPano> pano(MakePano("wrap", 200, 100, kPictureColour));
        pano->addSpot(Poly({{0.55, 0.35}, {0.95, 0.35}, {0.95, 0.65}, {0.55, 0.65}}));
        f.editor->editPano(pano.get());
        f.settle();
        // Without pan: the polygon at x 439..759 only.
        QImage image = Render(f.editor);
        QVERIFY(Brightness(image, 700, 250) > Brightness(image, 780, 250) + 10);
        QVERIFY(std::abs(Brightness(image, 100, 250) - Brightness(image, 170, 250)) <= 2);

        // Turned by a quarter: x 639..959, so also -161..159 on the left.
        WEditSpotTestAccess::setPan(*f.editor, 0.25);
        f.editor->update();
        image = Render(f.editor);
        QVERIFY(Brightness(image, 700, 250) > Brightness(image, 620, 250) + 10);
        QVERIFY(Brightness(image, 100, 250) > Brightness(image, 170, 250) + 10);
    }

    void rebuildKeepsThePictureAndNullEmpties()
    {
        EditorFixture f;
        std::unique_ptr<ORTPano> pano(MakePano("rebuild", 200, 100, kPictureColour));
        pano->addSpot(Poly({{0.1, 0.1}, {0.3, 0.1}, {0.2, 0.3}}));
        pano->addSpot(Poly({{0.5, 0.5}}));
        pano->addLensflare(QPointF(0.7, 0.7));
        f.editor->editPano(pano.get());
        f.settle();
        const qint64 key = WEditSpotTestAccess::sourceKey(*f.editor);
        WEditSpotTestAccess::zoomAt(*f.editor, QPoint(400, 250), 1.2);
        f.settle();
        pano->setHFov(150);
        f.settle();
        QCOMPARE(WEditSpotTestAccess::sourceKey(*f.editor), key);
        QCOMPARE(f.editor->pictureRect(), QRect(0, 50, 800, 400));
        QCOMPARE(WEditSpotTestAccess::polygonCount(*f.editor), 1);
        QCOMPARE(WEditSpotTestAccess::handleCount(*f.editor), 2);

        f.editor->editPano(nullptr);
        QVERIFY(!f.editor->isEnabled());
        QVERIFY(f.editor->pictureRect().isNull());
        QCOMPARE(WEditSpotTestAccess::polygonCount(*f.editor), 0);
        QCOMPARE(WEditSpotTestAccess::handleCount(*f.editor), 0);
        // No longer listening to the panorama.
        pano->setHFov(90);
        QVERIFY(f.editor->pictureRect().isNull());
        QVERIFY(f.editor->currentPano() == nullptr);
    }
};

EDITSPOT_TEST_MAIN(TestWEditSpot)
#include "tst_WEditSpot.moc"
