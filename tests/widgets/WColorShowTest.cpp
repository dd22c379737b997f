/*
 * Checks a preview widget that paints the new colour (valueA) above the old one (valueB), restores
 * the old one on a press in the lower half, and passes colours on by drag and drop. The cases that
 * need both colours set B and then A, and attach their signal spies afterwards so that this setup
 * is not counted. Events are sent straight to the widget. Started drags end in the execDrag
 * override, which stores colour and picture for the test to compare, so nothing waits for a user.
 */
#include "WidgetTestSupport.h"

#include "widgets/WColorShow.h"

#include <QDrag>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Records the drags the preview starts instead of running them (a real drag
// would wait for the user).
class RecordingShow : public WColorShow {
public:
    struct Started {
        QColor color;
        QImage picture;
        Qt::DropActions actions;
    };
    QVector<Started> drags;

protected:
    void execDrag(QDrag* drag) override
    {
        // Colour and picture are copied out first, because the mime data belongs to the drag and
        // dies with it. The override must delete the drag itself, as no real drag runs that could
        // dispose of it.
        drags.append({qvariant_cast<QColor>(drag->mimeData()->colorData()), drag->pixmap().toImage(), {}});
        delete drag;
    }
};

const QColor Old(0, 0, 255);
const QColor New(255, 0, 0, 128);

}  // namespace

class WColorShowTest : public QObject {
    Q_OBJECT
private slots:
    void pressOnTheLowerHalfRestoresTheOldColour_data();
    void pressOnTheLowerHalfRestoresTheOldColour();
    void doubleClickOnTheLowerHalfRestores();
    void paintsNewAboveOldOverTheChequer();
    void dragStartsBeyondTheDragDistance();
    void dragPictureIsOutlinedInBlack();
    void dropAcceptsOnlyAValidColour();
    void setValueSetsBothColours();
};

void WColorShowTest::pressOnTheLowerHalfRestoresTheOldColour_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("restores");
    QTest::newRow("top") << 2 << false;
    // The widget is 60 high, so y 30 is exactly half and still belongs to the upper part. Together
    // with the row for 31 this pins the limit to a single pixel.
    QTest::newRow("at half the height") << 30 << false;
    QTest::newRow("just below half") << 31 << true;
    QTest::newRow("bottom") << 59 << true;
}

void WColorShowTest::pressOnTheLowerHalfRestoresTheOldColour()
{
    QFETCH(int, y);
    QFETCH(bool, restores);
    WColorShow show;
    show.resize(80, 60);
    show.SetValueB(Old);
    show.SetValueA(New);
    QSignalSpy pressed(&show, &WColorShow::Pressed);
    QSignalSpy changedA(&show, &WColorShow::ValueAChanged);
    sendMouse(&show, QEvent::MouseButtonPress, QPoint(10, y));
    // Pressed is emitted whichever half is hit. A press below the half also changes valueA, which
    // is announced once, while valueB stays as it was.
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(show.valueA(), restores ? Old : New);
    QCOMPARE(changedA.count(), restores ? 1 : 0);
    QCOMPARE(show.valueB(), Old);
}

void WColorShowTest::doubleClickOnTheLowerHalfRestores()
{
    WColorShow show;
    show.resize(80, 60);
    show.SetValueB(Old);
    show.SetValueA(New);
    // The upper half comes first: y 10 must leave New in place, so that the double click at y 50
    // is what brings Old back. No plain press is sent before it, so the double click has to
    // restore by itself.
    sendMouse(&show, QEvent::MouseButtonDblClick, QPoint(10, 10));
    QCOMPARE(show.valueA(), New);
    sendMouse(&show, QEvent::MouseButtonDblClick, QPoint(10, 50));
    QCOMPARE(show.valueA(), Old);
}

void WColorShowTest::paintsNewAboveOldOverTheChequer()
{
    WColorShow show;
    show.resize(80, 61);
    show.SetValueB(Old);
    show.SetValueA(New);
    const QImage image = shot(&show);
    const QRect r = show.contentsRect();
    // bottom() is the last row inside the rectangle, not one past it. For a rectangle from row 1
    // to row 59, say, the split is 59 / 2 = 29.
    const int split = r.bottom() / 2;
    // Half-transparent red over the white and the light grey squares of the chequer.
    const QRgb overWhite = image.pixel(r.left() + 1, r.top() + 1);
    const QRgb overGrey = image.pixel(r.left() + 13, r.top() + 1);
    // Red at alpha 128 leaves 127/255 of the background: 255 * 127 / 255 = 127 for green and blue
    // over white. Over a grey of about 240 it leaves some 119, and red becomes 128 + 119 = 247.
    // The tolerance of 2 absorbs the rounding.
    QVERIFY2(channelDistance(overWhite, qRgb(255, 127, 127)) <= 2, "not red over white");
    QVERIFY2(channelDistance(overGrey, qRgb(248, 119, 119)) <= 2, "not red over light grey");
    // The limit is wider here because the chequer may change between the two rows; the reds
    // expected over white and over grey differ by 7 or 8 in a channel.
    QVERIFY(channelDistance(image.pixel(r.left() + 1, split - 1), overWhite) <= 10);
    // The old colour from the split row down, over the shared row too.
    QCOMPARE(image.pixel(r.left() + 1, split), Old.rgb());
    QCOMPARE(image.pixel(r.right(), r.bottom()), Old.rgb());
}

void WColorShowTest::dragStartsBeyondTheDragDistance()
{
    RecordingShow show;
    show.resize(80, 60);
    show.SetValueB(Old);
    show.SetValueA(New);
    const int d = QApplication::startDragDistance();
    const QPoint start(10, 10);
    sendMouse(&show, QEvent::MouseMove, start + QPoint(d + 5, 0));
    QVERIFY(show.drags.isEmpty());  // no press: no drag
    // The press at y 10 lies in the upper half, so it leaves valueA at New, the colour the drag
    // must carry later.
    sendMouse(&show, QEvent::MouseButtonPress, start);
    sendMouse(&show, QEvent::MouseMove, start + QPoint(d, 0));
    // d / 2 and d - d / 2 add up to d even when d is odd. With d = 10 the offsets are 5 and -5,
    // length 10, which is not enough; the later move by 6 and -5 has length 11 and starts the
    // drag.
    sendMouse(&show, QEvent::MouseMove, start + QPoint(d / 2, -(d - d / 2)));
    QVERIFY(show.drags.isEmpty());  // Manhattan length d: not yet
    sendMouse(&show, QEvent::MouseMove, start + QPoint(d / 2 + 1, -(d - d / 2)));
    QCOMPARE(show.drags.size(), 1);
    QCOMPARE(show.drags[0].color, New);
    QCOMPARE(show.drags[0].picture.size(), QSize(30, 20));
    sendMouse(&show, QEvent::MouseMove, start + QPoint(3 * d, 0));
    QCOMPARE(show.drags.size(), 1);  // one drag per press

    // A release ends the press: moving afterwards starts nothing.
    sendMouse(&show, QEvent::MouseButtonPress, start);
    sendMouse(&show, QEvent::MouseButtonRelease, start);
    sendMouse(&show, QEvent::MouseMove, start + QPoint(3 * d, 0));
    QCOMPARE(show.drags.size(), 1);
}

void WColorShowTest::dragPictureIsOutlinedInBlack()
{
    const QColor c(20, 200, 90);
    // RGB32 ignores alpha, so its pixels read back opaque and compare directly with qRgb and
    // rgb().
    const QImage picture = WColorShow::dragPicture(c).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(picture.size(), QSize(30, 20));
    for (const QPoint p : {QPoint(0, 0), QPoint(29, 0), QPoint(0, 19), QPoint(29, 19), QPoint(15, 0), QPoint(0, 10)})
        QCOMPARE(picture.pixel(p), qRgb(0, 0, 0));
    // In a 30 x 20 picture, (1, 1) and (28, 18) are the first pixels inside two opposite corners.
    // Finding the colour there shows that the outline is one pixel wide.
    QCOMPARE(picture.pixel(1, 1), c.rgb());
    QCOMPARE(picture.pixel(28, 18), c.rgb());
    // The caller owns the returned mime data, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(WColorShow::dragMimeData(c));
    QVERIFY(data->hasColor());
    QCOMPARE(qvariant_cast<QColor>(data->colorData()), c);
}

void WColorShowTest::dropAcceptsOnlyAValidColour()
{
    WColorShow show;
    show.resize(80, 60);
    show.SetValueB(Old);
    show.SetValueA(New);
    QSignalSpy dropped(&show, &WColorShow::ColorDropped);
    QSignalSpy changedA(&show, &WColorShow::ValueAChanged);

    // Sends the enter event before the drop, the order of a real drag, and returns whether each
    // was accepted. Both events carry the same data, which stays owned by the caller.
    auto offer = [&](QMimeData* data) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&show, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&show, &drop);
        return std::make_pair(enter.isAccepted(), drop.isAccepted());
    };

    QMimeData text;
    text.setText("red");
    QCOMPARE(offer(&text), std::make_pair(false, false));
    QMimeData urls;
    urls.setUrls({QUrl("file:///tmp/red.png")});
    QCOMPARE(offer(&urls), std::make_pair(false, false));
    QMimeData invalid;
    // This data has the colour format but holds an invalid colour, so asking hasColor alone would
    // let it through.
    invalid.setColorData(QColor());
    QCOMPARE(offer(&invalid), std::make_pair(false, false));
    QCOMPARE(dropped.count(), 0);
    QCOMPARE(show.valueA(), New);

    QMimeData green;
    green.setColorData(QColor(0, 255, 0, 200));
    QCOMPARE(offer(&green), std::make_pair(true, true));
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(qvariant_cast<QColor>(dropped[0][0]), QColor(0, 255, 0, 200));
    QCOMPARE(show.valueA(), QColor(0, 255, 0, 200));
    QCOMPARE(changedA.count(), 0);  // announced only as a drop
    const QImage image = shot(&show);
    // Green at alpha 200 over the white square: 255 * 55 / 255 left of red and blue.
    QVERIFY(channelDistance(image.pixel(show.contentsRect().topLeft() + QPoint(1, 1)), qRgb(55, 255, 55)) <= 2);
}

void WColorShowTest::setValueSetsBothColours()
{
    WColorShow show;
    QSignalSpy a(&show, &WColorShow::ValueAChanged);
    QSignalSpy b(&show, &WColorShow::ValueBChanged);
    show.SetValue(Old);
    QCOMPARE(show.valueA(), Old);
    QCOMPARE(show.valueB(), Old);
    QCOMPARE(a.count(), 1);
    QCOMPARE(b.count(), 1);
    show.SetValue(Old);
    // Setting the same colour again is silent: the total stays at one signal for A plus one for B.
    QCOMPARE(a.count() + b.count(), 2);
    QCOMPARE(show.frameStyle(), 54);
    QVERIFY(show.acceptDrops());
}

QTEST_MAIN(WColorShowTest)
#include "WColorShowTest.moc"
