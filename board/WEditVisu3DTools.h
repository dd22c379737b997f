// The 3D editor's tool widget: a tool bar (Fullscreen, Previous, Next), the
// preview widgetGL and the camera's yaw, pitch and field-of-view boxes, kept
// in step with the preview both ways. It relays the board's requests to the
// preview, asks the board for the previous or next panorama, and can leave its
// dock to fill a screen and come back.
#pragma once

#include "ui_WEditVisu3DTools.h"

#include "board/EditorTools.h"

class ORTPano;
class ORTProject;
class ORTSpot;
class QAction;

class WEditVisu3DTools : public EditorTools
{
    Q_OBJECT

public:
    explicit WEditVisu3DTools(QWidget* parent = nullptr);

signals:
    void cameraChanged(double yaw, double pitch, double fov);
    void editPano(ORTPano* pano);
    void editSpot(ORTSpot* spot);
    void panoEditionNeeded(ORTPano* pano);

public slots:
    void on_doubleSpinBoxCurrentPitch_valueChanged(double);
    void on_doubleSpinBoxCurrentYaw_valueChanged(double);
    void on_doubleSpinBoxCurrentFov_valueChanged(double);
    void updateCamera(double yaw, double pitch, double fov);
    void onPushButtonNextPano_clicked();
    void onPushButtonPrevPano_clicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void emitCamera();

public:
    Ui_WEditVisu3DToolsClass ui;
    ORTProject* project = nullptr;       // not owned
    QAction* actionPrevious = nullptr;
    QAction* actionNext = nullptr;
};
