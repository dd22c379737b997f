/*
 * Watches the main window and the property forms through an event filter and, on a resize, show or
 * layout request, queues one deferred pass that shifts height between the bottom docks and the
 * side docks. The pass finds the form that lacks most against its scroll viewport and moves the
 * bottom docks by that amount, within limits. A press on a separator sets byUser, which stops both
 * the queueing and the pass.
 */
#include "DockSplit.h"

#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace
{

QWidget* formOf(QDockWidget* dock)
{
    auto* area = qobject_cast<QScrollArea*>(dock->widget());
    return area ? area->widget() : nullptr;
}

} // namespace

DockSplit::DockSplit(QMainWindow* window, const QList<QDockWidget*>& editors, const QList<QDockWidget*>& properties)
    : QObject(window), window(window), editors(editors), properties(properties)
{
    window->installEventFilter(this);
    // Only forms already inside their docks at this point are watched.
    for (QDockWidget* dock : properties)
        if (QWidget* form = formOf(dock))
            form->installEventFilter(this);
}

bool DockSplit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window)
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            schedule();
        // The window itself is pressed only between its parts: on a separator.
        else if (event->type() == QEvent::MouseButtonPress &&
                 !window->childAt(static_cast<QMouseEvent*>(event)->pos()))
            byUser = true;
    }
    else if (event->type() == QEvent::LayoutRequest)
        schedule();
    return false;
}

// After the layouts have taken the new sizes.
void DockSplit::schedule()
{
    if (scheduled || byUser)
        return;
    scheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before fit(), so that a layout request raised by its resize can queue another
        // pass.
        scheduled = false;
        fit();
    });
}

int DockSplit::formHeight(QDockWidget* dock)
{
    QWidget* form = formOf(dock);
    if (!form)
        return 0;
    int& height = tallest[form];
    height = std::max(height, form->minimumSizeHint().height());
    return height;
}

void DockSplit::fit()
{
    // Checked again, since a separator may be pressed between queueing and the timer.
    if (byUser || !window->isVisible())
        return;
    // The editors docked at the foot, side by side.
    QList<QDockWidget*> below;
    int height = 0;
    int minimum = 0;
    int preferred = 0;
    for (QDockWidget* dock : editors)
    {
        if (dock->isHidden() || dock->isFloating() || window->dockWidgetArea(dock) != Qt::BottomDockWidgetArea)
            continue;
        below << dock;
        height = std::max(height, dock->height());
        minimum = std::max({minimum, dock->minimumSizeHint().height(), dock->minimumHeight()});
        preferred = std::max(preferred, dock->sizeHint().height());
    }
    if (below.isEmpty())
        return;
    // What the property docks beside the board lack for their whole forms
    // (negative: what they have to spare). Tabbed docks share one place,
    // which must hold the tallest of their forms.
    int lack = INT_MIN;
    const QRect inside(QPoint(0, 0), window->size());
    for (QDockWidget* dock : properties)
    {
        const Qt::DockWidgetArea area = window->dockWidgetArea(dock);
        auto* scroll = qobject_cast<QScrollArea*>(dock->widget());
        // A dock behind another tab is not hidden but lies outside the window's rectangle, so only
        // the front tab's viewport is measured.
        if (!scroll || dock->isHidden() || dock->isFloating() || !inside.intersects(dock->geometry()) ||
            (area != Qt::LeftDockWidgetArea && area != Qt::RightDockWidgetArea))
            continue;
        int need = formHeight(dock);
        for (QDockWidget* other : window->tabifiedDockWidgets(dock))
            if (properties.contains(other))
                need = std::max(need, formHeight(other));
        lack = std::max(lack, need - scroll->viewport()->height());
    }
    if (lack == INT_MIN)
        return;
    // With height 300, minimum 150 and preferred 320, a lack of 60 gives 240, a lack of 200 stops
    // at 150, and 50 to spare (lack -50) stops at 320. Editors already above their preferred
    // height shrink only when a form lacks room.
    const int target = std::max(minimum, std::min(height - lack, std::max(height, preferred)));
    if (target != height)
        window->resizeDocks(below, QList<int>::fromVector(QVector<int>(below.size(), target)), Qt::Vertical);
}
