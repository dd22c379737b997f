// The add-pictures job on a real thread: placement at each zoom, progress,
// failures (not a picture, an item that throws), cancel, and the threads the
// project, panoramas and items end up in.
#include "JobDoubles.h"
#include "PanoFixtures.h"

#include "imagefiles/ImageDefCache2.h"
#include "model/THAddPano.h"

#include <QSignalSpy>
#include <QtTest>

// Receives the project's panoListChanged and notes the thread.
class ListWatcher : public QObject
{
    Q_OBJECT

public:
    // One entry per delivery, at the same index as the list length kept in sizes.
    QVector<QThread*> threads;
    QVector<int> sizes;

public slots:
    void onList(PanoVector panos)
    {
        threads << QThread::currentThread();
        sizes << panos.size();
    }
};

class TestTHAddPano : public QObject
{
    Q_OBJECT

private:
    QStringList m_pictures;

    // One job with its own window and board. The connections made in the constructor capture this,
    // so a Run has to stay where it was built. window stands before job, so the job is destroyed
    // first, while the window it points to still exists.
    struct Run
    {
        FakeWindow window;
        THAddPano job{&window};
        QStringList labels;
        QVector<int> values;
        QVector<int> maxima;
        // Progress value at which the run cancels itself; -1 matches none of the values these
        // tests expect, so such a run goes to its end.
        int cancelAt = -1;

        Run()
        {
            window.current = new ORTProject;
            // Direct connections run the lambdas on the emitting thread, inside the emit. The
            // lists are therefore written without a lock and may be read only after go() has
            // waited for the thread to end.
            QObject::connect(&job, &THJob::setProgressLabelText, &window,
                             [this](const QString& t) { labels << t; }, Qt::DirectConnection);
            QObject::connect(&job, &THJob::setProgressMaximum, &window,
                             [this](int m) { maxima << m; }, Qt::DirectConnection);
            QObject::connect(&job, &THJob::setProgressValue, &window,
                             [this](int v) {
                                 values << v;
                                 // Cancelling inside the emit makes the stopping point exact: the
                                 // job can't move on before this returns. A queued connection
                                 // would let it handle more files first.
                                 if (v == cancelAt)
                                     job.cancel();
                             },
                             Qt::DirectConnection);
            // Queued, so the finished flag is set by the event loop that go() keeps running.
            QObject::connect(&job, &QThread::finished, &window, &FakeWindow::onJobFinished, Qt::QueuedConnection);
        }

        bool go(const QStringList& files, QPoint start, double zoom)
        {
            job.files = files;
            job.startPoint = start;
            window.fakeBoard.zoom = zoom;
            job.start();
            // A plain wait() would not do here: addItem has to run on this thread while the job is
            // under way, which needs a live event loop. finished is emitted shortly before the
            // thread really ends, so the wait() afterwards closes that gap before the lists are
            // read and the job is destroyed.
            return QTest::qWaitFor([&] { return window.jobFinished; }, 30000) && job.wait(5000);
        }

        QVector<QPoint> positions() const
        {
            QVector<QPoint> out;
            for (const FakeItem* item : window.fakeBoard.added)
                out << item->boardRect.topLeft();
            return out;
        }
    };

private slots:
    void initTestCase()
    {
        // A queued connection can carry only argument types known to the meta-object system, so
        // this comes before any job runs.
        registerModelMetaTypes();
        for (int i = 0; i < 5; ++i)
            m_pictures << WritePicture(QString("add%1.jpg").arg(i), 400, 200);
    }

    void emptyListEndsAtOnce()
    {
        Run run;
        QVERIFY(run.go({}, QPoint(10, 10), 1.0));
        // A maximum is announced even with nothing to do, but no label and no value follow it.
        QCOMPARE(run.maxima, QVector<int>({0}));
        QVERIFY(run.labels.isEmpty());
        QVERIFY(run.values.isEmpty());
        QVERIFY(run.window.current->panos.isEmpty());
    }

    void placementAtEachZoom_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QVector<QPoint>>("expected");
        // The expected numbers fit a step of 10 * zoom on the board, with each position then
        // rounded to a whole pixel of the zoomed view. At 0.5 the second picture is at 15, 15 *
        // 0.5 = 7.5 becomes 8, and 8 / 0.5 = 16. At 0.05 the positions 10, 10.5 and 11 all round
        // to pixel 1, which is 20.
        QTest::newRow("1") << 1.0 << QVector<QPoint>({{10, 10}, {20, 20}, {30, 30}});
        QTest::newRow("0.5") << 0.5 << QVector<QPoint>({{10, 10}, {16, 16}, {20, 20}});
        QTest::newRow("0.05") << 0.05 << QVector<QPoint>({{20, 20}, {20, 20}, {20, 20}});
        QTest::newRow("1.5") << 1.5 << QVector<QPoint>({{10, 10}, {25, 25}, {40, 40}});
    }

    void placementAtEachZoom()
    {
        QFETCH(double, zoom);
        QFETCH(QVector<QPoint>, expected);
        Run run;
        const QStringList files = m_pictures.mid(0, 3);
        QVERIFY(run.go(files, QPoint(10, 10), zoom));
        QCOMPARE(run.positions(), expected);
        QCOMPARE(run.maxima, QVector<int>({3}));
        QCOMPARE(run.labels, files);
        QCOMPARE(run.values, QVector<int>({1, 2, 3}));
        QVERIFY(run.window.errors.isEmpty());
        ORTProject* project = run.window.current;
        QCOMPARE(project->panos.size(), 3);
        // Everything made lives in the GUI thread; items reached the board
        // there, in order, each with its quarter-size rectangle.
        QThread* gui = QThread::currentThread();
        QCOMPARE(project->thread(), gui);
        for (int i = 0; i < 3; ++i)
        {
            const FakeItem* item = run.window.fakeBoard.added[i];
            QCOMPARE(item->pano, project->panos[i]);
            QCOMPARE(project->panos[i]->File, files[i]);
            QCOMPARE(project->panos[i]->thread(), gui);
            QCOMPARE(item->thread(), gui);
            QCOMPARE(item->boardRect.size(), QSize(150, 75));
        }
        // This tests both directions: addItem must run on the GUI thread, and any other recorded
        // board call must not.
        for (const FakeBoard::Call& call : run.window.fakeBoard.calls)
            QCOMPARE(call.thread == gui, call.what == "addItem");
    }

    void notAPictureIsReportedAndSkipped()
    {
        const QString text = WriteFile("notapicture.jpg", "this is no picture");
        Run run;
        QVERIFY(run.go({text, m_pictures[0]}, QPoint(10, 10), 1.0));
        QCOMPARE(run.window.errors, "Can't create image from file : " + text + "\n");
        QCOMPARE(run.values, QVector<int>({1, 2}));
        // The rejected file counts as progress but takes no place: the good picture still lands on
        // the start point.
        QCOMPARE(run.positions(), QVector<QPoint>({{10, 10}}));
        QCOMPARE(run.window.current->panos.size(), 1);

        // Messages pile up after earlier text.
        Run twice;
        twice.window.errors = "earlier\n";
        // A file that doesn't exist gives the same message as one that is no picture.
        QVERIFY(twice.go({text, text + ".missing"}, QPoint(0, 0), 1.0));
        QCOMPARE(twice.window.errors, "earlier\nCan't create image from file : " + text +
                                          "\nCan't create image from file : " + text + ".missing\n");
        QVERIFY(twice.window.current->panos.isEmpty());
    }

    void itemThatThrowsKeepsNoPanorama()
    {
        Run run;
        run.window.fakeBoard.failFor << "add1.jpg";
        QVERIFY(run.go(m_pictures.mid(0, 3), QPoint(10, 10), 1.0));
        QVERIFY(run.window.errors.startsWith("item failed for " + m_pictures[1]));
        // The panorama whose item failed is gone from the project, so the third picture moves up
        // to index 1 and takes the second position, 20, 20, rather than the third.
        QCOMPARE(run.window.current->panos.size(), 2);
        QCOMPARE(run.window.current->panos[1]->File, m_pictures[2]);
        QCOMPARE(run.positions(), QVector<QPoint>({{10, 10}, {20, 20}}));
        QCOMPARE(run.values, QVector<int>({1, 2, 3}));
    }

    void cancelDuringTheSecondOfFive()
    {
        Run run;
        run.cancelAt = 2;  // while the second file is still being handled
        QVERIFY(run.go(m_pictures, QPoint(10, 10), 1.0));
        QCOMPARE(run.window.current->panos.size(), 2);
        QCOMPARE(run.values, QVector<int>({1, 2}));
        // Handled files leave the job's list, so what remains is exactly what was not started.
        QCOMPARE(run.job.files, m_pictures.mid(2));
    }

    void listChangesReachTheGuiThreadQueued()
    {
        Run run;
        ListWatcher watcher;
        // The default connection type is chosen at emit time: the job thread differs from the
        // watcher's thread, so the call is queued.
        QObject::connect(run.window.current, SIGNAL(panoListChanged(PanoVector)), &watcher, SLOT(onList(PanoVector)));
        QVERIFY(run.go(m_pictures.mid(0, 2), QPoint(10, 10), 1.0));
        // The last deliveries may still be pending when go() returns, so this keeps the event loop
        // running until they arrive. The slot adds the thread before the size, hence a plain
        // compare is enough for the threads.
        QTRY_COMPARE(watcher.sizes, QVector<int>({1, 2}));
        QCOMPARE(watcher.threads, QVector<QThread*>({QThread::currentThread(), QThread::currentThread()}));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Lives from before the first test until after the last, and is destroyed before app.
    ImageDefCache2 cache;
    TestTHAddPano test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_THAddPano.moc"
