#include "OrbistoTour.h"

#include "ApplicationVersion.h"

#include "widgets/RichWhatsThis.h"

#include <QGuiApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QToolBar>
#include <QWhatsThis>

OrbistoTour::OrbistoTour(int&, char**)
    : QMainWindow(nullptr),
      settings("Zarvo", "OrbistoTour"),
      currentDirectory(QString()),
      progressDialog(this)
{
    // Qt 5 shows a progress dialog on its own four seconds after it is built;
    // this one shows only while a job runs.
    progressDialog.reset();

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
    ui.mainToolBar->insertAction(ui.actionClose_Project, saveButton);
}

OrbistoTour::~OrbistoTour() = default;

QString OrbistoTour::makeBaseTitle(const QString& version)
{
    const QStringList parts = version.split(QRegularExpression("[\\., ]"), Qt::KeepEmptyParts);
    auto part = [&parts](int i) { return i < parts.size() ? parts[i] : QString(); };
    return QString("%1 V%2.%3.%4 %5").arg("Orbisto Tour", part(0), part(1), part(2), QString());
}
