// The job seam: items made on a job thread and handed to the board while the
// GUI thread repaints arrive on the GUI thread, all of them, in order.
#include "BoardTestSupport.h"

#include "imagefiles/ImageDefCache2.h"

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
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ImageDefCache2 cache;
    int result;
    {
        TestBoardThreads test;
        result = QTest::qExec(&test, argc, argv);
    }
    return result;
}

#include "tst_BoardThreads.moc"
