// The hotspot editor's dock: its form, the floating size, and its tool widget
// leaving for full screen and coming back (Ctrl+F, closing, showing the
// dock), on the screen the rule names.
#include "PanoFixtures.h"

#include "board/ToolsFullscreen.h"
#include "board/WEditSpot.h"
#include "board/WEditSpotTools.h"
#include "docks/UIEditSpot.h"
#include "imagefiles/ImageDefCache2.h"
#include "model/ORTPano.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

// A main window with the dock at the bottom, as the application places it.
struct Window
{
    explicit Window(QSize size = QSize(1000, 800))
    {
        main.resize(size);
        dock = new UIEditSpot(&main);
        main.addDockWidget(Qt::BottomDockWidgetArea, dock);
        tools = dock->ui.subwidget;
        editor = tools->ui.subwidget;
    }
    bool showActive()
    {
        main.show();
        QApplication::setActiveWindow(&main);
        return QTest::qWaitForWindowActive(&main);
    }
    QMainWindow main;
    UIEditSpot* dock = nullptr;
    WEditSpotTools* tools = nullptr;
    WEditSpot* editor = nullptr;
};

QImage Picture(const QIcon& icon)
{
    return icon.pixmap(32, 32).toImage();
}

// Row, column, rows and columns of the tool widget in the dock's grid.
QVector<int> GridPlace(const Window& w)
{
    int row = -1, column = -1, rows = -1, columns = -1;
    const int index = w.dock->ui.gridLayout->indexOf(w.tools);
    if (index >= 0)
        w.dock->ui.gridLayout->getItemPosition(index, &row, &column, &rows, &columns);
    return {row, column, rows, columns};
}

void CtrlF(QWidget* focus)
{
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_F, Qt::ControlModifier);
}

}  // namespace

class UIEditSpotTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The test's resources hold the application's pictures for these two.
        QVERIFY(!Picture(QIcon(":/icon/fullpan")).isNull());
        QVERIFY(Picture(QIcon(":/icon/fullpan")) != Picture(QIcon(":/icon/embbedpan")));
    }

    void cleanup()
    {
        ToolsFullscreen::screenLookup = nullptr;
    }

    void buildsTheDock()
    {
        Window w;
        QCOMPARE(w.dock->objectName(), QString("UIEditSpotClass"));
        QCOMPARE(int(w.dock->features()), 7);
        QCOMPARE(w.dock->windowTitle(), QString("Hotspot Editor"));
        QCOMPARE(w.dock->widget(), w.dock->ui.widget);
        QCOMPARE(w.dock->ui.widget->objectName(), QString("widget"));
        QCOMPARE(w.dock->ui.gridLayout->spacing(), 6);
        QCOMPARE(w.dock->ui.gridLayout->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(w.tools->objectName(), QString("subwidget"));
        QCOMPARE(GridPlace(w), QVector<int>({0, 0, 1, 2}));
        QCOMPARE(w.tools->host, w.dock->ui.widget);
        QCOMPARE(w.tools->dockAction, w.dock->toggleViewAction());
        // Adding the dock to the window does not count as docking it.
        QVERIFY(!w.dock->isFloating());
        QVERIFY(!w.tools->useNextScreen);
    }

    void floatingTakesItsShareOfTheMainWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("floating");
        QTest::newRow("1000 x 800") << QSize(1000, 800) << QSize(580, 320);
        QTest::newRow("1001 x 799") << QSize(1001, 799) << QSize(580, 319);
    }

    void floatingTakesItsShareOfTheMainWindow()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, floating);
        Window w(window);
        w.main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.main));
        QCOMPARE(w.main.size(), window);
        w.dock->setFloating(true);
        QCOMPARE(w.dock->size(), floating);
        QVERIFY(!w.tools->useNextScreen);
        w.dock->setFloating(false);
        QVERIFY(w.tools->useNextScreen);
    }

    void ctrlFDetachesAndClosingBringsBack()
    {
        Window w;
        // The editor takes the focus while it shows a panorama.
        ORTPano pano(WritePicture("shown.jpg", 64, 32));
        w.editor->editPano(&pano);
        QVERIFY(w.showActive());
        CtrlF(w.editor);
        QVERIFY(w.tools->isFullscreen());
        QVERIFY(w.tools->isWindow());
        QVERIFY(!w.tools->parentWidget());
        QVERIFY(w.tools->isVisible());
        QVERIFY(!w.dock->isVisible());
        QVERIFY(!w.dock->toggleViewAction()->isChecked());
        QCOMPARE(Picture(w.tools->actionFullscreen->icon()), Picture(QIcon(":/icon/embbedpan")));

        // Closing the full-screen window closes nothing: the tool widget goes
        // back into the dock's grid and the dock shows again.
        QVERIFY(!w.tools->close());
        QVERIFY(!w.tools->isFullscreen());
        QCOMPARE(w.tools->parentWidget(), w.dock->ui.widget);
        QCOMPARE(GridPlace(w), QVector<int>({0, 0, 1, 2}));
        QVERIFY(w.tools->isVisible());
        QVERIFY(w.dock->isVisible());
        QVERIFY(w.dock->toggleViewAction()->isChecked());
        QCOMPARE(Picture(w.tools->actionFullscreen->icon()), Picture(QIcon(":/icon/fullpan")));

        // Ctrl+F in the full-screen window brings it back too.
        CtrlF(w.editor);
        QVERIFY(w.tools->isFullscreen());
        QApplication::setActiveWindow(w.tools);
        QVERIFY(QTest::qWaitForWindowActive(w.tools));
        CtrlF(w.editor);
        QVERIFY(!w.tools->isFullscreen());
        QVERIFY(w.dock->isVisible());
        w.editor->editPano(nullptr);
    }

    void showingTheDockEndsFullscreen()
    {
        Window w;
        QVERIFY(w.showActive());
        w.tools->actionFullscreen->trigger();
        QVERIFY(w.tools->isFullscreen());
        // The View menu's entry for the dock.
        w.dock->toggleViewAction()->trigger();
        QVERIFY(!w.tools->isFullscreen());
        QCOMPARE(w.tools->parentWidget(), w.dock->ui.widget);
        QVERIFY(w.dock->isVisible());
        QVERIFY(w.dock->toggleViewAction()->isChecked());

        w.tools->actionFullscreen->trigger();
        w.dock->show();
        QVERIFY(!w.tools->isFullscreen());
        QVERIFY(w.tools->isVisible());
        QCOMPARE(Picture(w.tools->actionFullscreen->icon()), Picture(QIcon(":/icon/fullpan")));
    }

    // The tool widget stands on the second of two screens.
    void fullscreenGoesToTheScreenOfTheRule()
    {
        Window w;
        const QRect first(0, 0, 1280, 1024), second(1280, 0, 1920, 1080);
        ToolsFullscreen::Screens screens{{first, second}, 1};
        ToolsFullscreen::screenLookup = [&](const QWidget*) { return screens; };
        w.main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.main));
        QCOMPARE(w.tools->fullscreenTarget(), second);   // never floated
        w.dock->setFloating(true);
        QCOMPARE(w.tools->fullscreenTarget(), second);   // floating
        w.dock->setFloating(false);
        QCOMPARE(w.tools->fullscreenTarget(), first);    // docked after floating
        screens.current = 0;
        QCOMPARE(w.tools->fullscreenTarget(), second);
        screens = ToolsFullscreen::Screens{{first}, 0};  // one screen: that one
        QCOMPARE(w.tools->fullscreenTarget(), first);
        w.dock->setFloating(true);
        QCOMPARE(w.tools->fullscreenTarget(), first);
    }

    // A tool widget detached in full screen is no child of the dock; it must
    // not outlive it as a stray window pointing at the dead dock.
    void aDetachedToolWidgetGoesWithTheDock()
    {
        auto w = std::make_unique<Window>();
        w->main.show();
        w->tools->actionFullscreen->trigger();
        QVERIFY(w->tools->isFullscreen());
        QPointer<WEditSpotTools> tools = w->tools;
        w.reset();
        QVERIFY(tools.isNull());
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ImageDefCache2 cache;
    UIEditSpotTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "UIEditSpotTest.moc"
