/*
 * Builds the editor's tool bar, wires it to the preview and keeps the three camera boxes in step
 * with it. A change in a box goes through emitCamera and the cameraChanged signal to the preview;
 * a camera moved in the preview comes back through updateCamera, which fills the boxes with their
 * signals blocked so that the value does not travel round again. Previous and Next do not touch
 * the preview: they only emit a request computed from the project and the panorama it shows.
 */
#include "board/WEditVisu3DTools.h"

#include "board/ToolsFullscreen.h"
#include "board/WEditVisu3D.h"
#include "model/ORTProject.h"
#include "widgets/RichWhatsThis.h"
#include "widgets/SpinBoxStyle.h"

#include <QAction>
#include <QToolBar>

WEditVisu3DTools::WEditVisu3DTools(QWidget* parent) : EditorTools(parent)
{
    // Creates the widgets used below. The generated code also connects slots by their names,
    // on_<object>_<signal>, which is why the three valueChanged slots have no connect here;
    // renaming one would cut its link without a compile error.
    ui.setupUi(this);

    QToolBar* toolBar = new QToolBar(ui.topwidget);
    toolBar->setFocusPolicy(Qt::ClickFocus);
    struct Entry
    {
        const char* icon;
        const char* title;
        const char* help;
        void (WEditVisu3DTools::*slot)();
        QAction** action;
    };
    // QT_TR_NOOP only marks the texts for extraction; the translation happens in tr() inside the
    // loop.
    const Entry entries[] = {
        {":/icon/fullpan", QT_TR_NOOP("Fullscreen"), QT_TR_NOOP("Switch the editing window in full screen"),
         &EditorTools::onPushButtonFullscreen_clicked, &actionFullscreen},
        {":/icon/previous", QT_TR_NOOP("Previous"), QT_TR_NOOP("Select last opened panorama"),
         &WEditVisu3DTools::onPushButtonPrevPano_clicked, &actionPrevious},
        {":/icon/next", QT_TR_NOOP("Next"), QT_TR_NOOP("Select next opened panorama"),
         &WEditVisu3DTools::onPushButtonNextPano_clicked, &actionNext},
    };
    for (const Entry& entry : entries)
    {
        QAction* action = toolBar->addAction(QIcon(entry.icon), tr(entry.title));
        *entry.action = action;
        // Relies on the member having been filled through entry.action just above.
        if (action == actionFullscreen)
            ToolsFullscreen::bindShortcut(this, action);
        connect(action, &QAction::triggered, this, entry.slot);
        setRichWhatsThis(action, tr(entry.help), entry.icon, "default", action->toolTip());
    }
    toolBar->setStyleSheet("QToolBar{border: none;}");

    connect(this, &WEditVisu3DTools::editPano, ui.widgetGL, &WEditVisu3D::visualizePano);
    connect(this, &WEditVisu3DTools::editSpot, ui.widgetGL, &WEditVisu3D::editSpot);
    connect(this, &WEditVisu3DTools::cameraChanged, ui.widgetGL, &WEditVisu3D::updateCamera);
    connect(ui.widgetGL, &WEditVisu3D::cameraChanged, this, &WEditVisu3DTools::updateCamera);

    // The camera boxes act on the panorama shown: disabled without one.
    QDoubleSpinBox* const boxes[] = {ui.doubleSpinBoxCurrentYaw, ui.doubleSpinBoxCurrentPitch,
                                     ui.doubleSpinBoxCurrentFov};
    // The array of pointers is captured by value because the connection outlives this constructor
    // and its locals.
    auto enableBoxes = [boxes](ORTPano* pano) {
        for (QDoubleSpinBox* box : boxes)
            box->setEnabled(pano != nullptr);
    };
    connect(ui.widgetGL, &WEditVisu3D::shownPanoChanged, this, enableBoxes);
    enableBoxes(nullptr);

    // Has to come after the editPano connection above, or the preview would not receive it.
    emit editPano(nullptr);

    styleSpinBoxes({ui.doubleSpinBoxCurrentYaw, ui.doubleSpinBoxCurrentPitch, ui.doubleSpinBoxCurrentFov});
    ui.topwidget->setFixedHeight(42);
}

// Sends all three values whichever box changed, since the preview takes the camera as a whole.
void WEditVisu3DTools::emitCamera()
{
    emit cameraChanged(ui.doubleSpinBoxCurrentYaw->value(), ui.doubleSpinBoxCurrentPitch->value(),
                       ui.doubleSpinBoxCurrentFov->value());
}

void WEditVisu3DTools::on_doubleSpinBoxCurrentPitch_valueChanged(double)
{
    emitCamera();
}

void WEditVisu3DTools::on_doubleSpinBoxCurrentYaw_valueChanged(double)
{
    emitCamera();
}

void WEditVisu3DTools::on_doubleSpinBoxCurrentFov_valueChanged(double)
{
    emitCamera();
}

void WEditVisu3DTools::updateCamera(double yaw, double pitch, double fov)
{
    // With signals on, each setValue would send a half-updated camera: going from 0, 0, 90 to 30,
    // 10, 60, the first call would emit 30, 0, 90.
    QDoubleSpinBox* boxes[] = {ui.doubleSpinBoxCurrentYaw, ui.doubleSpinBoxCurrentPitch, ui.doubleSpinBoxCurrentFov};
    for (QDoubleSpinBox* box : boxes)
        box->blockSignals(true);
    ui.doubleSpinBoxCurrentYaw->setValue(yaw);
    ui.doubleSpinBoxCurrentPitch->setValue(pitch);
    ui.doubleSpinBoxCurrentFov->setValue(fov);
    for (QDoubleSpinBox* box : boxes)
        box->blockSignals(false);
}

// Without a project nothing is asked; a panorama not shown or not in the
// project counts as standing before the first (the model's rule), so Next
// asks for the first and Previous for the last.
void WEditVisu3DTools::onPushButtonNextPano_clicked()
{
    // Without a project the signal still goes out, carrying null, so receivers must accept null.
    emit panoEditionNeeded(project ? project->nextPano(ui.widgetGL->pano) : nullptr);
}

void WEditVisu3DTools::onPushButtonPrevPano_clicked()
{
    emit panoEditionNeeded(project ? project->previousPano(ui.widgetGL->pano) : nullptr);
}

void WEditVisu3DTools::mouseDoubleClickEvent(QMouseEvent*)
{
    onPushButtonFullscreen_clicked();
}

