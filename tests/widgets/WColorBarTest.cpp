#include "WidgetTestSupport.h"

#include "widgets/WColorAlpha.h"
#include "widgets/WColorLuminance.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The brightness bar and the alpha bar behind one interface, for the cases they share.
struct Bar {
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

}  // namespace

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
    w->resize(horizontal ? QSize(200, 30) : QSize(30, 200));
    bar.set(QColor::fromHsv(200, 150, 100, 100));
    const QRect r = w->contentsRect();
    const int length = horizontal ? r.width() : r.height();
    auto at = [&](int offset) {
        return horizontal ? QPoint(r.left() + offset, r.center().y()) : QPoint(r.center().x(), r.top() + offset);
    };
    sendMouse(w, QEvent::MouseButtonPress, at(0));
    QCOMPARE(bar.value(), 255);
    sendMouse(w, QEvent::MouseButtonPress, at(length - 1));
    QCOMPARE(bar.value(), 0);
    // A quarter of the way: 255 - q * 255 / (length - 1).
    const int q = (length - 1) / 4;
    sendMouse(w, QEvent::MouseMove, at(q));
    QCOMPARE(bar.value(), 255 - q * 255 / (length - 1));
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
    QCOMPARE(luminance.value(), QColor::fromHsv(200, 150, 255, 100));

    WColorAlpha alpha;
    alpha.resize(30, 200);
    alpha.SetValue(QColor(10, 20, 30, 100));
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
        QTest::newRow(QByteArray(kind) + " one notch down") << QString(kind) << 255 << -120 << 254;
        QTest::newRow(QByteArray(kind) + " three notches up") << QString(kind) << 10 << 360 << 13;
        QTest::newRow(QByteArray(kind) + " down at 0") << QString(kind) << 0 << -240 << 0;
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
    bar.resize(30, 120);
    bar.SetValue(QColor::fromHsv(120, 200, 50, 80));
    const QImage image = shot(&bar);
    const QRect r = bar.contentsRect();
    const int h = r.height();
    for (int y = 0; y < h; ++y) {
        const int n = qBound(0, 255 - y * 255 / (h - 1), 255);
        const QRgb expected = QColor::fromHsv(120, 200, n, 255).rgb();
        QCOMPARE(image.pixel(r.left(), r.top() + y), expected);
        QCOMPARE(image.pixel(r.right(), r.top() + y), expected);
    }
    // The picture follows the colour.
    bar.SetValue(QColor::fromHsv(0, 255, 50));
    QCOMPARE(shot(&bar).pixel(r.topLeft()), qRgb(255, 0, 0));
}

void WColorBarTest::horizontalBrightnessPictureRunsAlongX()
{
    WColorLuminance bar(true);
    bar.resize(120, 30);
    bar.SetValue(QColor::fromHsv(240, 255, 50));
    const QImage image = shot(&bar);
    const QRect r = bar.contentsRect();
    const int w = r.width();
    for (int x = 0; x < w; ++x) {
        const int n = qBound(0, 255 - x * 255 / (w - 1), 255);
        QCOMPARE(image.pixel(r.left() + x, r.bottom()), QColor::fromHsv(240, 255, n).rgb());
    }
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
    QVERIFY2(channelDistance(image.pixel(r.bottomRight()), qRgb(240, 240, 240)) <= 3, "bottom-right is not the band");
    // Bands seven rows high: rows 84..90 light grey, 91..97 white.
    const QRgb grey = image.pixel(r.right(), r.top() + 88);
    const QRgb white = image.pixel(r.right(), r.top() + 93);
    QVERIFY2(qGreen(white) - qGreen(grey) >= 10, "no bands under the gradient");
    QVERIFY(qRed(grey) > 230 && qRed(white) > 240);
}

void WColorBarTest::indicatorPointsAtTheValue_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<int>("value");
    QTest::newRow("luminance vertical 128") << "luminance" << false << 128;
    QTest::newRow("alpha vertical 255") << "alpha" << false << 255;
    QTest::newRow("alpha vertical 40") << "alpha" << false << 40;
    QTest::newRow("luminance horizontal 64") << "luminance" << true << 64;
    QTest::newRow("alpha horizontal 200") << "alpha" << true << 200;
}

void WColorBarTest::indicatorPointsAtTheValue()
{
    QFETCH(QString, kind);
    QFETCH(bool, horizontal);
    QFETCH(int, value);
    Bar bar = makeBar(kind, horizontal);
    QFrame* w = bar.widget.get();
    w->resize(horizontal ? QSize(150, 30) : QSize(30, 150));
    bar.set(QColor::fromHsv(0, 0, value, value));
    const QImage image = shot(w);
    const QRect r = w->contentsRect();
    const QRgb ink = w->palette().color(QPalette::WindowText).rgb();
    if (horizontal) {
        const int x = r.left() + (255 - value) * (r.right() - r.left()) / 255;
        QCOMPARE(image.pixel(x, w->height() - 5), ink);
        QVERIFY(image.pixel(x - 2, w->height() - 5) != ink);
        QCOMPARE(image.pixel(x - 2, w->height() - 2), ink);
    } else {
        const int y = r.top() + (255 - value) * (r.bottom() - r.top()) / 255;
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
