/*
 * Builds the tool bar over the hotspot editor and turns its buttons into modes of that editor or
 * into requests for another panorama. The mode buttons behave as one exclusive group kept by hand:
 * a click first sets the editor's mode, then makes the check marks agree with it. The stepping
 * buttons leave the editor as it is; they ask the project for a neighbour of the shown panorama
 * and pass it on by signal, so project must be set before they have an effect.
 */
#include "board/WEditSpotTools.h"

#include "board/ToolsFullscreen.h"
#include "board/WEditSpot.h"
#include "model/ORTProject.h"
#include "widgets/RichWhatsThis.h"

#include <QAction>
#include <QToolBar>

WEditSpotTools::WEditSpotTools(QWidget* parent) : EditorTools(parent)
{
    ui.setupUi(this);

    QToolBar* toolBar = new QToolBar(ui.topwidget);
    toolBar->setFocusPolicy(Qt::ClickFocus);
    struct Entry
    {
        const char* icon;
        const char* title;
        const char* help;
        bool checkable;
        void (WEditSpotTools::*slot)();
        QAction** action;
    };
    // The rows stand in tool bar order. QT_TR_NOOP just marks a text for translation and tr()
    // looks it up in the loop, so a text without the mark would stay untranslated.
    const Entry entries[] = {
        {":/icon/movepan", QT_TR_NOOP("Move"), QT_TR_NOOP("Horizontaly move the panorama"), true,
         &WEditSpotTools::onPushButtonMove_clicked, &actionMove},
        {":/icon/fullpan", QT_TR_NOOP("Fullscreen"), QT_TR_NOOP("Switch the editing window in full screen"), false,
         &EditorTools::onPushButtonFullscreen_clicked, &actionFullscreen},
        {":/icon/polyspot", QT_TR_NOOP("Add Polygon"), QT_TR_NOOP("Draw a polygon area to define a hotspot"), true,
         &WEditSpotTools::onPushButtonPolySpot_clicked, &actionPolySpot},
        {":/icon/pointspot", QT_TR_NOOP("Add Point"), QT_TR_NOOP("Select a position to define a hotspot"), true,
         &WEditSpotTools::onPushButtonPointSpot_clicked, &actionPointSpot},
        {":/icon/lensflare", QT_TR_NOOP("Add Lens Flare"), QT_TR_NOOP("Put a lensflare effect at desired position"),
         true, &WEditSpotTools::onPushButtonLensFlare_clicked, &actionLensFlare},
        {":/icon/previous", QT_TR_NOOP("Previous"), QT_TR_NOOP("Select last opened panorama"), false,
         &WEditSpotTools::onPushButtonPrevPano_clicked, &actionPrevious},
        {":/icon/next", QT_TR_NOOP("Next"), QT_TR_NOOP("Select next opened panorama"), false,
         &WEditSpotTools::onPushButtonNextPano_clicked, &actionNext},
    };
    for (const Entry& entry : entries)
    {
        QAction* action = toolBar->addAction(QIcon(entry.icon), tr(entry.title));
        *entry.action = action;
        action->setCheckable(entry.checkable);
        // Works because the row's action was stored through entry.action just above; before that,
        // actionFullscreen would not match.
        if (action == actionFullscreen)
            ToolsFullscreen::bindShortcut(this, action);
        // triggered comes from the user's clicks and not from setChecked, so the slots below can
        // set check marks without calling each other.
        connect(action, &QAction::triggered, this, entry.slot);
        setRichWhatsThis(action, tr(entry.help), entry.icon, "default", action->toolTip());
    }
    // Agrees with the editor's initial mode, 0.
    actionMove->setChecked(true);
    toolBar->setStyleSheet("QToolBar{border: none;}");

    ui.subwidget->setScrollBars(ui.horizontalScrollBar, ui.verticalScrollBar);
    ui.topwidget->setFixedHeight(42);
}

void WEditSpotTools::onPushButtonMove_clicked()
{
    ui.subwidget->setMode(0);
    // A click toggles a checkable action by itself, so without this a click on Move while it is
    // active would leave it unchecked.
    actionMove->setChecked(true);
    for (QAction* tool : {actionPolySpot, actionPointSpot, actionLensFlare})
        tool->setChecked(false);
}

void WEditSpotTools::selectTool(int mode, QAction* tool)
{
    // With mode 1 active, another click on Add Polygon ends in Move. While Space is held
    // currentMode is 0, so the same click selects the tool again.
    if (ui.subwidget->currentMode() == mode)
    {
        onPushButtonMove_clicked();
        return;
    }
    ui.subwidget->setMode(mode);
    for (QAction* a : {actionMove, actionPolySpot, actionPointSpot, actionLensFlare})
        a->setChecked(a == tool);
}

void WEditSpotTools::onPushButtonPolySpot_clicked()
{
    selectTool(1, actionPolySpot);
}

void WEditSpotTools::onPushButtonPointSpot_clicked()
{
    selectTool(2, actionPointSpot);
}

void WEditSpotTools::onPushButtonLensFlare_clicked()
{
    selectTool(3, actionLensFlare);
}

// A panorama not shown or not in the project counts as standing before the
// first (the model's rule), so Next asks for the first and Previous for the
// last; without a project there is nothing to step through.
void WEditSpotTools::onPushButtonNextPano_clicked()
{
    if (project)
        emit panoEditionNeeded(project->nextPano(ui.subwidget->currentPano()));
}

void WEditSpotTools::onPushButtonPrevPano_clicked()
{
    if (project)
        emit panoEditionNeeded(project->previousPano(ui.subwidget->currentPano()));
}

// The editor passes its double clicks on; they toggle full screen in Move only,
// where they do not take part in drawing.
void WEditSpotTools::mouseDoubleClickEvent(QMouseEvent*)
{
    if (ui.subwidget->currentMode() == 0)
        onPushButtonFullscreen_clicked();
}

