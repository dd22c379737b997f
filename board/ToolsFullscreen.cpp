#include "board/ToolsFullscreen.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace ToolsFullscreen
{

std::function<Screens(const QWidget*)> screenLookup;

namespace
{

Screens applicationScreens(const QWidget* widget)
{
    Screens screens;
    const QList<QScreen*> all = QGuiApplication::screens();
    for (QScreen* s : all)
        screens.geometries.append(s->geometry());
    screens.current = std::max(0, int(all.indexOf(widget->screen())));
    return screens;
}

} // namespace

QRect target(const QWidget* tools, bool useNextScreen)
{
    const Screens screens = screenLookup ? screenLookup(tools) : applicationScreens(tools);
    const int n = int(screens.geometries.size());
    if (n == 0)
        return QRect();
    int index = std::clamp(screens.current, 0, n - 1);
    if (useNextScreen)
        index = (index + 1) % n;
    return screens.geometries[index];
}

void bindShortcut(QWidget* tools, QAction* fullscreenAction)
{
    fullscreenAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    fullscreenAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // On the tool bar alone the shortcut would need the focus in the tool bar.
    tools->addAction(fullscreenAction);
}

void enter(QWidget* tools, QAction* dockAction, QAction* fullscreenAction, bool useNextScreen)
{
    const QRect screen = target(tools, useNextScreen);
    if (dockAction)
        dockAction->trigger();
    tools->setParent(nullptr);
    fullscreenAction->setIcon(QIcon(":/icon/embbedpan"));
    if (!screen.isNull())
        tools->setGeometry(screen);
    tools->showFullScreen();
}

void leave(QWidget* tools, QWidget* host, QAction* dockAction, QAction* fullscreenAction)
{
    tools->showNormal();
    if (host)
    {
        if (auto* grid = qobject_cast<QGridLayout*>(host->layout()))
            grid->addWidget(tools, 0, 0, -1, -1);
        else
            tools->setParent(host);
        tools->show();
        // The full-screen window was the active one and is gone. When the
        // window manager had already focused the host's window, Qt sees no
        // change of focus window and leaves no window active: shortcuts bound
        // to a widget (the board's Ctrl+A) then find no focus widget until
        // another window has been active. Activate the host's window again.
        QWidget* window = host->window();
        if (QGuiApplication::focusWindow() == window->windowHandle() && QApplication::activeWindow() != window)
            QApplication::setActiveWindow(window);
    }
    fullscreenAction->setIcon(QIcon(":/icon/fullpan"));
    if (dockAction && !dockAction->isChecked())
        dockAction->trigger();
}

} // namespace ToolsFullscreen
