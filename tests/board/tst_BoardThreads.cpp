// The job seam: items made on a job thread and handed to the board while the
// GUI thread repaints arrive on the GUI thread, all of them, in order. And the
// preview's face thread against the board deleting the panorama it computes.
#include "BoardTestMain.h"
#include "BoardTestSupport.h"

#include "board/ComputeCubeTextures.h"
#include "board/WEditVisu3D.h"
#include "imagefiles/ImageDefCache2.h"
#include "model/JobHost.h"
#include "model/THAddPano.h"

#include <QThread>
#include <QtTest>

namespace
{
// Makes one item per panorama, as the add and open jobs do, and hands each over.
class ItemJob : public QThread
{
public:
    ItemJob(UICentral* board, const PanoVector& panos, QThread* gui)
        : board(board)
        , panos(panos)
        , gui(gui)
    {
    }
    void run() override
    {
        int i = 0;
        for (ORTPano* pano : panos)
        {
            QObject* item = board->makeItem(pano);
            board->moveItemToThread(item, gui);
            board->translateItem(item, QPoint(i * 3, i * 2));
            made.append(static_cast<GfxPano*>(item));
            // Half through the posting path of the jobs, half straight in.
            if (i++ % 2)
                QMetaObject::invokeMethod(board, [b = board, item] { b->addItem(item); }, Qt::QueuedConnection);
            else
                board->addItem(item);
        }
    }
    UICentral* board;
    PanoVector panos;
    QThread* gui;
    QVector<GfxPano*> made;
};

// The window side of the jobs, around a real board.
class BoardWindow : public QObject, public JobWindow
{
public:
    explicit BoardWindow(BoardFixture& f)
        : f(f)
    {
    }
    ORTProject* project() override
    {
        return f.project;
    }
    void setProject(ORTProject*) override
    {
    }
    JobBoard* board() override
    {
        return f.board;
    }
    QSize screenSize() const override
    {
        return QSize(800, 600);
    }
    QString& errorText() override
    {
        return errors;
    }
    QObject* guiObject() override
    {
        return this;
    }
    BoardFixture& f;
    QString errors;
};
} // namespace

class TestBoardThreads : public QObject
{
    Q_OBJECT

private slots:
    void itemsArriveInOrderOnTheGuiThread()
    {
        BoardFixture f(QSize(400, 300));
        const QString path = WritePicture("shared.jpg", 120, 60);
        for (int i = 0; i < 100; ++i)
            f.project->addPano(new ORTPano(path));

        ItemJob job(f.board, f.project->panos, QThread::currentThread());
        job.start();
        // Repaint while the items come in.
        while (!job.isFinished())
        {
            Render(f.board);
            QCoreApplication::processEvents();
        }
        job.wait();
        QTRY_COMPARE(f.board->items.size(), 100);
        QCOMPARE(f.board->items, job.made);
        for (GfxPano* item : f.board->items)
            QCOMPARE(item->thread(), QThread::currentThread());
        f.board->adjustBoardSize();
        Render(f.board);
        QCOMPARE(f.board->panoPositions().last(), QPoint(99 * 3, 99 * 2));
    }

    void addJobPlacesItemsOnTheBoard()
    {
        BoardFixture f(QSize(400, 300));
        BoardWindow window(f);
        THAddPano job(&window, QPoint(10, 10));
        job.files = QStringList({WritePicture("one.jpg", 120, 60), WriteFile("not.jpg", "not a picture"),
                                 WritePicture("two.jpg", 90, 60)});
        job.start();
        while (!job.isFinished())
        {
            Render(f.board);
            QCoreApplication::processEvents();
        }
        job.wait();
        QTRY_COMPARE(f.board->items.size(), 2);
        QCOMPARE(f.project->panos.size(), 2);
        QCOMPARE(f.board->panoPositions(), QVector<QPoint>({QPoint(10, 10), QPoint(20, 20)}));
        QCOMPARE(f.board->items[1]->boardRect.size(), QSize(113, 75));
        for (GfxPano* item : f.board->items)
            QCOMPARE(item->thread(), QThread::currentThread());
        QVERIFY(window.errors.contains("not.jpg"));
    }

    // The board deletes its current panorama while the preview computes that
    // panorama's faces, wired as the window wires them: the preview lets go of
    // its face run first.
    void deletingPanoramasWhoseFacesAreComputed()
    {
        BoardFixture f(QSize(400, 300));
        WEditVisu3D preview;
        QObject::connect(f.board, &UICentral::panoEditionNeeded, &preview, &WEditVisu3D::visualizePano);
        const QString file = WritePicture("deleted.jpg", 256, 128);
        for (int i = 0; i < 200; ++i)
        {
            auto* pano = new ORTPano(file);
            f.project->addPano(pano);
            f.board->addGfxPano(PlacedItem(pano, 0, 0));
            f.board->selectPano(pano);
            QCOMPARE(preview.faceThread->pano, pano);
            QVERIFY(preview.faceThread->isRunning());
            f.board->deleteCurrentPano();
            QCOMPARE(preview.pano, nullptr);
            // A finished run's queued update reaches the preview now and then.
            if (i % 16 == 0)
                QCoreApplication::processEvents();
        }
        QVERIFY(f.project->panos.isEmpty());
    }
};

BOARD_TEST_MAIN(QApplication, TestBoardThreads)

#include "tst_BoardThreads.moc"
