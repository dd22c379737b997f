// The hotspot editor's tool widget: a tool bar (Move, Fullscreen, the three
// drawing tools, Previous, Next) above the editor subwidget and its two
// scroll bars. It sets the editor's mode, asks the board for the previous or
// next panorama, and can leave its dock to fill a screen and come back.
#pragma once

#include "ui_WEditSpotTools.h"

#include "board/EditorTools.h"

class ORTPano;
class ORTProject;
class QAction;

class WEditSpotTools : public EditorTools
{
    Q_OBJECT

public:
    explicit WEditSpotTools(QWidget* parent = nullptr);

signals:
    void panoEditionNeeded(ORTPano* pano);

public slots:
    void onPushButtonPointSpot_clicked();
    void onPushButtonLensFlare_clicked();
    void onPushButtonMove_clicked();
    void onPushButtonPolySpot_clicked();
    void onPushButtonNextPano_clicked();
    void onPushButtonPrevPano_clicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    // A drawing tool's button: a second click on the active tool goes back to Move.
    void selectTool(int mode, QAction* tool);

public:
    Ui_WEditSpotToolsClass ui;           // ui.subwidget: the editor
    ORTProject* project = nullptr;       // not owned
    QAction* actionMove = nullptr;
    QAction* actionPolySpot = nullptr;
    QAction* actionPointSpot = nullptr;
    QAction* actionLensFlare = nullptr;
    QAction* actionPrevious = nullptr;
    QAction* actionNext = nullptr;
};
