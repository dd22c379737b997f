/*
 * Checks a field whose picture runs hue along x, 359 at the left to 0 at the right, and saturation
 * along y, 255 at the top to 0 at the bottom. Clicks and drags turn a position into a colour; the
 * cross test goes the other way, from colour to position. Resizing to the size hint gives the 200
 * x 100 contents that the expected numbers rest on.
 */
#include "WidgetTestSupport.h"

#include "widgets/WColorRGB.h"

#include <QSignalSpy>
#include <QtTest>

class WColorRGBTest : public QObject {
    Q_OBJECT
private slots:
    void clickPicksHueAndSaturation_data();
    void clickPicksHueAndSaturation();
    void dragBeyondThePictureKeepsTheExtremes();
    void crossMarksTheColour_data();
    void crossMarksTheColour();
    void sizeHintIsThePictureAndTheMargins();
};

void WColorRGBTest::clickPicksHueAndSaturation_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("saturation");
    QTest::newRow("top left") << QPoint(0, 0) << 359 << 255;
    // In RGB a grey has no hue and reads as -1, so expecting hue 0 with saturation 0 needs a
    // colour kept in HSV.
    QTest::newRow("bottom right") << QPoint(199, 99) << 0 << 0;
    QTest::newRow("middle") << QPoint(100, 50) << 179 << 127;  // 359 - 35900/199, 255 - 12750/99
}

void WColorRGBTest::clickPicksHueAndSaturation()
{
    QFETCH(QPoint, at);
    QFETCH(int, hue);
    QFETCH(int, saturation);
    WColorRGB field;
    field.resize(field.sizeHint());
    field.SetValue(QColor::fromHsv(40, 40, 77, 33));
    QSignalSpy changed(&field, &WColorRGB::ValueChanged);
    sendMouse(&field, QEvent::MouseButtonPress, field.contentsRect().topLeft() + at);
    QCOMPARE(changed.count(), 1);
    const QColor c = field.value();
    QCOMPARE(c.hsvHue(), hue);
    QCOMPARE(c.hsvSaturation(), saturation);
    QCOMPARE(c.value(), 77);
    QCOMPARE(c.alpha(), 33);
}

void WColorRGBTest::dragBeyondThePictureKeepsTheExtremes()
{
    WColorRGB field;
    field.resize(field.sizeHint());
    field.SetValue(QColor::fromHsv(40, 40, 77, 33));
    const QPoint origin = field.contentsRect().topLeft();
    sendMouse(&field, QEvent::MouseButtonPress, origin + QPoint(100, 50));
    // The axes clamp separately: x = -50 gives hue 359 while y = 500 gives saturation 0.
    sendMouse(&field, QEvent::MouseMove, origin + QPoint(-50, 500));
    QCOMPARE(field.value(), QColor::fromHsv(359, 0, 77, 33));
    sendMouse(&field, QEvent::MouseMove, origin + QPoint(5000, -5000));
    QCOMPARE(field.value(), QColor::fromHsv(0, 255, 77, 33));
}

void WColorRGBTest::crossMarksTheColour_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QPoint>("centre");
    // A grey has hue -1 and is marked at the right edge, where hue 0 lies.
    QTest::newRow("grey, no hue") << QColor(128, 128, 128) << QPoint(199, 99);
    QTest::newRow("hue 180, full") << QColor::fromHsv(180, 255, 255) << QPoint(99, 0);
    // (359 - 90) x 199 / 359 = 149.1 and (255 - 128) x 99 / 255 = 49.3, both truncated.
    QTest::newRow("hue 90, half") << QColor::fromHsv(90, 128, 255) << QPoint(149, 49);
}

void WColorRGBTest::crossMarksTheColour()
{
    QFETCH(QColor, color);
    QFETCH(QPoint, centre);
    WColorRGB field;
    field.resize(field.sizeHint());
    field.SetValue(color);
    const QImage image = shot(&field);
    const QPoint c = field.contentsRect().topLeft() + centre;
    const QRgb black = qRgb(0, 0, 0);
    // Both arms: the horizontal one over two rows, the vertical one over two columns.
    for (const QPoint d : {QPoint(-9, 0), QPoint(-4, 1), QPoint(8, 0), QPoint(0, -9), QPoint(1, 4), QPoint(0, 8)}) {
        // Near an edge part of the cross is off the picture, so only points inside the contents
        // are compared: for the centre (99, 0) the upper arm is skipped.
        const QPoint p = c + d;
        if (image.rect().contains(p) && field.contentsRect().contains(p))
            QCOMPARE(image.pixel(p), black);
    }
    // Off the arms the field shows its picture.
    const QPoint off = c + (centre.x() > 100 ? QPoint(-6, -6) : QPoint(6, 6));
    // Six pixels away on both axes, on the side that stays inside the picture, is clear of both
    // arms.
    QVERIFY(image.pixel(off) != black);
}

void WColorRGBTest::sizeHintIsThePictureAndTheMargins()
{
    WColorRGB field;
    QCOMPARE(field.minimumSizeHint(), field.sizeHint());
    field.resize(field.sizeHint());
    QCOMPARE(field.contentsRect().size(), QSize(200, 100));
    QCOMPARE(field.frameStyle(), 54);
}

QTEST_MAIN(WColorRGBTest)
#include "WColorRGBTest.moc"
