// The hotspot editor at its limits, run under the sanitizers too: resizes to
// nothing and back, a shrink that must keep the zoom, the zoom's upper bound,
// and the extreme values a project file may hold, loaded, zoomed, scrolled
// and painted.
#include "EditSpotTestSupport.h"

#include "model/ORTProject.h"
#include "model/ORTSpot.h"
#include "model/ProjectFile.h"

#include <QDir>
#include <QDomDocument>

#include <QtTest>

// An editor without scroll bars, 800 x 500, inside a shown host.
struct BareEditor
{
    BareEditor()
    {
        WEditSpot::setSourceSize(QSize(1920, 1080));
        host.resize(1000, 700);
        editor = new WEditSpot(&host);
        editor->resize(800, 500);
        host.show();
        QApplication::processEvents();
    }
    QWidget host;
    WEditSpot* editor = nullptr;
};

class TestEditSpotExtremes : public QObject
{
    Q_OBJECT

private slots:
    void shrinkKeepsTheZoom()
    {
        BareEditor b;
        std::unique_ptr<ORTPano> pano(MakePano("shrink", 200, 100));
        b.editor->editPano(pano.get());
        for (int i = 0; i < 7; ++i)
            Wheel(b.editor, QPoint(400, 250));
        const QSize zoomed = b.editor->pictureRect().size();
        QVERIFY(zoomed.width() > 1600);
        b.editor->resize(400, 250);
        QCOMPARE(b.editor->pictureRect().size(), QSize(zoomed.width() / 2, zoomed.height() / 2));
    }

    void resizesToNothingAndBackRefit()
    {
        BareEditor b;
        std::unique_ptr<ORTPano> pano(MakePano("nothing", 200, 100));
        b.editor->editPano(pano.get());
        const QRect fit(0, 50, 800, 400);
        QCOMPARE(b.editor->pictureRect(), fit);
        for (bool zoomFirst : {false, true})
            for (QSize tiny : {QSize(0, 0), QSize(1, 1)})
            {
                if (zoomFirst)
                    for (int i = 0; i < 5; ++i)
                        Wheel(b.editor, QPoint(400, 250));
                b.editor->resize(tiny);
                QVERIFY(WEditSpotTestAccess::cachesFinite(*b.editor));
                QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
                b.editor->render(&image);
                b.editor->resize(800, 500);
                QCOMPARE(b.editor->pictureRect(), fit);
            }
    }

    void zoomStopsAtSixtyFourTimesTheSource()
    {
        BareEditor b;
        std::unique_ptr<ORTPano> pano(MakePano("deep", 200, 100));
        b.editor->editPano(pano.get());
        for (int i = 0; i < 300; ++i)
            Wheel(b.editor, QPoint(400, 250));
        const QRect r = b.editor->pictureRect();
        QVERIFY(r.width() <= 64 * 1920 && r.height() <= 64 * 960);
        QVERIFY(r.width() > 64 * 1920 * 0.9);
        QVERIFY(WEditSpotTestAccess::cachesFinite(*b.editor));
        QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
        b.editor->render(&image);
        // Back out again to the fit.
        for (int i = 0; i < 300; ++i)
            Wheel(b.editor, QPoint(400, 250), QPoint(0, -120));
        QCOMPARE(b.editor->pictureRect(), QRect(0, 50, 800, 400));
    }

    void projectExtremesLoadZoomPanAndPaint()
    {
        BareEditor b;
        std::unique_ptr<ORTPano> pano(MakePano("extremes", 200, 100));
        pano->addSpot(QPolygonF());
        pano->addSpot(Poly({{0.2, 0.2}, {0.6, 0.8}}));
        pano->addSpot(Poly({{0.9, 0.0}, {1.99, 0.0}, {1.99, 1.0}, {0.9, 1.0}}));
        pano->addSpot(Poly({{0.0, 0.5}, {0.5, 0.5}, {0.25, 0.5}}));
        pano->addSpot(Poly({{1.0, 1.0}}));
        pano->addLensflare(QPointF(0.3, 0.3));
        pano->addLensflare(QPointF(0.3, 0.3));
        pano->addLensflare(QPointF(1.99, 0.0));
        QImage image(800, 500, QImage::Format_ARGB32_Premultiplied);
        for (double hfov : {1.0, 360.0})
            for (double vfov : {1.0, 180.0})
                for (double phi : {-180.0, 180.0})
                {
                    b.editor->editPano(nullptr);
                    pano->setHFov(hfov);
                    pano->setVFov(vfov);
                    pano->setPhi(phi);
                    b.editor->editPano(pano.get());
                    QVERIFY(WEditSpotTestAccess::cachesFinite(*b.editor));
                    b.editor->render(&image);
                    for (int i = 0; i < 6; ++i)
                        Wheel(b.editor, QPoint(400, 250));
                    WEditSpotTestAccess::scrollBy(*b.editor, QPoint(-150, 90));
                    WEditSpotTestAccess::setPan(*b.editor, 0.75);
                    QVERIFY(WEditSpotTestAccess::cachesFinite(*b.editor));
                    b.editor->render(&image);
                    WEditSpotTestAccess::scrollBy(*b.editor, QPoint(5000, -5000));
                    QVERIFY(WEditSpotTestAccess::cachesFinite(*b.editor));
                    b.editor->render(&image);
                }
    }

    // A hotspot of 100,000 points read from a project file opens and shows,
    // its vertices where the picture puts them, and the outline points the
    // editor keeps for it (on the screen and normalised) stay within twice the
    // panorama's point budget: fewer steps per edge than the 50 of a short
    // outline, which would keep ten times as many.
    void longOutlineFromAFileKeepsWithinThePointBudget()
    {
        BareEditor b;
        std::unique_ptr<ORTPano> picture(MakePano("long", 200, 100));
        const int n = 100000;
        QByteArray points;
        for (int i = 0; i < n; ++i)
        {
            const double t = 2 * EditSpotGeometry::kPi * i / n;
            points += "<Point x=\"" + QByteArray::number(0.5 + 0.3 * std::cos(t), 'g', 17) + "\" y=\"" +
                      QByteArray::number(0.5 + 0.3 * std::sin(t), 'g', 17) + "\"/>";
        }
        const QString path = QDir::tempPath() + "/long-outline.ort";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<OrbistoTour><Project><Pano File=\"" + picture->File.toUtf8() + "\"><Spot>" + points +
                       "</Spot></Pano></Project><Gfx/></OrbistoTour>");
        }
        QDomDocument document;
        QString error;
        QVERIFY2(ProjectFile::readDocument(path, &document, &error), qPrintable(error));
        ORTProject project(QDir::tempPath(), ProjectFile::projectElement(document));
        QCOMPARE(project.panos.size(), 1);
        ORTPano* pano = project.panos[0];
        QCOMPARE(pano->spots[0]->Point.size(), n);

        b.editor->editPano(pano);
        QImage image(800, 500, QImage::Format_ARGB32_Premultiplied);
        b.editor->render(&image);
        const QPolygonF outline = WEditSpotTestAccess::outline(*b.editor, pano->spots[0]);
        const int steps = WEditSpotTestAccess::arcSteps(*b.editor);
        QCOMPARE(steps, 5);  // 2^19 points over 100,000 edges
        QCOMPARE(outline.size(), 1 + steps * n);
        // Vertex k at k steps, where the picture puts the spot's point.
        const QRect r = b.editor->pictureRect();
        for (int k : {0, 1, n / 3, n - 1})
        {
            const QPointF expected = EditSpotGeometry::toScreen(pano->spots[0]->Point[k], r);
            QVERIFY(std::abs(outline[k * steps].x() - expected.x()) < 1e-6);
            QVERIFY(std::abs(outline[k * steps].y() - expected.y()) < 1e-6);
        }

        const qint64 kept = WEditSpotTestAccess::cachedPoints(*b.editor);
        QVERIFY2(kept <= 2 * (EditSpotGeometry::kArcPointBudget + 1), qPrintable(QString::number(kept)));
        b.editor->editPano(nullptr);
        QFile::remove(path);
    }

    // The budget is the panorama's, not each hotspot's: many short outlines
    // that pass it together get fewer steps, and what the editor keeps for
    // them (on the screen and normalised) stays within twice the budget.
    void manyOutlinesShareTheBudget()
    {
        BareEditor b;
        std::unique_ptr<ORTPano> pano(MakePano("many", 200, 100));
        const int spots = 200, n = 500;  // 100,000 edges in all
        for (int s = 0; s < spots; ++s)
        {
            QVector<QPointF> points;
            for (int i = 0; i < n; ++i)
            {
                const double t = 2 * EditSpotGeometry::kPi * i / n;
                points.append(QPointF(0.1 + 0.004 * s + 0.002 * std::cos(t), 0.5 + 0.3 * std::sin(t)));
            }
            pano->addSpot(QPolygonF(points));
        }
        b.editor->editPano(pano.get());
        QImage image(800, 500, QImage::Format_ARGB32_Premultiplied);
        b.editor->render(&image);
        QCOMPARE(WEditSpotTestAccess::polygonCount(*b.editor), spots);
        QCOMPARE(WEditSpotTestAccess::arcSteps(*b.editor), 5);  // 2^19 points over 100,000 edges
        const qint64 points = WEditSpotTestAccess::cachedPoints(*b.editor);
        QVERIFY2(points <= 2 * (EditSpotGeometry::kArcPointBudget + spots), qPrintable(QString::number(points)));
        b.editor->editPano(nullptr);
    }
};

EDITSPOT_TEST_MAIN(TestEditSpotExtremes)
#include "tst_EditSpotExtremes.moc"
