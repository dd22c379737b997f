#pragma once

#include "model/ORTProject.h"
#include "ui_UIPanoProperties.h"

#include <QDir>
#include <QDockWidget>

// The "Panorama Properties" dock: shows the panoramas selected on the board
// and writes every edit into each of them.
class UIPanoProperties : public QDockWidget
{
    Q_OBJECT

public:
    explicit UIPanoProperties(QWidget* parent = nullptr);
    ~UIPanoProperties() override;

    void updateSizeLabel();
    void updateNadirScale();
    void updateNadirFile();

    PanoVector selection;
    QDir currentDirectory;
    Ui_UIPanoPropertiesClass ui;

public slots:
    void on_pushButtonOptimalSize_clicked();
    void on_lineEditName_editingFinished();
    void onPushButtonRemoveNadir_clicked();
    void onPushButtonSelectNadir_clicked();
    void on_doubleSpinBoxNadirScale_editingFinished();
    void on_lineEditNadirFile_editingFinished();
    void on_doubleSpinBoxMaxFov_editingFinished();
    void on_doubleSpinBoxMinFov_editingFinished();
    void on_doubleSpinBoxStartFov_editingFinished();
    void on_doubleSpinBoxStartPitch_editingFinished();
    void on_doubleSpinBoxStartYaw_editingFinished();
    void on_doubleSpinBoxPhi_editingFinished();
    void on_doubleSpinBoxVFov_editingFinished();
    void on_doubleSpinBoxHFov_editingFinished();
    void on_spinBoxJpegQuality_editingFinished();
    void on_spinBoxMaxPreviewSize_editingFinished();
    void on_spinBoxFaceWidth_editingFinished();
    void updateSelection(PanoVector panos);
    void setFloatingSize(bool floating);
    void setStartPosition(double yaw, double pitch, double fov);
    void setMinFov(double value);
    void setMaxFov(double value);

private:
    // Dock-initiated runs of an editing slot write whatever the field holds.
    bool acts(const QAbstractSpinBox* field) const;
    bool acts(const QLineEdit* field) const;
    // Writes the field into every selected panorama when it acts.
    template <typename Field, typename Value>
    bool writeField(Field* field, void (ORTPano::*setter)(Value));
    void refreshFaceWidth();
    int smallestMaximumFaceSize() const;

    bool dockRun = false;
};
