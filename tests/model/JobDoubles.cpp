/*
 * Stands in for the window and board that jobs talk to: every board call is first logged through
 * note with its calling thread, and the board frees its added items, the window its current
 * project.
 */
#include "JobDoubles.h"

#include "core/ZException.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

double FakeBoard::zoomFactor() const
{
    // Logging a read still changes calls, hence the cast from const.
    const_cast<FakeBoard*>(this)->note("zoomFactor");
    return zoom;
}

QObject* FakeBoard::makeItem(ORTPano* pano)
{
    note("makeItem");
    // The call is noted before the throw, but no item exists yet, so none leaks.
    if (failFor.contains(QFileInfo(pano->File).fileName()))
        throw ZException("item failed for " + pano->File.toStdString(), "FakeBoard");
    FakeItem* item = new FakeItem;
    item->pano = pano;
    item->thumbnail = pano->thumbnail(QSize(600, 300));
    // A 600 x 300 thumbnail gives 150 x 75.
    item->boardRect = QRect(QPoint(0, 0), item->thumbnail.size() / 4);
    return item;
}

void FakeBoard::moveItemToThread(QObject* item, QThread* thread)
{
    note("moveItemToThread");
    item->moveToThread(thread);
}

void FakeBoard::translateItem(QObject* item, QPoint offset)
{
    note("translateItem");
    static_cast<FakeItem*>(item)->boardRect.translate(offset);
}

void FakeBoard::addItem(QObject* item)
{
    note("addItem");
    added.append(static_cast<FakeItem*>(item));
}

FakeBoard::~FakeBoard()
{
    qDeleteAll(added);
}

void FakeBoard::note(const QString& what)
{
    std::lock_guard<std::mutex> locker(m_mutex);
    calls.append({what, QThread::currentThread()});
}

FakeWindow::FakeWindow() = default;

FakeWindow::~FakeWindow()
{
    delete current;
}

void FakeWindow::setProject(ORTProject* project)
{
    ++projectsSet;
    delete current;
    current = project;
}
