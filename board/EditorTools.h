// What the two editors' tool widgets (hotspot editor, 3D preview) share:
// leaving their dock's grid to fill a screen and coming back (Fullscreen
// action, Ctrl+F, a close of the full-screen window, the dock shown again).
#pragma once

#include <QRect>
#include <QWidget>

class QAction;

class EditorTools : public QWidget
{
    Q_OBJECT

public:
    // Brings the widget back from full screen; docked, nothing.
    void leaveFullscreen();
    // The screen full screen goes to now (ToolsFullscreen::target).
    QRect fullscreenTarget() const;
    bool isFullscreen() const { return fullscreen; }

public slots:
    void onPushButtonFullscreen_clicked();

protected:
    // parent: the grid's widget, which takes the widget back from full screen.
    explicit EditorTools(QWidget* parent);
    // Closing the full-screen window puts the widget back into its dock.
    void closeEvent(QCloseEvent* e) override;

public:
    QWidget* host = nullptr;             // takes the widget back from full screen; not owned
    bool useNextScreen = false;
    bool fullscreen = false;             // detached from the host, filling a screen
    QAction* dockAction = nullptr;       // the dock's toggle-view action; not owned
    QAction* actionFullscreen = nullptr; // gets Ctrl+F through ToolsFullscreen::bindShortcut
};
