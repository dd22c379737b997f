// The height the main window gives the editors at its foot and the property
// docks beside the board.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>

class QDockWidget;
class QMainWindow;
class QWidget;

// The editors keep their preferred height while every property dock holds
// its whole form; where the window is too short for both, the editors give
// up height, down to their minimum, before a form has to scroll. Fitted
// whenever the window's size changes or a form grows, until the user moves a
// separator: from then on the split is the user's.
class DockSplit : public QObject
{
public:
    DockSplit(QMainWindow* window, const QList<QDockWidget*>& editors, const QList<QDockWidget*>& properties);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void schedule();
    void fit();
    // The tallest the dock's form has been: fields that come and go with the
    // selection keep their room, so the editors do not jump as it changes.
    int formHeight(QDockWidget* dock);

    QMainWindow* window;
    QList<QDockWidget*> editors;
    QList<QDockWidget*> properties;
    QHash<QWidget*, int> tallest;
    bool scheduled = false;
    bool byUser = false;
};
