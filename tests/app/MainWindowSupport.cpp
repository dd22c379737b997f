/*
 * Builds the window under test and drives the event loop until it is in a known state. A
 * TestWindow first copies its arguments into a CommandLine, then creates the window from those
 * pointers. Tests start a job and call WaitIdle before reading results, or hold the job with a
 * JobLatch. RunMainWindowTest sets up the application before the test object exists.
 */
#include "MainWindowSupport.h"

#include "imagefiles/ImageDefCache2.h"

#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QTabBar>
#include <QtTest>

CommandLine::CommandLine(const QList<QByteArray>& args) : bytes(QList<QByteArray>{"OrbistoTour"} + args)
{
    // The pointers lead into the arrays in bytes, which must not change afterwards. The closing
    // null isn't counted: no extra arguments give argc 1 and two pointers.
    for (QByteArray& b : bytes)
        pointers.append(b.data());
    pointers.append(nullptr);
    argc = bytes.size();
}

TestWindow::TestWindow(const QList<QByteArray>& args)
    : line(args), window(new OrbistoTour(line.argc, line.pointers.data()))
{
}

bool WaitIdle(OrbistoTour& w, int timeout)
{
    return QTest::qWaitFor(
        [&] {
            // An ended thread is not enough: the finishing slot still has to run on the GUI
            // thread, hence the other conditions.
            return w.isEnabled() && !w.openJob.isRunning() && !w.addJob.isRunning() && !w.exportJob.isRunning() &&
                   !w.progressDialog.isVisible() && !w.projectReplaced;
        },
        timeout);
}

void JobLatch::hold(THJob& job)
{
    QObject::connect(
        &job, &THJob::setProgressMaximum, &job,
        [this](int) {
            // The exchange lets only the first maximum block; later ones pass straight through.
            if (!reached.exchange(true))
                gate.acquire();
        },
        Qt::DirectConnection);
}

void RunPosted()
{
    // Repeated because work run in one round can post more for the next.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

bool Settle(OrbistoTour& w)
{
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    if (qEnvironmentVariableIsSet("ORT_TEST_WM") && w.isMaximized() &&
        !QTest::qWaitFor([&] { return w.frameGeometry().size() == w.screen()->availableGeometry().size(); }, 60000))
        return false;
    RunPosted();
    return true;
}

QList<QStringList> DockTabs(OrbistoTour& w)
{
    QList<QStringList> bars;
    for (QTabBar* bar : w.findChildren<QTabBar*>()) {
        if (!bar->isVisible())
            continue;
        QStringList texts;
        for (int i = 0; i < bar->count(); ++i)
            texts << bar->tabText(i);
        bars << texts;
    }
    return bars;
}

QStringList ComboTexts(QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

int RunMainWindowTest(int argc, char** argv, QObject* (*makeTest)())
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(OrbistoTour);
    Q_INIT_RESOURCE(krpano);
    ImageDefCache2 cache;
    int result;
    {
        // The scope destroys the test object while the picture cache and the application still
        // exist.
        std::unique_ptr<QObject> test(makeTest());
        result = QTest::qExec(test.get(), argc, argv);
    }
    return result;
}
