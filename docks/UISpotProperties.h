/*
 * Declares the dock's slots: some take edits from the form's fields to ORTSpot setters, others
 * bring the panorama list, the selection and a destination in from outside. Slots starting with
 * on_ follow Qt's name-based connection pattern, so renaming a widget in the form breaks the link
 * without a compile error. Names such as onPushButtonSelectObject_clicked lack that prefix and
 * need an explicit connect.
 */
#pragma once

#include "model/ORTProject.h"
#include "ui_UISpotProperties.h"
#include "widgets/WPosition.h"

#include <QColor>
#include <QDir>
#include <QDockWidget>

class UIHelp;

// The "Hotspot Properties" dock: the link and display of the hotspots
// selected on the board, every edit written into each of them.
class UISpotProperties : public QDockWidget
{
    Q_OBJECT

public:
    explicit UISpotProperties(QWidget* parent = nullptr);
    ~UISpotProperties() override;

    SpotVector selection;
    QDir currentDirectory;
    UIHelp* help = nullptr;
    Ui_UISpotPropertiesClass ui;

signals:
    void spotEditionNeeded(ORTSpot* spot);

public slots:
    void on_spinBoxEmbbededHeight_editingFinished();
    void on_spinBoxEmbbededWidth_editingFinished();
    void on_lineEditEmbbededObject_editingFinished();
    void on_doubleSpinBoxStartFov_editingFinished();
    void on_doubleSpinBoxStartPitch_editingFinished();
    void on_doubleSpinBoxStartYaw_editingFinished();
    void on_lineEditHtml_editingFinished();
    void on_checkBoxVisible_clicked();
    void on_checkBoxZoomIn_clicked();
    void onPushButtonRemoveObject_clicked();
    void onPushButtonSelectObject_clicked();
    void onPushButtonSelectEmbbededObject_clicked();
    void onPushButtonRemoveEmbbededObject_clicked();
    void onWidgetEmbbededPosition_currentPositionChanged(WPosition::Position position);
    void on_lineEditDisplayedObject_editingFinished();
    void on_lineEditTooltip_editingFinished();
    void onColorChanged(QColor color, bool rgbChanged, bool alphaChanged);
    void on_lineEditUrl_editingFinished();
    void on_comboBoxPano_currentIndexChanged(int index);
    void updatePanoList(PanoVector panos);
    void updateSelection(SpotVector spots);
    void setLinkOptionsEnabled(bool on);
    // A call that gives only the flag means an object file; for another link kind the caller
    // passes the kind itself.
    void setEmmbeddedOptionsEnabled(bool on, ORTSpot::UrlType kind = ORTSpot::ObjectFile);
    void setFloatingSize(bool floating);
    void setDestinationPosition(double yaw, double pitch, double fov);

private:
    // The setter comes as a member pointer, so one body can serve several double properties of
    // ORTSpot, and Field may be a different widget class per call. Being a template, its
    // definition must be visible wherever it is used.
    template <typename Field>
    bool writeDestination(Field* field, void (ORTSpot::*setter)(double));
    template <typename Field>
    bool writeEmbedded(Field* field, void (ORTSpot::*setter)(int));
    // A URL, HTML or object link typed or chosen: kind 1, 2 or 3.
    void writeLinkText(QLineEdit* field, ORTSpot::UrlType kind);
    void writeObject(const QString& file);
    QString objectFilter() const;

    bool dockRun = false;
};
