// The window under a window manager (openbox on a 1366 x 768 screen), as a
// user meets it: the error box opened from a "learn more..." link answers the
// keyboard; the hotspot dock's help window stays usable without a selection
// and reports a link it cannot open; the board's arrow goes with the link;
// the progress dialog is wide enough for its title.
#include "MainWindowSupport.h"
#include "PanoFixtures.h"
#include "PromptsDouble.h"

#include "app/OrbistoSplash.h"
#include "board/GfxPano.h"
#include "board/GfxSpot.h"
#include "board/UICentral.h"
#include "docks/UISpotProperties.h"
#include "model/ORTProject.h"
#include "model/ORTSpot.h"
#include "widgets/UIHelp.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QToolBar>
#include <QWhatsThis>
#include <QtTest>

namespace {

// Where the widget shows a link: its cursor becomes a pointing hand there.
QPoint FindLink(QWidget* widget)
{
    for (int y = widget->height() - 1; y >= 0; y -= 2)
        for (int x = 0; x < widget->width(); x += 2) {
            const QPoint p(x, y);
            QMouseEvent move(QEvent::MouseMove, p, widget->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(widget, &move);
            if (widget->cursor().shape() == Qt::PointingHandCursor)
                return p;
        }
    return QPoint(-1, -1);
}

// What the next message box showed, and whether a key closed it.
struct BoxSeen {
    QString title;
    QString text;
    bool closedByKey = false;
};

// Answers the next message box from inside its own loop: once it is the
// active window, presses key on it as the keyboard does (through the window).
// A box the key leaves open is closed, so that the test goes on.
void AnswerNextBox(BoxSeen* seen, Qt::Key key)
{
    QTimer::singleShot(0, [seen, key] {
        QMessageBox* box = nullptr;
        const bool active = QTest::qWaitFor([&] {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box && box->isActiveWindow();
        });
        if (!active)
            return;
        seen->title = box->windowTitle();
        seen->text = box->text();
        QTest::keyClick(box->windowHandle(), key);
        seen->closedByKey = QTest::qWaitFor([&] { return !box->isVisible(); });
        if (!seen->closedByKey)
            box->done(0);
    });
}

// Clicks at p in the window's widget as the mouse does; a box opening on the
// release is answered with key.
void ClickAnswering(QWidget* window, const QPoint& p, BoxSeen* seen, Qt::Key key)
{
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, p);
    AnswerNextBox(seen, key);
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, p);
}

// Dark pixels of the board as the screen shows it, outside the given items
// (the link's curve and arrow are black; the board and the items' frames
// around them are not looked at).
int DarkPixelsBetween(OrbistoTour& w, const QVector<GfxPano*>& items)
{
    QWidget* viewport = qobject_cast<QScrollArea*>(w.centralWidget())->viewport();
    const QPoint at = viewport->mapTo(&w, QPoint(0, 0));
    const QImage shot = w.screen()->grabWindow(w.winId(), at.x(), at.y(), viewport->width(), viewport->height())
                            .toImage();
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            bool inItem = false;
            for (GfxPano* item : items)
                inItem |= item->screenRect.adjusted(-3, -3, 3, 3).contains(x, y);
            if (!inItem && qGray(shot.pixel(x, y)) < 100)
                ++dark;
        }
    return dark;
}

} // namespace

class WindowDetails : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(qEnvironmentVariableIsSet("ORT_TEST_WM"));
        // No launcher on the path: help pages cannot open and say so.
        m_path = qgetenv("PATH");
        qputenv("PATH", QDir::tempPath().toLocal8Bit() + "/no-launcher");
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        m_pictures = QStringList{WritePicture("details-a.jpg", 400, 200, Qt::red),
                                 WritePicture("details-b.jpg", 400, 200, Qt::green)};
    }

    void cleanupTestCase() { qputenv("PATH", m_path); }

    // The box saying that the help page could not be opened, reached from a
    // What's This bubble's "learn more..." link, closes with the keyboard.
    void learnMoreErrorBoxTakesTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    void learnMoreErrorBoxTakesTheKeyboard()
    {
        QFETCH(int, key);
        TestWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&*w));
        QWidget* button = w->ui.mainToolBar->widgetForAction(w->ui.actionOpen_Project);
        QWhatsThis::showText(button->mapToGlobal(button->rect().center()), w->ui.actionOpen_Project->whatsThis(),
                             button);
        QWidget* bubble = QApplication::activePopupWidget();
        QVERIFY(bubble);
        QVERIFY(QTest::qWaitForWindowExposed(bubble));
        const QPoint link = FindLink(bubble);
        QVERIFY(link.x() >= 0);

        BoxSeen seen;
        ClickAnswering(bubble, link, &seen, Qt::Key(key));
        QVERIFY2(seen.text.startsWith("The help page could not be opened:\n"), qPrintable(seen.text));
        QVERIFY(seen.closedByKey);
        QVERIFY(!QApplication::activePopupWidget());
    }

    // The hotspot dock's help window, shown while a hotspot was selected,
    // keeps working once none is: its Close button closes it, and its link,
    // without a browser, says so in an error box as Help does.
    void spotHelpStaysUsableWithoutASelection()
    {
        TestWindow w;
        w->splash->hide();
        QVERIFY(QTest::qWaitForWindowExposed(&*w));
        UISpotProperties* dock = w->spotDock;
        UIHelp* help = dock->help;
        dock->setEnabled(true);
        dock->ui.widgetHtmlHelpButton->findChild<QToolBar*>()->actions().first()->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(help));
        dock->updateSelection(SpotVector());
        QVERIFY(!dock->isEnabled());
        QVERIFY(help->isVisible());
        QVERIFY(help->isEnabled());

        const QPoint link = FindLink(help->m_lbHelp);
        QVERIFY(link.x() >= 0);
        BoxSeen seen;
        ClickAnswering(help, help->m_lbHelp->mapTo(help, link), &seen, Qt::Key_Return);
        QCOMPARE(seen.title, QString("Error"));
        QCOMPARE(seen.text, QString("The help page could not be opened:\n"
                                    "http://help.adobe.com/en_US/FlashPlatform/reference/actionscript/3/flash/"
                                    "text/TextField.html#htmlText"));
        QVERIFY(seen.closedByKey);

        QPushButton* close = help->m_bbox->button(QDialogButtonBox::Close);
        QTest::mouseClick(help->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          close->mapTo(help, close->rect().center()));
        QTRY_VERIFY(!help->isVisible());
    }

    // A hotspot linked to a panorama and selected on the board shows an
    // arrow to it; once an object replaces the link, the arrow goes.
    void boardArrowGoesWithTheLink()
    {
        PromptsDouble prompts;
        TestWindow w;
        w->splash->hide();
        w->addPanoramas(m_pictures, QPoint(10, 10));
        QVERIFY(WaitIdle(*w));
        ORTPano* from = w->project->panos[0];
        ORTPano* to = w->project->panos[1];
        ORTSpot* spot = from->addSpot(QPolygonF(QVector<QPointF>{QPointF(0.5, 0.5)}));
        spot->setLinkPano(to, true);
        UICentral* board = w->central;
        QCOMPARE(board->items.size(), 2);
        QVERIFY(Settle(*w));
        board->findGfxPano(from)->boardRect.moveTo(10, 10);
        board->findGfxPano(to)->boardRect.moveTo(400, 150);
        board->adjustBoardSize();
        board->repaint();

        const QPoint symbol = board->findGfxPano(from)->spots.first()->screenPoint;
        QTest::mouseClick(board, Qt::LeftButton, Qt::NoModifier, symbol);
        QCOMPARE(w->spotDock->selection, SpotVector{spot});
        QTRY_VERIFY(DarkPixelsBetween(*w, board->items) > 20);
        RunPosted();

        // What the dock's object field writes, without the dock: its rows
        // change with the link, and the window's repaint that follows would
        // hide a board that does not repaint by itself.
        spot->setUrl(WriteFile("details-object.swf", "FWS"), ORTSpot::ObjectFile);
        QVERIFY(!spot->linkPano);
        QTRY_COMPARE(DarkPixelsBetween(*w, board->items), 0);
    }

    // While a job runs its dialog is at least as wide as its title needs in
    // the title bar's font, beside the window icon and three buttons.
    void progressDialogFitsItsTitle_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::newRow("add") << "add" << "Add Panorama";
        QTest::newRow("open") << "open" << "Opening project";
        QTest::newRow("export") << "export" << "Exporting in Flash";
    }

    void progressDialogFitsItsTitle()
    {
        QFETCH(QString, command);
        QFETCH(QString, title);
        PromptsDouble prompts;
        TestWindow w;
        w->splash->hide();
        if (command != "add") {
            w->addPanoramas({m_pictures[0]}, QPoint(10, 10));
            QVERIFY(WaitIdle(*w));
        }
        const QString projectFile = QDir::tempPath() + "/details.ort";
        if (command == "open")
            w->saveProject(projectFile);
        THJob& job = command == "add" ? static_cast<THJob&>(w->addJob)
                     : command == "open" ? static_cast<THJob&>(w->openJob)
                                         : static_cast<THJob&>(w->exportJob);
        JobLatch latch;
        latch.hold(job);

        QProgressDialog& dialog = w->progressDialog;
        QString seenTitle;
        int width = 0;
        QTimer::singleShot(0, [&] {
            if (QTest::qWaitFor([&] { return latch.reached.load() && dialog.isVisible(); }) &&
                QTest::qWaitForWindowExposed(&dialog)) {
                seenTitle = dialog.windowTitle();
                width = dialog.width();
            }
            latch.gate.release();
        });
        if (command == "add") {
            w->addPanoramas({m_pictures[1]}, QPoint(10, 10));
        } else if (command == "open") {
            w->openProject(projectFile);
        } else {
            prompts.fileNames << QDir::tempPath() + "/details-tour.swf";
            w->ui.actionExport_Flash->trigger();
        }
        QVERIFY(WaitIdle(*w));
        QCOMPARE(seenTitle, title);

        QFont font = QApplication::font("QMdiSubWindowTitleBar");
        font.setBold(true);
        const int text = QFontMetrics(font).horizontalAdvance(title);
        const int bar = dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dialog);
        QVERIFY2(width >= text + 4 * bar, qPrintable(QString("%1 < %2 + 4 x %3").arg(width).arg(text).arg(bar)));
    }

private:
    QByteArray m_path;
    QStringList m_pictures;
};

int main(int argc, char** argv)
{
    return RunMainWindowTest(argc, argv, [] { return static_cast<QObject*>(new WindowDetails); });
}

#include "WindowDetails.moc"
