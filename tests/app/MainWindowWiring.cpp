// The main window's construction and wiring with the real board, editors and
// docks: what a click, the preview's signals and a rename reach; the dock
// layout and the View menu; the title and the current folder; the extension rule.
#include "MainWindowSupport.h"
#include "PanoFixtures.h"
#include "PromptsDouble.h"

#include "board/ComputeCubeTextures.h"
#include "board/GfxPano.h"
#include "board/UICentral.h"
#include "board/UIEditVisu3D.h"
#include "board/WEditSpot.h"
#include "board/WEditSpotTools.h"
#include "board/WEditVisu3D.h"
#include "board/WEditVisu3DTools.h"
#include "docks/UIEditSpot.h"
#include "docks/UIPanoProperties.h"
#include "docks/UIProjectProperties.h"
#include "docks/UISpotProperties.h"
#include "model/ORTProject.h"

#include <QDockWidget>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

class MainWindowWiring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_pictures = QStringList{WritePicture("wiring-a.jpg", 200, 100, Qt::red),
                                 WritePicture("wiring-b.jpg", 200, 100, Qt::green)};
    }

    void boardEditorsAndDocksAreConnected()
    {
        PromptsDouble prompts;
        TestWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&*w));
        w->addPanoramas(m_pictures, QPoint(10, 10));
        QVERIFY(WaitIdle(*w));
        QCOMPARE(w->project->panos.size(), 2);
        QCOMPARE(w->central->items.size(), 2);
        ORTPano* a = w->project->panos[0];
        ORTPano* b = w->project->panos[1];
        QVERIFY(w->windowTitle().endsWith(" *"));

        WEditVisu3DTools* tools3D = w->editVisu3DDock->ui.subwidget;
        QSignalSpy toPreview(tools3D, &WEditVisu3DTools::editPano);
        // b lies over a, one step down and right: a's top-left corner is a's.
        const QRect itemA = w->central->items[0]->rect();
        QTest::mouseClick(w->central, Qt::LeftButton, Qt::NoModifier, itemA.topLeft() + QPoint(3, 3));
        QCOMPARE(toPreview.count(), 1);
        QCOMPARE(toPreview.at(0).at(0).value<ORTPano*>(), a);
        WEditSpotTools* spotTools = w->editSpotDock->ui.subwidget;
        QCOMPARE(spotTools->ui.subwidget->currentPano(), a);
        QCOMPARE(w->panoDock->selection, PanoVector{a});

        // The preview's views land in the selected panorama through its dock.
        WEditVisu3D* preview = tools3D->ui.widgetGL;
        emit preview->updateStartPosition(10, 20, 30);
        emit preview->updateMinFov(30);
        emit preview->updateMaxFov(120);
        QCOMPARE(a->StartYaw, 10.0);
        QCOMPARE(a->StartPitch, 20.0);
        QCOMPARE(a->StartFov, 30.0);
        QCOMPARE(a->MinFov, 30.0);
        QCOMPARE(a->MaxFov, 120.0);
        QCOMPARE(b->StartYaw, 0.0);

        // A destination reaches the hotspot selected on the board.
        ORTSpot* spot = a->addSpot(QPolygonF(QVector<QPointF>{QPointF(0.5, 0.5)}));
        spot->setLinkPano(b, true);
        emit w->central->selectedSpotChanged(SpotVector{spot});
        emit preview->updateDestinationPosition(1, 2, 40);
        QCOMPARE(spot->destinationYaw(), 1.0);
        QCOMPARE(spot->destinationPitch(), 2.0);
        QCOMPARE(spot->destinationFov(), 40.0);

        // The hotspot dock's destination request and the board's go to the preview's tools.
        QSignalSpy spotsToPreview(tools3D, &WEditVisu3DTools::editSpot);
        emit w->spotDock->spotEditionNeeded(spot);
        emit w->central->spotEditionNeeded(spot);
        QCOMPARE(spotsToPreview.count(), 2);

        // The editors' Previous and Next ask the board, which selects and shows the panorama.
        emit tools3D->panoEditionNeeded(b);
        QCOMPARE(w->panoDock->selection, PanoVector{b});
        QCOMPARE(spotTools->ui.subwidget->currentPano(), b);
        emit spotTools->panoEditionNeeded(a);
        QCOMPARE(w->panoDock->selection, PanoVector{a});
        QCOMPARE(spotTools->ui.subwidget->currentPano(), a);
        QCOMPARE(toPreview.last().at(0).value<ORTPano*>(), a);

        // A rename refills both panorama lists.
        b->setName("Hall");
        QTRY_VERIFY(ComboTexts(w->projectDock->ui.comboBoxPano).contains("Hall"));
        QVERIFY(ComboTexts(w->spotDock->ui.comboBoxPano).contains("Hall"));
    }

    void openingWaitsForThePreviewsFaces()
    {
        // A picture large enough for the face thread to be still at work.
        const QString big = WritePicture("wiring-big.jpg", 6000, 3000, Qt::blue);
        PromptsDouble prompts;
        auto w = std::make_unique<TestWindow>();
        QVERIFY(QTest::qWaitForWindowExposed(&**w));
        (*w)->addPanoramas({big}, QPoint(10, 10));
        QVERIFY(WaitIdle(**w));
        ComputeCubeTextures* faces = (*w)->editVisu3DDock->ui.subwidget->ui.widgetGL->faceThread;
        QVERIFY(faces->wait(60000));
        QTest::mouseClick((*w)->central, Qt::LeftButton, Qt::NoModifier,
                          (*w)->central->items[0]->rect().topLeft() + QPoint(3, 3));
        QVERIFY(faces->isRunning());
        // The panorama goes with its project while its faces are computed.
        (*w)->openProject(WriteFile("wiring-hello.ort", "hello"));
        QVERIFY(WaitIdle(**w));
        QVERIFY((*w)->project->panos.isEmpty());
        QVERIFY(!(*w)->editVisu3DDock->ui.subwidget->ui.widgetGL->pano);

        // And when the window goes.
        (*w)->addPanoramas({big}, QPoint(10, 10));
        QVERIFY(WaitIdle(**w));
        QVERIFY(faces->wait(60000));
        QTest::mouseClick((*w)->central, Qt::LeftButton, Qt::NoModifier,
                          (*w)->central->items[0]->rect().topLeft() + QPoint(3, 3));
        QVERIFY(faces->isRunning());
        w.reset();
    }

    void boardDropsReachTheWindow()
    {
        PromptsDouble prompts;
        TestWindow w;
        auto drop = [&](const QStringList& files, QPoint at) {
            QMimeData data;
            QList<QUrl> urls;
            for (const QString& f : files)
                urls << QUrl::fromLocalFile(f);
            data.setUrls(urls);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w->central, &enter);
            QDropEvent e(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w->central, &e);
        };
        // Pictures: added where they were dropped.
        drop(m_pictures, QPoint(100, 50));
        QVERIFY(WaitIdle(*w));
        QCOMPARE(w->project->panos.size(), 2);
        QCOMPARE(w->central->panoPositions(), (QVector<QPoint>{{100, 50}, {110, 60}}));
        QVERIFY(w->modified);

        // A project on a modified board: the window asks; Cancel keeps everything.
        const QString hello = WriteFile("wiring-drop.ort", "hello");
        prompts.answers << QMessageBox::Cancel;
        drop({hello}, QPoint(5, 5));
        QCOMPARE(prompts.of("question").size(), 1);
        QCOMPARE(prompts.of("question")[0].text, QString("Do you want to save changes to the project?"));
        QCOMPARE(w->project->panos.size(), 2);
        QVERIFY(w->modified);
        // Discarded: the dropped file is opened (not XML: an empty project and its message).
        prompts.answers << QMessageBox::No;
        drop({hello}, QPoint(5, 5));
        QVERIFY(WaitIdle(*w));
        QCOMPARE(prompts.of("question").size(), 2);
        QVERIFY(w->project->panos.isEmpty());
        QVERIFY(!w->modified);
        QCOMPARE(prompts.of("critical").size(), 1);
        // Unmodified: nothing asked.
        QVERIFY(w->askToSaveProject());
        QCOMPARE(prompts.of("question").size(), 2);
    }

    void aChangeMarksTheTitle()
    {
        TestWindow w;
        QCOMPARE(w->windowTitle(), QString("Orbisto Tour V1.0.9   "));
        QVERIFY(!w->modified);
        w->project->setNavigation(true);
        QVERIFY(w->modified);
        QCOMPARE(w->windowTitle(), QString("Orbisto Tour V1.0.9   *"));
    }

    void docksAndViewMenu()
    {
        TestWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&*w));
        QVERIFY(w->isMaximized());
        for (QDockWidget* d : {static_cast<QDockWidget*>(w->projectDock), static_cast<QDockWidget*>(w->panoDock),
                               static_cast<QDockWidget*>(w->spotDock)})
            QCOMPARE(w->dockWidgetArea(d), Qt::RightDockWidgetArea);
        // The editors side by side at the bottom, the hotspot editor first.
        QCOMPARE(w->dockWidgetArea(w->editSpotDock), Qt::BottomDockWidgetArea);
        QCOMPARE(w->dockWidgetArea(w->editVisu3DDock), Qt::BottomDockWidgetArea);
        QVERIFY(w->tabifiedDockWidgets(w->editSpotDock).isEmpty());
        QTRY_VERIFY(w->editSpotDock->geometry().right() < w->editVisu3DDock->geometry().left());
        QCOMPARE(w->editSpotDock->geometry().top(), w->editVisu3DDock->geometry().top());
        QCOMPARE(w->editVisu3DDock->parentWidget(), static_cast<QWidget*>(&*w));
        QCOMPARE(w->projectDock->parentWidget(), static_cast<QWidget*>(&*w));
        // One tab group, hotspot, panorama, project, the project dock showing.
        QCOMPARE(w->tabifiedDockWidgets(w->projectDock).size(), 2);
        QVERIFY(DockTabs(*w).contains(QStringList{"Hotspot Properties", "Panorama Properties", "Project Properties"}));
        QTRY_VERIFY(!w->projectDock->visibleRegion().isEmpty());
        QVERIFY(w->panoDock->visibleRegion().isEmpty());
        QVERIFY(w->spotDock->visibleRegion().isEmpty());

        // Each dock's toggle, a separator, the tool bar's toggle.
        const QList<QAction*> view = w->ui.menuView->actions();
        const QList<QDockWidget*> docks = w->findChildren<QDockWidget*>();
        QCOMPARE(docks.size(), 5);
        QCOMPARE(view.size(), docks.size() + 2);
        for (QDockWidget* d : docks)
            QVERIFY2(view.indexOf(d->toggleViewAction()) >= 0 && view.indexOf(d->toggleViewAction()) < docks.size(),
                     qPrintable(d->windowTitle()));
        QVERIFY(view[docks.size()]->isSeparator());
        QCOMPARE(view.last(), w->ui.mainToolBar->toggleViewAction());

        // The board in its scroll area is the central widget; the board reaches the window.
        QCOMPARE(w->central->mainWindow, static_cast<QWidget*>(&*w));
        QCOMPARE(w->central->project, w->project);
        QCOMPARE(w->editVisu3DDock->ui.subwidget->project, w->project);
        QCOMPARE(w->editSpotDock->ui.subwidget->project, w->project);
        QCOMPARE(w->projectDock->project, w->project);
        QCOMPARE(w->board(), static_cast<JobBoard*>(w->central));
        QCOMPARE(w->guiObject(), static_cast<QObject*>(&*w));

        // The board raises the docks through the window.
        w->raiseDock(BoardHost::SpotDock);
        QTRY_VERIFY(!w->spotDock->visibleRegion().isEmpty());
        w->raiseDock(BoardHost::PanoDock);
        QTRY_VERIFY(!w->panoDock->visibleRegion().isEmpty());
        w->raiseDock(BoardHost::ProjectDock);
        QTRY_VERIFY(!w->projectDock->visibleRegion().isEmpty());

        QCOMPARE(w->instanceWindow->windowTitle(), QString("Zarvo - OrbistoTour_Instance"));
        QVERIFY(!w->instanceWindow->isVisible());
        QVERIFY(w->splash);
    }

    void currentFolder()
    {
        // Without a stored folder (earlier windows stored theirs): the working folder.
        QSettings("Zarvo", "OrbistoTour").clear();
        {
            TestWindow w;
            QCOMPARE(w->currentDirectory, QDir(QString()));
            w->setCurrentDirectory(QDir("/usr"));
            for (const QDir& d : {w->currentDirectory, w->spotDock->currentDirectory,
                                  w->projectDock->currentDirectory, w->panoDock->currentDirectory})
                QCOMPARE(d, QDir("/usr"));
        }
        // A stored folder is used, also one that is gone.
        for (const QString& stored : {QDir::tempPath(), QDir::tempPath() + "/gone"}) {
            QSettings("Zarvo", "OrbistoTour").setValue("currentDirectory", stored);
            TestWindow w;
            for (const QDir& d : {w->currentDirectory, w->spotDock->currentDirectory,
                                  w->projectDock->currentDirectory, w->panoDock->currentDirectory})
                QCOMPARE(d, QDir(stored));
        }
        QSettings("Zarvo", "OrbistoTour").remove("currentDirectory");
    }

    void changeExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("result");
        QTest::newRow("none") << "tour" << "tour.swf";
        QTest::newRow("capitals") << "tour.SWF" << "tour.swf";
        QTest::newRow("two dots") << "tour.old.swf" << "tour.old.swf";
        QTest::newRow("words and blanks") << "Tour 1.5 final" << "Tour 1.swf";
        QTest::newRow("dotted folder") << "set.2/tour" << "set.2/tour.swf";
        QTest::newRow("absolute dotted folder") << "/tmp/set.2/tour" << "/tmp/set.2/tour.swf";
        QTest::newRow("last of two") << "a.tar.gz" << "a.tar.swf";
        QTest::newRow("accented") << QString::fromUtf8("\xc3\xa9t\xc3\xa9.JPG") << QString::fromUtf8("\xc3\xa9t\xc3\xa9.swf");
        QTest::newRow("accented extension") << QString::fromUtf8("x.\xc3\xa9") << "x.swf";
        QTest::newRow("combining accent") << QString::fromUtf8("x.e\xcc\x81") << "x.swf";
        QTest::newRow("dot only") << "tour." << "tour.swf";
        QTest::newRow("hyphen keeps") << "tour.a-b" << "tour.a-b.swf";
        QTest::newRow("underscore") << "tour.a_b" << "tour.swf";
    }

    void changeExtension()
    {
        QFETCH(QString, path);
        QFETCH(QString, result);
        QCOMPARE(OrbistoTour::changeExtension(path, "swf"), result);
    }

private:
    QStringList m_pictures;
};

int main(int argc, char** argv)
{
    return RunMainWindowTest(argc, argv, [] { return static_cast<QObject*>(new MainWindowWiring); });
}

#include "MainWindowWiring.moc"
