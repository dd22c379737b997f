// The hotspot editor's tool widget: its form and tool bar, the mode buttons,
// Previous and Next, and the double click that toggles full screen in Move.
#include "BoardTestMain.h"
#include "EditSpotTestSupport.h"

#include "board/WEditSpotTools.h"

#include <QGridLayout>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest>

namespace
{

// The tool widget in a host's grid, as the dock lays it out.
struct Tools
{
    Tools()
    {
        grid = new QGridLayout(&host);
        tools = new WEditSpotTools(&host);
        grid->addWidget(tools, 0, 0);
        editor = tools->ui.subwidget;
    }
    QWidget host;
    QGridLayout* grid = nullptr;
    WEditSpotTools* tools = nullptr;
    WEditSpot* editor = nullptr;
};

void DoubleClick(QWidget* w)
{
    const QPoint at(w->width() / 2, w->height() / 2);
    QMouseEvent e(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

ORTPano* Asked(QSignalSpy& spy)
{
    return spy.takeFirst()[0].value<ORTPano*>();
}

} // namespace

class TestWEditSpotTools : public QObject
{
    Q_OBJECT

private slots:
    void buildsTheForm()
    {
        WEditSpotTools tools;
        QCOMPARE(tools.objectName(), QString("WEditSpotToolsClass"));
        QCOMPARE(tools.size(), QSize(463, 351));
        QCOMPARE(tools.minimumSize(), QSize(300, 150));
        QCOMPARE(tools.windowTitle(), QString("Hotspot Editor"));
        QCOMPARE(tools.ui.topwidget->height(), 42);
        QCOMPARE(tools.ui.gridLayout->spacing(), 0);
        QCOMPARE(tools.ui.verticalScrollBar->orientation(), Qt::Vertical);
        QCOMPARE(tools.ui.horizontalScrollBar->orientation(), Qt::Horizontal);
        QVERIFY(!tools.host);
        QVERIFY(!tools.useNextScreen);
        QVERIFY(!tools.isFullscreen());

        // The tool bar sits in topwidget without a border and takes the focus
        // on a click only.
        auto* toolBar = tools.ui.topwidget->findChild<QToolBar*>();
        QVERIFY(toolBar);
        QCOMPARE(toolBar->focusPolicy(), Qt::ClickFocus);
        QCOMPARE(toolBar->styleSheet(), QString("QToolBar{border: none;}"));
        struct Row
        {
            QAction* action;
            const char* title;
            const char* icon;
            bool checkable;
            bool checked;
            const char* help;
        };
        const Row rows[] = {
            {tools.actionMove, "Move", ":/icon/movepan", true, true, "Horizontaly move the panorama"},
            {tools.actionFullscreen, "Fullscreen", ":/icon/fullpan", false, false,
             "Switch the editing window in full screen"},
            {tools.actionPolySpot, "Add Polygon", ":/icon/polyspot", true, false,
             "Draw a polygon area to define a hotspot"},
            {tools.actionPointSpot, "Add Point", ":/icon/pointspot", true, false,
             "Select a position to define a hotspot"},
            {tools.actionLensFlare, "Add Lens Flare", ":/icon/lensflare", true, false,
             "Put a lensflare effect at desired position"},
            {tools.actionPrevious, "Previous", ":/icon/previous", false, false, "Select last opened panorama"},
            {tools.actionNext, "Next", ":/icon/next", false, false, "Select next opened panorama"},
        };
        QCOMPARE(toolBar->actions().size(), int(std::size(rows)));
        for (int i = 0; i < int(std::size(rows)); ++i)
        {
            const Row& row = rows[i];
            QVERIFY2(toolBar->actions()[i] == row.action, row.title);
            QCOMPARE(row.action->text(), QString(row.title));
            QCOMPARE(row.action->toolTip(), QString(row.title));
            QCOMPARE(row.action->isCheckable(), row.checkable);
            QCOMPARE(row.action->isChecked(), row.checked);
            const QString help = row.action->whatsThis();
            QVERIFY2(help.contains(row.help) && help.contains(QString("src=\"%1\"").arg(row.icon)) &&
                         help.contains("<b>" + QString(row.title) + "</b>") && help.contains("href=\"default\""),
                     qPrintable(help));
            QCOMPARE(row.action->shortcut(), row.action == tools.actionFullscreen
                                                 ? QKeySequence(Qt::CTRL | Qt::Key_F)
                                                 : QKeySequence());
        }
        QVERIFY(tools.actionFullscreen->whatsThis().contains("Ctrl+F"));
        // Heard wherever the focus is inside the tool widget, not only in its tool bar.
        QCOMPARE(tools.actionFullscreen->shortcutContext(), Qt::WidgetWithChildrenShortcut);
        QVERIFY(tools.actions().contains(tools.actionFullscreen));
    }

    // A second click on the active drawing tool goes back to Move; the
    // check marks always name the editor's mode.
    void toolButtonsSetTheModeAndCheckOneTool()
    {
        Tools t;
        std::unique_ptr<ORTPano> pano(MakePano("modes"));
        t.editor->editPano(pano.get());
        QAction* tool[4] = {t.tools->actionMove, t.tools->actionPolySpot, t.tools->actionPointSpot,
                            t.tools->actionLensFlare};
        auto checkedOnly = [&](int mode) {
            for (int i = 0; i < 4; ++i)
                if (tool[i]->isChecked() != (i == mode))
                    return false;
            return t.editor->currentMode() == mode;
        };
        // Move in Move stays Move, checked.
        tool[0]->trigger();
        QVERIFY(checkedOnly(0));
        for (int mode = 1; mode <= 3; ++mode)
        {
            tool[mode]->trigger();
            QVERIFY2(checkedOnly(mode), qPrintable(QString::number(mode)));
            tool[mode]->trigger();
            QVERIFY2(checkedOnly(0), qPrintable(QString::number(mode)));
        }
        // From one drawing tool straight to another, then Move.
        tool[1]->trigger();
        tool[3]->trigger();
        QVERIFY(checkedOnly(3));
        tool[2]->trigger();
        QVERIFY(checkedOnly(2));
        tool[0]->trigger();
        QVERIFY(checkedOnly(0));
    }

    void previousAndNextStepThroughTheProject()
    {
        Tools t;
        QSignalSpy asked(t.tools, &WEditSpotTools::panoEditionNeeded);
        // No project: nothing to step through, nothing asked.
        t.tools->actionNext->trigger();
        t.tools->actionPrevious->trigger();
        QCOMPARE(asked.count(), 0);

        // An empty project answers null, which is passed on.
        ORTProject empty;
        t.tools->project = &empty;
        t.tools->actionNext->trigger();
        QCOMPARE(Asked(asked), static_cast<ORTPano*>(nullptr));

        ORTProject project;
        ORTPano* p[3];
        for (int i = 0; i < 3; ++i)
        {
            p[i] = MakePano(QString("step%1").arg(i));
            project.addPano(p[i]);
        }
        std::unique_ptr<ORTPano> stranger(MakePano("stranger"));
        t.tools->project = &project;
        struct Case
        {
            ORTPano* shown;
            ORTPano* next;
            ORTPano* previous;
        };
        const Case cases[] = {
            {nullptr, p[0], p[2]},         // nothing shown: from the ends
            {stranger.get(), p[0], p[2]},  // not in the project: likewise
            {p[0], p[1], p[2]},
            {p[1], p[2], p[0]},
            {p[2], p[0], p[1]},
        };
        for (const Case& c : cases)
        {
            t.editor->editPano(c.shown);
            QCOMPARE(t.editor->currentPano(), c.shown);
            t.tools->actionNext->trigger();
            t.tools->actionPrevious->trigger();
            QCOMPARE(asked.count(), 2);
            QCOMPARE(Asked(asked), c.next);
            QCOMPARE(Asked(asked), c.previous);
        }
        t.editor->editPano(nullptr);
    }

    // Without a dock: full screen and back into the host's grid.
    void doubleClickTogglesFullscreenInMoveOnly()
    {
        Tools t;
        std::unique_ptr<ORTPano> pano(MakePano("double"));
        t.editor->editPano(pano.get());
        t.host.resize(600, 400);
        t.host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t.host));

        for (QAction* tool : {t.tools->actionPolySpot, t.tools->actionPointSpot, t.tools->actionLensFlare})
        {
            tool->trigger();
            for (QWidget* target : {static_cast<QWidget*>(t.editor), static_cast<QWidget*>(t.tools)})
            {
                DoubleClick(target);
                QVERIFY2(!t.tools->isFullscreen(), qPrintable(tool->text()));
                QCOMPARE(t.tools->parentWidget(), &t.host);
            }
            tool->trigger();
        }
        QCOMPARE(t.editor->currentMode(), 0);

        DoubleClick(t.editor);
        QVERIFY(t.tools->isFullscreen());
        QVERIFY(t.tools->isWindow());
        QVERIFY(t.tools->isVisible());
        DoubleClick(t.editor);
        QVERIFY(!t.tools->isFullscreen());
        QCOMPARE(t.tools->parentWidget(), &t.host);
        QVERIFY(t.tools->isVisible());
        // Back spanning the whole grid.
        int row, column, rows, columns;
        t.grid->getItemPosition(t.grid->indexOf(t.tools), &row, &column, &rows, &columns);
        QCOMPARE(QVector<int>({row, column, rows, columns}), QVector<int>({0, 0, 1, 1}));
        // A whole double click on the editor (press, release, double click):
        // the editor passes the double click on.
        QTest::mouseDClick(t.editor, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        QVERIFY(t.tools->isFullscreen());
        QTest::mouseDClick(t.editor, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        QVERIFY(!t.tools->isFullscreen());
        // The tool widget's own margins do the same.
        DoubleClick(t.tools);
        QVERIFY(t.tools->isFullscreen());
        QVERIFY(!t.tools->close());
        QVERIFY(!t.tools->isFullscreen());
        QCOMPARE(t.tools->parentWidget(), &t.host);
        t.editor->editPano(nullptr);
    }
};

BOARD_TEST_MAIN(QApplication, TestWEditSpotTools)

#include "tst_WEditSpotTools.moc"
