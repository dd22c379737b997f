// The splash window: fading driven by its timer ids, clicks and focus, the
// two text blocks, and a second showing while the first still runs.
#include "app/OrbistoSplash.h"

#include <QElapsedTimer>
#include <QFocusEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>
#include <QTimerEvent>
#include <QtTest>

namespace {

QPixmap blackPicture(int width, int height)
{
    QPixmap p(width, height);
    p.fill(Qt::black);
    return p;
}

// Hands the splash a timer event directly. sendEvent runs the handler before it returns and
// doesn't take ownership, so the event can live on the stack, and a test can step a fade without
// waiting for real timers.
void tick(OrbistoSplash& splash, int id)
{
    QTimerEvent event(id);
    QCoreApplication::sendEvent(&splash, &event);
}

// The button is passed twice: as the one that caused the event and as the set of buttons now held
// down.
void press(OrbistoSplash& splash, Qt::MouseButton button)
{
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(10, 10), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(&splash, &event);
}

// Opacity as Qt keeps it (1/255 steps), rounded to three places.
double opacity(const OrbistoSplash& splash)
{
    // Rounding makes the 1/255 steps comparable with short literals: 203/255 is 0.79607..., which
    // becomes 0.796.
    return qRound(splash.windowOpacity() * 1000) / 1000.0;
}

} // namespace

// The tests read the splash's state as 0 while fading in, 1 when fully shown, 2 while fading out
// and 3 once transparent but not yet hidden. Each test builds its own splash, so none depends on
// what another left behind.
class OrbistoSplashTest : public QObject {
    Q_OBJECT
private slots:
    void fadesInInFiveTicks();
    void hideTimerStartsTheFadeOut();
    void fadesOutAndHidesOnTheSixthTick();
    void leftPressFadesRightPressAndFocusOutDoNothing();
    void otherTimerIdsDoNothing();
    void secondShowingForgetsTheOldHideTimer();
    void secondShowingStaysShownWithRealTimers();
    void reshowingAfterAFullCycleStaysShown();
    void textBlocksFollowTheWidth();
    void drawsWhiteTextOverThePicture();
};

void OrbistoSplashTest::fadesInInFiveTicks()
{
    OrbistoSplash splash(blackPicture(500, 400), Qt::WindowStaysOnTopHint);
    splash.show(3000);
    QVERIFY(splash.isVisible());
    QVERIFY(splash.fadeTimerId != 0);
    QVERIFY(splash.hideTimerId != 0);
    QVERIFY(splash.hideTimerId != splash.fadeTimerId);
    QCOMPARE(splash.state, 0);
    QCOMPARE(splash.windowOpacity(), 0.0);
    // A fifth of full opacity per tick, which is 51, 102, 153, 204 and 255 of 255, so these values
    // are exact.
    const double expected[] = {0.2, 0.4, 0.6, 0.8, 1.0};
    for (int i = 0; i < 5; ++i) {
        // Checked before every tick, so the state must stay 0 until the fifth tick, which reaches
        // full opacity and moves it to 1.
        QCOMPARE(splash.state, 0);
        tick(splash, splash.fadeTimerId);
        QCOMPARE(opacity(splash), expected[i]);
    }
    QCOMPARE(splash.windowOpacity(), 1.0);
    QCOMPARE(splash.state, 1);
    // Shown: further ticks change nothing.
    tick(splash, splash.fadeTimerId);
    QCOMPARE(splash.state, 1);
    QCOMPARE(splash.windowOpacity(), 1.0);
}

void OrbistoSplashTest::hideTimerStartsTheFadeOut()
{
    OrbistoSplash splash(blackPicture(500, 400), Qt::WindowStaysOnTopHint);
    splash.show(3000);
    const int hideId = splash.hideTimerId;
    // No fade tick has been sent yet, so the hide timer arrives in state 0. The fade-out must
    // start from there without waiting for the fade-in to finish.
    tick(splash, hideId);
    QCOMPARE(splash.state, 2);
    // The hide timer is used up by firing once, while the fade timer has to stay alive to drive
    // the fade-out.
    QCOMPARE(splash.hideTimerId, 0);
    QVERIFY(splash.fadeTimerId != 0);

    // Without a time there is no hide timer at all.
    OrbistoSplash about(blackPicture(500, 400), Qt::WindowStaysOnTopHint);
    about.show();
    QCOMPARE(about.hideTimerId, 0);
    QVERIFY(about.fadeTimerId != 0);
}

void OrbistoSplashTest::fadesOutAndHidesOnTheSixthTick()
{
    OrbistoSplash splash(blackPicture(500, 400), Qt::WindowStaysOnTopHint);
    splash.show(3000);
    for (int i = 0; i < 5; ++i)
        tick(splash, splash.fadeTimerId);
    QCOMPARE(splash.state, 1);
    tick(splash, splash.hideTimerId);
    QCOMPARE(splash.state, 2);
    // In steps of 255 these are 203, 151, 99, 47 and 0. Each tick takes off 52 steps, and the last
    // stops at 0 because only 47 are left.
    const double expected[] = {0.796, 0.592, 0.388, 0.184, 0.0};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(splash.state, 2);
        tick(splash, splash.fadeTimerId);
        QCOMPARE(opacity(splash), expected[i]);
        QVERIFY(splash.isVisible());
    }
    // The fifth tick reaches zero opacity but leaves the window visible. Hiding it and clearing
    // the fade timer id is left to one more tick.
    QCOMPARE(splash.state, 3);
    tick(splash, splash.fadeTimerId);
    QVERIFY(!splash.isVisible());
    QCOMPARE(splash.fadeTimerId, 0);
}

void OrbistoSplashTest::leftPressFadesRightPressAndFocusOutDoNothing()
{
    OrbistoSplash splash(blackPicture(500, 400), Qt::WindowStaysOnTopHint);
    // Shown without a time, so there is no hide timer and only the events sent below could start a
    // fade-out.
    splash.show();
    for (int i = 0; i < 5; ++i)
        tick(splash, splash.fadeTimerId);
    QCOMPARE(splash.state, 1);

    press(splash, Qt::RightButton);
    QCOMPARE(splash.state, 1);
    QVERIFY(splash.isVisible());

    QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(&splash, &focusOut);
    QCOMPARE(splash.state, 1);
    QVERIFY(splash.isVisible());

    press(splash, Qt::LeftButton);
    QCOMPARE(splash.state, 2);
    // The splash screen's own click handling would have hidden it at once.
    QVERIFY(splash.isVisible());

    // A left click during the fade-in fades out at once too.
    OrbistoSplash early(blackPicture(500, 400), Qt::WindowStaysOnTopHint);
    early.show();
    tick(early, early.fadeTimerId);
    press(early, Qt::LeftButton);
    QCOMPARE(early.state, 2);
    // The fade-out starts from the opacity reached so far, not from 1.0. One fade-in tick gave
    // 0.2, so a single tick down is enough to reach 0 and state 3.
    tick(early, early.fadeTimerId);
    QCOMPARE(early.windowOpacity(), 0.0);
    QCOMPARE(early.state, 3);
}

void OrbistoSplashTest::otherTimerIdsDoNothing()
{
    OrbistoSplash splash(blackPicture(500, 400), Qt::WindowStaysOnTopHint);
    splash.show();
    const int unknown = splash.fadeTimerId + 1000;
    tick(splash, unknown);
    // Without a hide timer hideTimerId is 0, so an event with id 0 equals the cleared member. It
    // must not be taken for the hide timer.
    tick(splash, 0);
    QCOMPARE(splash.state, 0);
    QCOMPARE(splash.windowOpacity(), 0.0);
}

// About during the start-up fade: the start-up hide timer must not fade the
// About splash out.
void OrbistoSplashTest::secondShowingForgetsTheOldHideTimer()
{
    OrbistoSplash splash(blackPicture(500, 400), Qt::WindowStaysOnTopHint);
    splash.show(3000);
    // Raises the opacity to 0.2, so the check for 0.0 further down shows that the second showing
    // starts its fade from the beginning.
    tick(splash, splash.fadeTimerId);
    // Kept because the second showing clears the member, and the old id is needed to imitate a
    // late event.
    const int oldHide = splash.hideTimerId;
    splash.show(0);
    QCOMPARE(splash.hideTimerId, 0);
    QCOMPARE(splash.state, 0);
    // Qt may give a freed timer id to the next timer. If the new fade timer received the old hide
    // id, this tick would be a genuine fade step and the checks would not apply.
    if (oldHide != splash.fadeTimerId) {
        tick(splash, oldHide);
        QCOMPARE(splash.state, 0);
        QCOMPARE(splash.windowOpacity(), 0.0);
    }
    for (int i = 0; i < 5; ++i)
        tick(splash, splash.fadeTimerId);
    QCOMPARE(splash.state, 1);
}

void OrbistoSplashTest::secondShowingStaysShownWithRealTimers()
{
    OrbistoSplash splash(blackPicture(500, 400), Qt::WindowStaysOnTopHint);
    QElapsedTimer clock;
    clock.start();
    splash.show(200);
    // Follows at once, so the 200 ms hide timer of the first showing is still pending when the
    // second one has to cancel it.
    splash.show(0);
    // Runs the event loop while it polls, so here the splash's own timers do the fading.
    QTRY_COMPARE_WITH_TIMEOUT(splash.state, 1, 5000);
    // Well past the first showing's hide time, still shown.
    QTest::qWait(qMax<qint64>(0, 600 - clock.elapsed()));
    // The clock started before the first showing, so about 700 ms or more have passed by the end
    // of this wait, against a hide time of 200 ms.
    QTest::qWait(100);
    QCOMPARE(splash.state, 1);
    QCOMPARE(splash.windowOpacity(), 1.0);
    QVERIFY(splash.isVisible());
}

// Start-up splash through to hidden, then About: Qt hands the freed ids to the
// new timers, which stale ids would take for the hide timer.
void OrbistoSplashTest::reshowingAfterAFullCycleStaysShown()
{
    OrbistoSplash splash(blackPicture(500, 400), Qt::WindowStaysOnTopHint);
    splash.show(50);
    QTRY_VERIFY_WITH_TIMEOUT(!splash.isVisible(), 3000);
    // Both ids must be back at 0 after hiding; a leftover value could match the id of a timer
    // started later.
    QCOMPARE(splash.hideTimerId, 0);
    QCOMPARE(splash.fadeTimerId, 0);
    // Several rounds give Qt repeated chances to reuse ids in a different order.
    for (int round = 0; round < 3; ++round) {
        splash.show(0);
        QTRY_COMPARE_WITH_TIMEOUT(splash.state, 1, 5000);
        QTest::qWait(300);
        QCOMPARE(splash.state, 1);
        QCOMPARE(splash.windowOpacity(), 1.0);
        QVERIFY(splash.isVisible());
        // A showing without a time doesn't end by itself, so the click closes it and lets the next
        // round start from hidden.
        press(splash, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!splash.isVisible(), 3000);
    }
}

void OrbistoSplashTest::textBlocksFollowTheWidth()
{
    OrbistoSplash splash(blackPicture(500, 400), Qt::WindowStaysOnTopHint);
    const QVector<OrbistoSplash::TextBlock> blocks = splash.textBlocks();
    QCOMPARE(blocks.size(), 2);
    QCOMPARE(blocks[0].origin, QPointF(20, 180));
    // Each block runs from its left edge to 20 pixels short of the picture's right edge: 500 - 20
    // - 20 = 460, and 500 - 75 - 20 = 405 for the second.
    QCOMPARE(blocks[0].width, 460.0);
    QCOMPARE(blocks[1].origin, QPointF(75, 330));
    QCOMPARE(blocks[1].width, 405.0);

    QVERIFY(blocks[0].html.startsWith("<font color=white><p>Orbisto Tour 1.0.9.0<br/></p><p>KRPano 1.0.8.0<br/></p>"));
    QVERIFY(blocks[0].html.contains("</font><font size=-1 color=white>A special thanks to :<p><br/>KRPano developer&nbsp;"));
    QVERIFY(blocks[0].html.endsWith("</p></font>"));
    QVERIFY(blocks[1].html.startsWith("<font size=-1 color=white><p><b>"));
    QVERIFY(blocks[1].html.endsWith("</b></p></font>"));

    // Laid out as drawn, the first block ends above the second, which ends
    // inside the picture.
    QTextDocument about, notice;
    OrbistoSplash::layOut(about, blocks[0]);
    OrbistoSplash::layOut(notice, blocks[1]);
    QCOMPARE(about.textWidth(), 460.0);
    QCOMPARE(notice.textWidth(), 405.0);
    // The first block has 330 - 180 = 150 pixels of height and the second 400 - 330 = 70. On
    // failure the message gives the measured height.
    QVERIFY2(blocks[0].origin.y() + about.size().height() <= blocks[1].origin.y(),
             qPrintable(QString::number(about.size().height())));
    QVERIFY2(blocks[1].origin.y() + notice.size().height() <= 400, qPrintable(QString::number(notice.size().height())));

    OrbistoSplash wide(blackPicture(800, 400), Qt::WindowStaysOnTopHint);
    QCOMPARE(wide.textBlocks()[0].width, 760.0);
    QCOMPARE(wide.textBlocks()[1].width, 705.0);
}

// White text lands in the tag line and both blocks and wraps inside the picture.
void OrbistoSplashTest::drawsWhiteTextOverThePicture()
{
    OrbistoSplash splash(blackPicture(500, 400), Qt::WindowStaysOnTopHint);
    QImage image(500, 400, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        // The inner scope ends the painter before the image's pixels are read.
        QPainter painter(&image);
        splash.render(&painter);
    }
    // Counts the pixels brighter than mid-grey. QRect's right() and bottom() are the last column
    // and row inside it, hence the <= in both loops.
    auto whiteIn = [&image](const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qGray(image.pixel(x, y)) > 128;
        return n;
    };
    QVERIFY(whiteIn(QRect(0, 0, 500, 100)) == 0);
    // The tag line under the product name on the picture.
    QVERIFY(whiteIn(QRect(20, 100, 460, 30)) > 50);
    QVERIFY(whiteIn(QRect(0, 130, 500, 50)) == 0);
    QVERIFY(whiteIn(QRect(20, 180, 460, 150)) > 100);
    QVERIFY(whiteIn(QRect(75, 330, 405, 70)) > 100);
    // The blocks end at x = 480, so columns 481 to 499 must stay black; column 480 itself is not
    // checked.
    QCOMPARE(whiteIn(QRect(481, 0, 19, 400)), 0);
    QCOMPARE(whiteIn(QRect(0, 0, 20, 400)), 0);
}

// The class with Q_OBJECT is defined in a .cpp, so its generated moc code has to be included here,
// after the class.
QTEST_MAIN(OrbistoSplashTest)
#include "tst_OrbistoSplash.moc"
