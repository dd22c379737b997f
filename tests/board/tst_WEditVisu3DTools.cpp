// The 3D editor's tool widget and dock: camera boxes in step with the preview,
// Previous and Next, the floating size, and full screen there and back.
#include "BoardTestMain.h"
#include "BoardTestSupport.h"
#include "PreviewTestSupport.h"

#include "board/ComputeCubeTextures.h"
#include "board/ToolsFullscreen.h"
#include "board/UIEditVisu3D.h"
#include "board/WEditSpot.h"
#include "board/WEditSpotTools.h"
#include "board/WEditVisu3DTools.h"
#include "imagefiles/ImageDefCache2.h"

#include <QDockWidget>
#include <QGridLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace
{

// A main window of 1200 x 800 with the dock at the bottom.
struct Window
{
    Window()
    {
        main.resize(1200, 800);
        dock = new UIEditVisu3D(&main);
        main.addDockWidget(Qt::BottomDockWidgetArea, dock);
        tools = dock->ui.subwidget;
        preview = tools->ui.widgetGL;
    }
    bool showWithFaces(ORTPano* pano)
    {
        main.show();
        if (!QTest::qWaitForWindowExposed(&main))
            return false;
        emit tools->editPano(pano);
        return QTest::qWaitFor([&] { return preview->isEnabled() && preview->isShowing(); }, 20000);
    }
    QMainWindow main;
    UIEditVisu3D* dock = nullptr;
    WEditVisu3DTools* tools = nullptr;
    WEditVisu3D* preview = nullptr;
};

void DoubleClick(QWidget* w)
{
    const QPoint at(w->width() / 2, w->height() / 2);
    QMouseEvent e(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

// Makes w the active window. Without a window manager X can refuse a focus
// request made while the machine is busy, so ask again; the shortcut map only
// reads the application's active window.
bool Activate(QWidget* w)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        QApplication::setActiveWindow(w);
        w->activateWindow();
        if (QTest::qWaitForWindowActive(w, 2000))
            return true;
    }
    return QApplication::activeWindow() == w;
}

class TestWEditVisu3DTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!CanMakeGLContext())
            QSKIP("no OpenGL context (GLX) on this display");
        sphere.reset(new ORTPano(WriteAxisSphere("sphere")));
    }

    void cleanup()
    {
        ToolsFullscreen::screenLookup = nullptr;
    }

    void buildsTheFormAndStartsEmpty()
    {
        Window w;
        QCOMPARE(w.dock->objectName(), QString("UIEditVisu3DClass"));
        QCOMPARE(w.tools->objectName(), QString("subwidget"));
        QCOMPARE(int(w.dock->features()), 7);
        QCOMPARE(w.dock->windowTitle(), QString("3D Editor"));
        QCOMPARE(w.tools->host, w.dock->ui.widget);
        QCOMPARE(w.tools->dockAction, w.dock->toggleViewAction());
        QCOMPARE(w.tools->ui.topwidget->height(), 42);
        // The camera boxes share one width, at which the widest value shows
        // whole: its advance, the line edit's margins (2 pixels on either side)
        // and a pixel for the cursor fit the edit field, with at most a few
        // pixels more where the style rounds up its arrows' column.
        w.main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.main));
        QDoubleSpinBox* yaw = w.tools->ui.doubleSpinBoxCurrentYaw;
        QCOMPARE(yaw->font().pointSize(), 10);
        QCOMPARE(w.tools->ui.doubleSpinBoxCurrentPitch->width(), yaw->width());
        QCOMPARE(w.tools->ui.doubleSpinBoxCurrentFov->width(), yaw->width());
        const int room = QFontMetrics(yaw->font()).horizontalAdvance("-180.00") + 2 * 2 + 1;
        const int field = yaw->findChild<QLineEdit*>()->width();
        QVERIFY2(field >= room && field <= room + 4, qPrintable(QString("%1 for %2").arg(field).arg(room)));
        // No panorama shown: the camera boxes are off.
        QVERIFY(!w.tools->ui.doubleSpinBoxCurrentYaw->isEnabled());
        QCOMPARE(w.tools->ui.doubleSpinBoxCurrentFov->value(), 90.0);
        QCOMPARE(w.tools->actionFullscreen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        QVERIFY(w.tools->actionNext->whatsThis().contains("Select next opened panorama"));
        QVERIFY(!w.preview->isEnabled());
        QVERIFY(!w.preview->pano);
    }

    void boxesAndPreviewStayInStep()
    {
        Window w;
        ORTPano partial(WriteAxisSphere("band", 240, 120));
        partial.setVFov(60);
        emit w.tools->editPano(&partial);
        // The box limits a typed yaw; the preview follows.
        w.tools->ui.doubleSpinBoxCurrentYaw->setValue(200);
        QCOMPARE(w.tools->ui.doubleSpinBoxCurrentYaw->value(), 180.0);
        QCOMPARE(w.preview->yaw, 180.0);
        // The preview clamps, the box shows what the preview shows.
        QVERIFY(w.preview->aspect <= 2.0);
        w.tools->ui.doubleSpinBoxCurrentFov->setValue(100);
        QCOMPARE(w.preview->fov, 60.0);
        QCOMPARE(w.tools->ui.doubleSpinBoxCurrentFov->value(), 60.0);
        emit w.tools->editPano(nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!w.preview->faceThread->isRunning(), 20000);
    }

    void floatingTakesTwoFifthsOfTheMainWindow()
    {
        Window w;
        w.main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.main));
        w.dock->setFloating(true);
        QCOMPARE(w.dock->size(), QSize(460, 320));
        QVERIFY(!w.tools->useNextScreen);
        w.dock->setFloating(false);
        QVERIFY(w.tools->useNextScreen);
    }

    void fullscreenGoesToTheScreenOfTheRule()
    {
        Window w;
        const QRect a(0, 0, 1280, 1024), b(1280, 0, 1920, 1080);
        ToolsFullscreen::screenLookup = [&](const QWidget*) { return ToolsFullscreen::Screens{{a}, 0}; };
        QCOMPARE(w.tools->fullscreenTarget(), a);
        w.dock->setFloatingSize(false);
        QCOMPARE(w.tools->fullscreenTarget(), a);
        ToolsFullscreen::screenLookup = [&](const QWidget*) { return ToolsFullscreen::Screens{{a, b}, 0}; };
        w.dock->setFloatingSize(true);
        QCOMPARE(w.tools->fullscreenTarget(), a);
        w.dock->setFloatingSize(false);
        QCOMPARE(w.tools->fullscreenTarget(), b);
        ToolsFullscreen::screenLookup = [&](const QWidget*) { return ToolsFullscreen::Screens{{a, b}, 1}; };
        QCOMPARE(w.tools->fullscreenTarget(), a);
    }

    void previousAndNextWrapAndStartFromTheEnds()
    {
        Window w;
        ORTProject project;
        ORTPano* p[3];
        for (int i = 0; i < 3; ++i)
        {
            p[i] = MakePano(QString("step%1").arg(i));
            project.addPano(p[i]);
        }
        QSignalSpy asked(w.tools, &WEditVisu3DTools::panoEditionNeeded);
        // No project: nothing to step through.
        w.tools->actionNext->trigger();
        QCOMPARE(asked.takeFirst()[0].value<ORTPano*>(), static_cast<ORTPano*>(nullptr));
        w.tools->project = &project;
        // Nothing shown: Next asks for the first, Previous for the last.
        w.tools->actionNext->trigger();
        QCOMPARE(asked.takeFirst()[0].value<ORTPano*>(), p[0]);
        w.tools->actionPrevious->trigger();
        QCOMPARE(asked.takeFirst()[0].value<ORTPano*>(), p[2]);
        emit w.tools->editPano(p[2]);
        w.tools->actionNext->trigger();
        QCOMPARE(asked.takeFirst()[0].value<ORTPano*>(), p[0]);
        emit w.tools->editPano(p[0]);
        w.tools->actionPrevious->trigger();
        QCOMPARE(asked.takeFirst()[0].value<ORTPano*>(), p[2]);
        // A panorama of another project counts as none shown.
        emit w.tools->editPano(sphere.get());
        w.tools->actionPrevious->trigger();
        QCOMPARE(asked.takeFirst()[0].value<ORTPano*>(), p[2]);
        emit w.tools->editPano(nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!w.preview->faceThread->isRunning(), 20000);
        ORTProject empty;
        w.tools->project = &empty;
        w.tools->actionNext->trigger();
        QCOMPARE(asked.takeFirst()[0].value<ORTPano*>(), static_cast<ORTPano*>(nullptr));
    }

    // Full screen makes a new GL context: the cube is uploaded again.
    void doubleClickTogglesFullscreenBothWays()
    {
        Window w;
        QVERIFY(w.showWithFaces(sphere.get()));
        DoubleClick(w.preview);
        QVERIFY(w.tools->isFullscreen());
        QVERIFY(!w.tools->parentWidget());
        QVERIFY(!w.dock->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(w.tools));
        QTRY_VERIFY(w.preview->isShowing());
        QVERIFY(Near(CentreColour(w.preview), FaceColour(0)));

        DoubleClick(w.preview);
        QVERIFY(!w.tools->isFullscreen());
        QCOMPARE(w.tools->parentWidget(), w.dock->ui.widget);
        QVERIFY(w.dock->isVisible());
        QVERIFY(w.tools->isVisible());
        QTRY_VERIFY(w.preview->isShowing());
        QVERIFY(Near(CentreColour(w.preview), FaceColour(0)));
    }

    void closingOrShowingTheDockEndsFullscreen()
    {
        Window w;
        QVERIFY(w.showWithFaces(sphere.get()));
        w.tools->actionFullscreen->trigger();
        QVERIFY(w.tools->isFullscreen());
        QVERIFY(!w.tools->close());
        QVERIFY(!w.tools->isFullscreen());
        QVERIFY(w.dock->isVisible());

        w.tools->actionFullscreen->trigger();
        QVERIFY(w.tools->isFullscreen());
        QVERIFY(!w.dock->isVisible());
        w.dock->show();
        QVERIFY(!w.tools->isFullscreen());
        QCOMPARE(w.tools->parentWidget(), w.dock->ui.widget);
        QVERIFY(w.dock->toggleViewAction()->isChecked());
        QTRY_VERIFY(w.preview->isShowing());
        QVERIFY(Near(CentreColour(w.preview), FaceColour(0)));
    }

    // A tool widget detached in full screen is no child of the dock; it must
    // not outlive it as a stray window pointing at the dead dock.
    void aDetachedToolWidgetGoesWithTheDock()
    {
        auto w = std::make_unique<Window>();
        QVERIFY(w->showWithFaces(sphere.get()));
        w->tools->actionFullscreen->trigger();
        QVERIFY(w->tools->isFullscreen());
        QPointer<WEditVisu3DTools> tools = w->tools;
        w.reset();
        QVERIFY(tools.isNull());
    }

    // Both editors' tool widgets bind Ctrl+F in one main window: the tool
    // widget that holds the focus answers, the other stays.
    void ctrlFGoesToTheToolWidgetWithTheFocus()
    {
        Window w;
        auto* spotDock = new QDockWidget(&w.main);
        auto* content = new QWidget(spotDock);
        auto* grid = new QGridLayout(content);
        auto* spotTools = new WEditSpotTools(content);
        grid->addWidget(spotTools, 0, 0);
        spotDock->setWidget(content);
        spotTools->dockAction = spotDock->toggleViewAction();
        w.main.addDockWidget(Qt::BottomDockWidgetArea, spotDock);
        ORTPano shown(WritePicture("shown.jpg", 64, 32));
        spotTools->ui.subwidget->editPano(&shown);
        QVERIFY(w.showWithFaces(sphere.get()));
        QVERIFY(Activate(&w.main));

        QWidget* spotEditor = spotTools->ui.subwidget;
        QWidget* yawBox = w.tools->ui.doubleSpinBoxCurrentYaw;
        for (QWidget* focus : {spotEditor, yawBox})
        {
            const bool spot = (focus == spotEditor);
            focus->setFocus();
            QCOMPARE(QApplication::focusWidget(), focus);
            QTest::keyClick(focus, Qt::Key_F, Qt::ControlModifier);
            QCOMPARE(spotTools->isFullscreen(), spot);
            QCOMPARE(w.tools->isFullscreen(), !spot);
            // Ctrl+F in the full-screen window brings it back.
            QWidget* full = spot ? static_cast<QWidget*>(spotTools) : static_cast<QWidget*>(w.tools);
            QVERIFY(Activate(full));
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_F, Qt::ControlModifier);
            QVERIFY(!spotTools->isFullscreen());
            QVERIFY(!w.tools->isFullscreen());
            QVERIFY(Activate(&w.main));
        }
        // The focus in neither: neither answers.
        w.main.setFocus();
        QTest::keyClick(&w.main, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(!spotTools->isFullscreen());
        QVERIFY(!w.tools->isFullscreen());
        spotTools->ui.subwidget->editPano(nullptr);
    }

private:
    std::unique_ptr<ORTPano> sphere;
};

BOARD_TEST_MAIN(QApplication, TestWEditVisu3DTools)

#include "tst_WEditVisu3DTools.moc"
