// Helpers for the hotspot editor's input tests: an editor whose fitted
// picture is 1000 x 500, and mouse and key events sent straight to it. The
// pointer is put where a release happens, since the editor reads it there.
#pragma once

#include "EditSpotTestSupport.h"

#include "model/ORTSpot.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

// A host that counts the double clicks the editor passes on.
class ClickHost : public QWidget
{
public:
    int doubleClicks = 0;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        ++doubleClicks;
        event->accept();
    }
};

// An editor without scroll bars showing a 200 x 100 picture fetched at
// 1920 x 960: its fit is the picture rectangle (0, 0, 1000, 500).
struct InputEditor
{
    InputEditor()
    {
        WEditSpot::setSourceSize(QSize(1920, 1080));
        host.resize(1000, 500);
        host.move(0, 0);
        editor = new WEditSpot(&host);
        editor->resize(1000, 500);
        host.show();
        QApplication::processEvents();
    }
    ~InputEditor()
    {
        // No override cursor outlives a test.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
    // Screen point of a normalised point, without rotation.
    QPoint at(double nx, double ny) const
    {
        const QRect r = editor->pictureRect();
        return QPoint(qRound(r.left() + nx * (r.right() - r.left())), qRound(r.top() + ny * (r.bottom() - r.top())));
    }
    void send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, p, editor->mapToGlobal(p), button, held, Qt::NoModifier);
        QApplication::sendEvent(editor, &event);
    }
    void move(QPoint p, Qt::MouseButtons held = Qt::NoButton) { send(QEvent::MouseMove, p, Qt::NoButton, held); }
    void press(QPoint p, Qt::MouseButton button = Qt::LeftButton) { send(QEvent::MouseButtonPress, p, button, button); }
    void release(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        QCursor::setPos(editor->mapToGlobal(p));
        send(QEvent::MouseButtonRelease, p, button, Qt::NoButton);
    }
    // Pointer over p, then pressed and released there.
    void click(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        move(p);
        press(p, button);
        release(p, button);
    }
    void drag(QPoint from, QPoint to)
    {
        move(from);
        press(from);
        move(to, Qt::LeftButton);
        release(to);
    }
    void key(QEvent::Type type, int key, bool autoRepeat = false)
    {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(editor, &event);
    }
    ORTSpot* hover() const { return WEditSpotTestAccess::hoverSpot(*editor); }
    QMenu* menu() { return WEditSpotTestAccess::menu(*editor); }
    // The context menu's "delete".
    void deleteFromMenu()
    {
        menu()->actions().first()->trigger();
        menu()->hide();
    }

    ClickHost host;
    WEditSpot* editor = nullptr;
};
