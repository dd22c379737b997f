// Full screen for the editors' tool widgets (hotspot editor, 3D preview): a
// tool widget leaves its dock's content grid to fill a screen, the dock hiding
// meanwhile, and comes back into the grid, the dock showing again.
#pragma once

#include <QList>
#include <QRect>

#include <functional>

class QAction;
class QWidget;

namespace ToolsFullscreen
{

// The screens full screen can go to, and the index of the one that holds the
// tool widget.
struct Screens
{
    QList<QRect> geometries;
    int current = 0;
};
// Where the screens come from; empty: the application's own screens.
extern std::function<Screens(const QWidget*)> screenLookup;

// The screen full screen goes to now: the tool widget's own, or with
// useNextScreen the one after it (with one screen, the same one).
QRect target(const QWidget* tools, bool useNextScreen);

// Ctrl+F on the Fullscreen action, heard wherever the focus is inside the tool
// widget, docked or filling a screen. Both editors' tool widgets live in one
// main window: with the window's context their two Ctrl+F would be ambiguous
// and Qt would fire neither.
void bindShortcut(QWidget* tools, QAction* fullscreenAction);

// Docked to full screen: hides the dock through its toggle action (may be
// null), then makes the tool widget a window that fills the target screen.
void enter(QWidget* tools, QAction* dockAction, QAction* fullscreenAction, bool useNextScreen);
// Full screen to docked: puts the tool widget back into host's grid, spanning
// it, and shows the dock again when it is hidden.
void leave(QWidget* tools, QWidget* host, QAction* dockAction, QAction* fullscreenAction);

} // namespace ToolsFullscreen
