#pragma once

#include "ui_OrbistoTour.h"

#include "JobWindowBridge.h"

#include "board/BoardHost.h"
#include "export/THExportFlash.h"
#include "model/THAddPano.h"
#include "model/THOpenProject.h"

#include <QDir>
#include <QMainWindow>
#include <QPoint>
#include <QProgressDialog>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

class ORTProject;
class OrbistoSplash;
class UICentral;
class UIEditSpot;
class UIEditVisu3D;
class UIPanoProperties;
class UIProjectProperties;
class UISpotProperties;

// The main window: the tour board in the middle, the hotspot and 3D editors
// below, the project, panorama and hotspot properties on the right, and the
// three jobs (add pictures, open a project, export the tour) behind one modal
// progress dialog. The jobs reach the window through JobWindow, the board
// through BoardHost.
//
// One job at a time: while it runs the window is disabled and the dialog is
// the only input, which is what lets the job threads use project, central and
// errorText directly.
class OrbistoTour : public QMainWindow, public JobWindowBridge, public BoardHost {
    Q_OBJECT
public:
    // The command line comes through argc and argv: a first argument ending
    // in "ort" is opened before the constructor returns.
    OrbistoTour(int& argc, char** argv);
    ~OrbistoTour() override;

    // "Orbisto Tour V" and the first three parts of the version, then a blank.
    static QString makeBaseTitle(const QString& version);
    // The path with its extension replaced by extension, or with it appended.
    static QString changeExtension(const QString& path, const QString& extension);

    // BoardHost, also the commands' entries.
    void openProject(const QString& file) override;
    void addPanoramas(const QStringList& files, const QPoint& start) override;
    void raiseDock(Dock dock) override;
    bool askToSaveProject() override;

    // JobWindow: the board and the GUI-thread object of the jobs.
    void setProject(ORTProject* newProject) override;
    JobBoard* board() override;
    QObject* guiObject() override;

    // The folder file dialogs start in, copied into the property docks.
    void setCurrentDirectory(const QDir& directory);
    void updateWindowTitle();
    // Writes the project file (extension "ort"); a failure shows the "Error"
    // box and leaves the old file, the project's path and "*" as they were.
    void saveProject(const QString& file);
    // The online help page: a translated text, a page beside the program
    // unless it is a full address.
    QUrl helpAddress() const;
    // Opens a help page in the system's browser; a page that cannot be opened
    // gets an error box with its address.
    void openHelp(const QUrl& address);
    // A job runs (or its end is still to be handled).
    bool jobActive() const;
    // Deletes the project once nothing uses it any more (board, docks,
    // editors, the preview's face thread); project is null afterwards.
    void dropProject();
    // A file chosen as chosen is written as path: when the two differ and
    // path exists, asks whether to replace it. True to go on.
    bool confirmReplace(const QString& chosen, const QString& path);

public slots:
    void on_actionAbout_triggered();
    void on_actionOpen_Project_triggered();
    void on_actionSave_Project_triggered();
    void on_actionSave_Project_As_triggered();
    void on_actionClose_Project_triggered();
    void on_actionExit_triggered();
    void on_actionHelp_triggered();
    void on_actionExport_Flash_triggered();
    void on_actionAdd_Panorama_triggered();
    void threadedJobFinished();
    void projectHasBeenModified();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    ORTProject* jobProject() override { return project; }
    QSize jobScreenSize() const override { return screenSize; }
    QString& jobErrorText() override { return errorText; }

private:
    // Disables the window, starts the job and runs the progress dialog.
    void runJob(THJob& job, const QString& title);
    // The project's connections to the docks and the window.
    void connectProject();

public:
    Ui_OrbistoTourClass ui;
    QWidget* instanceWindow = nullptr;         // owned, never shown
    UICentral* central = nullptr;
    UIEditSpot* editSpotDock = nullptr;
    UIEditVisu3D* editVisu3DDock = nullptr;
    UIProjectProperties* projectDock = nullptr;
    UIPanoProperties* panoDock = nullptr;
    UISpotProperties* spotDock = nullptr;
    OrbistoSplash* splash = nullptr;
    QString baseTitle;
    ORTProject* project = nullptr;             // owned; null only while an open job reads
    THOpenProject openJob;
    THAddPano addJob;
    THExportFlash exportJob;
    bool projectReplaced = false;              // a new project waits for its connections
    QString errorText;                         // the last job's failures
    bool modified = false;
    QSize screenSize{-1, -1};
    QSettings settings;
    QDir currentDirectory;
    QProgressDialog progressDialog;
};
