// The main window's jobs with real pictures and project files: choosing,
// starting, progress, cancel, finishing, error boxes, the export's dialog and
// its questions, and the crafted project files opened through the window.
#include "MainWindowSupport.h"
#include "PanoFixtures.h"
#include "ProjectFileSupport.h"
#include "PromptsDouble.h"

#include "board/GfxPano.h"
#include "board/UICentral.h"
#include "board/UIEditVisu3D.h"
#include "board/WEditSpotTools.h"
#include "board/WEditVisu3DTools.h"
#include "docks/UIEditSpot.h"
#include "docks/UIPanoProperties.h"
#include "docks/UIProjectProperties.h"
#include "docks/UISpotProperties.h"
#include "model/ORTProject.h"
#include "model/ProjectFile.h"

#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// Ends in a blank, and titles are compared as this base, a blank, the project's file name, a blank
// and then a star if modified. With no file name the two blanks meet, as in "  *".
const QString kBase = "Orbisto Tour V1.0.9 ";

// Finds the dialog's button by type, searching its children, because QProgressDialog has no getter
// for it. The result is null if the dialog has no push button.
QPushButton* CancelButton(QProgressDialog& dialog)
{
    return dialog.findChild<QPushButton*>();
}

// Searches the object's whole child tree. QProgressDialog has an internal timer that can show the
// dialog after a delay, so one left running after a job could bring the dialog back.
bool NoActiveTimer(QObject& o)
{
    for (QTimer* t : o.findChildren<QTimer*>())
        if (t->isActive())
            return false;
    return true;
}

}  // namespace

// Each test builds its own window and its own queue of prompt answers; only the picture files are
// shared. A prompt with nothing queued acts as a dialog the user cancelled.
class MainWindowJobs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The blue part falls from 200 to 80 as i goes from 0 to 4, and red rises from 0 to 160,
        // so the five pictures differ and the values stay within 0 to 255.
        for (int i = 0; i < 5; ++i)
            m_good << WritePicture(QString("job-%1.jpg").arg(i), 200, 100, QColor(40 * i, 90, 200 - 30 * i));
        // Two kinds of unreadable file: one has bytes that are no picture, the other has no bytes
        // at all.
        m_broken = WriteFile("job-broken.jpg", "not a picture at all");
        m_empty = WriteFile("job-empty.jpg", QByteArray());
    }

    void addFivePicturesTwoUnreadable()
    {
        PromptsDouble prompts;
        // The bad files stand between good ones, so the job has to carry on after a failure to
        // reach the last picture.
        prompts.fileLists << QStringList{m_good[0], m_broken, m_good[1], m_empty, m_good[2]};
        TestWindow w;
        // Read before the action runs, because adding pictures moves the current folder to that of
        // the pictures.
        const QString folder = w->currentDirectory.absolutePath();
        QSignalSpy started(&w->addJob, &QThread::started);
        w->ui.actionAdd_Panorama->trigger();
        QVERIFY(WaitIdle(*w));
        QCOMPARE(started.count(), 1);

        const QVector<PromptsDouble::Call> dialogs = prompts.of("openFileNames");
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].title, QString("Add picture"));
        QCOMPARE(dialogs[0].text, folder);
        QCOMPARE(dialogs[0].filter, QString("Pictures (*.png *.jpg *.jpeg *.tif *.tiff)\nAny files (*)"));
        QCOMPARE(w->progressDialog.windowTitle(), QString("Add Panorama"));

        QCOMPARE(w->project->panos.size(), 3);
        QCOMPARE(w->central->items.size(), 3);
        // Only pictures that loaded take a step of 10. The third good one is fifth in the list and
        // still lands at 30, 30 rather than 50, 50.
        QCOMPARE(w->central->panoPositions(), (QVector<QPoint>{{10, 10}, {20, 20}, {30, 30}}));
        // One box, one line per failed picture.
        const QVector<PromptsDouble::Call> boxes = prompts.of("critical");
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QString("Error"));
        // Empty parts are skipped so that a line break at the end of the text doesn't count as a
        // third line.
        QCOMPARE(boxes[0].text.split('\n', Qt::SkipEmptyParts).size(), 2);
        QVERIFY(w->errorText.isEmpty());
        QVERIFY(w->modified);
        QCOMPARE(w->windowTitle(), kBase + "  *");
        QCOMPARE(w->currentDirectory, QFileInfo(m_good[0]).absoluteDir());
        QCOMPARE(w->panoDock->currentDirectory, w->currentDirectory);
        QVERIFY(w->isEnabled());
        QVERIFY(NoActiveTimer(w->progressDialog));
        // Null means that each wait cursor set for the job was taken off again; Qt keeps them on a
        // stack, and one left over would stay for the whole application.
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void cancelAtTwoOfFive()
    {
        PromptsDouble prompts;
        TestWindow w;
        QSemaphore release;
        // Written on the GUI thread by the queued click and read there once addPanoramas returns.
        bool disabledWhenCancelled = false;
        // On the job's thread, after the second picture: cancel through the
        // dialog's button on the GUI thread, then wait for the test.
        bool held = false;
        connect(
            &w->addJob, &THJob::setProgressValue, &w->addJob,
            [&](int value) {
                // Later jobs of this window emit through the same connection. Without the flag,
                // the second add could stop here again at its second picture, with nobody left to
                // release it.
                if (value != 2 || held)
                    return;
                held = true;
                // Widgets may only be touched on the GUI thread, so the click is posted there. It
                // has to be posted before the acquire below, which blocks this thread.
                QMetaObject::invokeMethod(
                    &w->progressDialog,
                    [&] {
                        CancelButton(w->progressDialog)->click();
                        disabledWhenCancelled = !w->isEnabled();
                    },
                    Qt::QueuedConnection);
                // Keeps the job running after the cancel, which lets the test look at the window
                // between the dialog's closing and the job's end. The direct connection is what
                // makes this block the job's thread and not the GUI's.
                release.acquire();
            },
            Qt::DirectConnection);
        // Returns only after the posted click has run: the flag is checked right below with no
        // event loop in between.
        w->addPanoramas(m_good, QPoint(10, 10));
        // The dialog has closed; the job is still held.
        QVERIFY(disabledWhenCancelled);
        QVERIFY(w->addJob.isRunning());
        QVERIFY(!w->isEnabled());
        QVERIFY(!w->progressDialog.isVisible());
        release.release();
        QVERIFY(WaitIdle(*w));
        // Cancelling keeps what was already read: pictures 1 and 2 stay, 3 to 5 are not added.
        QCOMPARE(w->project->panos.size(), 2);
        QCOMPARE(w->central->items.size(), 2);
        QVERIFY(w->isEnabled());
        QVERIFY(!w->progressDialog.wasCanceled());
        // A progress dialog whose minimum is 0 reports -1 after a reset, so the next job doesn't
        // begin with an old value or a cancelled dialog.
        QCOMPARE(w->progressDialog.value(), -1);
        QVERIFY(prompts.of("critical").isEmpty());
        QVERIFY(QApplication::overrideCursor() == nullptr);

        // The one dialog cancelled all three jobs; each clears its flag when
        // it starts, so the next ones run whole.
        w->addPanoramas(m_good.mid(2, 2), QPoint(10, 10));
        QVERIFY(WaitIdle(*w));
        // The two kept before the cancel plus two new ones. A cancel flag still set would have
        // left fewer.
        QCOMPARE(w->project->panos.size(), 4);
        const QString path = QFileInfo(m_good[0]).absolutePath() + "/after-cancel.ort";
        {
            // Built in a scope of its own, so the saved project is gone before the window opens
            // the file.
            ORTProject saved;
            saved.addPano(new ORTPano(m_good[0]));
            saved.addPano(new ORTPano(m_good[1]));
            QString error;
            QVERIFY(ProjectFile::writeDocument(
                ProjectFile::buildDocument(saved, QFileInfo(path).absoluteDir(), {{10, 10}, {80, 10}}), path, &error));
        }
        w->openProject(path);
        QVERIFY(WaitIdle(*w));
        // Two and not four: the opened project replaces the panoramas on the board, and its file
        // name shows that the open job ran to its end.
        QCOMPARE(w->project->panos.size(), 2);
        QCOMPARE(w->project->fileName, path);
    }

    void heldJobOwnsTheInput()
    {
        PromptsDouble prompts;
        TestWindow w;
        QSemaphore release;
        // What the callbacks saw while the job was held or the box was up. The defaults fail the
        // checks below, so a callback that didn't run can't pass; -1 items means no box came.
        struct Seen
        {
            bool disabled = false, modal = false, dialogEnabled = false, busy = false;
            int itemsAtBox = -1;
            bool itemsOnGuiThread = false;
        } seen;
        // Held while it reads the last (unreadable) file.
        connect(
            &w->addJob, &THJob::setProgressLabelText, &w->addJob,
            [&](const QString& label) {
                // The label is the path of the file being read. The broken file is last in the
                // list, so three pictures have been read by the time the job is held.
                if (label != m_broken)
                    return;
                QMetaObject::invokeMethod(
                    &*w,
                    [&] {
                        seen.disabled = !w->isEnabled();
                        seen.modal = QApplication::activeModalWidget() == &w->progressDialog;
                        seen.dialogEnabled = w->progressDialog.isEnabled() && w->progressDialog.isVisible();
                        seen.busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
                        // Released only after the state is recorded; earlier, the job could finish
                        // and enable the window while it is being looked at.
                        release.release();
                    },
                    Qt::QueuedConnection);
                release.acquire();
            },
            Qt::DirectConnection);
        // The error box comes from the finishing slot: the items are there by then.
        prompts.onCall = [&](const PromptsDouble::Call& call) {
            if (call.kind != "critical")
                return;
            seen.itemsAtBox = w->central->items.size();
            // Starts true and is lowered by the first object on another thread. With no items it
            // would stay true, which is why the count is checked as well. A QObject belongs to the
            // thread that created it until it is moved, and the board needs both item and panorama
            // on its own.
            seen.itemsOnGuiThread = true;
            for (GfxPano* item : w->central->items)
                seen.itemsOnGuiThread = seen.itemsOnGuiThread && item->thread() == qApp->thread() &&
                                        item->pano->thread() == qApp->thread();
        };
        w->addPanoramas({m_good[0], m_good[1], m_good[2], m_broken}, QPoint(0, 0));
        QVERIFY(WaitIdle(*w));
        QVERIFY(seen.disabled);
        QVERIFY(seen.modal);
        QVERIFY(seen.dialogEnabled);
        QVERIFY(seen.busy);
        QCOMPARE(seen.itemsAtBox, 3);
        QVERIFY(seen.itemsOnGuiThread);
        QVERIFY(w->isEnabled());
    }

    void cancelledPickerStartsNothing()
    {
        PromptsDouble prompts;
        TestWindow w;
        // An existing folder that is not where the pictures are, so a change of folder would show.
        // No file list is queued, and the picker therefore returns nothing.
        w->setCurrentDirectory(QDir("/usr"));
        QSignalSpy started(&w->addJob, &QThread::started);
        w->ui.actionAdd_Panorama->trigger();
        QCOMPARE(prompts.of("openFileNames").size(), 1);
        QCOMPARE(prompts.of("openFileNames")[0].text, QString("/usr"));
        QCOMPARE(started.count(), 0);
        QCOMPARE(w->currentDirectory, QDir("/usr"));
        QVERIFY(!w->progressDialog.isVisible());
        QVERIFY(w->isEnabled());
        QVERIFY(!w->modified);
    }

    void openSavedProject()
    {
        const QString path = QFileInfo(m_good[0]).absolutePath() + "/three.ort";
        const QVector<QPoint> positions{{10, 10}, {300, 40}, {50, 200}};
        {
            // The names differ from the picture files' names, so finding them in the combo boxes
            // shows that they came from the project file.
            ORTProject saved;
            const QStringList names{"Hall", "Garden", "Roof"};
            for (int i = 0; i < 3; ++i) {
                saved.addPano(new ORTPano(m_good[i]));
                saved.panos[i]->setName(names[i]);
            }
            QString error;
            QVERIFY2(ProjectFile::writeDocument(ProjectFile::buildDocument(saved, QFileInfo(path).absoluteDir(), positions),
                                                path, &error),
                     qPrintable(error));
        }
        PromptsDouble prompts;
        TestWindow w;
        // Makes the window modified first; otherwise the later check that it is unmodified would
        // pass without any reset. openProject itself doesn't ask about the changes, as the empty
        // prompt list at the end shows.
        w->project->setNavigation(true);
        QVERIFY(w->modified);
        QSignalSpy started(&w->openJob, &QThread::started);
        w->openProject(path);
        QVERIFY(WaitIdle(*w));
        QCOMPARE(started.count(), 1);
        QCOMPARE(w->progressDialog.windowTitle(), QString("Opening project"));
        QVERIFY(w->project);
        QCOMPARE(w->project->panos.size(), 3);
        QCOMPARE(w->project->fileName, path);
        QVERIFY(!w->modified);
        QCOMPARE(w->windowTitle(), kBase + " three.ort ");
        // The board, the project dock and both editors hold their own project pointer. One that is
        // not updated would still refer to the replaced project.
        QCOMPARE(w->central->project, w->project);
        QCOMPARE(w->central->items.size(), 3);
        QCOMPARE(w->central->panoPositions(), positions);
        QCOMPARE(w->projectDock->project, w->project);
        QCOMPARE(w->editVisu3DDock->ui.subwidget->project, w->project);
        QCOMPARE(w->editSpotDock->ui.subwidget->project, w->project);
        QCOMPARE(ComboTexts(w->projectDock->ui.comboBoxPano), (QStringList{"Hall", "Garden", "Roof"}));
        // This list has one entry more than the project dock's: "none" comes first, for a hotspot
        // without a link.
        QCOMPARE(ComboTexts(w->spotDock->ui.comboBoxPano), (QStringList{"none", "Hall", "Garden", "Roof"}));
        QCOMPARE(w->currentDirectory, QFileInfo(path).absoluteDir());
        QVERIFY(prompts.calls.isEmpty());

        // The new project is wired: a change marks it.
        w->project->panos[0]->setName("Lobby");
        // The title changes at once, while the combo box below is polled because it is refilled
        // later from the event loop.
        QCOMPARE(w->windowTitle(), kBase + " three.ort *");
        QTRY_COMPARE(ComboTexts(w->spotDock->ui.comboBoxPano), (QStringList{"none", "Lobby", "Garden", "Roof"}));
    }

    void nonXmlFileGivesAnEmptyProject()
    {
        const QString path = WriteFile("hello.ort", "hello, not XML");
        PromptsDouble prompts;
        TestWindow w;
        // Gives the old project a change, so that an unmodified window afterwards can only come
        // from the new, empty project.
        w->project->setNavigation(true);
        w->openProject(path);
        QVERIFY(WaitIdle(*w));
        QVERIFY(w->project);
        QVERIFY(w->project->panos.isEmpty());
        QVERIFY(w->project->fileName.isEmpty());
        QVERIFY(!w->modified);
        QCOMPARE(w->windowTitle(), kBase + "  ");
        QCOMPARE(prompts.of("critical").size(), 1);
        QCOMPARE(prompts.of("critical")[0].title, QString("Error"));
        QVERIFY(prompts.of("critical")[0].text.contains(path));
        QCOMPARE(w->central->project, w->project);
        QVERIFY(w->isEnabled());
    }

    void exportCancelledDialogStartsNothing()
    {
        PromptsDouble prompts;
        TestWindow w;
        w->setCurrentDirectory(QDir("/usr"));
        QSignalSpy started(&w->exportJob, &QThread::started);
        w->ui.actionExport_Flash->trigger();
        const QVector<PromptsDouble::Call> dialogs = prompts.of("saveFileName");
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0].title, QString("Export in Flash"));
        QCOMPARE(dialogs[0].text, QString("/usr"));
        QCOMPARE(dialogs[0].filter, QString("Flash (*.swf)"));
        QCOMPARE(started.count(), 0);
        // A name is stored only by an export that goes ahead, so cancelling leaves the project
        // without one.
        QVERIFY(w->project->exportFile.isEmpty());
        QCOMPARE(w->currentDirectory, QDir("/usr"));
        QVERIFY(w->isEnabled());
    }

    void exportAsksBeforeReplacingTheChangedName()
    {
        const QString folder = QDir::tempPath() + "/export-here";
        QDir().mkpath(folder);
        const QString swf = folder + "/tour.swf";
        const QByteArray old("an older tour");
        {
            // The scope closes the file and so writes its bytes out before the export looks at it.
            QFile f(swf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        PromptsDouble prompts;
        TestWindow w;
        w->addPanoramas({m_good[0]}, QPoint(10, 10));
        QVERIFY(WaitIdle(*w));
        // Kept for comparison, since answering No must leave the current folder as it was.
        const QDir before = w->currentDirectory;
        QSignalSpy started(&w->exportJob, &QThread::started);

        // "tour" confirmed in the dialog, "tour.swf" exists: No keeps it.
        prompts.fileNames << folder + "/tour";
        prompts.answers << QMessageBox::No;
        w->ui.actionExport_Flash->trigger();
        // The dialog returned "tour", and the extension is added afterwards. The dialog could not
        // have asked about "tour.swf", so the window has to.
        QCOMPARE(prompts.of("question").size(), 1);
        QVERIFY(prompts.of("question")[0].text.contains(QDir::toNativeSeparators(swf)));
        QCOMPARE(prompts.of("question")[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(started.count(), 0);
        QCOMPARE(ReadBytes(swf), old);
        QVERIFY(w->project->exportFile.isEmpty());
        QCOMPARE(w->currentDirectory, before);

        // Yes exports over it.
        prompts.fileNames << folder + "/tour";
        prompts.answers << QMessageBox::Yes;
        w->ui.actionExport_Flash->trigger();
        // Exports get two minutes instead of the default 30 seconds.
        QVERIFY(WaitIdle(*w, 120000));
        QCOMPARE(started.count(), 1);
        QCOMPARE(w->progressDialog.windowTitle(), QString("Exporting in Flash"));
        QVERIFY(prompts.of("critical").isEmpty());
        // CWS is the signature of a compressed Flash file. The old content began with "an ", so
        // the file really was replaced.
        QCOMPARE(ReadBytes(swf).left(3), QByteArray("CWS"));
        QCOMPARE(w->project->exportFile, swf);
        QCOMPARE(w->exportJob.outputPath, swf);
        QCOMPARE(w->exportJob.project, w->project);
        QCOMPARE(w->currentDirectory, QDir(folder));

        // The exact name asks nothing; the dialog starts at the last export.
        prompts.fileNames << swf;
        w->ui.actionExport_Flash->trigger();
        QVERIFY(WaitIdle(*w, 120000));
        // Still the two questions from the No and the Yes above; this export added none.
        QCOMPARE(prompts.of("question").size(), 2);
        QCOMPARE(started.count(), 2);
        // No name is queued now, so the dialog counts as cancelled. It is opened only to see which
        // path it starts at, and the export count stays at 2.
        w->ui.actionExport_Flash->trigger();
        QCOMPARE(prompts.of("saveFileName").last().text, swf);
        QCOMPARE(started.count(), 2);

        // A new project's export starts at the current folder again.
        w->openProject(WriteFile("hello.ort", "hello, not XML"));
        QVERIFY(WaitIdle(*w));
        w->ui.actionExport_Flash->trigger();
        QCOMPARE(prompts.of("saveFileName").last().text, w->currentDirectory.absolutePath());
    }

    void exportFailureShowsOneBox()
    {
        // A page template outside the template folder is refused by the job.
        const QString folder = QDir::tempPath() + "/export-refused";
        QDir().mkpath(folder);
        PromptsDouble prompts;
        TestWindow w;
        w->addPanoramas({m_good[0]}, QPoint(10, 10));
        QVERIFY(WaitIdle(*w));
        w->project->setHtml("../../../../../../etc/passwd");
        prompts.fileNames << folder + "/tour.swf";
        w->ui.actionExport_Flash->trigger();
        QVERIFY(WaitIdle(*w, 120000));
        const QVector<PromptsDouble::Call> boxes = prompts.of("critical");
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QString("Error"));
        // The message has to name the refused template, so the user can tell which setting stopped
        // the export.
        QVERIFY(boxes[0].text.contains("passwd"));
        QVERIFY(w->errorText.isEmpty());
        QVERIFY(w->isEnabled());
        // The template's name has no extension, so a page written next to the movie could be
        // called either of these two; neither may exist.
        QVERIFY(!QFileInfo::exists(folder + "/tour.passwd"));
        QVERIFY(!QFileInfo::exists(folder + "/tour"));
    }

    void craftedProjectFilesThroughOpen()
    {
        PromptsDouble prompts;
        TestWindow w;
        int n = 0;
        // One window opens all the files in turn, so each must also replace whatever the one
        // before it left behind.
        for (const CraftedProject& c : CraftedProjectFiles(m_good[0])) {
            const int boxes = prompts.of("critical").size();
            w->openProject(WriteFile(QString("open-crafted-%1.ort").arg(n++), c.bytes));
            QVERIFY2(WaitIdle(*w), c.name);
            QVERIFY2(w->project, c.name);
            QVERIFY2(w->isEnabled(), c.name);
            QVERIFY2(!w->modified, c.name);
            QCOMPARE(w->central->project, w->project);
            QCOMPARE(w->central->items.size(), w->project->panos.size());
            const int shown = prompts.of("critical").size() - boxes;
            // A file that can't be opened must show exactly one box. One that opens may show none
            // or one, for instance about a part of it: the first condition is then true by itself
            // and only the upper limit counts.
            QVERIFY2(shown == (c.opens ? shown : 1) && shown <= 1, c.name);
            QVERIFY2(c.opens || w->project->panos.isEmpty(), c.name);
        }
        // Guards against a list that comes back short or empty, where the loop would pass without
        // testing much.
        QVERIFY(n > 20);
    }

private:
    QStringList m_good;
    QString m_broken;
    QString m_empty;
};

int main(int argc, char** argv)
{
    // The lambda captures nothing and so converts to the plain function pointer expected here. The
    // cast gives it the exact return type QObject*.
    return RunMainWindowTest(argc, argv, [] { return static_cast<QObject*>(new MainWindowJobs); });
}

#include "MainWindowJobs.moc"
