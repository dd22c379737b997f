// Runs main's function with checks posted into its event loop: the application
// object, the signal set-up, the main window's form, actions, help texts and
// title, the file-open redirection, and the order of shutdown. The checks end
// the loop with exit(7).
#include "app/OrbistoTour.h"
#include "app/QApplicationORT.h"
#include "app/RunApplication.h"
#include "PromptsDouble.h"

#include "imagefiles/ImageDefCache2.h"
#include "widgets/RichWhatsThis.h"

#include <QDockWidget>
#include <QDesktopServices>
#include <QFileOpenEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>
#include <QWhatsThis>
#include <QtTest>

#include <csignal>
#include <cstdio>

namespace {

QApplicationORT* ortApp()
{
    return static_cast<QApplicationORT*>(QCoreApplication::instance());
}

// Looked up on each call and not cached: the pointer is null while the file-open check has it
// cleared.
OrbistoTour* window()
{
    return ortApp()->mainWindow;
}

// Entries of a menu or tool bar: object names, "|" for separators, the text
// of the actions without a name.
QStringList entries(const QList<QAction*>& actions)
{
    QStringList names;
    // Separators are tested first, since they often have neither name nor text and would otherwise
    // appear as empty strings.
    for (QAction* a : actions)
        names << (a->isSeparator() ? QString("|") : !a->objectName().isEmpty() ? a->objectName() : a->text());
    return names;
}

// Takes the addresses the Help command would hand to a browser.
class UrlSink : public QObject {
    Q_OBJECT
public:
    // The handler is called by slot name, so open must stay a slot with a single QUrl argument.
    // While the sink lives, file addresses end here and no browser starts.
    UrlSink() { QDesktopServices::setUrlHandler("file", this, "open"); }
    // Qt keeps a pointer to the handler object, so it has to be unregistered before the sink goes
    // away.
    ~UrlSink() override { QDesktopServices::unsetUrlHandler("file"); }
public slots:
    void open(const QUrl&) {}
};

class FileOpenCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FileOpen)
            ++count;
        // Returning false lets the event travel on, so counting does not stop the window from
        // handling it.
        return false;
    }
};

}  // namespace

class AppStartup : public QObject {
    Q_OBJECT
private slots:
    void applicationOwnsCacheAndWindow();
    void fileSizeSignalIgnored();
    void formMenusAndToolBar();
    void shortcutsTriggerTheirActions();
    void iconsAndHelpTexts();
    void richWhatsThis();
    void baseTitle_data();
    void baseTitle();
    void windowTakesThreeQuartersOfTheScreen();
    void settingsAndProgressDialog();
    void fileOpenReachesTheWindow();
};

void AppStartup::applicationOwnsCacheAndWindow()
{
    QVERIFY(ortApp()->cache);
    QCOMPARE(ImageDefCache2::Instance(), ortApp()->cache);
    QVERIFY(window());
    QVERIFY(window()->isVisible());
    // Two translators, children of the application; the C locale loads neither.
    const QList<QTranslator*> translators = ortApp()->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(translators.size(), 2);
    for (QTranslator* t : translators)
        QVERIFY(t->isEmpty());
}

// main started with SIGXFSZ at its default action; main's function ignores
// it, so a write past the file-size limit fails instead of ending the program.
void AppStartup::fileSizeSignalIgnored()
{
    // With a null new action, sigaction only reports the current setting and changes nothing.
    struct sigaction action {};
    QCOMPARE(sigaction(SIGXFSZ, nullptr, &action), 0);
    QVERIFY(action.sa_handler == SIG_IGN);
}

void AppStartup::formMenusAndToolBar()
{
    OrbistoTour* w = window();
    QCOMPARE(w->objectName(), QString("OrbistoTourClass"));
    // An empty project: the base title, then two blanks.
    QCOMPARE(w->windowTitle(), QString("Orbisto Tour V1.0.9   "));
    // The text of this action comes from Qt, so it is read from a fresh one instead of being
    // written into the expected lists.
    const QString whatsThis = QWhatsThis::createAction(w)->text();
    QCOMPARE(entries(w->menuBar()->actions()), (QStringList{"File", "View", "Help"}));
    QCOMPARE(entries(w->ui.menuFile->actions()),
             (QStringList{"actionOpen_Project", "actionSave_Project", "actionSave_Project_As", "actionClose_Project",
                          "|", "actionAdd_Panorama", "|", "actionExport_Flash", "|", "actionExit"}));
    QCOMPARE(entries(w->ui.menuHelp->actions()), (QStringList{"actionHelp", whatsThis, "actionAbout"}));
    // A toggle per dock, a separator and the tool bar's toggle.
    QCOMPARE(w->ui.menuView->actions().size(), w->findChildren<QDockWidget*>().size() + 2);
    const QList<QAction*> tools = w->ui.mainToolBar->actions();
    QCOMPARE(entries(tools), (QStringList{"actionOpen_Project", "Save Project", "actionClose_Project", "|",
                                          "actionAdd_Panorama", "|", "actionExport_Flash", "|", whatsThis}));
    // Entry 1 is the drop-down button, listed above by its text because it has no object name.
    QAction* save = tools[1];
    QVERIFY(save->menu());
    QCOMPARE(entries(save->menu()->actions()), (QStringList{"actionSave_Project", "actionSave_Project_As"}));
    QCOMPARE(w->ui.mainToolBar->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(w->toolBarArea(w->ui.mainToolBar), Qt::TopToolBarArea);
    QCOMPARE(w->ui.actionAbout->menuRole(), QAction::AboutRole);
    QCOMPARE(w->ui.actionExit->menuRole(), QAction::QuitRole);
    QCOMPARE(w->statusBar(), w->ui.statusBar);
}

void AppStartup::shortcutsTriggerTheirActions()
{
    // The commands behind the keys answer without dialogs or a browser.
    PromptsDouble prompts;
    UrlSink sink;
    OrbistoTour* w = window();
    w->activateWindow();
    // Shortcuts are matched against the active window, so a key sent before activation would
    // trigger nothing.
    QVERIFY(QTest::qWaitForWindowActive(w));
    struct Case {
        QAction* action;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Case& c : {Case{w->ui.actionHelp, Qt::Key_F1, Qt::NoModifier},
                          Case{w->ui.actionOpen_Project, Qt::Key_O, Qt::ControlModifier},
                          Case{w->ui.actionSave_Project, Qt::Key_S, Qt::ControlModifier},
                          Case{w->ui.actionSave_Project_As, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier}}) {
        // A new spy for each case starts at zero. Ctrl+S and Ctrl+Shift+S must stay distinct, and
        // if two actions claimed the same key Qt would report an ambiguity and trigger neither,
        // leaving the count at 0.
        QSignalSpy triggered(c.action, &QAction::triggered);
        QTest::keyClick(w, Qt::Key(c.key), c.modifiers);
        QVERIFY2(triggered.count() == 1, qPrintable(c.action->objectName()));
    }
}

void AppStartup::iconsAndHelpTexts()
{
    OrbistoTour* w = window();
    const QList<QAction*> tools = w->ui.mainToolBar->actions();
    // The last tool is the What's This action and tools[1] the save button with its menu; neither
    // is a member of the form.
    for (QAction* a : {w->ui.actionAdd_Panorama, w->ui.actionExport_Flash, w->ui.actionOpen_Project,
                       w->ui.actionSave_Project, w->ui.actionSave_Project_As, w->ui.actionClose_Project,
                       w->ui.actionAbout, tools.last(), tools[1]}) {
        QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
        // An icon built from a file name is not null even if the file is missing, so a pixmap is
        // rendered to prove that the picture loads.
        QVERIFY2(!a->icon().pixmap(32, 32).isNull(), qPrintable(a->text()));
    }
    for (QAction* a : {w->ui.actionAdd_Panorama, w->ui.actionExport_Flash, w->ui.actionOpen_Project,
                       w->ui.actionSave_Project, w->ui.actionSave_Project_As, w->ui.actionClose_Project,
                       w->ui.actionAbout})
        QVERIFY2(a->whatsThis().contains("<a href=\"default\">learn more...</a>"), qPrintable(a->text()));
    QVERIFY(w->ui.actionAbout->whatsThis().contains("Informations about the Orbisto Tour"));
    QVERIFY(w->ui.actionExport_Flash->whatsThis().contains("<img src=\":/icon/render\">"));
    for (QAction* a : {w->ui.actionHelp, w->ui.actionExit}) {
        QVERIFY(a->icon().isNull());
        QVERIFY(a->whatsThis().isEmpty());
    }
    // The splash picture: 500 x 400, white text over a dark ground.
    const QImage splash(":/icon/splash");
    QCOMPARE(splash.size(), QSize(500, 400));
    // A point near the lower left corner stands for the dark ground.
    QVERIFY(qGray(splash.pixel(5, 395)) < 80);
    // Each comparison adds 0 or 1. The area holds 280 x 60 = 16800 pixels, and more than 200
    // bright ones count as text, so the check does not depend on exact glyph shapes.
    int white = 0;
    for (int x = 20; x < 300; ++x)
        for (int y = 40; y < 100; ++y)
            white += qGray(splash.pixel(x, y)) > 200;
    QVERIFY2(white > 200, "no white text on the splash");
}

void AppStartup::richWhatsThis()
{
    OrbistoTour* w = window();
    // The title and the key in the first row come from the action itself; the description, icon
    // and link come from the call.
    const QString open = "<table><tr><td><img src=\":/icon/open\"></td><td align=\"right\"><b>Open Project</b><br/>"
                         "Ctrl+O</td></tr><tr><td colspan=2>Open a project</td></tr>"
                         "<tr><td colspan=2><a href=\"default\">learn more...</a></td></tr></table>";
    QCOMPARE(w->ui.actionOpen_Project->whatsThis(), open);
    QCOMPARE(setRichWhatsThis(w->ui.actionOpen_Project, "Open a project", ":/icon/open", "default", QString()), open);

    const QString twoRows = "<table><tr><td><img src=\":/icon/open\"></td><td align=\"right\"><b>Open Project</b>"
                            "<br/>Ctrl+O</td></tr><tr><td colspan=2>Open a project</td></tr></table>";
    // An empty link leaves out the whole third row instead of producing an anchor without a
    // target.
    QCOMPARE(setRichWhatsThis(w->ui.actionOpen_Project, "Open a project", ":/icon/open", QString(), QString()),
             twoRows);
    QCOMPARE(w->ui.actionOpen_Project->whatsThis(), twoRows);

    // No action: cells as passed, nothing changed; placeholders inside the texts stay.
    const QString before = w->ui.actionSave_Project->whatsThis();
    // Without an action the title argument is used and the key cell stays empty after the line
    // break. The %1 and %2 guard against filling the template with chained arg() calls, which
    // would replace markers that arrived inside earlier texts.
    QCOMPARE(setRichWhatsThis(nullptr, "50%1 text", "i", "l", "T %2"),
             QString("<table><tr><td><img src=\"i\"></td><td align=\"right\"><b>T %2</b><br/></td></tr>"
                     "<tr><td colspan=2>50%1 text</td></tr><tr><td colspan=2><a href=\"l\">learn more...</a></td>"
                     "</tr></table>"));
    QCOMPARE(w->ui.actionSave_Project->whatsThis(), before);
    // Puts the linked help text back, since the window is shared by all the checks.
    setRichWhatsThis(w->ui.actionOpen_Project, tr("Open a project"), ":/icon/open", "default", QString());
}

void AppStartup::baseTitle_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("title");
    // The first three parts are kept and the fourth is dropped. The trailing blank belongs to the
    // base title, which is why the full window title of an empty project ends in three blanks.
    QTest::newRow("four parts") << "1.0.9.0" << "Orbisto Tour V1.0.9 ";
    // A missing third part leaves its dot behind, so 2.1 becomes V2.1. and not V2.1.
    QTest::newRow("two parts") << "2.1" << "Orbisto Tour V2.1. ";
    // Commas and blanks separate parts just as dots do.
    QTest::newRow("commas and blanks") << "1,2 3" << "Orbisto Tour V1.2.3 ";
    // The empty middle part keeps its place; skipping it would turn the 3 into the second part.
    QTest::newRow("empty parts kept") << "1..3" << "Orbisto Tour V1..3 ";
}

void AppStartup::baseTitle()
{
    QFETCH(QString, version);
    QFETCH(QString, title);
    QCOMPARE(OrbistoTour::makeBaseTitle(version), title);
    // The window's own title does not depend on the row, so calling makeBaseTitle must leave it
    // unchanged.
    QCOMPARE(window()->baseTitle, QString("Orbisto Tour V1.0.9 "));
}

void AppStartup::windowTakesThreeQuartersOfTheScreen()
{
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    QCOMPARE(window()->screenSize, screen);
    // Expected sizes are written out, not computed, so rounding in the window's code cannot hide
    // behind the same formula here: 1280 x 1024 gives 960 x 768. A screen outside the table fails
    // the check.
    const QMap<QString, QSize> expected = {{"800x600", QSize(600, 450)}, {"1920x1200", QSize(1440, 900)},
                                           {"1280x1024", QSize(960, 768)}};
    const QString key = QString("%1x%2").arg(screen.width()).arg(screen.height());
    QVERIFY2(expected.contains(key), qPrintable("unexpected screen " + key));
    // Shown maximised; three quarters is the size it returns to.
    QVERIFY(window()->isMaximized());
    window()->showNormal();
    // The window system may apply the new size later, so the comparison is retried while events
    // are processed.
    QTRY_COMPARE(window()->size(), expected[key]);
    // Restores the maximised state for the checks that follow.
    window()->showMaximized();
}

void AppStartup::settingsAndProgressDialog()
{
    OrbistoTour* w = window();
    QCOMPARE(w->settings.organizationName(), QString("Zarvo"));
    QCOMPARE(w->settings.applicationName(), QString("OrbistoTour"));
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The variable has to be set, because the expected path of the settings file is built from it.
    QVERIFY(!config.isEmpty());
    QCOMPARE(w->settings.fileName(), config + "/Zarvo/OrbistoTour.conf");
    // A QDir made from an empty string stands for the program's current directory.
    QCOMPARE(w->currentDirectory, QDir(QString()));
    QVERIFY(w->errorText.isEmpty());
    // The progress dialog waits for a job: hidden, and no timer that would show it.
    QCOMPARE(w->progressDialog.parentWidget(), static_cast<QWidget*>(w));
    QVERIFY(!w->progressDialog.isVisible());
    // QProgressDialog starts a timer on construction that can show it without any call to show().
    // A stopped timer proves that the dialog will not appear by itself while idle.
    for (QTimer* t : w->progressDialog.findChildren<QTimer*>())
        QVERIFY(!t->isActive());
}

void AppStartup::fileOpenReachesTheWindow()
{
    // The window opens what it is sent: its message about the missing file
    // goes to the prompts double.
    PromptsDouble prompts;
    OrbistoTour* w = window();
    FileOpenCounter counter;
    w->installEventFilter(&counter);
    auto* edit = new QLineEdit(w);
    edit->show();
    // One event is sent to the application, one to a child widget and one to the window itself.
    // Each must reach the window exactly once, so direct delivery must not be redirected a second
    // time.
    for (QObject* receiver : {static_cast<QObject*>(qApp), static_cast<QObject*>(edit), static_cast<QObject*>(w)}) {
        const int before = counter.count;
        QFileOpenEvent open(QString("/tmp/tour.ort"));
        QApplication::sendEvent(receiver, &open);
        QCOMPARE(counter.count, before + 1);
    }
    // Other events still reach their own receiver.
    edit->setFocus();
    QTest::keyClicks(edit, "abc");
    QCOMPARE(edit->text(), QString("abc"));
    // Three file-open events so far, and typing added none.
    QCOMPARE(counter.count, 3);

    // Before the window exists a file-open event has no target.
    ortApp()->mainWindow = nullptr;
    QFileOpenEvent early(QString("/tmp/early.ort"));
    // The result false means that nobody handled the event; the counter still at 3 confirms that
    // the window never saw it.
    QCOMPARE(QApplication::sendEvent(qApp, &early), false);
    ortApp()->mainWindow = w;
    QCOMPARE(counter.count, 3);
    w->removeEventFilter(&counter);
    delete edit;
}

namespace {

// These outlive the event loop and the application object, so main can read them after
// runApplication returns. Their starting values all count as failure.
int failures = -1;
bool windowDestroyed = false;
bool cacheAliveWhenWindowWent = false;

void postChecks()
{
    QTimer::singleShot(0, [] {
        // The signal is emitted while the window is being destroyed, the one moment when the order
        // of shutdown can be observed. The cache is sampled right there.
        QObject::connect(window(), &QObject::destroyed, [] {
            windowDestroyed = true;
            cacheAliveWhenWindowWent = ImageDefCache2::Instance() != nullptr;
        });
        AppStartup checks;
        failures = QTest::qExec(&checks, QStringList{QCoreApplication::applicationFilePath()});
        // The code 7 is unrelated to the number of failures, so main can tell whether the loop's
        // result was passed through unchanged.
        QCoreApplication::exit(7);
    });
}
Q_COREAPP_STARTUP_FUNCTION(postChecks)

}  // namespace

int main(int argc, char** argv)
{
    Q_INIT_RESOURCE(OrbistoTour);
    // An ignored signal is inherited from the parent process. Resetting it first ensures that the
    // ignored state seen later was set by runApplication.
    std::signal(SIGXFSZ, SIG_DFL);
    const int result = runApplication(argc, argv);
    bool ok = true;
    // Records a failure and carries on, so one run lists all the broken conditions.
    auto expect = [&ok](bool condition, const char* what) {
        if (!condition) {
            std::fprintf(stderr, "FAIL: %s\n", what);
            ok = false;
        }
    };
    expect(failures == 0, "checks inside the event loop passed");
    expect(result == 7, "main's function returns the event loop's result");
    expect(windowDestroyed, "the main window was deleted");
    expect(cacheAliveWhenWindowWent, "the cache outlived the main window");
    // Checked after runApplication has returned, when the application object that held the cache
    // no longer exists.
    expect(ImageDefCache2::Instance() == nullptr, "the cache is gone after the application object");
    return ok ? 0 : 1;
}

#include "AppStartup.moc"
