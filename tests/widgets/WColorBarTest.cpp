/*
 * Drives the brightness bar and the alpha bar with mouse and wheel events and checks the values
 * and pixels that come back. Both map their contents alike, 255 at the top or left end down to 0
 * at the other, so shared cases go through one adapter and run for each kind. The expected numbers
 * rest on an exact contents length, so those tests size the bar first, then set a colour, then act
 * or render. Positions are taken from the contents rectangle, since the frame depends on the
 * style.
 */
#include "WidgetTestSupport.h"

#include "widgets/WColorAlpha.h"
#include "widgets/WColorLuminance.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The brightness bar and the alpha bar behind one interface, for the cases they share.
struct Bar {
    // Owns the bar. The two functions hold a plain pointer to the same widget and are usable only
    // while it lives; moving a Bar leaves the widget at its address.
    std::unique_ptr<QFrame> widget;
    std::function<int()> value;
    std::function<void(QColor)> set;
};

Bar makeBar(const QString& kind, bool horizontal)
{
    Bar bar;
    if (kind == "luminance") {
        auto* w = new WColorLuminance(horizontal);
        bar.widget.reset(w);
        bar.value = [w] { return w->value().value(); };
        bar.set = [w](QColor c) { w->SetValue(c); };
    } else {
        auto* w = new WColorAlpha(horizontal);
        bar.widget.reset(w);
        bar.value = [w] { return w->value().alpha(); };
        bar.set = [w](QColor c) { w->SetValue(c); };
    }
    return bar;
}

// Gives bar contents of length pixels along it, whatever the style's frame.
void setContentsLength(QFrame* bar, bool horizontal, int length)
{
    // The border is what the frame takes from the present size, taken to be the same at any size:
    // a border of 10 and a length of 190 give 200 pixels.
    const QSize border = bar->size() - bar->contentsRect().size();
    bar->resize(horizontal ? QSize(length + border.width(), 30) : QSize(30, length + border.height()));
}

// Rows of a 110-pixel picture and the value each shows: 255 - y x 255 / 109,
// the division truncated (1 x 255 / 109 = 2.3, 54 x 255 / 109 = 126.3,
// 108 x 255 / 109 = 252.7).
struct RowValue {
    int offset;
    int value;
};
const RowValue kRowValues[] = {{0, 255}, {1, 253}, {54, 129}, {108, 3}, {109, 0}};

}  // namespace

// Qt Test runs the private slots as test cases. A slot ending in _data fills the table for the
// case of the same name, which then runs once per row.
class WColorBarTest : public QObject {
    Q_OBJECT
private slots:
    void clickMapsTheContentsToTheValue_data();
    void clickMapsTheContentsToTheValue();
    void clickKeepsTheOtherComponents();
    void wheelStepsOneValuePerNotch_data();
    void wheelStepsOneValuePerNotch();
    void brightnessPictureShowsTheValueOfEachRow();
    void horizontalBrightnessPictureRunsAlongX();
    void alphaPictureIsAGradientOverBands();
    void indicatorPointsAtTheValue_data();
    void indicatorPointsAtTheValue();
    void sizeHints();
};

void WColorBarTest::clickMapsTheContentsToTheValue_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("horizontal");
    for (const char* kind : {"luminance", "alpha"}) {
        QTest::newRow(QByteArray(kind) + " vertical") << QString(kind) << false;
        QTest::newRow(QByteArray(kind) + " horizontal") << QString(kind) << true;
    }
}

void WColorBarTest::clickMapsTheContentsToTheValue()
{
    QFETCH(QString, kind);
    QFETCH(bool, horizontal);
    Bar bar = makeBar(kind, horizontal);
    QFrame* w = bar.widget.get();
    setContentsLength(w, horizontal, 190);
    // Value and alpha both start at 100, so one colour suits either kind and neither end of the
    // bar is the starting value.
    bar.set(QColor::fromHsv(200, 150, 100, 100));
    const QRect r = w->contentsRect();
    const int length = horizontal ? r.width() : r.height();
    QCOMPARE(length, 190);
    auto at = [&](int offset) {
        return horizontal ? QPoint(r.left() + offset, r.center().y()) : QPoint(r.center().x(), r.top() + offset);
    };
    sendMouse(w, QEvent::MouseButtonPress, at(0));
    QCOMPARE(bar.value(), 255);
    // The last offset is the full span, 189 x 255 / 189 = 255, which leaves 0. Dividing by the
    // length of 190 would give 253 and leave 2.
    sendMouse(w, QEvent::MouseButtonPress, at(length - 1));
    QCOMPARE(bar.value(), 0);
    // Offsets over a span of 189: 100 x 255 / 189 = 134.9 and 188 x 255 / 189 =
    // 253.7, both truncated.
    sendMouse(w, QEvent::MouseMove, at(100));
    QCOMPARE(bar.value(), 121);
    sendMouse(w, QEvent::MouseMove, at(188));
    QCOMPARE(bar.value(), 2);
    // A drag past either end clamps. Without that, offset 230 would come to 230 x 255 / 189 = 310
    // and a value of -55.
    sendMouse(w, QEvent::MouseMove, at(-40));
    QCOMPARE(bar.value(), 255);
    sendMouse(w, QEvent::MouseMove, at(length + 40));
    QCOMPARE(bar.value(), 0);
}

void WColorBarTest::clickKeepsTheOtherComponents()
{
    WColorLuminance luminance;
    luminance.resize(30, 200);
    luminance.SetValue(QColor::fromHsv(200, 150, 100, 100));
    sendMouse(&luminance, QEvent::MouseButtonPress, luminance.contentsRect().topLeft());
    // Only the HSV value goes from 100 to 255. QColor equality compares the colour model too, so
    // the bar has to keep its colour in HSV.
    QCOMPARE(luminance.value(), QColor::fromHsv(200, 150, 255, 100));

    WColorAlpha alpha;
    alpha.resize(30, 200);
    alpha.SetValue(QColor(10, 20, 30, 100));
    // Made after SetValue, so it counts only the signals the clicks cause.
    QSignalSpy changed(&alpha, &WColorAlpha::ValueChanged);
    sendMouse(&alpha, QEvent::MouseButtonPress, alpha.contentsRect().topLeft());
    QCOMPARE(alpha.value(), QColor(10, 20, 30, 255));
    QCOMPARE(changed.count(), 1);
    sendMouse(&alpha, QEvent::MouseButtonPress, alpha.contentsRect().topLeft());
    QCOMPARE(changed.count(), 1);  // the same colour again: no signal
}

void WColorBarTest::wheelStepsOneValuePerNotch_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("expected");
    for (const char* kind : {"luminance", "alpha"}) {
        QTest::newRow(QByteArray(kind) + " up at 255") << QString(kind) << 255 << 120 << 255;
        // A notch is a wheel delta of 120 and moves the value by one, so 360 takes 10 to 13; both
        // ends of the range clamp.
        QTest::newRow(QByteArray(kind) + " one notch down") << QString(kind) << 255 << -120 << 254;
        QTest::newRow(QByteArray(kind) + " three notches up") << QString(kind) << 10 << 360 << 13;
        QTest::newRow(QByteArray(kind) + " down at 0") << QString(kind) << 0 << -240 << 0;
        // A delta of 60 holds no whole notch, so the value stays at 100.
        QTest::newRow(QByteArray(kind) + " half notch") << QString(kind) << 100 << 60 << 100;
    }
}

void WColorBarTest::wheelStepsOneValuePerNotch()
{
    QFETCH(QString, kind);
    QFETCH(int, start);
    QFETCH(int, delta);
    QFETCH(int, expected);
    Bar bar = makeBar(kind, false);
    bar.widget->resize(30, 100);
    bar.set(QColor::fromHsv(30, 60, start, start));
    sendWheel(bar.widget.get(), delta);
    QCOMPARE(bar.value(), expected);
}

void WColorBarTest::brightnessPictureShowsTheValueOfEachRow()
{
    WColorLuminance bar;
    setContentsLength(&bar, false, 110);
    bar.SetValue(QColor::fromHsv(120, 200, 50, 80));
    const QImage image = shot(&bar);
    const QRect r = bar.contentsRect();
    QCOMPARE(r.height(), 110);
    for (const RowValue& row : kRowValues) {
        // The picture takes hue and saturation from the colour, but not its value of 50 or its
        // alpha of 80: the row supplies the value and the pixel is opaque.
        const QRgb expected = QColor::fromHsv(120, 200, row.value, 255).rgb();
        QCOMPARE(image.pixel(r.left(), r.top() + row.offset), expected);
        QCOMPARE(image.pixel(r.right(), r.top() + row.offset), expected);
    }
    // The picture follows the colour.
    bar.SetValue(QColor::fromHsv(0, 255, 50));
    // The top row has value 255 whatever value was set, so hue 0 at full saturation is pure red
    // there; a picture kept from the green colour would fail.
    QCOMPARE(shot(&bar).pixel(r.topLeft()), qRgb(255, 0, 0));
}

void WColorBarTest::horizontalBrightnessPictureRunsAlongX()
{
    WColorLuminance bar(true);
    setContentsLength(&bar, true, 110);
    bar.SetValue(QColor::fromHsv(240, 255, 50));
    const QImage image = shot(&bar);
    const QRect r = bar.contentsRect();
    QCOMPARE(r.width(), 110);
    for (const RowValue& column : kRowValues)
        QCOMPARE(image.pixel(r.left() + column.offset, r.bottom()), QColor::fromHsv(240, 255, column.value).rgb());
}

void WColorBarTest::alphaPictureIsAGradientOverBands()
{
    WColorAlpha bar;
    bar.resize(bar.sizeHint());
    bar.SetValue(QColor(255, 0, 0, 10));  // the picture ignores the colour's own alpha
    const QImage image = shot(&bar);
    const QRect r = bar.contentsRect();
    QCOMPARE(r.size(), QSize(13, 100));
    // Opaque colour at the top-left corner, transparent at the bottom-right one.
    QVERIFY2(channelDistance(image.pixel(r.topLeft()), qRgb(255, 0, 0)) <= 12, "top-left is not the colour");
    // Row 99 is in band 99 / 7 = 14, and even bands are grey (240), odd ones white. Likewise row
    // 88 is in band 12 and row 93 in band 13.
    QVERIFY2(channelDistance(image.pixel(r.bottomRight()), qRgb(240, 240, 240)) <= 3, "bottom-right is not the band");
    // Bands seven rows high: rows 84..90 light grey, 91..97 white.
    const QRgb grey = image.pixel(r.right(), r.top() + 88);
    const QRgb white = image.pixel(r.right(), r.top() + 93);
    // Green tells the bands apart, because red paint lowers green but not red. Bare bands differ
    // by 255 - 240 = 15; the limit of 10 leaves room for remaining paint.
    QVERIFY2(qGreen(white) - qGreen(grey) >= 10, "no bands under the gradient");
    QVERIFY(qRed(grey) > 230 && qRed(white) > 240);
}

void WColorBarTest::indicatorPointsAtTheValue_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("at");  // from the contents' start: (255 - value) x 139 / 255, truncated
    QTest::newRow("luminance vertical 128") << "luminance" << false << 128 << 69;
    // The mark sits on the first contents pixel, so the part checked two pixels above it lies
    // outside the contents and must still be drawn.
    QTest::newRow("alpha vertical 255") << "alpha" << false << 255 << 0;
    QTest::newRow("alpha vertical 40") << "alpha" << false << 40 << 117;
    QTest::newRow("luminance horizontal 64") << "luminance" << true << 64 << 104;
    QTest::newRow("alpha horizontal 200") << "alpha" << true << 200 << 29;  // 29.98
}

void WColorBarTest::indicatorPointsAtTheValue()
{
    QFETCH(QString, kind);
    QFETCH(bool, horizontal);
    QFETCH(int, value);
    QFETCH(int, at);
    Bar bar = makeBar(kind, horizontal);
    QFrame* w = bar.widget.get();
    setContentsLength(w, horizontal, 140);
    bar.set(QColor::fromHsv(0, 0, value, value));
    const QImage image = shot(w);
    const QRect r = w->contentsRect();
    const QRgb ink = w->palette().color(QPalette::WindowText).rgb();
    if (horizontal) {
        const int x = r.left() + at;
        // These pixels test a shape that widens outwards: near the contents there is ink at the
        // mark but not two pixels beside it, while closer to the widget's edge there is ink there
        // too.
        QCOMPARE(image.pixel(x, w->height() - 5), ink);
        QVERIFY(image.pixel(x - 2, w->height() - 5) != ink);
        QCOMPARE(image.pixel(x - 2, w->height() - 2), ink);
    } else {
        const int y = r.top() + at;
        QCOMPARE(image.pixel(w->width() - 5, y), ink);
        QVERIFY(image.pixel(w->width() - 5, y - 2) != ink);
        QCOMPARE(image.pixel(w->width() - 2, y - 2), ink);
    }
}

void WColorBarTest::sizeHints()
{
    struct Case {
        QFrame* bar;
        QSize hint;
        QSize minimum;
    };
    WColorLuminance lv(false), lh(true);
    WColorAlpha av(false), ah(true);
    // Hints are compared as contents sizes after a resize, which keeps the frame out of the
    // numbers. Only the alpha bar swaps its sides when horizontal; the brightness bar gives 13 x
    // 32 either way.
    for (const Case& c : {Case{&lv, {13, 32}, {13, 32}}, Case{&lh, {13, 32}, {13, 32}},
                          Case{&av, {13, 100}, {13, 32}}, Case{&ah, {100, 13}, {32, 13}}}) {
        QCOMPARE(c.bar->frameStyle(), 54);
        c.bar->resize(c.bar->sizeHint());
        QCOMPARE(c.bar->contentsRect().size(), c.hint);
        c.bar->resize(c.bar->minimumSizeHint());
        QCOMPARE(c.bar->contentsRect().size(), c.minimum);
    }
    QCOMPARE(lv.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(ah.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
}

QTEST_MAIN(WColorBarTest)
#include "WColorBarTest.moc"
