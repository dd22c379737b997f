/*
 * Hosts the hotspot tool widget in a dock and keeps the two in step: the dock's floating state
 * sets the widget's screen flag, and showing the dock first takes the widget out of full screen.
 */
#include "docks/UIEditSpot.h"

#include "board/WEditSpotTools.h"

UIEditSpot::UIEditSpot(QWidget* parent) : QDockWidget(parent)
{
    ui.setupUi(this);
    connect(this, &QDockWidget::topLevelChanged, this, &UIEditSpot::setFloatingSize);
    ui.gridLayout->setContentsMargins(0, 0, 0, 0);
    ui.subwidget->dockAction = toggleViewAction();
}

UIEditSpot::~UIEditSpot()
{
    if (ui.subwidget->isFullscreen())
        delete ui.subwidget;
}

void UIEditSpot::setFloatingSize(bool floating)
{
    ui.subwidget->useNextScreen = !floating;
    if (floating && parentWidget())
    {
        const int w = parentWidget()->width();
        const int h = parentWidget()->height();
        // A 1000 x 800 parent gives 580 x 320.
        resize(3 * w / 5 - 20, 2 * h / 5);
    }
}

void UIEditSpot::showEvent(QShowEvent* e)
{
    ui.subwidget->leaveFullscreen();
    QDockWidget::showEvent(e);
}
