#pragma once

#include "ui_UIEditSpot.h"

#include <QDockWidget>

// The "Hotspot Editor" dock: hosts the hotspot editor's tool widget
// (ui.subwidget, the editor itself being ui.subwidget->ui.subwidget) and hands
// it the dock's toggle action and the screen rule for full screen.
class UIEditSpot : public QDockWidget
{
    Q_OBJECT

public:
    explicit UIEditSpot(QWidget* parent = nullptr);
    // A tool widget detached in full screen is no child of the dock: it goes
    // with the dock all the same.
    ~UIEditSpot() override;

public slots:
    // Floating: three fifths of the main window's width (less 20 pixels), two
    // fifths of its height.
    void setFloatingSize(bool floating);

protected:
    void showEvent(QShowEvent* e) override;

public:
    Ui_UIEditSpotClass ui;
};
