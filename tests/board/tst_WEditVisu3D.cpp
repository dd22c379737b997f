// The 3D preview under a real OpenGL context (Mesa's software renderer): the
// faces shown, the camera rules, the face runs and their failures.
#include "BoardTestMain.h"
#include "BoardTestSupport.h"
#include "PreviewTestSupport.h"

#include "board/ComputeCubeTextures.h"
#include "imagefiles/ImageDefCache2.h"
#include "model/ORTSpot.h"

#include <QFile>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include <GL/gl.h>

#include <cmath>
#include <limits>
#include <memory>
#include <thread>

namespace
{

void Wheel(QWidget* w, int delta)
{
    QWheelEvent e(QPointF(10, 10), QPointF(w->mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Drag(WEditVisu3D* w, QPoint from, QPoint to, bool release = true)
{
    Mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Mouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    if (release)
        Mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Texture and list names alive in the current context.
int LiveTextures()
{
    int n = 0;
    for (GLuint name = 1; name < 256; ++name)
        n += glIsTexture(name) ? 1 : 0;
    return n;
}

int LiveLists()
{
    int n = 0;
    for (GLuint name = 1; name < 64; ++name)
        n += glIsList(name) ? 1 : 0;
    return n;
}

// A preview on screen at size.
struct Shown
{
    explicit Shown(QSize size = QSize(300, 300))
    {
        preview.resize(size);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
    }
    // Shows pano and waits for its faces.
    bool show(ORTPano* pano)
    {
        preview.visualizePano(pano);
        return QTest::qWaitFor([&] { return preview.isEnabled(); }, 20000);
    }
    WEditVisu3D preview;
};

// Waits until the events posted so far have been delivered, the preview's
// low-priority repaints too: a sentinel posted now at the lowest priority
// comes after all of them.
bool PostedEventsDelivered()
{
    struct Sentinel : QObject
    {
        bool seen = false;
        bool event(QEvent* e) override
        {
            if (e->type() != QEvent::User)
                return QObject::event(e);
            seen = true;
            return true;
        }
    } sentinel;
    QCoreApplication::postEvent(&sentinel, new QEvent(QEvent::User), Qt::LowEventPriority);
    return QTest::qWaitFor([&] { return sentinel.seen; }, 20000);
}

// Holds a panorama's lock on a thread of its own until let go, so that a face
// run started meanwhile waits for it however slow the machine is.
class LockHolder
{
public:
    explicit LockHolder(ORTPano& pano)
        : thread([this, &pano] {
              pano.lock();
              held.release();
              go.acquire();
              pano.unlock();
          })
    {
        held.acquire();
    }
    ~LockHolder() { join(); }
    void letGo()
    {
        if (!released)
            go.release();
        released = true;
    }
    // Lets go and waits until the lock is given back.
    void join()
    {
        letGo();
        if (thread.joinable())
            thread.join();
    }

private:
    QSemaphore held, go;
    bool released = false;
    std::thread thread;
};

} // namespace

class TestWEditVisu3D : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!CanMakeGLContext())
            QSKIP("no OpenGL context (GLX) on this display");
        sphere.reset(new ORTPano(WriteAxisSphere("sphere")));
    }

    void startsEmptyWithItsMenus()
    {
        WEditVisu3D preview;
        QCOMPARE(preview.viewMenu.actions().size(), 3);
        QCOMPARE(preview.viewMenu.actions()[0]->text(), QString("set as start position"));
        QCOMPARE(preview.destinationMenu.actions().size(), 1);
        QCOMPARE(preview.fov, 90.0);
        QCOMPARE(preview.pressPoint, QPoint(-1, -1));
        QVERIFY(!preview.isShowing());
    }

    // The fixture's face colours come back at the centre of the view.
    void facesLandWhereTheCameraLooks_data()
    {
        QTest::addColumn<double>("yaw");
        QTest::addColumn<double>("pitch");
        QTest::addColumn<int>("face");
        QTest::newRow("front") << 0.0 << 0.0 << 0;
        QTest::newRow("right") << 90.0 << 0.0 << 1;
        QTest::newRow("back") << 180.0 << 0.0 << 2;
        QTest::newRow("left") << -90.0 << 0.0 << 3;
        QTest::newRow("up") << 0.0 << 90.0 << 4;
        QTest::newRow("down") << 0.0 << -90.0 << 5;
    }
    void facesLandWhereTheCameraLooks()
    {
        QFETCH(double, yaw);
        QFETCH(double, pitch);
        QFETCH(int, face);
        Shown s;
        QVERIFY(s.show(sphere.get()));
        QVERIFY(s.preview.isShowing());
        s.preview.updateCamera(yaw, pitch, 60);
        const QColor centre = CentreColour(&s.preview);
        QVERIFY2(Near(centre, FaceColour(face)), qPrintable(centre.name()));
    }

    void wheelStepsTheFieldOfView_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<int>("delta");
        QTest::addColumn<double>("to");
        QTest::newRow("+120") << 90.0 << 120 << 94.0;
        QTest::newRow("-120") << 90.0 << -120 << 86.0;
        QTest::newRow("100") << 90.0 << 100 << 93.0;
        QTest::newRow("-29") << 90.0 << -29 << 90.0;
        QTest::newRow("top") << 168.0 << 120 << 170.0;
        QTest::newRow("bottom") << 6.0 << -120 << 5.0;
    }
    void wheelStepsTheFieldOfView()
    {
        QFETCH(double, from);
        QFETCH(int, delta);
        QFETCH(double, to);
        Shown s;
        QVERIFY(s.show(sphere.get()));
        s.preview.updateCamera(0, 0, from);
        QSignalSpy camera(&s.preview, &WEditVisu3D::cameraChanged);
        Wheel(&s.preview, delta);
        QCOMPARE(s.preview.fov, to);
        QCOMPARE(camera.size(), 1);
        QCOMPARE(camera[0][2].toDouble(), to);
    }

    void dragTurnsTheCamera_data()
    {
        QTest::addColumn<double>("yaw");
        QTest::addColumn<double>("pitch");
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<double>("endYaw");
        QTest::addColumn<double>("endPitch");
        QTest::newRow("right") << 0.0 << 0.0 << QPoint(100, 0) << -30.0 << 0.0;
        QTest::newRow("down") << 0.0 << 0.0 << QPoint(0, 100) << 0.0 << 30.0;
        QTest::newRow("wraps") << 170.0 << 0.0 << QPoint(-100, 0) << -160.0 << 0.0;
        QTest::newRow("pole") << 0.0 << 80.0 << QPoint(0, 100) << 0.0 << 90.0;
    }
    void dragTurnsTheCamera()
    {
        QFETCH(double, yaw);
        QFETCH(double, pitch);
        QFETCH(QPoint, move);
        QFETCH(double, endYaw);
        QFETCH(double, endPitch);
        Shown s;
        QVERIFY(s.show(sphere.get()));
        QCOMPARE(s.preview.minSide, 300);
        s.preview.updateCamera(yaw, pitch, 90);
        QSignalSpy camera(&s.preview, &WEditVisu3D::cameraChanged);
        const QPoint from(150, 150);
        Drag(&s.preview, from, from + move, false);
        QVERIFY(s.preview.dragging);
        QVERIFY(qAbs(s.preview.yaw + s.preview.yawOffset - endYaw) < 1e-9);
        QVERIFY(qAbs(s.preview.pitch + s.preview.pitchOffset - endPitch) < 1e-9);
        Mouse(&s.preview, QEvent::MouseButtonRelease, from + move, Qt::LeftButton, Qt::NoButton);
        QVERIFY(!s.preview.dragging);
        QVERIFY(qAbs(s.preview.yaw - endYaw) < 1e-9);
        QVERIFY(qAbs(s.preview.pitch - endPitch) < 1e-9);
        QCOMPARE(s.preview.yawOffset, 0.0);
        QCOMPARE(camera.size(), 2);
        QVERIFY(qAbs(camera[1][0].toDouble() - endYaw) < 1e-9);
    }

    void spinBoxesDuringADragOnlyChangeTheFieldOfView()
    {
        Shown s;
        QVERIFY(s.show(sphere.get()));
        s.preview.updateCamera(20, 10, 90);
        // A move back to the press point still counts as a drag.
        Drag(&s.preview, QPoint(100, 100), QPoint(100, 100), false);
        s.preview.updateCamera(-50, -40, 50);
        QCOMPARE(s.preview.yaw, 20.0);
        QCOMPARE(s.preview.pitch, 10.0);
        QCOMPARE(s.preview.fov, 50.0);
        Mouse(&s.preview, QEvent::MouseButtonRelease, QPoint(100, 100), Qt::LeftButton, Qt::NoButton);
        s.preview.updateCamera(-50, -40, 50);
        QCOMPARE(s.preview.yaw, -50.0);
        QCOMPARE(s.preview.pitch, -40.0);
    }

    void partialPanoramaClampsTheCamera()
    {
        ORTPano partial(WriteAxisSphere("partial", 240, 120));
        partial.setHFov(120);
        partial.setVFov(60);
        Shown s(QSize(450, 300));
        QVERIFY(s.show(&partial));
        QCOMPARE(s.preview.aspect, 1.5);
        s.preview.updateCamera(40, 20, 90);
        QCOMPARE(s.preview.fov, 60.0);
        QCOMPARE(s.preview.pitch, 0.0);
        QVERIFY(s.preview.yaw >= -15.0 && s.preview.yaw <= 15.0);
        s.preview.updateCamera(-170, 0, 90);
        QVERIFY(s.preview.yaw >= -15.0 && s.preview.yaw <= 15.0);
    }

    void rightClickOffersTheEntriesOfWhatIsEdited()
    {
        ORTPano owner(WritePicture("owner.jpg", 120, 60));
        ORTSpot* spot = owner.addSpot(Poly({QPointF(0.5, 0.5)}));
        spot->setLinkPano(sphere.get(), true);
        Shown s;
        QVERIFY(s.show(sphere.get()));
        Mouse(&s.preview, QEvent::MouseButtonPress, QPoint(50, 50), Qt::RightButton, Qt::RightButton);
        QVERIFY(s.preview.viewMenu.isVisible());
        QCOMPARE(s.preview.pressPoint, QPoint(-1, -1));
        s.preview.viewMenu.close();

        s.preview.editSpot(spot);
        QCOMPARE(s.preview.spot, spot);
        QVERIFY(QTest::qWaitFor([&] { return s.preview.isEnabled(); }, 20000));
        Mouse(&s.preview, QEvent::MouseButtonPress, QPoint(50, 50), Qt::RightButton, Qt::RightButton);
        QVERIFY(s.preview.destinationMenu.isVisible());
        QVERIFY(!s.preview.viewMenu.isVisible());
        s.preview.destinationMenu.close();

        // The menu entries emit the committed camera.
        QSignalSpy destination(&s.preview, &WEditVisu3D::updateDestinationPosition);
        s.preview.destinationMenu.actions()[0]->trigger();
        QCOMPARE(destination.size(), 1);
        QCOMPARE(destination[0][2].toDouble(), s.preview.fov);

        // Leaving the hotspot goes back to its own panorama.
        s.preview.editSpot(nullptr);
        QCOMPARE(s.preview.pano, &owner);
        QVERIFY(!s.preview.spot);
        s.preview.visualizePano(nullptr);
    }

    // B chosen while A's run waits on A's lock: A's faces are dropped, B's shown.
    void anotherPanoramaDuringARunShowsItAfterTwoRuns()
    {
        ORTPano a(WritePicture("a.jpg", 120, 60, QColor(128, 128, 128)));
        Shown s;
        QSignalSpy finished(s.preview.faceThread, &QThread::finished);
        a.lock();
        s.preview.visualizePano(&a);
        QTRY_VERIFY(s.preview.faceThread->isRunning());
        s.preview.visualizePano(sphere.get());
        QVERIFY(!s.preview.isEnabled());
        a.unlock();
        QTRY_VERIFY_WITH_TIMEOUT(s.preview.isEnabled(), 20000);
        QCOMPARE(finished.size(), 2);
        QCOMPARE(s.preview.faceThread->pano, sphere.get());
        s.preview.updateCamera(0, 0, 60);
        QVERIFY(Near(CentreColour(&s.preview), FaceColour(0)));
    }

    void samePanoramaAgainKeepsTheFacesAndResetsTheCamera()
    {
        Shown s;
        QVERIFY(s.show(sphere.get()));
        QSignalSpy finished(s.preview.faceThread, &QThread::finished);
        const unsigned list = s.preview.displayList;
        s.preview.updateCamera(45, 30, 60);
        s.preview.visualizePano(sphere.get());
        QVERIFY(s.preview.isEnabled());
        QCOMPARE(s.preview.displayList, list);
        QCOMPARE(s.preview.yaw, sphere->StartYaw);
        QCOMPARE(s.preview.fov, sphere->StartFov);
        // A run started now or by anything already posted would still run or
        // have finished.
        QVERIFY(PostedEventsDelivered());
        QVERIFY(!s.preview.faceThread->isRunning());
        QCOMPARE(finished.size(), 0);

        s.preview.rebuildPano();
        QVERIFY(!s.preview.isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(s.preview.isEnabled(), 20000);
        QVERIFY(PostedEventsDelivered());
        QVERIFY(!s.preview.faceThread->isRunning());
        QCOMPARE(finished.size(), 1);
    }

    // A second panorama in the same context is refilled into the first one's
    // textures: its own faces show, not the first one's.
    void anotherPanoramaAfterOneShownReplacesItsFaces()
    {
        const QColor grey(128, 128, 128);
        ORTPano a(WritePicture("grey.jpg", 120, 60, grey));
        Shown s;
        QVERIFY(s.show(&a));
        s.preview.updateCamera(0, 0, 60);
        QVERIFY2(Near(CentreColour(&s.preview), grey), qPrintable(CentreColour(&s.preview).name()));
        QVERIFY(s.show(sphere.get()));
        s.preview.updateCamera(0, 0, 60);
        QVERIFY2(Near(CentreColour(&s.preview), FaceColour(0)), qPrintable(CentreColour(&s.preview).name()));
    }

    void updateCubeAgainLeavesOneSetAlive()
    {
        Shown s;
        QVERIFY(s.show(sphere.get()));
        // The widget's own frame buffer holds textures too: count from here.
        s.preview.makeCurrent();
        const int textures = LiveTextures();
        const int lists = LiveLists();
        s.preview.doneCurrent();
        QVERIFY(textures >= 6);
        QCOMPARE(lists, 1);
        s.preview.updateCube();
        s.preview.updateCube();
        QVERIFY(s.preview.isShowing());
        s.preview.makeCurrent();
        QCOMPARE(LiveTextures(), textures);
        QCOMPARE(LiveLists(), 1);
        s.preview.doneCurrent();
        // Empty: nothing drawn, the six textures kept as the next upload's storage.
        s.preview.visualizePano(nullptr);
        QVERIFY(!s.preview.isShowing());
        s.preview.makeCurrent();
        QCOMPARE(LiveTextures(), textures);
        QCOMPARE(LiveLists(), 0);
        s.preview.doneCurrent();
        // Shown again: the faces go into the same six, none added.
        QVERIFY(s.show(sphere.get()));
        QVERIFY(s.preview.isShowing());
        s.preview.makeCurrent();
        QCOMPARE(LiveTextures(), textures);
        QCOMPARE(LiveLists(), 1);
        s.preview.doneCurrent();
        s.preview.updateCamera(0, 0, 60);
        QVERIFY(Near(CentreColour(&s.preview), FaceColour(0)));
    }

    // A picture that cannot be read: the run fails without keeping the lock or
    // any face, the preview stays empty, and the next choice retries.
    void failedRunLeavesThePreviewEmptyAndRetries()
    {
        const QString path = WriteAxisSphere("vanishing", 360, 180);
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        original.close();
        ORTPano pano(path);
        QVERIFY(QFile::remove(path));

        Shown s;
        QSignalSpy finished(s.preview.faceThread, &QThread::finished);
        s.preview.visualizePano(&pano);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QTest::qWait(20);
        QVERIFY(!s.preview.faceThread->errorText.isEmpty());
        QVERIFY(!s.preview.isEnabled());
        QVERIFY(!s.preview.isShowing());
        QVERIFY(s.preview.rebuildNeeded);
        for (ZImage* face : s.preview.faceThread->faces)
            QVERIFY(!face);
        // The mutex was given back: another thread takes it.
        bool taken = false;
        std::thread other([&] {
            taken = pano.mutex.try_lock_for(std::chrono::seconds(5));
            if (taken)
                pano.mutex.unlock();
        });
        other.join();
        QVERIFY(taken);

        QVERIFY(WriteFile("vanishing.png", bytes) == path);
        s.preview.visualizePano(&pano);
        QTRY_VERIFY_WITH_TIMEOUT(s.preview.isEnabled(), 20000);
        QVERIFY(s.preview.faceThread->errorText.isEmpty());
        QVERIFY(s.preview.isShowing());
        s.preview.visualizePano(nullptr);
    }

    // Hand-edited start views: the camera stays in range, a drag ends.
    void outOfRangeStartViewsAreBroughtIntoRange_data()
    {
        QTest::addColumn<double>("yaw");
        QTest::addColumn<double>("pitch");
        QTest::addColumn<double>("fov");
        QTest::newRow("huge") << 1e300 << -500.0 << 0.0;
        QTest::newRow("negative huge") << -1e300 << 500.0 << 500.0;
        QTest::newRow("not finite") << std::nan("") << std::numeric_limits<double>::infinity()
                                    << -std::numeric_limits<double>::infinity();
    }
    void outOfRangeStartViewsAreBroughtIntoRange()
    {
        QFETCH(double, yaw);
        QFETCH(double, pitch);
        QFETCH(double, fov);
        ORTPano pano(WriteAxisSphere("odd", 240, 120));
        pano.StartYaw = yaw;
        pano.StartPitch = pitch;
        pano.StartFov = fov;
        Shown s;
        QVERIFY(s.show(&pano));
        auto inRange = [&] {
            return s.preview.yaw >= -180 && s.preview.yaw <= 180 && s.preview.pitch >= -90 &&
                   s.preview.pitch <= 90 && s.preview.fov >= 5 && s.preview.fov <= 170;
        };
        QVERIFY(inRange());
        Drag(&s.preview, QPoint(150, 150), QPoint(20, 280));
        QVERIFY(inRange());
        s.preview.visualizePano(nullptr);
    }

    // The preview goes while its face thread waits for the panorama's lock.
    void destroyingDuringARunWaitsForIt()
    {
        ORTPano pano(WriteAxisSphere("late", 240, 120));
        LockHolder holder(pano);
        {
            WEditVisu3D preview;
            // Let go as the preview goes: its run has the whole work still to do.
            const auto letGo = qScopeGuard([&] { holder.letGo(); });
            preview.visualizePano(&pano);
            QVERIFY(preview.faceThread->isRunning());
        }
        holder.join();
        QVERIFY(pano.mutex.try_lock());
        pano.mutex.unlock();
    }

    // Nothing to show ends the face thread's use of the panorama, so that the
    // board may delete it next: a run that waits for the lock is waited for.
    void nothingToShowWaitsForTheRun()
    {
        auto pano = std::make_unique<ORTPano>(WriteAxisSphere("deleted", 240, 120));
        Shown s;
        {
            LockHolder holder(*pano);
            s.preview.visualizePano(pano.get());
            QVERIFY(s.preview.faceThread->isRunning());
            holder.letGo();
            // The run has its whole work still to do: over on return.
            s.preview.visualizePano(nullptr);
            QVERIFY(!s.preview.faceThread->isRunning());
        }
        pano.reset();
        // The run's end reaches the preview afterwards and changes nothing.
        QVERIFY(PostedEventsDelivered());
        QVERIFY(!s.preview.isEnabled());
        QVERIFY(!s.preview.pano);
    }

    void emptyViewKeepsTheCameraFinite()
    {
        ORTPano partial(WriteAxisSphere("flat", 240, 120));
        partial.setHFov(120);
        partial.setVFov(60);
        WEditVisu3D preview;
        preview.resize(300, 0);
        preview.visualizePano(&partial);
        QSignalSpy camera(&preview, &WEditVisu3D::cameraChanged);
        preview.updateCamera(10, 10, 90);
        preview.setupProjection();
        QCOMPARE(camera.size(), 1);
        for (const QVariant& v : camera[0])
            QVERIFY(std::isfinite(v.toDouble()));
        QVERIFY(preview.fov >= 5);
        QVERIFY(preview.minSide >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(!preview.faceThread->isRunning(), 20000);
    }

    // A camera change draws a new frame while the cube is shown; with nothing
    // shown the view keeps its clear colour and draws none.
    void cameraChangesRedrawOnlyAShownCube()
    {
        Shown s;
        QVERIFY(s.show(sphere.get()));
        QSignalSpy frames(&s.preview, &QOpenGLWidget::frameSwapped);
        s.preview.updateCamera(30, 0, 60);
        QTRY_VERIFY(frames.size() >= 1);

        s.preview.visualizePano(nullptr);
        QTRY_VERIFY(frames.size() >= 2);  // the cube goes
        QVERIFY(PostedEventsDelivered());
        frames.clear();
        s.preview.updateCamera(60, 10, 70);
        QVERIFY(PostedEventsDelivered());
        QCOMPARE(frames.size(), 0);
    }

private:
    std::unique_ptr<ORTPano> sphere;
};

BOARD_TEST_MAIN(QApplication, TestWEditVisu3D)

#include "tst_WEditVisu3D.moc"
