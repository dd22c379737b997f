// What the add-pictures and open-project jobs need of the main window and its
// board, as two interfaces: the window implements JobWindow, the board
// JobBoard. Board items are opaque QObjects to the jobs.
//
// Threads: everything but JobBoard::addItem is called on the job's thread
// while the window is disabled; addItem is called on the GUI thread only (the
// jobs post it to guiObject()), so the board takes no lock.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

class ORTPano;
class ORTProject;
class QObject;
class QThread;

class JobBoard
{
public:
    virtual ~JobBoard() = default;
    // Screen pixels per board unit; fixed while a job runs.
    virtual double zoomFactor() const = 0;
    // The panorama's item, its board rectangle at the origin. May throw
    // ZException (the thumbnail locks the picture).
    virtual QObject* makeItem(ORTPano* pano) = 0;
    // Moves the item and its hotspot items.
    virtual void moveItemToThread(QObject* item, QThread* thread) = 0;
    // Moves the item's board rectangle by offset (board units).
    virtual void translateItem(QObject* item, QPoint offset) = 0;
    // Appends the item to the board. GUI thread only.
    virtual void addItem(QObject* item) = 0;
};

class JobWindow
{
public:
    virtual ~JobWindow() = default;
    virtual ORTProject* project() = 0;
    // Ownership passes to the window.
    virtual void setProject(ORTProject* project) = 0;
    virtual JobBoard* board() = 0;
    // Pictures are preloaded fitted into it.
    virtual QSize screenSize() const = 0;
    // Job errors; the window reads it only after the job's finished().
    virtual QString& errorText() = 0;
    // An object of the GUI thread: what the jobs make moves to its thread,
    // and items are handed to the board through its event queue.
    virtual QObject* guiObject() = 0;
};
