/*
 * Ties a window's visibility to a checkable action in both directions. Triggering the action shows
 * or closes the window, while the window's own events update the action's check mark, text and
 * icon. An event filter on the parent adds closing along with it.
 */
#include "widgets/WTool.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>

WTool::WTool(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    action = new QAction(windowIcon(), windowTitle(), this);
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, &WTool::OnShowHide);
    if (parent)
        parent->installEventFilter(this);
}

WTool::~WTool() = default;

void WTool::OnShowHide(bool show)
{
    if (show == isVisible())
        return;
    if (show)
    {
        if (isMinimized())
            showNormal();
        else
            setVisible(true);
    }
    else
        close();
}

bool WTool::event(QEvent* event)
{
    // Still null while the constructor creates the action, whose ChildAdded event already arrives
    // here.
    if (action)
    {
        switch (event->type())
        {
        case QEvent::Show:
            // setChecked does not emit triggered, so this does not call OnShowHide again.
            action->setChecked(true);
            break;
        case QEvent::Hide:
            // A minimized window still counts as shown, so its action stays checked.
            if (!isMinimized())
                action->setChecked(false);
            break;
        case QEvent::Close:
            // Unchecks the action and tells its users; the triggered(false)
            // comes back here as a close() that Qt ignores while closing.
            if (action->isChecked())
                action->activate(QAction::Trigger);
            break;
        case QEvent::WindowTitleChange:
            action->setText(windowTitle());
            break;
        case QEvent::WindowIconChange:
            action->setIcon(windowIcon());
            break;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

bool WTool::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Close)
        close();
    // The event is passed on, so the parent still handles its own close.
    return QWidget::eventFilter(watched, event);
}

void WTool::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    // Other keys stay here: they do not reach the parent.
}
