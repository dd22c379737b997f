// A project named on the command line: which arguments open, a name that is
// not UTF-8, a cancelled open that the constructor waits for, and the crafted
// project files given as the argument.
#include "MainWindowSupport.h"
#include "PanoFixtures.h"
#include "ProjectFileSupport.h"
#include "PromptsDouble.h"

#include "board/UICentral.h"
#include "model/ORTProject.h"
#include "model/ProjectFile.h"

#include <QPushButton>
#include <QSemaphore>
#include <QTextCodec>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kBase = "Orbisto Tour V1.0.9 ";

// Writes a project of count panoramas to path (any bytes as its name).
bool WriteProject(const QByteArray& path, const QString& picture, int count)
{
    ORTProject project;
    QVector<QPoint> positions;
    for (int i = 0; i < count; ++i) {
        project.addPano(new ORTPano(picture));
        positions << QPoint(10 + 40 * i, 10);
    }
    const QString folder = QFileInfo(QFile::decodeName(path)).absolutePath();
    const QByteArray bytes = ProjectFile::buildDocument(project, QDir(folder), positions);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

// Holds the open job of the next window built at its first label, until the
// dialog has been cancelled and the constructor waits. The window is caught
// when its first member widget joins it (the job members exist by then).
class ConstructorLatch : public QObject
{
public:
    ConstructorLatch() { qApp->installEventFilter(this); }
    ~ConstructorLatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::ChildAdded || window)
            return false;
        window = qobject_cast<OrbistoTour*>(o);
        if (!window)
            return false;
        connect(
            &window->openJob, &THJob::setProgressLabelText, &window->openJob,
            [this](const QString&) {
                if (held)
                    return;
                held = true;
                QMetaObject::invokeMethod(
                    qApp,
                    [this] {
                        window->progressDialog.findChild<QPushButton*>()->click();
                        QTimer::singleShot(200, qApp, [this] {
                            releasedWhileWaiting = !window->isEnabled() && window->projectReplaced;
                            // No project while the job reads: the title still comes.
                            projectWhileReading = window->project;
                            window->updateWindowTitle();
                            titleWhileReading = window->windowTitle();
                            release.release();
                        });
                    },
                    Qt::QueuedConnection);
                release.acquire();
            },
            Qt::DirectConnection);
        return false;
    }

    OrbistoTour* window = nullptr;
    bool held = false;
    bool releasedWhileWaiting = false;
    ORTProject* projectWhileReading = nullptr;
    QString titleWhileReading;
    QSemaphore release;
};

}  // namespace

class MainWindowCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_picture = WritePicture("line.jpg", 200, 100);
        m_folder = QFileInfo(m_picture).absolutePath().toUtf8();
        QVERIFY(WriteProject(m_folder + "/X.ORT", m_picture, 2));
        QVERIFY(WriteProject(m_folder + "/X.ort.bak", m_picture, 2));
    }

    void projectArgumentOpensBeforeTheConstructorReturns()
    {
        PromptsDouble prompts;
        TestWindow w({m_folder + "/X.ORT"});
        QVERIFY(w->project);
        QCOMPARE(w->project->fileName, QString::fromUtf8(m_folder + "/X.ORT"));
        QCOMPARE(w->project->panos.size(), 2);
        QCOMPARE(w->central->project, w->project);
        QCOMPARE(w->central->items.size(), 2);
        QCOMPARE(w->windowTitle(), kBase + " X.ORT ");
        QVERIFY(!w->modified);
        QVERIFY(!w->projectReplaced);
        QVERIFY(w->isEnabled());
        QCOMPARE(w->currentDirectory, QDir(QString::fromUtf8(m_folder)));
        QVERIFY(prompts.calls.isEmpty());
    }

    void otherArgumentsOpenNothing_data()
    {
        QTest::addColumn<QList<QByteArray>>("args");
        QTest::newRow("further suffix") << QList<QByteArray>{m_folder + "/X.ort.bak"};
        QTest::newRow("second argument") << QList<QByteArray>{"-v", m_folder + "/X.ORT"};
        QTest::newRow("none") << QList<QByteArray>{};
    }

    void otherArgumentsOpenNothing()
    {
        QFETCH(QList<QByteArray>, args);
        PromptsDouble prompts;
        TestWindow w(args);
        QVERIFY(w->openJob.file.isEmpty());
        QVERIFY(w->project);
        QVERIFY(w->project->fileName.isEmpty());
        QVERIFY(w->project->panos.isEmpty());
        QCOMPARE(w->windowTitle(), kBase + "  ");
        QVERIFY(prompts.calls.isEmpty());
    }

    void onlyTheFirstArgumentIsRead()
    {
        // "report" ends in "ort": it is opened, fails, and the second is not looked at.
        PromptsDouble prompts;
        TestWindow w({"report", m_folder + "/X.ORT"});
        QCOMPARE(w->openJob.file, QString("report"));
        QCOMPARE(prompts.of("critical").size(), 1);
        QVERIFY(w->project->panos.isEmpty());
        QVERIFY(w->project->fileName.isEmpty());
        QCOMPARE(w->windowTitle(), kBase + "  ");
    }

    void eightBitNamesOpen()
    {
        // The argument's bytes are decoded as the system's file names are.
        const QByteArray utf8 = m_folder + "/\xc3\xa9t\xc3\xa9.ort";
        QVERIFY(WriteProject(utf8, m_picture, 1));
        {
            PromptsDouble prompts;
            TestWindow w({utf8});
            QVERIFY(prompts.of("critical").isEmpty());
            QCOMPARE(w->project->panos.size(), 1);
            QCOMPARE(w->windowTitle(), kBase + QString::fromUtf8(" \xc3\xa9t\xc3\xa9.ort "));
        }
        // A Latin-1 system: its names are not UTF-8.
        const QByteArray latin1 = m_folder + "/caf\xe9.ort";
        QVERIFY(WriteProject(latin1, m_picture, 1));
        QTextCodec* system = QTextCodec::codecForLocale();
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
        {
            PromptsDouble prompts;
            TestWindow w({latin1});
            QTextCodec::setCodecForLocale(system);
            QVERIFY(prompts.of("critical").isEmpty());
            QCOMPARE(w->project->panos.size(), 1);
            QCOMPARE(w->windowTitle(), kBase + QString::fromUtf8(" caf\xc3\xa9.ort "));
        }
        QTextCodec::setCodecForLocale(system);
        // Bytes that are no text of the system's encoding can't be named
        // through Qt: the open fails with its message and an empty project.
        const QByteArray invalid = m_folder + "/bad\xff.ort";
        QVERIFY(WriteProject(invalid, m_picture, 1));
        {
            PromptsDouble prompts;
            TestWindow w({invalid});
            QCOMPARE(prompts.of("critical").size(), 1);
            QVERIFY(w->project->panos.isEmpty());
            QVERIFY(w->isEnabled());
        }
        for (const QByteArray& path : {utf8, latin1, invalid})
            ::unlink(path.constData());
    }

    void cancelledOpenIsWaitedFor()
    {
        PromptsDouble prompts;
        ConstructorLatch latch;
        TestWindow w({m_folder + "/X.ORT"});
        QVERIFY(latch.held);
        QVERIFY(latch.releasedWhileWaiting);
        QVERIFY(!latch.projectWhileReading);
        QVERIFY(latch.titleWhileReading.startsWith(kBase + "  "));
        // The finishing slot has run: a wired project, the window given back.
        QVERIFY(!w->projectReplaced);
        QVERIFY(w->project);
        QCOMPARE(w->central->project, w->project);
        QVERIFY(w->project->panos.isEmpty());
        // Its panoramas were left out: no path a Save would write over.
        QVERIFY(w->project->fileName.isEmpty());
        QVERIFY(w->isEnabled());
        QVERIFY(!w->modified);
        QCOMPARE(w->windowTitle(), kBase + "  ");
        QVERIFY(!w->progressDialog.isVisible());
        QVERIFY(prompts.calls.isEmpty());
        w->project->setNavigation(true);
        QVERIFY(w->windowTitle().endsWith("*"));
    }

    void craftedProjectFilesAsTheArgument()
    {
        int n = 0;
        for (const CraftedProject& c : CraftedProjectFiles(m_picture)) {
            const QString path = WriteFile(QString("line-crafted-%1.ort").arg(n++), c.bytes);
            PromptsDouble prompts;
            TestWindow w({QFile::encodeName(path)});
            QVERIFY2(w->project, c.name);
            QVERIFY2(w->isEnabled(), c.name);
            QVERIFY2(!w->projectReplaced, c.name);
            QCOMPARE(w->central->project, w->project);
            const int boxes = prompts.of("critical").size();
            QVERIFY2(c.opens ? boxes <= 1 : boxes == 1, c.name);
            QVERIFY2(c.opens || w->project->panos.isEmpty(), c.name);
        }
        QVERIFY(n > 20);
    }

private:
    QString m_picture;
    QByteArray m_folder;
};

int main(int argc, char** argv)
{
    return RunMainWindowTest(argc, argv, [] { return static_cast<QObject*>(new MainWindowCommandLine); });
}

#include "MainWindowCommandLine.moc"
