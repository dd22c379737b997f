// Drops onto the board, run under the sanitizers too: deterministic mixes of
// local pictures and projects, remote and data URLs, missing files, odd
// suffixes, names that are not UTF-8 and very long lists. The window is asked
// only for lists the rule accepts, with exactly their local paths.
#include "BoardTestMain.h"
#include "BoardTestSupport.h"

#include "board/BoardDrop.h"
#include "imagefiles/ImageDefCache2.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QtTest>

#include <random>

namespace
{
// The rule restated on plain strings: the text after the last dot of the
// file name, lower-cased.
QString SuffixOf(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole string. Traced over the
    // pool: ".ort" has its dot at 0 and gives "ort", "a.jpg.ort" gives "ort", and "a.jpg." gives
    // an empty suffix, which matches no rule.
    const QString name = path.mid(path.lastIndexOf('/') + 1);
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// Builds the calls FakeHost should record for a drop of urls at the board point start. An empty
// list means the drop is refused, and callers also use it as the expected answer to the drag.
QStringList Expected(const QList<QUrl>& urls, QPoint start)
{
    QStringList paths;
    for (const QUrl& url : urls)
    {
        // One URL that is not a local file refuses the whole list, so nothing is dropped in part.
        // "file:" has the right scheme but an empty local path, hence the second test.
        if (url.scheme() != "file" || url.toLocalFile().isEmpty())
            return {};
        paths << url.toLocalFile();
    }
    if (paths.isEmpty())
        return {};
    // Only a project that comes alone is opened, and the question has to come before the opening.
    // Two projects, or a project among pictures, go on to the picture check below and are refused
    // there.
    if (paths.size() == 1 && SuffixOf(paths[0]) == "ort")
        return {"ask", "open " + paths[0]};
    const QStringList pictures = {"png", "jpg", "jpeg", "tif", "tiff"};
    for (const QString& path : paths)
    {
        if (!pictures.contains(SuffixOf(path)))
            return {};
    }
    // The paths are appended after both arg() calls, so a percent sign in a file name is never
    // taken for a place marker. One picture at (100, 50) gives "add 100,50 /pictures/a.jpg".
    return {QString("add %1,%2 ").arg(start.x()).arg(start.y()) + paths.join('|')};
}

// Mixes URLs that are accepted alone with ones that spoil any list they join, so random picks from
// it reach every branch of Expected.
QList<QUrl> Pool()
{
    QList<QUrl> pool = {
        QUrl::fromLocalFile("/pictures/a.jpg"),
        QUrl::fromLocalFile("/pictures/B.JPEG"),
        QUrl::fromLocalFile("/pictures/c.Tif"),
        QUrl::fromLocalFile("/pictures/d.tiff"),
        QUrl::fromLocalFile("/pictures/e.png"),
        QUrl::fromLocalFile("/missing/folder/f.jpg"),
        QUrl::fromLocalFile("/tours/TOUR.Ort"),
        QUrl::fromLocalFile("/tours/.ort"),
        QUrl::fromLocalFile("/tours/a.jpg.ort"),
        QUrl::fromLocalFile("/pictures/a.jpg."),
        QUrl::fromLocalFile("/pictures/nosuffix"),
        QUrl::fromLocalFile("/pictures/a.gif"),
        QUrl::fromLocalFile("/pictures/with space/#hash?.jpg"),
        QUrl::fromEncoded("file:///pictures/%FF%FE%80.jpg"),
        QUrl::fromEncoded("file:///tours/%C0%AF.ort"),
        QUrl::fromLocalFile(QString::fromLatin1("/pictures/\xe9t\xe9.png")),
        QUrl("http://example.com/a.jpg"),
        QUrl("https://example.com/tour.ort"),
        QUrl("data:image/png;base64,iVBORw0KGgo="),
        QUrl("ftp://example.com/b.png"),
        QUrl("file:"),
        QUrl(),
    };
    return pool;
}
} // namespace

class TestBoardDrops : public QObject
{
    Q_OBJECT

    // Drags urls over the board and drops them at `at`; returns the window's calls.
    QStringList dropOn(UICentral* board, FakeHost& host, const QList<QUrl>& urls, QPoint at, bool* accepted)
    {
        // Calls left from an earlier drop would otherwise be returned as if this one had made
        // them.
        host.calls.clear();
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(board, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(board, &move);
        *accepted = enter.dropAction() == Qt::CopyAction && move.dropAction() == Qt::CopyAction;
        // Sent even when the drag was refused, which a real drag would not do, so the drop handler
        // has to refuse bad lists on its own.
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(board, &drop);
        return host.calls;
    }

private slots:
    void mixedUrlLists()
    {
        FakeHost host;
        BoardFixture f(QSize(400, 300), &host);
        const QList<QUrl> pool = Pool();
        // The fixed seed makes mt19937 yield the same sequence in each run, so a failing round can
        // be repeated.
        std::mt19937 random(20261217);
        int accepted = 0;
        for (int round = 0; round < 600; ++round)
        {
            QList<QUrl> urls;
            // 0 to 4 URLs, so empty lists occur. Picks are independent, so the same file can stand
            // in a list twice.
            const int n = int(random() % 5);
            for (int i = 0; i < n; ++i)
                urls << pool[int(random() % pool.size())];
            // The zoom has to be set before start is worked out and before the drop, since both
            // depend on it. At 2.5 a pointer x of 100 becomes board x 40, at 0.9 it becomes 111.
            zoomFactor = round % 3 == 0 ? 0.9 : round % 3 == 1 ? 1.0 : 2.5;
            const QPoint at(int(random() % 400), int(random() % 300));
            const QPoint start(qRound(at.x() / zoomFactor), qRound(at.y() / zoomFactor));
            bool dragAccepted = false;
            const QStringList calls = dropOn(f.board, host, urls, at, &dragAccepted);
            const QStringList expected = Expected(urls, start);
            QCOMPARE(calls, expected);
            QCOMPARE(dragAccepted, !expected.isEmpty());
            // Asks the classifier directly as well, so that it cannot disagree with what the board
            // did with the same list.
            QCOMPARE(classifyDrop(urls).kind == BoardDrop::Nothing, expected.isEmpty());
            accepted += !expected.isEmpty();
        }
        // If nearly every list were refused, the comparisons above would mostly match empty
        // against empty and prove little.
        QVERIFY(accepted > 50);   // the mix reaches the window often enough
        zoomFactor = 1.0;
    }

    void longLists()
    {
        FakeHost host;
        BoardFixture f(QSize(400, 300), &host);
        QList<QUrl> urls;
        // Odd numbers get "JPG" and even ones "tif", so upper-case and mixed suffixes share one
        // list.
        for (int i = 0; i < 1000; ++i)
            urls << QUrl::fromLocalFile(QString("/pictures/p%1.%2").arg(i).arg(i % 2 ? "JPG" : "tif"));
        bool accepted = false;
        QStringList calls = dropOn(f.board, host, urls, QPoint(0, 0), &accepted);
        QVERIFY(accepted);
        QCOMPARE(calls.size(), 1);
        // 999 separators in the single call mean that all 1000 paths arrived together.
        QCOMPARE(calls[0].count('|'), 999);
        QCOMPARE(calls, Expected(urls, QPoint(0, 0)));
        urls << QUrl("http://example.com/last.jpg");
        QVERIFY(dropOn(f.board, host, urls, QPoint(0, 0), &accepted).isEmpty());
        QVERIFY(!accepted);
        // The remote URL goes first, so that the project file alone is the reason for the next
        // refusal.
        urls.removeLast();
        urls << QUrl::fromLocalFile("/tours/t.ort");
        QVERIFY(dropOn(f.board, host, urls, QPoint(0, 0), &accepted).isEmpty());
    }

    void dataWithoutUrls()
    {
        FakeHost host;
        BoardFixture f(QSize(400, 300), &host);
        QMimeData data;
        // The text reads like an acceptable picture path, but the data has no URL list, and only
        // URLs may count.
        data.setText("/pictures/a.jpg");
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.board, &enter);
        QCOMPARE(enter.dropAction(), Qt::IgnoreAction);
        QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.board, &drop);
        QVERIFY(host.calls.isEmpty());
    }
};

BOARD_TEST_MAIN(QApplication, TestBoardDrops)

#include "tst_BoardDrops.moc"
