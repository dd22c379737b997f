/*
 * Switches a tool widget between its dock and full screen. Both ways back, leaveFullscreen() and a
 * close, run the same toggle slot, which flips the flag and lets ToolsFullscreen move the widget.
 */
#include "board/EditorTools.h"

#include "board/ToolsFullscreen.h"

#include <QCloseEvent>

EditorTools::EditorTools(QWidget* parent) : QWidget(parent), host(parent) {}

QRect EditorTools::fullscreenTarget() const
{
    return ToolsFullscreen::target(this, useNextScreen);
}

void EditorTools::onPushButtonFullscreen_clicked()
{
    // The state changes first: showing the dock again asks to leave full screen.
    fullscreen = !fullscreen;
    if (fullscreen)
        ToolsFullscreen::enter(this, dockAction, actionFullscreen, useNextScreen);
    else
        ToolsFullscreen::leave(this, host, dockAction, actionFullscreen);
}

void EditorTools::leaveFullscreen()
{
    if (isFullscreen())
        onPushButtonFullscreen_clicked();
}

void EditorTools::closeEvent(QCloseEvent* e)
{
    if (isFullscreen())
    {
        // An ignored close leaves the widget alive, so the slot can put it back.
        e->ignore();
        onPushButtonFullscreen_clicked();
        return;
    }
    QWidget::closeEvent(e);
}
