/*
 * Tests a small picker that draws a circle at each offered position and lets a click choose the
 * nearest one. The tests set the size and the offered positions, send presses straight to the
 * widget, and then look at currentPosition, the positionChanged signal or the painted pixels. A
 * change by click is signalled, while setCurrentPosition and a click on the current choice stay
 * silent. The default picker offers the four corners at 40 x 26, so the coordinates used here
 * follow from the anchors in the first test.
 */
#include "WidgetTestSupport.h"

#include "widgets/WPosition.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

using P = WPosition::Position;

const QVector<P> kCorners = {WPosition::LeftTop, WPosition::RightTop, WPosition::LeftBottom, WPosition::RightBottom};
const QRgb kFill = qRgb(120, 225, 70);

// A 40 x 26 picker offering positions, laid out and ready to paint.
struct Picker
{
    explicit Picker(const QVector<P>& offered = kCorners, QSize size = QSize(40, 26))
    {
        // The size comes first so that setPositions already finds the final one: Qt holds back the
        // resize event of a widget that has not been shown.
        w.resize(size);
        w.setPositions(offered);
    }
    WPosition w;
};

// Tells whether a choice is painted anywhere. Pixels merely near the fill colour count too, so a
// slightly blended circle is still found.
bool hasFill(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (channelDistance(image.pixel(x, y), kFill) < 40)
                return true;
    return false;
}

bool hasColour(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb p = image.pixel(x, y);
            // A grey has nearly equal channels. The allowance of 8 lets Qt::gray pass, which is
            // (160, 160, 164), while the fill differs by 105 between red and green. An empty image
            // has no colour.
            if (qAbs(qRed(p) - qGreen(p)) > 8 || qAbs(qGreen(p) - qBlue(p)) > 8)
                return true;
        }
    return false;
}

// Sends the press to the widget without asking whether the point lies inside it, which lets the
// tests click outside or on a widget of size zero.
void click(WPosition* w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

}  // namespace

// The receiver of the string connection the docks make.
class PositionReceiver : public QObject {
    Q_OBJECT
public:
    // NoPosition marks that nothing has arrived yet.
    P last = WPosition::NoPosition;
public slots:
    // The parameter is spelled WPosition::Position and not P, because SIGNAL and SLOT connections
    // compare the type names as text.
    void take(WPosition::Position p) { last = p; }
};

class WPositionTest : public QObject {
    Q_OBJECT
private slots:
    void laysOutTheWorkedExample();
    void clickChoosesTheNearestOffered_data();
    void clickChoosesTheNearestOffered();
    void clickOnTheCurrentEmitsNothing();
    void setCurrentPositionPaintsWithoutSignal();
    void nothingOfferedDrawsTheFrameOnly();
    void disabledDrawsAGreyFrameOnly();
    void currentNotOfferedShowsNoChoice_data();
    void currentNotOfferedShowsNoChoice();
    void stringConnectionDeliversTheEnum();
    void tinyPickersPaintAndTakeClicks_data();
    void tinyPickersPaintAndTakeClicks();
    void setPositionsOffersTheUnion();
};

void WPositionTest::laysOutTheWorkedExample()
{
    // The positions are given out of order on purpose of the check: where an anchor lies must not
    // depend on its place in the list.
    Picker p(QVector<P>{WPosition::RightTop, WPosition::Top, WPosition::LeftTop, WPosition::RightBottom,
                        WPosition::Bottom, WPosition::LeftBottom, WPosition::Right, WPosition::Center,
                        WPosition::Left});
    // The frame is one less than the widget both ways, since an outline drawn one pixel wide along
    // this rectangle also covers column 39 and row 25.
    QCOMPARE(p.w.frame(), QRect(0, 0, 39, 25));
    QCOMPARE(p.w.diameter(), 10.0f);
    const auto& a = p.w.anchors();
    // The outer anchors lie 7 from the nearest edges: 40 - 33 = 7 and 26 - 19 = 7. The middle ones
    // are halfway, (7 + 33) / 2 = 20 and (7 + 19) / 2 = 13.
    QCOMPARE(a.value(WPosition::LeftTop), QPointF(7, 7));
    QCOMPARE(a.value(WPosition::Top), QPointF(20, 7));
    QCOMPARE(a.value(WPosition::RightTop), QPointF(33, 7));
    QCOMPARE(a.value(WPosition::Left), QPointF(7, 13));
    QCOMPARE(a.value(WPosition::Center), QPointF(20, 13));
    QCOMPARE(a.value(WPosition::Right), QPointF(33, 13));
    QCOMPARE(a.value(WPosition::LeftBottom), QPointF(7, 19));
    QCOMPARE(a.value(WPosition::Bottom), QPointF(20, 19));
    QCOMPARE(a.value(WPosition::RightBottom), QPointF(33, 19));
}

void WPositionTest::clickChoosesTheNearestOffered_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("chosen");
    // The centre lies 205 (13^2 + 6^2) from each corner: the lowest value wins.
    QTest::newRow("centre, tie of four") << QPoint(20, 13) << int(Qt::LeftButton) << int(WPosition::RightTop);
    QTest::newRow("near left top") << QPoint(2, 3) << int(Qt::LeftButton) << int(WPosition::LeftTop);
    // (15, 25) is 8^2 + 6^2 = 100 from the left bottom anchor and 18^2 + 6^2 = 360 from the right
    // bottom one.
    QTest::newRow("bottom edge, left half") << QPoint(15, 25) << int(Qt::LeftButton) << int(WPosition::LeftBottom);
    QTest::newRow("right button counts") << QPoint(38, 24) << int(Qt::RightButton) << int(WPosition::RightBottom);
}

void WPositionTest::clickChoosesTheNearestOffered()
{
    QFETCH(QPoint, at);
    QFETCH(int, button);
    QFETCH(int, chosen);
    Picker p;
    QSignalSpy spy(&p.w, &WPosition::positionChanged);
    click(&p.w, at, Qt::MouseButton(button));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(int(spy.at(0).at(0).value<P>()), chosen);
    QCOMPARE(int(p.w.currentPosition()), chosen);
}

void WPositionTest::clickOnTheCurrentEmitsNothing()
{
    Picker p;
    p.w.setCurrentPosition(WPosition::LeftTop);
    QSignalSpy spy(&p.w, &WPosition::positionChanged);
    click(&p.w, QPoint(7, 7));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(p.w.currentPosition(), WPosition::LeftTop);
}

void WPositionTest::setCurrentPositionPaintsWithoutSignal()
{
    Picker p;
    QSignalSpy spy(&p.w, &WPosition::positionChanged);
    // Without a choice no circle is filled, so the fill found later must come from
    // setCurrentPosition.
    QVERIFY(!hasFill(shot(&p.w)));
    p.w.setCurrentPosition(WPosition::RightBottom);
    const QImage image = shot(&p.w);
    QCOMPARE(spy.count(), 0);
    // (33, 19) and (7, 7) are the centres of the chosen circle and of one not chosen.
    QVERIFY(channelDistance(image.pixel(33, 19), kFill) < 40);
    QVERIFY(channelDistance(image.pixel(7, 7), kFill) >= 40);
}

void WPositionTest::nothingOfferedDrawsTheFrameOnly()
{
    Picker p(QVector<P>{});
    // A current position is set although none is offered; it must neither be painted nor make the
    // click choose something.
    p.w.setCurrentPosition(WPosition::Center);
    QSignalSpy spy(&p.w, &WPosition::positionChanged);
    click(&p.w, QPoint(20, 13));
    QCOMPARE(spy.count(), 0);
    const QImage image = shot(&p.w);
    QVERIFY(!hasColour(image));
    // Frame drawn, inside untouched.
    QVERIFY(qGray(image.pixel(0, 0)) < 60);
    QCOMPARE(image.pixel(20, 13), image.pixel(10, 10));
    QCOMPARE(image.pixel(7, 7), image.pixel(10, 10));
}

void WPositionTest::disabledDrawsAGreyFrameOnly()
{
    Picker p;
    // An enabled picker would fill this circle, so its absence below is due to the disabled state.
    p.w.setCurrentPosition(WPosition::LeftTop);
    p.w.setEnabled(false);
    const QImage image = shot(&p.w);
    QVERIFY(!hasColour(image));
    QCOMPARE(image.pixel(0, 0), QColor(Qt::gray).rgb());
    // With diameter 10 the circle around (7, 7) reaches up to row 7 - 5 = 2, where its outline
    // would show. The point (20, 13) is empty, as Center is not offered.
    QCOMPARE(image.pixel(7, 2), image.pixel(20, 13));  // no circle outline
}

void WPositionTest::currentNotOfferedShowsNoChoice_data()
{
    QTest::addColumn<int>("current");
    QTest::newRow("42, outside the enumeration") << 42;
    QTest::newRow("Top, not offered") << int(WPosition::Top);
}

void WPositionTest::currentNotOfferedShowsNoChoice()
{
    QFETCH(int, current);
    Picker p;
    p.w.setCurrentPosition(P(current));
    QVERIFY(!hasFill(shot(&p.w)));
    // The keys are still the four offered corners: setting an unknown current position adds no
    // anchor.
    QCOMPARE(p.w.anchors().keys(), (QList<P>{WPosition::RightTop, WPosition::LeftTop, WPosition::RightBottom,
                                             WPosition::LeftBottom}));
    QCOMPARE(int(p.w.currentPosition()), current);  // kept until a click
    QSignalSpy spy(&p.w, &WPosition::positionChanged);
    // The left and right top corners are equally far, 13^2 + 5^2 = 194, and either would do here.
    // What matters is that a current position not on offer does not stop a click from choosing.
    click(&p.w, QPoint(20, 2));
    QCOMPARE(spy.count(), 1);
}

void WPositionTest::stringConnectionDeliversTheEnum()
{
    Picker p;
    PositionReceiver receiver;
    QVERIFY(QObject::connect(&p.w, SIGNAL(positionChanged(WPosition::Position)), &receiver,
                             SLOT(take(WPosition::Position))));
    click(&p.w, QPoint(35, 20));
    QCOMPARE(receiver.last, WPosition::RightBottom);
    // Queued, the enum goes through the meta-type system.
    receiver.last = WPosition::NoPosition;
    // The direct connection has to go first, or it would set last during the click and hide
    // whether the queued one works.
    QObject::disconnect(&p.w, nullptr, &receiver, nullptr);
    QVERIFY(QObject::connect(&p.w, SIGNAL(positionChanged(WPosition::Position)), &receiver,
                             SLOT(take(WPosition::Position)), Qt::QueuedConnection));
    click(&p.w, QPoint(1, 1));
    // A queued call waits for the event loop, so nothing may have arrived before processEvents.
    QCOMPARE(receiver.last, WPosition::NoPosition);
    QCoreApplication::processEvents();
    QCOMPARE(receiver.last, WPosition::LeftTop);
}

void WPositionTest::tinyPickersPaintAndTakeClicks_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("0 x 0") << QSize(0, 0);
    QTest::newRow("1 x 1") << QSize(1, 1);
    QTest::newRow("2 x 2") << QSize(2, 2);
}

void WPositionTest::tinyPickersPaintAndTakeClicks()
{
    QFETCH(QSize, size);
    Picker p(kCorners, size);
    p.w.setCurrentPosition(WPosition::LeftTop);
    QSignalSpy spy(&p.w, &WPosition::positionChanged);
    // The points include one outside the widget. Whatever the first click chooses, the three
    // together may change the position once at most.
    for (QPoint at : {QPoint(0, 0), QPoint(1, 1), QPoint(-5, 9)})
        click(&p.w, at);
    p.w.grab();
    QVERIFY(spy.count() <= 1);
}

void WPositionTest::setPositionsOffersTheUnion()
{
    Picker p(QVector<P>{WPosition::Center});
    p.w.setPositions(QVector<P>{WPosition::Center, WPosition::LeftTop});
    QCOMPARE(p.w.anchors().keys(), (QList<P>{WPosition::LeftTop, WPosition::Center}));
    // Center keeps the anchor it has when nine positions are offered, so offering fewer does not
    // shift the rest.
    QCOMPARE(p.w.anchors().value(WPosition::Center), QPointF(20, 13));
}

QTEST_MAIN(WPositionTest)
#include "WPositionTest.moc"
