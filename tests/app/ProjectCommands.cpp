// The project commands of the main window with the real board, docks and
// jobs: Save, Save As and the file they write, Open, Close, the question about
// unsaved changes before every command that drops the project, the title, and
// saves that fail or would replace another file.
#include "MainWindowSupport.h"
#include "PanoFixtures.h"
#include "PromptsDouble.h"

#include "board/GfxPano.h"
#include "board/UICentral.h"
#include "model/ORTPano.h"
#include "model/ORTProject.h"

#include <QDomDocument>
#include <QDropEvent>
#include <QFileOpenEvent>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QToolBar>
#include <QtTest>

namespace {

// The expected titles append a blank, the file name, a blank and, while the project is modified,
// an asterisk. An unnamed project therefore adds two blanks, or two blanks and "*" once it is
// modified.
const QString kBase = "Orbisto Tour V1.0.9 ";
const QString kQuestion = "Do you want to save changes to the project?";

QString freshFolder(const QString& name)
{
    const QString path = QDir::tempPath() + "/" + name;
    // Data rows of one test share a folder name. Without the removal a second row would find the
    // tour.ort of the first, and Save As would ask about replacing it.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// A file that cannot be opened reads as empty, so callers compare with content that is not empty.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only if the file opened and took every byte; old content is cut off first.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Adds the pictures through the add job (the project becomes modified).
bool addPictures(OrbistoTour& w, const QStringList& files, QPoint start = QPoint(10, 10))
{
    // The job goes on after addPanoramas returns, so the modified flag is read only once WaitIdle
    // has reported the window idle.
    w.addPanoramas(files, start);
    return WaitIdle(w) && w.modified;
}

void dropFile(UICentral* board, const QString& path)
{
    // The three events keep only a pointer to this data. It can live on the stack because
    // sendEvent delivers each of them before it returns.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    // Enter and move first, as a drag does: the board takes only drops it accepted.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(board, &enter);
    QDragMoveEvent move(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(board, &move);
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(board, &drop);
}

// Top left corners in the order of the board's item list, which makes them comparable by index
// with the points of a saved file.
QVector<QPoint> itemPositions(UICentral* board)
{
    QVector<QPoint> positions;
    for (GfxPano* item : board->items)
        positions << item->boardRect.topLeft();
    return positions;
}

QStringList childNames(const QDomElement& element)
{
    // Direct children only, in document order, so that comparing the list checks the order of the
    // elements as well as their presence.
    QStringList names;
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName();
    return names;
}

// A small tmpfs, unmounted when the guard goes.
struct SmallDisk {
    QString path;
    bool mounted = false;
    explicit SmallDisk(const QString& where) : path(where)
    {
        QDir().mkpath(path);
        // execute returns a negative value when the program cannot be started or crashes, so a
        // missing mount command counts as not mounted, just like a refused one.
        mounted = QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", path}) == 0;
    }
    // The mount would outlive the process. As a destructor this also runs when a failed check
    // returns early from the test.
    ~SmallDisk()
    {
        if (mounted)
            QProcess::execute("umount", {path});
    }
    // Fills the rest of the disk.
    void fill() const
    {
        QFile filler(path + "/filler");
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(512, 'x');
        // Without the flush QFile would hold blocks in its buffer, and the lack of space would
        // show late. At most 128 blocks of 512 bytes fit into 64k, so the loop ends soon; the
        // filler file stays and keeps the space taken.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
};

} // namespace

// Qt Test runs initTestCase first and then the other slots in order of declaration. Each test
// builds its own window, so the tests share only the picture paths and the saved project made at
// the start.
class ProjectCommands : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_pictures = QStringList{WritePicture("cmd-a.jpg", 200, 100, Qt::red),
                                 WritePicture("cmd-b.jpg", 200, 100, Qt::green),
                                 WritePicture("cmd-c.jpg", 200, 100, Qt::blue)};
        // A saved project for the commands that open one.
        const QString folder = freshFolder("other");
        m_other = folder + "/other.ort";
        TestWindow w;
        // saveProject gets its path directly, so no dialog is needed to prepare this file. It
        // holds one panorama, which later tests count on.
        QVERIFY(addPictures(*w, {m_pictures[2]}));
        w->saveProject(m_other);
        QVERIFY(QFile::exists(m_other));
        QVERIFY(!w->modified);
    }

    void emptyProjectTitle()
    {
        TestWindow w;
        QCOMPARE(w->windowTitle(), kBase + "  ");
    }

    void saveAsWritesTheProjectExtension_data()
    {
        // All three names must end up as tour.ort: "tour" gains the extension, "tour.ORT" has it
        // put in small letters, and "tour.txt" has its own replaced.
        QTest::addColumn<QString>("typed");
        QTest::newRow("no extension") << "tour";
        QTest::newRow("capitals") << "tour.ORT";
        QTest::newRow("another extension") << "tour.txt";
    }

    void saveAsWritesTheProjectExtension()
    {
        QFETCH(QString, typed);
        const QString folder = freshFolder("saveas");
        // Declared before the window and therefore destroyed after it, so the double is still
        // installed while the window goes down. The other tests keep this order too.
        PromptsDouble prompts;
        TestWindow w;
        prompts.fileNames << folder + "/" + typed;
        w->on_actionSave_Project_As_triggered();

        // One call means the save dialog alone: the folder is fresh, so there is no file to ask
        // about.
        QCOMPARE(prompts.calls.size(), 1);
        const PromptsDouble::Call dialog = prompts.calls[0];
        QCOMPARE(dialog.kind, QString("saveFileName"));
        QCOMPARE(dialog.title, QString("Save project"));
        QCOMPARE(dialog.filter, QString("Project (*.ort)"));
        // Comparing the whole listing also shows that no second file was left under the typed
        // name.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"tour.ort"});
        QCOMPARE(w->project->fileName, folder + "/tour.ort");
        QCOMPARE(w->windowTitle(), kBase + " tour.ort ");
        QCOMPARE(w->currentDirectory.absolutePath(), folder);

        // The next Save As starts at the project's file.
        w->on_actionSave_Project_As_triggered();
        // The list of names is used up, so this second dialog returns nothing, as if cancelled.
        // Only the start path it was given matters.
        QCOMPARE(prompts.calls.last().text, folder + "/tour.ort");
    }

    void savedFileHoldsProjectThenBoardPositions()
    {
        const QString folder = freshFolder("frame");
        const QString path = folder + "/tour.ort";
        PromptsDouble prompts;
        TestWindow w;
        QVERIFY(addPictures(*w, m_pictures, QPoint(40, 60)));
        // Each further picture is placed 10 to the right of and 10 below the one before: from (40,
        // 60) to (50, 70) to (60, 80).
        const QVector<QPoint> expected{{40, 60}, {50, 70}, {60, 80}};
        QCOMPARE(itemPositions(w->central), expected);

        prompts.fileNames << folder + "/tour";
        w->on_actionSave_Project_As_triggered();
        const QByteArray bytes = bytesOf(path);
        // No XML declaration; one blank per level.
        QVERIFY(bytes.startsWith("<OrbistoTour>\n <Project "));

        QDomDocument document;
        QVERIFY(document.setContent(bytes));
        const QDomElement root = document.documentElement();
        QCOMPARE(root.tagName(), QString("OrbistoTour"));
        QCOMPARE(root.attributes().count(), 0);
        QCOMPARE(childNames(root), (QStringList{"Project", "Gfx"}));
        QStringList files;
        for (QDomElement pano = root.firstChildElement("Project").firstChildElement("Pano"); !pano.isNull();
             pano = pano.nextSiblingElement("Pano"))
            files << pano.attribute("File");
        // Pictures are stored relative to the folder of the project file, in the order they were
        // added.
        QCOMPARE(files, (QStringList{QDir(folder).relativeFilePath(m_pictures[0]),
                                     QDir(folder).relativeFilePath(m_pictures[1]),
                                     QDir(folder).relativeFilePath(m_pictures[2])}));
        const QDomElement gfx = root.firstChildElement("Gfx");
        QCOMPARE(gfx.attributes().count(), 0);
        QCOMPARE(childNames(gfx), (QStringList{"Point", "Point", "Point"}));
        QVector<QPoint> written;
        // toInt gives 0 for a missing or unreadable attribute. None of the expected coordinates is
        // 0, so such a point fails the comparison below.
        for (QDomElement p = gfx.firstChildElement(); !p.isNull(); p = p.nextSiblingElement())
            written << QPoint(p.attribute("x").toInt(), p.attribute("y").toInt());
        QCOMPARE(written, expected);

        // The positions come back through Open.
        w->on_actionClose_Project_triggered();
        // The board must be empty here, or the positions compared after Open could be leftovers
        // instead of values read from the file.
        QVERIFY(w->central->items.isEmpty());
        prompts.fileNames << path;
        w->on_actionOpen_Project_triggered();
        QVERIFY(WaitIdle(*w));
        QCOMPARE(w->project->panos.size(), 3);
        QCOMPARE(itemPositions(w->central), expected);
        QCOMPARE(w->windowTitle(), kBase + " tour.ort ");
    }

    void saveOfANewProjectAsksForAName()
    {
        PromptsDouble prompts;
        TestWindow w;
        QVERIFY(addPictures(*w, {m_pictures[0]}));
        // Taken after the pictures were added, so that only the two Save attempts can make a
        // difference.
        const QStringList before = QDir(w->currentDirectory).entryList(QDir::Files);

        w->on_actionSave_Project_triggered();
        QCOMPARE(prompts.of("saveFileName").size(), 1);
        // The tool bar's Save button runs Save too.
        QAction* button = nullptr;
        // The button is recognised by its drop-down menu, the one that contains Save As, so the
        // search depends neither on its text nor on its place in the tool bar.
        for (QAction* a : w->ui.mainToolBar->actions())
            if (a->menu() && a->menu()->actions().contains(w->ui.actionSave_Project_As))
                button = a;
        QVERIFY(button);
        button->trigger();
        QCOMPARE(prompts.of("saveFileName").size(), 2);

        // Both cancelled: nothing written, still modified.
        QCOMPARE(QDir(w->currentDirectory).entryList(QDir::Files), before);
        QVERIFY(w->modified);
        QVERIFY(w->project->fileName.isEmpty());
        QCOMPARE(w->windowTitle(), kBase + "  *");
    }

    void titleFollowsSavesAndChanges()
    {
        const QString folder = freshFolder("title");
        PromptsDouble prompts;
        TestWindow w;
        QVERIFY(addPictures(*w, {m_pictures[0]}));
        QCOMPARE(w->windowTitle(), kBase + "  *");
        prompts.fileNames << folder + "/tour";
        w->on_actionSave_Project_triggered();
        QCOMPARE(w->windowTitle(), kBase + " tour.ort ");
        w->project->setNavigation(true);
        // Compared without running the event loop, so the change must reach the title before
        // setNavigation returns.
        QCOMPARE(w->windowTitle(), kBase + " tour.ort *");
        // Save of a named project asks nothing.
        w->on_actionSave_Project_triggered();
        // Still the one dialog of the first Save; the calls are counted over the whole test.
        QCOMPARE(prompts.calls.size(), 1);
        QCOMPARE(w->windowTitle(), kBase + " tour.ort ");
        QVERIFY(bytesOf(folder + "/tour.ort").contains("Navigation=\"true\""));
    }

    // A file name and a panorama name are shown as written: "[*]" is no
    // modified mark in the title, and markup in the progress label stays text.
    void namesShownAsWritten()
    {
        const QString folder = freshFolder("title-marks");
        PromptsDouble prompts;
        TestWindow w;
        QVERIFY(addPictures(*w, {m_pictures[0]}));
        w->saveProject(folder + "/a[*]b.ort");
        QVERIFY(!w->modified);
        w->winId();  // the platform window, which shows the title Qt makes
        // Qt takes "[*]" in a window title as the place for its own modified mark. windowTitle()
        // would return the text as it was set, so the check reads the platform window, where that
        // replacement has already happened.
        QCOMPARE(w->windowHandle()->title(), kBase + " a[*]b.ort ");
        w->project->setNavigation(true);
        QCOMPARE(w->windowHandle()->title(), kBase + " a[*]b.ort *");

        QLabel* label = w->progressDialog.findChild<QLabel*>();
        QVERIFY(label);
        w->progressDialog.setLabelText("<b>x</b>");
        QCOMPARE(label->text(), QString("<b>x</b>"));
        // text() returns the markup unchanged in any format, so only the format shows that the
        // label does not render it as bold.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // Modified project x command x answer.
    void questionTable_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("answer");
        // Five commands by three answers give 15 rows, named for example "window close, no".
        for (const char* command : {"open", "close", "window close", "drop", "file-open"})
            for (auto answer : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
                const char* name = answer == QMessageBox::Yes ? "yes" : answer == QMessageBox::No ? "no" : "cancel";
                QTest::addRow("%s, %s", command, name) << QString(command) << int(answer);
            }
    }

    void questionTable()
    {
        QFETCH(QString, command);
        QFETCH(int, answer);
        const QString folder = freshFolder("table");
        const QString mine = folder + "/mine.ort";
        PromptsDouble prompts;
        TestWindow w;
        QVERIFY(addPictures(*w, {m_pictures[0]}));
        ORTProject* before = w->project;

        prompts.answers << QMessageBox::StandardButton(answer);
        // Both file dialogs take from one list, so the order counts. For "open" with Yes it holds
        // mine first, for the save, and then the other project, for the Open dialog.
        if (answer == QMessageBox::Yes)
            prompts.fileNames << folder + "/mine";
        if (command == "open")
            prompts.fileNames << m_other;
        // Only the "window close" row sets this; for the other commands it stays false, and the
        // check after Cancel holds by itself.
        bool closed = false;
        if (command == "open")
            w->on_actionOpen_Project_triggered();
        else if (command == "close")
            w->on_actionClose_Project_triggered();
        else if (command == "window close")
            closed = w->close();
        else if (command == "drop")
            dropFile(w->central, m_other);
        else {
            QFileOpenEvent event(m_other);
            QCoreApplication::sendEvent(&*w, &event);
        }
        // Opening a project runs as a job, so the results are looked at only after it has ended.
        QVERIFY(WaitIdle(*w));

        const QVector<PromptsDouble::Call> questions = prompts.of("question");
        QCOMPARE(questions.size(), 1);
        QCOMPARE(questions[0].title, QString("Warning"));
        QCOMPARE(questions[0].text, kQuestion);
        QCOMPARE(questions[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Yes must have written the file by now, while No and Cancel must not leave one behind.
        QCOMPARE(QFile::exists(mine), answer == QMessageBox::Yes);

        if (answer == QMessageBox::Cancel) {
            // The same object, not just an equal one: Cancel must not replace the project.
            QCOMPARE(w->project, before);
            QCOMPARE(w->project->panos.size(), 1);
            QVERIFY(w->project->fileName.isEmpty());
            QVERIFY(w->modified);
            QCOMPARE(w->windowTitle(), kBase + "  *");
            QVERIFY(w->isVisible());
            QVERIFY(!closed);
            // Cancel has to stop the command before the Open dialog appears, even though a name is
            // still queued for it.
            QVERIFY(prompts.of("openFileName").isEmpty());
            return;
        }
        if (command == "window close") {
            QVERIFY(closed);
            QVERIFY(!w->isVisible());
        } else if (command == "close") {
            // After Close the window still has a project object, empty and without a name, so the
            // pointer can be used.
            QVERIFY(w->project->panos.isEmpty());
            QVERIFY(w->project->fileName.isEmpty());
            QVERIFY(!w->modified);
            QCOMPARE(w->windowTitle(), kBase + "  ");
        } else {
            // Both projects hold one panorama, so it is the file name that tells the opened one
            // from the one dropped.
            QCOMPARE(w->project->fileName, m_other);
            QCOMPARE(w->project->panos.size(), 1);
            QCOMPARE(w->windowTitle(), kBase + " other.ort ");
        }
    }

    void nothingAskedWhenUnmodified_data()
    {
        QTest::addColumn<QString>("command");
        for (const char* command : {"open", "close", "window close", "drop", "file-open"})
            QTest::newRow(command) << QString(command);
    }

    void nothingAskedWhenUnmodified()
    {
        QFETCH(QString, command);
        PromptsDouble prompts;
        TestWindow w;
        // Only "open" uses this name. The drop and the file-open event carry the path themselves,
        // and the closing commands need none.
        prompts.fileNames << m_other;
        if (command == "open")
            w->on_actionOpen_Project_triggered();
        else if (command == "close")
            w->on_actionClose_Project_triggered();
        else if (command == "window close")
            QVERIFY(w->close());
        else if (command == "drop")
            dropFile(w->central, m_other);
        else {
            QFileOpenEvent event(m_other);
            QCoreApplication::sendEvent(&*w, &event);
        }
        QVERIFY(WaitIdle(*w));
        QVERIFY(prompts.of("question").isEmpty());
        if (command != "close" && command != "window close")
            QCOMPARE(w->project->fileName, m_other);
    }

    void noThenACancelledOpenDialogKeepsTheProject()
    {
        PromptsDouble prompts;
        TestWindow w;
        QVERIFY(addPictures(*w, {m_pictures[0]}));
        ORTProject* before = w->project;
        prompts.answers << QMessageBox::No;
        // No name is queued, so the dialog counts as cancelled. Answering No must not drop the
        // project before another file has been chosen.
        w->on_actionOpen_Project_triggered();
        QCOMPARE(prompts.of("openFileName").size(), 1);
        QCOMPARE(w->project, before);
        QCOMPARE(w->project->panos.size(), 1);
        QVERIFY(w->modified);
        QCOMPARE(w->windowTitle(), kBase + "  *");
    }

    // Yes goes on only once the project is saved.
    void yesStopsWhenTheSaveDoesNot_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancelled dialog") << "cancelled";
        QTest::newRow("replacement refused") << "refused";
        QTest::newRow("write fails") << "fails";
    }

    void yesStopsWhenTheSaveDoesNot()
    {
        QFETCH(QString, how);
        const QString folder = freshFolder("yesstops");
        const QString target = folder + "/tour.ort";
        PromptsDouble prompts;
        TestWindow w;
        QVERIFY(addPictures(*w, {m_pictures[0]}));
        ORTProject* before = w->project;
        prompts.answers << QMessageBox::Yes;
        // Two questions come up here: Yes to saving, then No to replacing the old file. The name
        // is queued without its extension, so that the window itself has to ask about tour.ort.
        if (how == "refused") {
            QVERIFY(writeBytes(target, "old"));
            prompts.fileNames << folder + "/tour";
            prompts.answers << QMessageBox::No;
        } else if (how == "fails") {
            // A folder in the place of the file makes the write fail, whatever rights the test
            // runs with.
            QVERIFY(QDir().mkpath(target));
            prompts.fileNames << target;
        }
        w->on_actionClose_Project_triggered();
        // Close has used up the queued answers, so the question for this drop gets the default
        // button the window passes. That must keep the project as well.
        dropFile(w->central, m_other);
        QVERIFY(WaitIdle(*w));

        QCOMPARE(w->project, before);
        QCOMPARE(w->project->panos.size(), 1);
        QVERIFY(w->modified);
        QCOMPARE(w->windowTitle(), kBase + "  *");
        if (how == "refused")
            QCOMPARE(bytesOf(target), QByteArray("old"));
        if (how == "fails") {
            QVERIFY(QFileInfo(target).isDir());
            // The one error box comes from Close; the drop must not add a second.
            QCOMPARE(prompts.of("critical").size(), 1);
        }
    }

    // The written path differs from the one the dialog confirmed.
    void replacingAnotherFileAsksFirst()
    {
        const QString folder = freshFolder("overwrite");
        const QString target = folder + "/tour.ort";
        QVERIFY(writeBytes(target, "old"));
        PromptsDouble prompts;
        TestWindow w;
        QVERIFY(addPictures(*w, {m_pictures[0]}));

        prompts.fileNames << folder + "/tour";
        prompts.answers << QMessageBox::No;
        w->on_actionSave_Project_As_triggered();
        const QVector<PromptsDouble::Call> questions = prompts.of("question");
        QCOMPARE(questions.size(), 1);
        // The question has to name the path that will be written, with the extension, not the name
        // as typed.
        QVERIFY(questions[0].text.contains(target));
        QCOMPARE(bytesOf(target), QByteArray("old"));
        QVERIFY(w->project->fileName.isEmpty());
        QVERIFY(w->modified);

        // Names and answers are removed when used, so the second attempt needs its own.
        prompts.fileNames << folder + "/tour";
        prompts.answers << QMessageBox::Yes;
        w->on_actionSave_Project_As_triggered();
        QVERIFY(bytesOf(target).startsWith("<OrbistoTour>"));
        QCOMPARE(w->project->fileName, target);
        QVERIFY(!w->modified);

        // The name chosen as it is written: the dialog asked already.
        w->project->setNavigation(true);
        prompts.fileNames << target;
        w->on_actionSave_Project_As_triggered();
        // Still the two questions of the earlier attempts. That the project is unmodified again
        // shows that this third save took place.
        QCOMPARE(prompts.of("question").size(), 2);
        QVERIFY(!w->modified);
    }

    void saveOntoAFolderKeepsEverything()
    {
        const QString folder = freshFolder("ontofolder");
        const QString target = folder + "/tour.ort";
        QVERIFY(QDir().mkpath(target));
        PromptsDouble prompts;
        TestWindow w;
        QVERIFY(addPictures(*w, {m_pictures[0]}));
        prompts.fileNames << target;
        w->on_actionSave_Project_As_triggered();

        const QVector<PromptsDouble::Call> errors = prompts.of("critical");
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].title, QString("Error"));
        // Only the first line is fixed; the reason after the line break is left open, and is
        // printed if the check fails.
        QVERIFY2(errors[0].text.startsWith("Can't create file: " + target + "\n"), qPrintable(errors[0].text));
        QVERIFY(QFileInfo(target).isDir());
        // A failed save must not adopt the chosen name, or the next Save would go there without
        // asking.
        QVERIFY(w->project->fileName.isEmpty());
        QVERIFY(w->modified);
        QCOMPARE(w->windowTitle(), kBase + "  *");
    }

    void saveOnAFullDiskKeepsTheOldFile()
    {
        // Declared first, so it is destroyed last: the window is gone before the unmount, which
        // would fail while a file there was still open.
        const SmallDisk disk(QDir::tempPath() + "/smalldisk");
        if (!disk.mounted)
            QSKIP("no tmpfs could be mounted here");
        const QString target = disk.path + "/tour.ort";
        PromptsDouble prompts;
        TestWindow w;
        QVERIFY(addPictures(*w, {m_pictures[0]}));
        w->saveProject(target);
        QVERIFY(!w->modified);
        const QByteArray old = bytesOf(target);
        QVERIFY(old.startsWith("<OrbistoTour>"));

        disk.fill();
        // A hotspot of many points makes the new file larger than what is left.
        QPolygonF outline;
        // 400 points in a row, with x running from 0.3 to 0.3399 at the same height.
        for (int i = 0; i < 400; ++i)
            outline << QPointF(0.3 + 0.0001 * i, 0.5);
        w->project->panos[0]->addSpot(outline);
        QVERIFY(w->modified);
        w->on_actionSave_Project_triggered();

        QCOMPARE(prompts.of("critical").size(), 1);
        QCOMPARE(prompts.of("critical")[0].text, "Can't create file: " + target + "\nNo space left on device");
        // The old bytes must survive, so a save may not cut the file off before the new content is
        // completely written.
        QCOMPARE(bytesOf(target), old);
        QCOMPARE(w->project->fileName, target);
        QVERIFY(w->modified);
        QCOMPARE(w->windowTitle(), kBase + " tour.ort *");
    }

private:
    // Red, green and blue test pictures, written once in initTestCase.
    QStringList m_pictures;
    // Path of the saved project with one panorama. The tests share it, so none may save over it.
    QString m_other;
};

int main(int argc, char** argv)
{
    // Passing a function leaves it to RunMainWindowTest when the test object is created.
    return RunMainWindowTest(argc, argv, [] { return static_cast<QObject*>(new ProjectCommands); });
}

#include "ProjectCommands.moc"
