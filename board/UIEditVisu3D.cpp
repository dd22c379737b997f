/*
 * Sets up the dock around its tool widget and keeps that widget's full-screen state in step when
 * the dock floats, reappears or goes.
 */
#include "board/UIEditVisu3D.h"

#include "board/WEditVisu3DTools.h"

UIEditVisu3D::UIEditVisu3D(QWidget* parent) : QDockWidget(parent)
{
    ui.setupUi(this);
    connect(this, &QDockWidget::topLevelChanged, this, &UIEditVisu3D::setFloatingSize);
    ui.gridLayout->setContentsMargins(0, 0, 0, 0);
    ui.subwidget->dockAction = toggleViewAction();
}

UIEditVisu3D::~UIEditVisu3D()
{
    if (ui.subwidget->isFullscreen())
        delete ui.subwidget;
}

void UIEditVisu3D::setFloatingSize(bool floating)
{
    ui.subwidget->useNextScreen = !floating;
    // A parent of 1000 by 800 pixels gives a floating dock of 380 by 320.
    if (floating && parentWidget())
    {
        const int w = parentWidget()->width();
        const int h = parentWidget()->height();
        resize(2 * w / 5 - 20, 2 * h / 5);
    }
}

void UIEditVisu3D::showEvent(QShowEvent* e)
{
    ui.subwidget->leaveFullscreen();
    QDockWidget::showEvent(e);
}
