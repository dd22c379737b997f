/*
 * Checks a button that shows a colour as its icon and opens a colour picker below itself. The
 * tests click the button, change the picker through its spin boxes or SetValue, and watch the
 * button's icon and signals follow. Escape takes a change back, while closing the picker accepts
 * it. Colours are read from the icon's pixels, with light grey and white bands behind anything
 * transparent.
 */
#include "WidgetTestSupport.h"

#include "widgets/WColor.h"
#include "widgets/WColorButton.h"
#include "widgets/WColorShow.h"

#include <QSignalSpy>
#include <QWindow>
#include <QSpinBox>
#include <QtTest>

namespace {

// RGB32 gives each pixel alpha 255, so results compare directly with qRgb(). QIcon may return a
// smaller pixmap than requested but not a larger one, so ask for the size the icon was made with.
QImage swatch(const QIcon& icon, const QSize& s = QSize(32, 14))
{
    return icon.pixmap(s).toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class WColorButtonTest : public QObject {
    Q_OBJECT
private slots:
    void opensThePickerCentredBelow_data();
    void opensThePickerCentredBelow();
    void swatchFollowsEveryChange();
    void escapeBringsTheOldSwatchBack();
    void colorIconShowsAlphaOverBands();
    void passesOnTheAcceptedColour();
};

void WColorButtonTest::opensThePickerCentredBelow_data()
{
    QTest::addColumn<int>("widthOverPicker");  // button width minus the picker's hint width; 0: 40 pixels
    QTest::addColumn<int>("x");
    QTest::newRow("40 x 20") << 0 << 0;
    // A picker 300 wide would give a button of 39: (39 - 300) / 2 = -130.5, so -130, where
    // rounding down would give -131.
    QTest::newRow("odd negative difference truncates toward zero") << -261 << -130;
}

void WColorButtonTest::opensThePickerCentredBelow()
{
    QFETCH(int, widthOverPicker);
    QFETCH(int, x);
    QWidget window;
    window.setGeometry(400, 300, 800, 100);
    WColorButton button(&window, QColor(255, 0, 0));
    const int pw = button.picker->sizeHint().width();
    int width = 40;
    if (widthOverPicker == 0) {
        QVERIFY(pw > 40);
        x = -((pw - 40) / 2);  // (40 - pw) / 2, rounded toward zero
    } else {
        width = pw + widthOverPicker;
        QVERIFY2(width > 0, "picker narrower than the case needs");
    }
    button.setGeometry(300, 30, width, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(&button, Qt::LeftButton);
    // The click has returned with the picker still up, so opening it must not block.
    QVERIFY(button.picker->isVisible());
    QVERIFY(button.picker->isWindow());
    // The offscreen platform puts a frame round every window, the pop-up too, and
    // places the moved position on the frame.
    const QMargins frame = button.picker->windowHandle()->frameMargins();
    QCOMPARE(button.picker->pos() - QPoint(frame.left(), frame.top()), button.mapToGlobal(QPoint(x, 20)));
    button.picker->close();
}

void WColorButtonTest::swatchFollowsEveryChange()
{
    WColorButton button(nullptr, QColor(255, 0, 0));
    QCOMPARE(button.iconSize(), QSize(32, 14));
    QVERIFY(button.icon().isNull());  // no icon until the first change
    QSignalSpy changed(&button, &WColorButton::ValueChanged);
    QVector<QRgb> swatchAtSignal;
    // Reads the icon inside the signal: a listener must already find the new swatch there, not the
    // one before.
    connect(&button, &WColorButton::ValueChanged,
            [&] { swatchAtSignal.append(swatch(button.icon()).pixel(16, 7)); });
    button.picker->SetValue(QColor(0, 0, 255));
    button.picker->greenBox->setValue(200);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(qvariant_cast<QColor>(changed[1][0]), QColor(0, 200, 255));
    QCOMPARE(swatchAtSignal, (QVector<QRgb>{qRgb(0, 0, 255), qRgb(0, 200, 255)}));
}

void WColorButtonTest::escapeBringsTheOldSwatchBack()
{
    WColorButton button(nullptr, QColor(255, 0, 0));
    button.resize(40, 20);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    button.picker->blueBox->setValue(255);
    QCOMPARE(swatch(button.icon()).pixel(16, 7), qRgb(255, 0, 255));
    QTest::keyClick(button.picker, Qt::Key_Escape);
    QVERIFY(!button.picker->isVisible());
    // The icon is now a red swatch, not the null icon the button had before its first change.
    QCOMPARE(swatch(button.icon()).pixel(16, 7), qRgb(255, 0, 0));
}

void WColorButtonTest::colorIconShowsAlphaOverBands()
{
    const QImage clear = swatch(WColorButton::colorIcon(QColor(0, 0, 0, 0), QSize(32, 14)));
    QCOMPARE(clear.size(), QSize(32, 14));
    // Fully transparent black leaves the bare bands, ten columns each: 0..9 grey, 10..19 white,
    // 20..29 grey, 30..31 white.
    QCOMPARE(clear.pixel(5, 3), qRgb(240, 240, 240));
    QCOMPARE(clear.pixel(15, 13), qRgb(255, 255, 255));
    QCOMPARE(clear.pixel(25, 0), qRgb(240, 240, 240));
    QCOMPARE(clear.pixel(31, 7), qRgb(255, 255, 255));

    const QImage opaque = swatch(WColorButton::colorIcon(QColor(12, 34, 56), QSize(32, 14)));
    for (const QPoint p : {QPoint(5, 3), QPoint(15, 13), QPoint(25, 0)})
        QCOMPARE(opaque.pixel(p), qRgb(12, 34, 56));

    // 50 % red: (255, 0, 0) half over 240 and over 255.
    const QImage half = swatch(WColorButton::colorIcon(QColor(255, 0, 0, 128), QSize(32, 14)));
    // 128 / 255 is about 0.502, so over 240 red comes to 128 + 119.5 = 247.5 and green to 119.5;
    // the limit of 2 absorbs the rounding.
    QVERIFY(channelDistance(half.pixel(5, 5), qRgb(248, 119, 119)) <= 2);
    QVERIFY(channelDistance(half.pixel(15, 5), qRgb(255, 127, 127)) <= 2);

    // Any size: the bands repeat every 20 columns.
    const QImage tall = swatch(WColorButton::colorIcon(QColor(0, 0, 0, 0), QSize(50, 30)), QSize(50, 30));
    // Column 45 is 5 into its group of 20, in the grey half; column 35 is 15 into its own, in the
    // white half.
    QCOMPARE(tall.pixel(45, 29), qRgb(240, 240, 240));
    QCOMPARE(tall.pixel(35, 29), qRgb(255, 255, 255));
}

void WColorButtonTest::passesOnTheAcceptedColour()
{
    WColorButton button(nullptr, QColor(0, 128, 0));
    QSignalSpy acceptedSpy(&button, &WColorButton::ValueAccepted);
    QSignalSpy pickerSpy(button.picker, &WColor::ValueAccepted);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    button.picker->alphaBox->setValue(64);
    button.picker->close();
    // Closing the picker sends one signal, which carries the picker's own arguments unaltered. The
    // new alpha of 64 leaves red, green and blue as they were.
    QCOMPARE(acceptedSpy.count(), 1);
    QCOMPARE(acceptedSpy[0], pickerSpy[0]);
    QCOMPARE(qvariant_cast<QColor>(acceptedSpy[0][0]).rgba(), qRgba(0, 128, 0, 64));
    QCOMPARE(acceptedSpy[0][1].toBool(), false);
    QCOMPARE(acceptedSpy[0][2].toBool(), true);
}

QTEST_MAIN(WColorButtonTest)
#include "WColorButtonTest.moc"
