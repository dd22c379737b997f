#pragma once

#include "model/ORTProject.h"
#include "ui_UIProjectProperties.h"
#include "widgets/WPosition.h"

#include <QDir>
#include <QDockWidget>

class UIHelp;

// The "Project Properties" dock: the tour-wide options of one project, each
// change written straight into it.
class UIProjectProperties : public QDockWidget
{
    Q_OBJECT

public:
    explicit UIProjectProperties(QWidget* parent = nullptr);
    ~UIProjectProperties() override;

    // Shows p; null disables the dock and keeps the fields.
    void setProject(ORTProject* p);

    // The folder the template list is read from when a dock is built;
    // empty: the program's folder + "/Templates/html".
    static void setTemplateFolder(const QString& folder);
    static QString templateFolder();

    ORTProject* project = nullptr;
    QDir currentDirectory;
    UIHelp* help = nullptr;
    Ui_UIProjectPropertiesClass ui;

public slots:
    void on_checkBoxAutoRotation_stateChanged(int state);
    void on_checkBoxFullScreenButton_stateChanged(int state);
    void on_checkBoxNavigation_stateChanged(int state);
    void on_checkBoxPanoList_stateChanged(int state);
    void on_checkBoxEmbeddedXML_stateChanged(int state);
    void on_checkBoxEmbedded_stateChanged(int state);
    void onWidgetPanoListPosition_currentPositionChanged(WPosition::Position position);
    void onWidgetLogoPosition_currentPositionChanged(WPosition::Position position);
    void on_lineEditLogo_editingFinished();
    void on_lineEditLogoLink_editingFinished();
    void onPushButtonSelectLogo_clicked();
    void onPushButtonRemoveLogo_clicked();
    void on_comboBoxPano_currentIndexChanged(int index);
    void on_comboBoxHtmlTemplate_currentIndexChanged(int index);
    void updatePanoList(PanoVector panos);
    void setFloatingSize(bool floating);

private:
    void fillPanoList(const PanoVector& panos, ORTPano* selected);
    void selectTemplate(const QString& name);
    void updateLogoEnabled();

    bool dockRun = false;   // the logo field writes only in the dock's own runs
    int missingTemplate = -1;  // index of the entry of a template not on this machine
};
