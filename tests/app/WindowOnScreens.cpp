// The main window on common screens and where it would leave the user
// guessing: the window within a short screen with every dock's last control
// reachable, the docks' whole forms on a tall one, whole numbers in the spin
// boxes, the board's shortcuts after the editors' full-screen round trips,
// the preview's zoom icons, the help page that cannot be opened, and the
// camera boxes without a panorama.
#include "MainWindowSupport.h"
#include "PanoFixtures.h"
#include "PromptsDouble.h"

#include "board/UICentral.h"
#include "board/UIEditVisu3D.h"
#include "board/WEditSpot.h"
#include "board/WEditSpotTools.h"
#include "board/WEditVisu3D.h"
#include "board/WEditVisu3DTools.h"
#include "board/ZoomFactor.h"
#include "docks/UIEditSpot.h"
#include "docks/UIPanoProperties.h"
#include "docks/UIProjectProperties.h"
#include "docks/UISpotProperties.h"
#include "board/GfxPano.h"
#include "model/ORTProject.h"
#include "model/ORTSpot.h"

#include <QDockWidget>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QWhatsThisClickedEvent>
#include <QtTest>

namespace {

// The widget's rectangle on the screen.
QRect OnScreen(QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The control of the dock's form that lies lowest (the last one a user reaches).
QWidget* LastControl(QDockWidget* dock)
{
    QWidget* form = dock->widget();
    if (auto* area = qobject_cast<QScrollArea*>(form))
        form = area->widget();
    QWidget* last = nullptr;
    int bottom = -1;
    for (QWidget* child : form->findChildren<QWidget*>())
    {
        if (!child->isVisibleTo(form) || child->focusPolicy() == Qt::NoFocus || qobject_cast<QLineEdit*>(child->parentWidget()) ||
            qobject_cast<QAbstractSpinBox*>(child->parentWidget()))
            continue;
        const int y = child->mapTo(form, QPoint(0, child->height())).y();
        if (y > bottom)
        {
            bottom = y;
            last = child;
        }
    }
    return last;
}

QStringList SpinBoxesCut(const QList<QAbstractSpinBox*>& boxes)
{
    QStringList cut;
    for (QAbstractSpinBox* box : boxes)
    {
        auto* edit = box->findChild<QLineEdit*>();
        // The line edit draws its text 2 pixels in from either side.
        const int room = edit->contentsRect().width() - 4;
        const int used = edit->fontMetrics().horizontalAdvance(edit->text());
        if (used > room)
            cut << QString("%1 \"%2\": %3 > %4").arg(box->objectName(), edit->text()).arg(used).arg(room);
    }
    return cut;
}

} // namespace

class WindowOnScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_pictures = QStringList{WritePicture("screens-a.jpg", 400, 200, Qt::red),
                                 WritePicture("screens-b.jpg", 400, 200, Qt::green),
                                 WritePicture("screens-c.jpg", 400, 200, Qt::blue)};
    }

    // Maximised on a 1280 x 720 screen the window stays on the screen, and
    // every dock's last control can be brought into view within it.
    void windowFitsAShortScreen()
    {
        TestWindow w;
        QVERIFY(Settle(*w));
        const QRect screen = w->screen()->geometry();
        QCOMPARE(screen.size(), QSize(1280, 720));
        QVERIFY2(w->minimumSizeHint().height() <= screen.height(), qPrintable(QString::number(w->minimumSizeHint().height())));
        QVERIFY2(w->minimumSizeHint().width() <= screen.width(), qPrintable(QString::number(w->minimumSizeHint().width())));
        w->showMaximized();
        QVERIFY(Settle(*w));
        const QRect inside = screen.intersected(OnScreen(&*w));
        QVERIFY(screen.contains(OnScreen(w->statusBar())));
        QVERIFY(inside.contains(OnScreen(w->editVisu3DDock->ui.subwidget->ui.doubleSpinBoxCurrentFov)));
        for (QDockWidget* dock : QList<QDockWidget*>{w->projectDock, w->panoDock, w->spotDock})
        {
            dock->raise();
            QCoreApplication::processEvents();
            auto* area = qobject_cast<QScrollArea*>(dock->widget());
            QVERIFY2(area, qPrintable(dock->objectName()));
            QWidget* last = LastControl(dock);
            QVERIFY(last);
            area->ensureWidgetVisible(last, 0, 0);
            QCoreApplication::processEvents();
            QVERIFY2(inside.contains(OnScreen(last)), qPrintable(dock->objectName() + " " + last->objectName()));
            QVERIFY2(!last->visibleRegion().isEmpty(), qPrintable(last->objectName()));
            // Never sideways: the whole width of the form is in the dock.
            QVERIFY2(area->viewport()->width() >= area->widget()->minimumSizeHint().width(),
                     qPrintable(dock->objectName()));
        }
    }

    // On a tall screen (run with the function's name) every property dock
    // holds its whole form, with every field it can show, without scrolling:
    // the editors give up height for it.
    void dockFormsWholeOnATallScreen()
    {
        PromptsDouble prompts;
        TestWindow w;
        QVERIFY(Settle(*w));
        w->showMaximized();
        QVERIFY(Settle(*w));
        if (w->screen()->geometry().height() < 1200)
            QSKIP("needs a screen 1200 high");
        // A full panorama shows the nadir fields; a point and a polygon
        // hotspot with a link, one with an embedded object, show all of theirs.
        w->addPanoramas(m_pictures.mid(0, 2), QPoint(10, 10));
        QVERIFY(WaitIdle(*w));
        ORTPano* a = w->project->panos[0];
        a->setHFov(360);
        a->setVFov(180);
        QVERIFY(a->isFullSphere());
        ORTSpot* point = a->addSpot(QPolygonF(QVector<QPointF>{QPointF(0.5, 0.5)}));
        point->setLinkPano(w->project->panos[1], true);
        point->setUrl("object.swf", ORTSpot::ObjectFile);
        ORTSpot* polygon = a->addSpot(QPolygonF(QVector<QPointF>{QPointF(0.1, 0.1), QPointF(0.2, 0.1), QPointF(0.2, 0.2)}));
        polygon->setLinkPano(w->project->panos[1], true);
        w->central->selectPano(a);
        emit w->central->selectedSpotChanged(SpotVector{point, polygon});
        QVERIFY(w->panoDock->ui.doubleSpinBoxNadirScale->isVisibleTo(w->panoDock));
        QVERIFY(w->spotDock->ui.spinBoxEmbbededWidth->isVisibleTo(w->spotDock));
        QVERIFY(w->spotDock->ui.checkBoxVisible->isVisibleTo(w->spotDock));
        QVERIFY(w->spotDock->ui.checkBoxZoomIn->isVisibleTo(w->spotDock));
        QVERIFY(Settle(*w));
        QStringList cut;
        for (QDockWidget* dock : QList<QDockWidget*>{w->projectDock, w->panoDock, w->spotDock})
        {
            dock->raise();
            QVERIFY(Settle(*w));
            auto* area = qobject_cast<QScrollArea*>(dock->widget());
            QVERIFY2(area, qPrintable(dock->objectName()));
            // No scrolling: the viewport holds the form at its minimum size,
            // every field shown.
            const int form = area->widget()->minimumSizeHint().height();
            if (area->viewport()->height() < form || area->verticalScrollBar()->maximum() != 0)
                cut << QString("%1: %2 < %3").arg(dock->objectName()).arg(area->viewport()->height()).arg(form);
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
        // The editors give up no more height than the tallest form needs.
        auto* area = qobject_cast<QScrollArea*>(w->spotDock->widget());
        const int spare = area->viewport()->height() - area->widget()->minimumSizeHint().height();
        const int preferred = std::max(w->editSpotDock->sizeHint().height(), w->editVisu3DDock->sizeHint().height());
        QVERIFY2(spare == 0 || w->editVisu3DDock->height() >= preferred,
                 qPrintable(QString("%1 spare, editors %2 < %3").arg(spare).arg(w->editVisu3DDock->height()).arg(preferred)));
    }

    // Once the user has moved the separator above the editors, the split
    // stays theirs when the window changes size (without a window manager,
    // which would keep the window maximised).
    void userSplitStays()
    {
        TestWindow w;
        QVERIFY(Settle(*w));
        w->showMaximized();
        QVERIFY(Settle(*w));
        if (w->screen()->size().height() < 1200)
            QSKIP("needs a tall screen");
        if (qEnvironmentVariableIsSet("ORT_TEST_WM"))
            QSKIP("a window manager sizes the window");
        // Without a window manager the maximised window keeps its own size.
        QCOMPARE(w->size(), QSize(1440, 900));
        const int before = w->editVisu3DDock->height();
        QVERIFY(before > w->editVisu3DDock->minimumSizeHint().height() + 20);
        const QPoint separator(w->editVisu3DDock->geometry().center().x(), w->editVisu3DDock->geometry().top() - 2);
        QCOMPARE(w->childAt(separator), nullptr);
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(&*w, &event);
        };
        send(QEvent::MouseButtonPress, separator, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, separator + QPoint(0, 20), Qt::NoButton, Qt::LeftButton);
        // The window moves the separator on a timer.
        QVERIFY(Settle(*w));
        send(QEvent::MouseButtonRelease, separator + QPoint(0, 20), Qt::LeftButton, Qt::NoButton);
        QVERIFY(Settle(*w));
        const int moved = w->editVisu3DDock->height();
        QCOMPARE(moved, before - 20);
        w->resize(1440, 1000);
        QVERIFY(Settle(*w));
        QCOMPARE(w->height(), 1000);
        QCOMPARE(w->editVisu3DDock->height(), moved);
    }

    // Every spin box of the docks and the 3D editor shows its extreme values whole.
    void spinBoxesShowTheirWidestValues()
    {
        TestWindow w;
        QVERIFY(Settle(*w));
        QList<QAbstractSpinBox*> boxes;
        for (QWidget* owner : {static_cast<QWidget*>(w->panoDock), static_cast<QWidget*>(w->spotDock),
                               static_cast<QWidget*>(w->editVisu3DDock)})
            boxes += owner->findChildren<QAbstractSpinBox*>();
        QVERIFY(boxes.size() >= 20);
        // The face width's maximum follows the panoramas chosen.
        w->panoDock->ui.spinBoxFaceWidth->setMaximum(2879);
        for (bool high : {false, true})
        {
            for (QAbstractSpinBox* box : boxes)
            {
                if (auto* d = qobject_cast<QDoubleSpinBox*>(box))
                    d->setValue(high ? d->maximum() : d->minimum());
                else if (auto* i = qobject_cast<QSpinBox*>(box))
                    i->setValue(high ? i->maximum() : i->minimum());
            }
            const QStringList cut = SpinBoxesCut(boxes);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
        }
        QCOMPARE(w->panoDock->ui.doubleSpinBoxStartYaw->text(), QString("180.00"));
    }

    void zoomIconsArePresent()
    {
        QList<QImage> seen;
        for (const char* name : {":/icon/zoom", ":/icon/zoomin", ":/icon/zoomout"})
        {
            const QImage icon(name);
            QVERIFY2(!icon.isNull(), name);
            QCOMPARE(icon.size(), QSize(32, 32));
            QVERIFY2(!seen.contains(icon), name);
            seen << icon;
        }
    }

    // Without a browser (no launcher on the path) the help page's failure
    // shows with its path, from the Help command and from a help link.
    void helpWithoutABrowser()
    {
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QDir::tempPath().toLocal8Bit() + "/no-launcher");
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        PromptsDouble prompts;
        TestWindow w;
        w->ui.actionHelp->trigger();
        QWhatsThisClickedEvent link("default");
        QCoreApplication::sendEvent(&*w, &link);
        qputenv("PATH", path);
        const QString page = QCoreApplication::applicationDirPath() + "/Help/index.html";
        QCOMPARE(prompts.of("critical").size(), 2);
        for (const PromptsDouble::Call& call : prompts.of("critical"))
        {
            QCOMPARE(call.title, QString("Error"));
            QCOMPARE(call.text, "The help page could not be opened:\n" + page);
        }
    }

    // The 3D editor's camera boxes follow the panorama shown: enabled with
    // one, disabled again once the project is closed.
    void cameraBoxesNeedAPanorama()
    {
        PromptsDouble prompts;
        TestWindow w;
        WEditVisu3DTools* tools = w->editVisu3DDock->ui.subwidget;
        const QList<QDoubleSpinBox*> boxes{tools->ui.doubleSpinBoxCurrentYaw, tools->ui.doubleSpinBoxCurrentPitch,
                                           tools->ui.doubleSpinBoxCurrentFov};
        for (QDoubleSpinBox* box : boxes)
            QVERIFY(!box->isEnabled());
        w->addPanoramas({m_pictures[0]}, QPoint(10, 10));
        QVERIFY(WaitIdle(*w));
        w->central->selectPano(w->project->panos.first());
        for (QDoubleSpinBox* box : boxes)
            QVERIFY(box->isEnabled());
        prompts.answers << QMessageBox::No;
        w->ui.actionClose_Project->trigger();
        QVERIFY(w->project->panos.isEmpty());
        for (QDoubleSpinBox* box : boxes)
            QVERIFY2(!box->isEnabled(), qPrintable(box->objectName()));
    }

    void boardShortcutsAfterFullScreen_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<int>("trips");
        QTest::newRow("preview twice") << "preview" << 2;
        QTest::newRow("hotspot editor once") << "spot" << 1;
    }

    // Ctrl+A and Ctrl+0 on the board after an editor's full-screen round
    // trips: the board clicked empty, a panorama clicked, then the keys.
    void boardShortcutsAfterFullScreen()
    {
        QFETCH(QString, editor);
        QFETCH(int, trips);
        PromptsDouble prompts;
        TestWindow w;
        QVERIFY(Settle(*w));
        w->showMaximized();
        QVERIFY(Settle(*w));
        w->addPanoramas(m_pictures, QPoint(10, 10));
        QVERIFY(WaitIdle(*w));
        UICentral* board = w->central;
        QCOMPARE(board->items.size(), 3);
        const QPoint a = board->items.first()->screenRect.center();
        const QPoint empty(board->width() - 5, board->height() - 5);
        QTest::mouseClick(board, Qt::LeftButton, Qt::NoModifier, a);
        WEditVisu3DTools* preview = w->editVisu3DDock->ui.subwidget;
        WEditSpotTools* spots = w->editSpotDock->ui.subwidget;
        auto roundTrip = [&](EditorTools* tools, QWidget* clicked) {
            QTest::mouseDClick(clicked, Qt::LeftButton, Qt::NoModifier, clicked->rect().center());
            QTRY_VERIFY(tools->isWindow() && tools->isActiveWindow());
            QTest::mouseDClick(clicked, Qt::LeftButton, Qt::NoModifier, clicked->rect().center());
            QTRY_VERIFY(!tools->isWindow());
        };
        for (int i = 0; i < trips; ++i)
        {
            if (editor == "preview")
                roundTrip(preview, preview->ui.widgetGL);
            else
                roundTrip(spots, spots->ui.subwidget);
        }
        // The window's turn to have the focus, as a click on it gives it.
        w->activateWindow();
        QTRY_COMPARE(QGuiApplication::focusWindow(), w->windowHandle());

        QTest::mouseClick(board, Qt::LeftButton, Qt::NoModifier, empty);
        QTest::mouseClick(board, Qt::LeftButton, Qt::NoModifier, a);
        QCOMPARE(board->selectedPanos.size(), 1);
        QTest::keyClick(w->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(board->selectedPanos.size(), 3);
        const double zoom = ::zoomFactor;
        ::zoomFactor = 0.123;
        QTest::keyClick(w->windowHandle(), Qt::Key_0, Qt::ControlModifier);
        const double fitted = ::zoomFactor;
        ::zoomFactor = zoom;
        QVERIFY(fitted != 0.123);
    }

private:
    QStringList m_pictures;
};

int main(int argc, char** argv)
{
    return RunMainWindowTest(argc, argv, [] { return static_cast<QObject*>(new WindowOnScreens); });
}

#include "WindowOnScreens.moc"
