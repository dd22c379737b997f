// The hotspot editor's view: fitting, the dimmed band, zoom with its scroll
// bars, wheel events, the wrap drawn on both sides, outlines kept between
// views, rebuilding and emptying.
#include "EditSpotTestSupport.h"

#include "model/ORTSpot.h"
#include "ZImage/ZImage.h"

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

    // The picture is held in a faster format than it comes in: its
    // transparent parts must stay transparent.
    void translucentPictureStaysTranslucent()
    {
        EditorFixture f;
        const QString path = FixtureFolder() + "/translucent.png";
        ZImage image(200, 100, GFL_RGBA, 8, false);
        for (int y = 0; y < 100; ++y)
        {
            uint8_t* p = image.getData(0, y);
            for (int x = 0; x < 200; ++x, p += 4)
            {
                // Left half opaque blue, right half transparent red.
                p[0] = x < 100 ? 0 : 255;
                p[1] = 0;
                p[2] = x < 100 ? 255 : 0;
                p[3] = x < 100 ? 255 : 0;
            }
        }
        image.Write(path.toStdString(), "png", 0);
        std::unique_ptr<ORTPano> pano(new ORTPano(path));
        f.editor->editPano(pano.get());
        f.settle();
        QCOMPARE(f.editor->pictureRect(), QRect(0, 50, 800, 400));
        const QImage shown = Render(f.editor);
        const QColor left = shown.pixelColor(300, 250);
        QVERIFY2(left.blue() > 100 && left.red() < 30, qPrintable(left.name()));
        // Through the transparent half shows what lies beside the picture.
        QCOMPARE(shown.pixelColor(500, 250), shown.pixelColor(500, 20));
    }

    // Outlines are kept between views: they must still follow every change
    // of their spot's points and of the fields.
    void outlinesFollowTheirSpotAndTheFields()
    {
        EditorFixture f;
        std::unique_ptr<ORTPano> pano(MakePano("outline", 200, 100, kPictureColour));
        ORTSpot* spot = pano->addSpot(Poly({{0.3, 0.2}, {0.6, 0.25}, {0.45, 0.7}}));
        f.editor->editPano(pano.get());
        f.settle();
        auto check = [&](const char* when) {
            const QRect picture = f.editor->pictureRect();
            EditSpotGeometry::Frame frame;
            frame.picture = picture;
            frame.hfov = pano->HFov * EditSpotGeometry::kPi / 180;
            frame.vfov = pano->VFov * EditSpotGeometry::kPi / 180;
            frame.phi = pano->Phi * EditSpotGeometry::kPi / 180;
            QVector<QPointF> screen;
            for (const QPointF& n : spot->Point)
                screen.append(EditSpotGeometry::toScreen(n, picture));
            const QVector<QPointF> expected = EditSpotGeometry::polygonPoints(screen, frame);
            const QPolygonF outline = WEditSpotTestAccess::outline(*f.editor, spot);
            QVERIFY2(outline.size() == expected.size(), when);
            for (int i = 0; i < outline.size(); ++i)
            {
                QVERIFY2(std::abs(outline[i].x() - expected[i].x()) < 1e-6, when);
                QVERIFY2(std::abs(outline[i].y() - expected[i].y()) < 1e-6, when);
            }
            // Vertices bit for bit.
            QVERIFY2(outline[50].x() == screen[1].x() && outline[50].y() == screen[1].y(), when);
        };
        check("fitted");
        Wheel(f.editor, QPoint(400, 250));
        f.settle();
        check("zoomed");
        // Points changed in place, the smallest move and a large one, then a
        // view change.
        spot->Point[1].rx() += 1e-13;
        Wheel(f.editor, QPoint(400, 250));
        f.settle();
        check("vertex nudged");
        spot->Point[1] = QPointF(0.7, 0.6);
        Wheel(f.editor, QPoint(400, 250), QPoint(0, -120));
        f.settle();
        check("vertex moved");
        // The fields change the arcs of unchanged points.
        pano->setVFov(120);
        f.settle();
        check("vertical field");
        pano->setPhi(20);
        f.settle();
        check("vertical offset");
        pano->setHFov(200);
        f.settle();
        check("horizontal field");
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
