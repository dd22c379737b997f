/*
 * Tests a colour picker whose spin boxes, colour fields and preview must agree on one colour. A
 * change made in any tested place, be it SetValue, a box, the alpha bar or a drop on the preview,
 * has to reach the other parts and be announced by a single ValueChanged. The preview's valueB
 * holds the old colour: Escape goes back to it without accepting, while closing with a different
 * colour emits ValueAccepted and makes that colour the old one. The last test compares the label
 * texts with Qt's own French catalogue.
 */
#include "WidgetTestSupport.h"

#include "widgets/WColor.h"
#include "widgets/WColorAlpha.h"
#include "widgets/WColorLuminance.h"
#include "widgets/WColorRGB.h"
#include "widgets/WColorShow.h"

#include <QLabel>
#include <QLibraryInfo>
#include <QMimeData>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTranslator>
#include <QtTest>

namespace {

// Holds the numbers of the seven spin boxes, so that a test can compare them in one step with a
// braced list in this order.
struct Boxes {
    int hue, saturation, value, red, green, blue, alpha;
    bool operator==(const Boxes& o) const
    {
        return hue == o.hue && saturation == o.saturation && value == o.value && red == o.red && green == o.green &&
               blue == o.blue && alpha == o.alpha;
    }
};

Boxes boxes(const WColor& p)
{
    return {p.hueBox->value(), p.saturationBox->value(), p.valueBox->value(), p.redBox->value(),
            p.greenBox->value(), p.blueBox->value(), p.alphaBox->value()};
}

// Every part of the picker shows c.
void checkRingOn(const WColor& p, const QColor& c)
{
    // QColor's == also compares the colour model, so c must be given in the model the picker is
    // expected to hold; an HSV colour differs from an RGB one of the same look. valueB is left out
    // because it may rightly differ. A failing QCOMPARE returns from this helper only, and the
    // calling test runs on although it is marked as failed.
    QCOMPARE(p.value(), c);
    QCOMPARE(p.colorRGB->value(), c);
    QCOMPARE(p.colorLuminance->value(), c);
    QCOMPARE(p.colorAlpha->value(), c);
    QCOMPARE(p.colorShow->valueA(), c);
}

// Unpacks the i-th ValueAccepted: the colour is returned, and the two flags, RGB changed and alpha
// changed, go to the pointers. Both pointers must be valid and i must be below the spy's count.
QColor accepted(const QSignalSpy& spy, int i, bool* rgb, bool* alpha)
{
    *rgb = spy[i][1].toBool();
    *alpha = spy[i][2].toBool();
    return qvariant_cast<QColor>(spy[i][0]);
}

}  // namespace

class WColorTest : public QObject {
    Q_OBJECT
private slots:
    void setValueRunsTheRingOnce();
    void greyShowsHueZero();
    void boxesDriveTheRing();
    void escapeReturnsToTheOldColour();
    void closingAcceptsAChangedColour_data();
    void closingAcceptsAChangedColour();
    void acceptedColourBecomesTheOldOne();
    void releaseOutsideCloses();
    void droppedColourReachesEveryPart();
    void labelsUseQtsColourDialogCatalogue();
};

void WColorTest::setValueRunsTheRingOnce()
{
    WColor picker(QColor(10, 20, 30, 40));
    QCOMPARE(picker.colorShow->valueB(), QColor(10, 20, 30, 40));
    QSignalSpy changed(&picker, &WColor::ValueChanged);
    const QColor c(200, 100, 50, 128);
    picker.SetValue(c);
    QCOMPARE(changed.count(), 1);
    checkRingOn(picker, c);
    // SetValue leaves the old colour alone; valueB still has what the constructor was given.
    QCOMPARE(picker.colorShow->valueB(), QColor(10, 20, 30, 40));
    // For (200, 100, 50) the value is the largest channel, 200. The hue is 60 * (100 - 50) / 150 =
    // 20 and the saturation 255 * 150 / 200, cut to 191.
    QVERIFY(boxes(picker) == (Boxes{c.hsvHue(), c.hsvSaturation(), 200, 200, 100, 50, 128}));
    picker.SetValue(c);
    QCOMPARE(changed.count(), 1);
    for (QFrame* part : {static_cast<QFrame*>(picker.colorRGB), static_cast<QFrame*>(picker.colorLuminance),
                         static_cast<QFrame*>(picker.colorAlpha), static_cast<QFrame*>(picker.colorShow)})
        QCOMPARE(part->frameStyle(), 54);
}

void WColorTest::greyShowsHueZero()
{
    WColor picker(QColor(1, 2, 3));
    picker.SetValue(QColor(90, 90, 90, 255));
    // Qt reports a hue of -1 for a grey, as it has none. The hue box is expected to show 0
    // instead, and this must not turn the picker's colour into another one.
    QVERIFY(boxes(picker) == (Boxes{0, 0, 90, 90, 90, 90, 255}));
    checkRingOn(picker, QColor(90, 90, 90));
}

void WColorTest::boxesDriveTheRing()
{
    WColor picker(QColor(255, 0, 0));
    QSignalSpy changed(&picker, &WColor::ValueChanged);
    picker.greenBox->setValue(128);
    // Raising green also moves the hue box, from 0 to 30. Still one signal is expected, so
    // updating the other boxes must not count as further input.
    QCOMPARE(changed.count(), 1);
    checkRingOn(picker, QColor::fromRgb(255, 128, 0, 255));
    QCOMPARE(picker.hueBox->value(), QColor(255, 128, 0).hsvHue());
    picker.hueBox->setValue(240);
    QCOMPARE(changed.count(), 2);
    // The expected colour is built with fromHsv because an edit in the hue box leaves the picker
    // holding an HSV colour. Saturation and value are still 255 from (255, 128, 0), so hue 240
    // gives pure blue.
    checkRingOn(picker, QColor::fromHsv(240, 255, 255, 255));
    QCOMPARE(picker.blueBox->value(), 255);
    QCOMPARE(picker.redBox->value(), 0);
    // A click on the alpha bar reaches the boxes through the ring.
    picker.colorAlpha->resize(30, 100);
    // The bottom row of the alpha bar stands for alpha 0. The bar is resized first to give the
    // click a known area to land in.
    sendMouse(picker.colorAlpha, QEvent::MouseButtonPress, picker.colorAlpha->contentsRect().bottomLeft());
    QCOMPARE(changed.count(), 3);
    QCOMPARE(picker.alphaBox->value(), 0);
    QCOMPARE(picker.value().alpha(), 0);
}

void WColorTest::escapeReturnsToTheOldColour()
{
    const QColor old(30, 60, 90, 200);
    WColor picker(old, nullptr, Qt::Popup);
    picker.show();
    QSignalSpy changed(&picker, &WColor::ValueChanged);
    QSignalSpy acceptedSpy(&picker, &WColor::ValueAccepted);
    picker.SetValue(QColor(1, 2, 3));
    picker.redBox->setValue(100);
    picker.alphaBox->setValue(7);
    QCOMPARE(changed.count(), 3);
    QTest::keyClick(&picker, Qt::Key_Escape);
    // Three edits made three signals; the return to the old colour is announced as the fourth, so
    // that listeners following ValueChanged go back as well.
    QCOMPARE(changed.count(), 4);
    QCOMPARE(qvariant_cast<QColor>(changed.last()[0]), old);
    checkRingOn(picker, old);
    QCOMPARE(acceptedSpy.count(), 0);
    QVERIFY(!picker.isVisible());
}

void WColorTest::closingAcceptsAChangedColour_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("accepts");
    QTest::addColumn<bool>("rgbChanged");
    QTest::addColumn<bool>("alphaChanged");
    QTest::newRow("nothing") << "none" << false << false << false;
    QTest::newRow("alpha only") << "alpha" << true << false << true;
    QTest::newRow("hue only") << "hue" << true << true << false;
    QTest::newRow("both") << "both" << true << true << true;
    // Hue 10 and back to 0 ends at the same RGBA, but as an HSV colour, which QColor's == tells
    // apart from the RGB original. Closing therefore accepts, while both flags stay false because
    // neither RGB nor alpha differs.
    QTest::newRow("same RGBA through the HSV boxes") << "model" << true << false << false;
}

void WColorTest::closingAcceptsAChangedColour()
{
    QFETCH(QString, change);
    QFETCH(bool, accepts);
    QFETCH(bool, rgbChanged);
    QFETCH(bool, alphaChanged);
    const QColor old(255, 0, 0);
    WColor picker(old, nullptr, Qt::Popup);
    picker.show();
    QSignalSpy acceptedSpy(&picker, &WColor::ValueAccepted);
    // The change "both" passes through this branch and the next one, alpha first and hue second.
    if (change == "alpha" || change == "both")
        picker.alphaBox->setValue(100);
    if (change == "hue" || change == "both")
        picker.hueBox->setValue(120);
    if (change == "model") {
        picker.hueBox->setValue(10);
        picker.hueBox->setValue(0);
        QCOMPARE(picker.value().rgba(), old.rgba());
        QVERIFY(picker.value() != old);  // HSV model against RGB
    }
    // Read before closing, so that the emitted colour is compared with what the picker showed
    // while open.
    const QColor shown = picker.value();
    picker.close();
    QCOMPARE(acceptedSpy.count(), accepts ? 1 : 0);
    if (accepts) {
        bool rgb = false, alpha = false;
        QCOMPARE(accepted(acceptedSpy, 0, &rgb, &alpha), shown);
        QCOMPARE(rgb, rgbChanged);
        QCOMPARE(alpha, alphaChanged);
    }
}

void WColorTest::acceptedColourBecomesTheOldOne()
{
    WColor picker(QColor(0, 0, 255), nullptr, Qt::Popup);
    QSignalSpy acceptedSpy(&picker, &WColor::ValueAccepted);
    picker.show();
    picker.alphaBox->setValue(50);
    picker.close();
    QCOMPARE(acceptedSpy.count(), 1);
    // Comparing rgba() values leaves the colour model out of it, so only the four channels have to
    // match.
    QCOMPARE(picker.colorShow->valueB().rgba(), qRgba(0, 0, 255, 50));
    // Reopened and closed without a change: nothing more.
    picker.show();
    picker.close();
    QCOMPARE(acceptedSpy.count(), 1);
    // Escape now returns to the accepted colour.
    picker.show();
    picker.redBox->setValue(9);
    QTest::keyClick(&picker, Qt::Key_Escape);
    QCOMPARE(picker.value().rgba(), qRgba(0, 0, 255, 50));
    QCOMPARE(acceptedSpy.count(), 1);

    // The owner sets both colours.
    picker.SetValue(QColor(1, 1, 1));
    // Moves the old colour along with the current one. With SetValue alone the old colour would
    // remain (0, 0, 255, 50), and closing would report a change the user never made.
    picker.SetDefaultValue(QColor(1, 1, 1));
    picker.show();
    picker.close();
    QCOMPARE(acceptedSpy.count(), 1);
}

void WColorTest::releaseOutsideCloses()
{
    WColor picker(QColor(0, 0, 255), nullptr, Qt::Popup);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    // Positions are relative to the picker and read after it is on screen, as showing a window can
    // still settle its size.
    const QPoint outside(picker.width() + 20, picker.height() / 2);
    sendMouse(&picker, QEvent::MouseButtonPress, outside);
    QVERIFY(picker.isVisible());
    // One pixel left of the picker is outside too, but a press there must not close it; the
    // release decides.
    sendMouse(&picker, QEvent::MouseButtonPress, QPoint(-1, 5));
    QVERIFY(picker.isVisible());
    // A release inside keeps it open; outside closes and accepts.
    picker.alphaBox->setValue(10);
    QSignalSpy acceptedSpy(&picker, &WColor::ValueAccepted);
    // (width - 1, height - 1) is the last pixel inside, and x = width below is the first one
    // outside, so the two releases pin the edge exactly.
    sendMouse(&picker, QEvent::MouseButtonRelease, QPoint(picker.width() - 1, picker.height() - 1), Qt::NoButton);
    QVERIFY(picker.isVisible());
    sendMouse(&picker, QEvent::MouseButtonRelease, QPoint(picker.width(), 0), Qt::NoButton);
    QVERIFY(!picker.isVisible());
    QCOMPARE(acceptedSpy.count(), 1);
}

void WColorTest::droppedColourReachesEveryPart()
{
    WColor picker(QColor(0, 0, 255), nullptr, Qt::Popup);
    picker.show();
    QSignalSpy changed(&picker, &WColor::ValueChanged);
    QSignalSpy acceptedSpy(&picker, &WColor::ValueAccepted);
    const QColor dropped(10, 250, 20, 99);
    QMimeData data;
    data.setColorData(dropped);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(picker.colorShow, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(picker.colorShow, &drop);
    QVERIFY(drop.isAccepted());
    // The preview takes the drop, yet the picker announces it once, like any other change.
    QCOMPARE(changed.count(), 1);
    checkRingOn(picker, dropped);
    QVERIFY(boxes(picker) == (Boxes{dropped.hsvHue(), dropped.hsvSaturation(), 250, 10, 250, 20, 99}));
    picker.close();
    QCOMPARE(acceptedSpy.count(), 1);
    QCOMPARE(qvariant_cast<QColor>(acceptedSpy[0][0]), dropped);
}

void WColorTest::labelsUseQtsColourDialogCatalogue()
{
    QTranslator qt;
    QVERIFY2(qt.load("qtbase_fr", QLibraryInfo::location(QLibraryInfo::TranslationsPath)),
             "qtbase_fr.qm missing (qttranslations5-l10n)");
    QApplication::installTranslator(&qt);
    // The picker is built while the translator is installed, and the translator is removed
    // straight afterwards. The labels must therefore have fetched their texts during construction
    // and keep them.
    WColor picker(QColor(0, 0, 255));
    QApplication::removeTranslator(&qt);
    const QList<QPair<QSpinBox*, const char*>> expected = {
        {picker.hueBox, "Hu&e:"},       {picker.saturationBox, "&Sat:"}, {picker.valueBox, "&Val:"},
        {picker.redBox, "&Red:"},       {picker.greenBox, "&Green:"},    {picker.blueBox, "Bl&ue:"},
        {picker.alphaBox, "&Alpha:"}};
    for (const auto& e : expected) {
        QLabel* label = nullptr;
        // The labels are found through their buddy, the box that gets the focus on the label's
        // shortcut, so the test needs no label names.
        for (QLabel* l : picker.findChildren<QLabel*>())
            if (l->buddy() == e.first)
                label = l;
        QVERIFY(label);
        // Qt 5's catalogue has no "&Alpha:" (its dialog says "A&lpha channel:").
        const QString french = qt.translate("QColorDialog", e.second);
        if (e.first == picker.alphaBox)
            QCOMPARE(label->text(), QString(e.second));
        else
            QVERIFY2(!french.isEmpty() && french != e.second && label->text() == french, e.second);
        QCOMPARE(int(label->alignment()), 0x82);
    }
}

QTEST_MAIN(WColorTest)
#include "WColorTest.moc"
