// What the board asks of the window that holds it: opening a dropped project,
// adding dropped pictures and raising a property dock. The main window
// implements it; the board reaches it through its parent and skips the calls
// when the parent is not one.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

class BoardHost
{
public:
    enum Dock
    {
        ProjectDock,
        PanoDock,
        SpotDock
    };

    virtual ~BoardHost() = default;

    // Offers to save a modified project; false when the user cancels.
    virtual bool askToSaveProject() = 0;
    virtual void openProject(const QString& file) = 0;
    // Adds the pictures, the first placed at start (board units).
    virtual void addPanoramas(const QStringList& files, const QPoint& start) = 0;
    virtual void raiseDock(Dock dock) = 0;
};
