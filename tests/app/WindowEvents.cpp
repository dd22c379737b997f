// The main window's events and life: help links and the Help command, the
// file-open event, closing (also during a job and with an editor full
// screen), the destructor with a job still running, the current folder kept
// for the next start, and the splash of start-up and About.
#include "MainWindowSupport.h"
#include "PanoFixtures.h"
#include "PromptsDouble.h"

#include "app/OrbistoSplash.h"
#include "board/UIEditVisu3D.h"
#include "board/WEditSpotTools.h"
#include "docks/UIEditSpot.h"
#include "board/WEditVisu3DTools.h"
#include "docks/UIPanoProperties.h"
#include "docks/UIProjectProperties.h"
#include "docks/UISpotProperties.h"
#include "model/ORTProject.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileOpenEvent>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QWhatsThisClickedEvent>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

const QString kBase = "Orbisto Tour V1.0.9 ";

// Receives what QDesktopServices::openUrl is given.
class UrlSpy : public QObject {
    Q_OBJECT
public:
    UrlSpy()
    {
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlSpy() override
    {
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

bool sendWhatsThisLink(QObject* receiver, const QString& href)
{
    QWhatsThisClickedEvent event(href);
    return QCoreApplication::sendEvent(receiver, &event);
}

} // namespace

class WindowEvents : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The settings live in the test's own folder.
        QVERIFY(qEnvironmentVariable("XDG_CONFIG_HOME").startsWith(QDir::tempPath()));
        m_picture = WritePicture("events-a.jpg", 200, 100, Qt::red);
        TestWindow w;
        w->addPanoramas({m_picture}, QPoint(10, 10));
        QVERIFY(WaitIdle(*w));
        m_other = QDir::tempPath() + "/events-other.ort";
        w->saveProject(m_other);
        QVERIFY(QFile::exists(m_other));
    }

    void helpLinksAndHelpCommand()
    {
        UrlSpy spy;
        TestWindow w;
        const QUrl help = QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/Help/index.html");
        QVERIFY(QFile::exists(help.toLocalFile()));

        QVERIFY(sendWhatsThisLink(&*w, "default"));
        QVERIFY(sendWhatsThisLink(&*w, "https://example.org/tours.html"));
        // A link in a tool-bar button's text reaches the window too.
        QVERIFY(sendWhatsThisLink(w->ui.mainToolBar->widgetForAction(w->ui.actionOpen_Project), "default"));
        QVERIFY(sendWhatsThisLink(w->ui.mainToolBar->widgetForAction(w->ui.actionAdd_Panorama),
                                  "http://example.org/a?b=c#d"));
        w->ui.actionHelp->trigger();
        QCOMPARE(spy.urls, (QList<QUrl>{help, QUrl("https://example.org/tours.html"), help,
                                        QUrl("http://example.org/a?b=c#d"), help}));
    }

    void fileOpenEventOpensWithoutItsExtension()
    {
        const QString copy = QDir::tempPath() + "/events-other.tour";
        QFile::remove(copy);
        QVERIFY(QFile::copy(m_other, copy));
        PromptsDouble prompts;
        TestWindow w;
        QFileOpenEvent event(copy);
        QCoreApplication::sendEvent(&*w, &event);
        QVERIFY(WaitIdle(*w));
        QCOMPARE(w->project->fileName, copy);
        QCOMPARE(w->project->panos.size(), 1);
        QVERIFY(prompts.calls.isEmpty());
    }

    // A command waiting in a dialog holds the project: a file-open event
    // arriving meanwhile opens nothing.
    void fileOpenEventWaitsForNoDialog()
    {
        PromptsDouble prompts;
        TestWindow w;
        QDialog dialog(&*w);
        dialog.setModal(true);
        dialog.show();
        QVERIFY(QApplication::activeModalWidget() == &dialog);
        QFileOpenEvent event(m_other);
        QCoreApplication::sendEvent(&*w, &event);
        QVERIFY(WaitIdle(*w));
        QVERIFY(w->project->fileName.isEmpty());
        dialog.close();
        QCoreApplication::sendEvent(&*w, &event);
        QVERIFY(WaitIdle(*w));
        QCOMPARE(w->project->fileName, m_other);
    }

    // While a job runs: a file-open event opens nothing and the window does
    // not close; both are refused without a question.
    void jobHoldsOffFileOpenAndClose()
    {
        PromptsDouble prompts;
        TestWindow w;
        JobLatch latch;
        latch.hold(w->addJob);
        bool checked = false;
        bool closed = true;
        bool openStarted = true;
        QTimer::singleShot(0, [&] {
            QVERIFY(QTest::qWaitFor([&] { return latch.reached.load(); }, 10000));
            QFileOpenEvent event(m_other);
            QCoreApplication::sendEvent(&*w, &event);
            openStarted = w->openJob.isRunning() || w->project == nullptr;
            closed = w->close();
            checked = true;
            latch.gate.release();
        });
        w->addPanoramas({m_picture}, QPoint(10, 10));
        QVERIFY(WaitIdle(*w));
        QVERIFY(checked);
        QVERIFY(!openStarted);
        QVERIFY(!closed);
        QVERIFY(w->isVisible());
        QVERIFY(prompts.of("question").isEmpty());
        // The job's own work went through, and the project is not the other one.
        QCOMPARE(w->project->panos.size(), 1);
        QVERIFY(w->project->fileName.isEmpty());
    }

    // The destructor waits for a job still running instead of destroying its
    // thread under it (which aborts the process).
    void destructorWaitsForARunningJob()
    {
        TestWindow w;
        JobLatch latch;
        latch.hold(w->addJob);
        w->addJob.files = QStringList{m_picture};
        w->addJob.start();
        QVERIFY(QTest::qWaitFor([&] { return latch.reached.load(); }, 10000));
        std::atomic<bool> released{false};
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            released = true;
            latch.gate.release();
        });
        w.window.reset();
        const bool waited = released.load();
        releaser.join();
        QVERIFY(waited);
    }

    void currentFolderCarriesOverToTheNextWindow()
    {
        QSettings("Zarvo", "OrbistoTour").clear();
        const QString folder = QDir::tempPath() + "/events-folder";
        QDir().mkpath(folder);
        {
            TestWindow first;
            first->setCurrentDirectory(QDir(folder));
        }
        QCOMPARE(QSettings("Zarvo", "OrbistoTour").value("currentDirectory").toString(), folder);
        TestWindow second;
        QCOMPARE(second->currentDirectory.path(), folder);
        QCOMPARE(second->projectDock->currentDirectory.path(), folder);
        QCOMPARE(second->panoDock->currentDirectory.path(), folder);
        QCOMPARE(second->spotDock->currentDirectory.path(), folder);
    }

    void exitClosesTheWindowAndItsFullScreenEditors_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::newRow("hotspot editor") << "spot";
        QTest::newRow("3D preview") << "3D";
    }

    void exitClosesTheWindowAndItsFullScreenEditors()
    {
        QFETCH(QString, editor);
        TestWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&*w));
        QWidget* tools = nullptr;
        if (editor == "spot") {
            WEditSpotTools* spotTools = w->editSpotDock->ui.subwidget;
            spotTools->onPushButtonFullscreen_clicked();
            tools = spotTools;
        } else {
            WEditVisu3DTools* tools3D = w->editVisu3DDock->ui.subwidget;
            tools3D->onPushButtonFullscreen_clicked();
            tools = tools3D;
        }
        QVERIFY(tools->isWindow());
        QVERIFY(tools->isVisible());
        w->ui.actionExit->trigger();
        QVERIFY(!w->isVisible());
        // No window of the program stays open (it would keep the program running).
        QVERIFY(!(tools->isWindow() && tools->isVisible()));
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY2(!top->isVisible() || top == w->splash, qPrintable(top->objectName()));
    }

    void splashAtStartAndFromAbout()
    {
        TestWindow w;
        OrbistoSplash* splash = w->splash;
        QVERIFY(splash);
        // Shown once events run, not from inside the constructor.
        QVERIFY(!splash->isVisible());
        QTRY_VERIFY(splash->isVisible());
        QVERIFY(splash->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(splash->pixmap().size(), QSize(500, 400));
        // Start-up: shown for a while, then fades out by itself.
        QVERIFY(splash->hideTimerId != 0);
        // About in the middle of it stays until clicked.
        w->ui.actionAbout->trigger();
        QCOMPARE(splash->hideTimerId, 0);
        QCOMPARE(splash->state, 0);
        QTest::qWait(3600);
        QCOMPARE(splash->state, 1);
        QVERIFY(splash->isVisible());
        QTest::mouseClick(splash, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!splash->isVisible(), 3000);
    }

private:
    QString m_picture;
    QString m_other;
};

int main(int argc, char** argv)
{
    return RunMainWindowTest(argc, argv, [] { return static_cast<QObject*>(new WindowEvents); });
}

#include "WindowEvents.moc"
