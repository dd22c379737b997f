#include "OrbistoTour.h"

#include "ApplicationVersion.h"
#include "DockSplit.h"
#include "OrbistoSplash.h"
#include "Prompts.h"

#include "board/ComputeCubeTextures.h"
#include "board/UICentral.h"
#include "board/UIEditVisu3D.h"
#include "board/WEditSpot.h"
#include "board/WEditSpotTools.h"
#include "board/WEditVisu3D.h"
#include "board/WEditVisu3DTools.h"
#include "docks/UIEditSpot.h"
#include "docks/UIPanoProperties.h"
#include "docks/UIProjectProperties.h"
#include "docks/UISpotProperties.h"
#include "export/SwfMovie.h"
#include "model/ORTProject.h"
#include "model/ProjectFile.h"
#include "widgets/HelpPage.h"
#include "widgets/RichWhatsThis.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QWhatsThis>
#include <QWhatsThisClickedEvent>

#include <zlib.h>

OrbistoTour::OrbistoTour(int& argc, char** argv)
    : QMainWindow(nullptr),
      openJob(this),
      addJob(this),
      exportJob(this),
      settings("Zarvo", "OrbistoTour"),
      currentDirectory(QString()),
      progressDialog(this)
{
    // Qt 5 shows a progress dialog on its own four seconds after it is built;
    // this one shows only while a job runs.
    progressDialog.reset();
    // Its label shows file paths and panorama names as they are.
    auto* progressLabel = new QLabel(&progressDialog);
    progressLabel->setTextFormat(Qt::PlainText);
    progressDialog.setLabel(progressLabel);

    ui.setupUi(this);

    baseTitle = makeBaseTitle(QString::fromLatin1(ApplicationVersion));

    screenSize = QGuiApplication::primaryScreen()->geometry().size();
    resize(int(screenSize.width() * 0.75), int(screenSize.height() * 0.75));

    ui.mainToolBar->setFocusPolicy(Qt::ClickFocus);

    struct Help {
        QAction* action;
        const char* icon;
        const char* text;
    };
    const Help helps[] = {
        {ui.actionAdd_Panorama, ":/icon/add", QT_TR_NOOP("Add a panorama picture")},
        {ui.actionExport_Flash, ":/icon/render", QT_TR_NOOP("Export the project in flash")},
        {ui.actionOpen_Project, ":/icon/open", QT_TR_NOOP("Open a project")},
        {ui.actionSave_Project, ":/icon/save", QT_TR_NOOP("Save the project")},
        {ui.actionSave_Project_As, ":/icon/save", QT_TR_NOOP("Save the project as")},
        {ui.actionClose_Project, ":/icon/close", QT_TR_NOOP("Close the project")},
        {ui.actionAbout, ":/icon/ort", QT_TR_NOOP("Informations about the Orbisto Tour")},
    };
    for (const Help& h : helps) {
        h.action->setIcon(QIcon(h.icon));
        setRichWhatsThis(h.action, tr(h.text), h.icon, "default", h.action->toolTip());
    }

    QAction* whatsThis = QWhatsThis::createAction(this);
    whatsThis->setIcon(QIcon(":/icon/what"));
    ui.mainToolBar->addSeparator();
    ui.mainToolBar->addAction(whatsThis);
    ui.menuHelp->insertAction(ui.actionAbout, whatsThis);

    // The tool bar's Save button offers Save and Save As in its drop-down menu.
    auto* saveButton = new QAction(QIcon(":/icon/save"), tr("Save Project"), this);
    auto* saveMenu = new QMenu(this);
    saveMenu->addAction(ui.actionSave_Project);
    saveMenu->addAction(ui.actionSave_Project_As);
    saveButton->setMenu(saveMenu);
    connect(saveButton, &QAction::triggered, this, &OrbistoTour::on_actionSave_Project_triggered);
    ui.mainToolBar->insertAction(ui.actionClose_Project, saveButton);

    // The lists travel between threads in queued signals.
    registerModelMetaTypes();

    auto* scrollArea = new QScrollArea(this);
    central = new UICentral(this, scrollArea);
    scrollArea->setWidgetResizable(true);
    scrollArea->setWidget(central);
    setCentralWidget(scrollArea);

    editSpotDock = new UIEditSpot(this);
    addDockWidget(Qt::BottomDockWidgetArea, editSpotDock);
    editVisu3DDock = new UIEditVisu3D(this);
    addDockWidget(Qt::BottomDockWidgetArea, editVisu3DDock);
    projectDock = new UIProjectProperties();
    addDockWidget(Qt::RightDockWidgetArea, projectDock);
    panoDock = new UIPanoProperties();
    addDockWidget(Qt::RightDockWidgetArea, panoDock);
    spotDock = new UISpotProperties();
    addDockWidget(Qt::RightDockWidgetArea, spotDock);
    // One tab group: hotspot, panorama, project, the last on top.
    tabifyDockWidget(spotDock, panoDock);
    tabifyDockWidget(panoDock, projectDock);
    // The editors give up height before a property form has to scroll.
    new DockSplit(this, {editSpotDock, editVisu3DDock}, {projectDock, panoDock, spotDock});

    // A toggle per dock, a separator, the tool bar's toggle. The pop-up menu
    // stays, a child of the window.
    ui.menuView->addActions(createPopupMenu()->actions());

    WEditSpotTools* spotTools = editSpotDock->ui.subwidget;
    WEditVisu3DTools* tools3D = editVisu3DDock->ui.subwidget;
    WEditVisu3D* preview = tools3D->ui.widgetGL;
    connect(central, &UICentral::panoEditionNeeded, spotTools->ui.subwidget, &WEditSpot::editPano);
    connect(central, &UICentral::panoEditionNeeded, tools3D, &WEditVisu3DTools::editPano);
    connect(spotTools, &WEditSpotTools::panoEditionNeeded, central, &UICentral::selectPano);
    connect(tools3D, &WEditVisu3DTools::panoEditionNeeded, central, &UICentral::selectPano);
    connect(central, &UICentral::spotEditionNeeded, tools3D, &WEditVisu3DTools::editSpot);
    connect(spotDock, &UISpotProperties::spotEditionNeeded, tools3D, &WEditVisu3DTools::editSpot);
    connect(central, &UICentral::selectedPanoChanged, panoDock, &UIPanoProperties::updateSelection);
    connect(central, &UICentral::selectedSpotChanged, spotDock, &UISpotProperties::updateSelection);
    connect(preview, &WEditVisu3D::updateStartPosition, panoDock, &UIPanoProperties::setStartPosition);
    connect(preview, &WEditVisu3D::updateMinFov, panoDock, &UIPanoProperties::setMinFov);
    connect(preview, &WEditVisu3D::updateMaxFov, panoDock, &UIPanoProperties::setMaxFov);
    connect(preview, &WEditVisu3D::updateDestinationPosition, spotDock, &UISpotProperties::setDestinationPosition);

    project = new ORTProject;
    connectProject();
    central->setProject(project);
    spotTools->project = project;
    tools3D->project = project;
    projectDock->setProject(project);

    for (THJob* job : {static_cast<THJob*>(&openJob), static_cast<THJob*>(&addJob), static_cast<THJob*>(&exportJob)}) {
        connect(job, &QThread::finished, this, &OrbistoTour::threadedJobFinished);
        connect(job, &THJob::setProgressMaximum, &progressDialog, &QProgressDialog::setMaximum);
        connect(job, &THJob::setProgressValue, &progressDialog, &QProgressDialog::setValue);
        connect(job, &THJob::setProgressLabelText, &progressDialog, &QProgressDialog::setLabelText);
        connect(&progressDialog, &QProgressDialog::canceled, job, &THJob::cancel);
    }

    showMaximized();

    setCurrentDirectory(QDir(settings.value("currentDirectory").toString()));

    if (argc > 1) {
        const QString file = QFile::decodeName(argv[1]);
        if (file.right(3).compare("ort", Qt::CaseInsensitive) == 0) {
            openProject(file);
            // The dialog closes when the job reaches its end or is cancelled,
            // maybe before the job's finished() has been handled: wait for the
            // finishing slot, which hands the project over.
            QEventLoop wait;
            while (projectReplaced)
                wait.processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

    swfSetCompressors(compress2, uncompress);

    modified = false;
    updateWindowTitle();

    splash = new OrbistoSplash(QPixmap(":/icon/splash"), Qt::WindowStaysOnTopHint);
    // Shown as soon as the event loop runs: a splash screen shown (or
    // repainted) before makes Qt run the pending events, which would reach a
    // window still being built, and the application, which has none yet.
    QTimer::singleShot(0, splash, [this] {
        splash->QWidget::repaint();
        splash->show(3000);
    });

    instanceWindow = new QWidget(nullptr);
    instanceWindow->setWindowTitle("Zarvo - OrbistoTour_Instance");
}

OrbistoTour::~OrbistoTour()
{
    settings.setValue("currentDirectory", currentDirectory.path());
    // The window refuses to close while a job runs, but the application can
    // still end then: a thread still running when its object goes takes the
    // process down, and the jobs read the project deleted below.
    THJob* const jobs[] = {&openJob, &addJob, &exportJob};
    for (THJob* job : jobs)
        job->cancel();
    for (THJob* job : jobs)
        job->wait();
    dropProject();
    delete instanceWindow;
    delete splash;
}

void OrbistoTour::dropProject()
{
    // The board's items, the docks and the editors point into the project.
    central->setProject(nullptr);
    projectDock->setProject(nullptr);
    editSpotDock->ui.subwidget->project = nullptr;
    editVisu3DDock->ui.subwidget->project = nullptr;
    // The preview lets go too, waiting for a face run still reading a panorama.
    editVisu3DDock->ui.subwidget->ui.widgetGL->visualizePano(nullptr);
    delete project;
    project = nullptr;
}

QString OrbistoTour::makeBaseTitle(const QString& version)
{
    const QStringList parts = version.split(QRegularExpression("[\\., ]"), Qt::KeepEmptyParts);
    auto part = [&parts](int i) { return i < parts.size() ? parts[i] : QString(); };
    return QString("%1 V%2.%3.%4 %5").arg("Orbisto Tour", part(0), part(1), part(2), QString());
}

QString OrbistoTour::changeExtension(const QString& path, const QString& extension)
{
    // A last dot followed only by letters (with their combining accents),
    // digits, underscores and blanks starts the extension; Qt 5's \w misses
    // combining accents.
    static const QRegularExpression last("\\.[\\p{L}\\p{M}\\p{N}_ ]*$");
    const QRegularExpressionMatch m = last.match(path);
    return (m.hasMatch() ? path.left(m.capturedStart()) : path) + "." + extension;
}

void OrbistoTour::connectProject()
{
    connect(project, &ORTProject::panoListChanged, projectDock, &UIProjectProperties::updatePanoList);
    connect(project, &ORTProject::panoListChanged, spotDock, &UISpotProperties::updatePanoList);
    connect(project, &ORTProject::hasBeenModified, this, &OrbistoTour::projectHasBeenModified);
}

void OrbistoTour::setProject(ORTProject* newProject)
{
    project = newProject;
}

JobBoard* OrbistoTour::board()
{
    return central;
}

QObject* OrbistoTour::guiObject()
{
    return this;
}

void OrbistoTour::raiseDock(Dock dock)
{
    switch (dock) {
    case ProjectDock:
        projectDock->raise();
        break;
    case PanoDock:
        panoDock->raise();
        break;
    case SpotDock:
        spotDock->raise();
        break;
    }
}

bool OrbistoTour::askToSaveProject()
{
    if (!modified)
        return true;
    const QMessageBox::StandardButton answer = Prompts::current().question(
        this, tr("Warning"), tr("Do you want to save changes to the project?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::No)
        return true;
    if (answer != QMessageBox::Yes)
        return false;
    // Goes on only once saved: a cancelled dialog, a refused replacement or a
    // failed write keep the project.
    on_actionSave_Project_triggered();
    return !modified;
}

bool OrbistoTour::confirmReplace(const QString& chosen, const QString& path)
{
    if (path == chosen || !QFileInfo::exists(path))
        return true;
    const QMessageBox::StandardButton answer = Prompts::current().question(
        this, tr("Warning"),
        tr("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(path)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void OrbistoTour::setCurrentDirectory(const QDir& directory)
{
    currentDirectory = directory;
    spotDock->currentDirectory = directory;
    projectDock->currentDirectory = directory;
    panoDock->currentDirectory = directory;
}

void OrbistoTour::updateWindowTitle()
{
    // No project while an open job reads its file.
    // "[*]" in a title is Qt's mark for the modified state; doubled it is
    // shown as written.
    QString name = project ? QFileInfo(project->fileName).fileName() : QString();
    name.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    setWindowTitle(baseTitle + " " + name + " " + (modified ? "*" : ""));
}

namespace {

// The width a window needs for the window manager to show its title whole:
// the title in the title bar's font, made bold as most window managers draw
// it, beside the window icon and the three buttons, each taken as a square
// as high as a title bar.
int titleWidth(const QWidget& window, const QString& title)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int bar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return QFontMetrics(font).horizontalAdvance(title) + 4 * bar;
}

}  // namespace

void OrbistoTour::runJob(THJob& job, const QString& title)
{
    setEnabled(false);
    progressDialog.setEnabled(true);
    progressDialog.setWindowTitle(title);
    // The dialog sizes itself for its label only.
    progressDialog.setMinimumWidth(titleWidth(progressDialog, title));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    job.start(QThread::InheritPriority);
    progressDialog.exec();
}

void OrbistoTour::addPanoramas(const QStringList& files, const QPoint& start)
{
    if (files.isEmpty())
        return;
    setCurrentDirectory(QFileInfo(files.first()).absoluteDir());
    addJob.files = files;
    addJob.startPoint = start;
    runJob(addJob, tr("Add Panorama"));
}

void OrbistoTour::openProject(const QString& file)
{
    if (file.isEmpty())
        return;
    setCurrentDirectory(QFileInfo(file).absoluteDir());
    dropProject();
    projectReplaced = true;
    openJob.file = file;
    runJob(openJob, tr("Opening project"));
}

void OrbistoTour::on_actionAdd_Panorama_triggered()
{
    const QStringList files = Prompts::current().openFileNames(
        this, tr("Add picture"), currentDirectory.absolutePath(),
        tr("Pictures") + " (*.png *.jpg *.jpeg *.tif *.tiff)\n" + tr("Any files") + " (*)");
    addPanoramas(files, QPoint(10, 10));
}

void OrbistoTour::on_actionExport_Flash_triggered()
{
    const QString start = project->exportFile.isEmpty() ? currentDirectory.absolutePath() : project->exportFile;
    const QString chosen =
        Prompts::current().saveFileName(this, tr("Export in Flash"), start, tr("Flash") + " (*.swf)");
    // A cancelled dialog would otherwise become ".swf" in the working folder.
    if (chosen.isEmpty())
        return;
    const QString path = changeExtension(chosen, "swf");
    // The dialog confirmed the name typed, not the one written.
    if (!confirmReplace(chosen, path))
        return;
    project->setExportFile(path);
    setCurrentDirectory(QFileInfo(path).absoluteDir());
    exportJob.outputPath = path;
    exportJob.project = project;
    runJob(exportJob, tr("Exporting in Flash"));
}

void OrbistoTour::threadedJobFinished()
{
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (projectReplaced) {
        // An open job always hands over a project; Close puts an empty one.
        if (!project)
            project = new ORTProject;
        connectProject();
        central->setProject(project);
        projectDock->setProject(project);
        editSpotDock->ui.subwidget->project = project;
        editVisu3DDock->ui.subwidget->project = project;
        project->updatePanoList();
        projectReplaced = false;
        // Filling the project dock wrote into the project.
        modified = false;
        updateWindowTitle();
    }
    central->adjustBoardSize();
    if (!errorText.isEmpty()) {
        Prompts::current().critical(this, tr("Error"), errorText);
        errorText.clear();
    }
    progressDialog.reset();
}

void OrbistoTour::projectHasBeenModified()
{
    modified = true;
    updateWindowTitle();
}

bool OrbistoTour::jobActive() const
{
    return !isEnabled() || openJob.isRunning() || addJob.isRunning() || exportJob.isRunning() || projectReplaced;
}

void OrbistoTour::saveProject(const QString& file)
{
    if (file.isEmpty())
        return;
    setCurrentDirectory(QFileInfo(file).absoluteDir());
    const QString path = changeExtension(file, "ort");
    // The dialog confirmed the name typed, not the one written.
    if (!confirmReplace(file, path))
        return;
    const QByteArray document = ProjectFile::buildDocument(*project, currentDirectory, central->panoPositions());
    QString error;
    // Written beside the old file and renamed over it: a failure leaves the
    // old file, and the project stays unsaved.
    if (!ProjectFile::writeDocument(document, path, &error)) {
        Prompts::current().critical(this, tr("Error"), error);
        return;
    }
    project->setFileName(path);
    modified = false;
    updateWindowTitle();
}

void OrbistoTour::on_actionSave_Project_As_triggered()
{
    const QString start = project->fileName.isEmpty() ? currentDirectory.absolutePath() : project->fileName;
    saveProject(Prompts::current().saveFileName(this, tr("Save project"), start, tr("Project") + " (*.ort)"));
}

void OrbistoTour::on_actionSave_Project_triggered()
{
    if (project->fileName.isEmpty())
        on_actionSave_Project_As_triggered();
    else
        saveProject(project->fileName);
}

void OrbistoTour::on_actionOpen_Project_triggered()
{
    if (!askToSaveProject())
        return;
    openProject(Prompts::current().openFileName(this, tr("Open project"), currentDirectory.absolutePath(),
                                                tr("Project") + " (*.ort)"));
}

void OrbistoTour::on_actionClose_Project_triggered()
{
    if (!askToSaveProject())
        return;
    dropProject();
    project = new ORTProject;
    projectReplaced = true;
    threadedJobFinished();
}

void OrbistoTour::on_actionExit_triggered()
{
    close();
}

void OrbistoTour::closeEvent(QCloseEvent* event)
{
    // The modal progress dialog keeps input away while a job runs, but the
    // window manager's close still arrives: the job works on the project.
    if (jobActive() || !askToSaveProject()) {
        event->ignore();
        return;
    }
    // A tool widget shown full screen is a window of its own.
    for (QWidget* tools : {static_cast<QWidget*>(editSpotDock->ui.subwidget),
                           static_cast<QWidget*>(editVisu3DDock->ui.subwidget)})
        if (!tools->parentWidget())
            tools->close();
    QMainWindow::closeEvent(event);
}

QUrl OrbistoTour::helpAddress() const
{
    const QString text = tr("Help/index.html");
    const QUrl url(text);
    if (!url.isRelative())
        return url;
    return QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/" + text);
}

void OrbistoTour::openHelp(const QUrl& address)
{
    QString failure;
    if (!HelpPage::open(address, &failure))
        Prompts::current().critical(this, tr("Error"), failure);
}

void OrbistoTour::on_actionHelp_triggered()
{
    openHelp(helpAddress());
}

void OrbistoTour::on_actionAbout_triggered()
{
    splash->QWidget::repaint();
    splash->show(0);
}

bool OrbistoTour::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WhatsThisClicked: {
        const QString href = static_cast<QWhatsThisClickedEvent*>(event)->href();
        // The link's bubble (a pop-up) holds the keyboard until it is
        // deleted, after this handler: it goes first and lets go of the keys,
        // so that an error box gets them.
        if (QWidget* bubble = QApplication::activePopupWidget()) {
            bubble->releaseKeyboard();
            bubble->close();
        }
        openHelp(href == "default" ? helpAddress() : QUrl(href));
        return true;
    }
    case QEvent::FileOpen:
        // Not input, so it comes during a job too, or while a command waits
        // in a dialog: either holds the project that opening would delete.
        if (!jobActive() && !QApplication::activeModalWidget() && askToSaveProject())
            openProject(static_cast<QFileOpenEvent*>(event)->file());
        return QMainWindow::event(event);
    default:
        return QMainWindow::event(event);
    }
}
