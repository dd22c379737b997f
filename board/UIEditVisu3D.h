// The "3D Editor" dock: hosts the 3D editor's tool widget (ui.subwidget) and
// hands it the dock's toggle action and the screen rule for full screen.
#pragma once

#include "ui_UIEditVisu3D.h"

#include <QDockWidget>

class UIEditVisu3D : public QDockWidget
{
    Q_OBJECT

public:
    explicit UIEditVisu3D(QWidget* parent = nullptr);
    // A tool widget detached in full screen is no child of the dock: it goes
    // with the dock all the same.
    ~UIEditVisu3D() override;

public slots:
    // Floating: two fifths of the main window (less 20 pixels wide).
    void setFloatingSize(bool floating);

protected:
    void showEvent(QShowEvent* e) override;

public:
    Ui_UIEditVisu3DClass ui;
};
