// Outside input reaching the colour widgets: drops from other programs and bars
// squeezed to nothing. Runs in the sanitizer tree too.
#include "WidgetTestSupport.h"

#include "widgets/WColor.h"
#include "widgets/WColorAlpha.h"
#include "widgets/WColorLuminance.h"
#include "widgets/WColorShow.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <memory>
#include <random>

namespace {

// One thing a drag can carry. Drag and drop events keep only a plain pointer to the data, so an
// Offer must outlive the events made from it; copies share the same data.
struct Offer {
    QString name;
    std::shared_ptr<QMimeData> data;
    bool valid;  // carries a valid colour
};

std::shared_ptr<QMimeData> colorBytes(const QByteArray& bytes)
{
    auto data = std::make_shared<QMimeData>();
    data->setData("application/x-color", bytes);
    return data;
}

QVector<Offer> corpus()
{
    QVector<Offer> offers;
    // The fixed seed gives the same byte strings in each run, so a failure under one of these
    // names can be repeated.
    std::mt19937 random(20261217);
    for (int n = 0; n <= 64; ++n) {
        QByteArray bytes(n, '\0');
        for (char& b : bytes)
            b = char(random() & 0xff);
        // Random bytes only rarely spell a colour; what Qt makes of them decides.
        auto data = colorBytes(bytes);
        const bool valid = qvariant_cast<QColor>(data->colorData()).isValid();
        offers.append({QString("random %1 bytes").arg(n), data, valid});
    }
    for (const char* name : {"red", "#00ff00", "#123", "transparent"})
        offers.append({QString("name %1").arg(name), colorBytes(name), true});
    // Among these are a wrong digit count (five in #12345), digits that are not hexadecimal, an
    // unknown name and bytes that are not UTF-8 text.
    for (const char* name : {"", "#", "#12345", "#gggggg", "notacolour", "#ffffffffffffffffffffffffff", "\xff\xfe"})
        offers.append({QString("bad name %1").arg(QString::fromLatin1(name)), colorBytes(name), false});
    offers.append({"1 MB of random bytes", colorBytes(QByteArray(1 << 20, '\x5a')), false});
    // Begins with a complete valid colour; the 1048576 characters after it must make it invalid
    // rather than be cut off.
    offers.append({"1 MB starting like a colour", colorBytes("#ff0000" + QByteArray(1 << 20, 'f')), false});

    // Spells a colour but offers it as plain text, which must not be taken for colour data.
    auto text = std::make_shared<QMimeData>();
    text->setText("#ff0000");
    offers.append({"text", text, false});
    auto urls = std::make_shared<QMimeData>();
    urls->setUrls({QUrl("file:///tmp/a.png"), QUrl("http://example.com/red")});
    offers.append({"urls", urls, false});
    auto bigText = std::make_shared<QMimeData>();
    bigText->setText(QString(1 << 20, 'r'));
    offers.append({"1 MB of text", bigText, false});
    offers.append({"no formats", std::make_shared<QMimeData>(), false});
    // The colour format is present here, so looking for the format alone is not enough; the colour
    // inside has to be tested too.
    auto invalid = std::make_shared<QMimeData>();
    invalid->setColorData(QColor());
    offers.append({"invalid colour", invalid, false});
    auto notColour = std::make_shared<QMimeData>();
    notColour->setColorData(QVariant(QStringList{"red", "green"}));
    offers.append({"colour data of another type", notColour, false});
    auto good = std::make_shared<QMimeData>();
    good->setColorData(QColor(1, 2, 3, 4));
    offers.append({"colour", good, true});
    return offers;
}

}  // namespace

class WColorInputTest : public QObject {
    Q_OBJECT
private slots:
    void brokenDropsAreRefused();
    void squeezedBarsNeverDivideByZero_data();
    void squeezedBarsNeverDivideByZero();
};

// Offers each corpus entry to the picker's colour field twice, as an enter and as a drop, and
// expects exactly the valid ones to be accepted. A refused drop must leave both the picker and the
// field at the start colour and send no signal.
void WColorInputTest::brokenDropsAreRefused()
{
    WColor picker(QColor(9, 9, 9));
    picker.colorShow->resize(60, 60);
    const QColor start(9, 9, 9);
    for (const Offer& offer : corpus()) {
        // Resetting before the spy exists keeps the entries independent and starts each signal
        // count at zero.
        picker.SetValue(start);
        QSignalSpy dropped(picker.colorShow, &WColorShow::ColorDropped);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, offer.data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(picker.colorShow, &enter);
        // Straight to the handler: Qt's own dispatch would hold back a drop after a
        // refused enter, and the handler must refuse it alone.
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, offer.data.get(), Qt::LeftButton, Qt::NoModifier);
        // event() is protected in QWidget but public in QObject; the call is virtual, so the
        // widget's own handler still runs.
        static_cast<QObject*>(picker.colorShow)->event(&drop);
        QVERIFY2(enter.isAccepted() == offer.valid, qPrintable(offer.name));
        QVERIFY2(drop.isAccepted() == offer.valid, qPrintable(offer.name));
        QVERIFY2(dropped.count() == (offer.valid ? 1 : 0), qPrintable(offer.name));
        // Valid entries added to the corpus must differ from the start colour (9, 9, 9), or this
        // check fails although the drop arrived.
        if (offer.valid)
            QVERIFY2(picker.value().isValid() && picker.value() != start, qPrintable(offer.name));
        else
            QVERIFY2(picker.value() == start && picker.colorShow->valueA() == start, qPrintable(offer.name));
        // Paints once per entry, to run the drawing code with whatever colour the drop left; the
        // picture is not compared.
        picker.colorShow->grab();
    }
}

void WColorInputTest::squeezedBarsNeverDivideByZero_data()
{
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<int>("length");  // contents length along the bar
    for (bool alpha : {false, true})
        for (bool horizontal : {false, true})
            for (int length : {1, 0, 2}) {
                const QString name = QString("%1 %2 %3 px")
                                         .arg(alpha ? "alpha" : "luminance", horizontal ? "horizontal" : "vertical")
                                         .arg(length);
                QTest::newRow(qPrintable(name)) << alpha << horizontal << length;
            }
}

// Shrinks a bar until its contents are two, one or no pixels long, then clicks, drags, scrolls and
// paints it. The span, length minus one, would be 1, 0 or -1 here.
void WColorInputTest::squeezedBarsNeverDivideByZero()
{
    QFETCH(bool, alpha);
    QFETCH(bool, horizontal);
    QFETCH(int, length);
    std::unique_ptr<QFrame> bar;
    std::function<int()> value;
    if (alpha) {
        auto* w = new WColorAlpha(horizontal);
        w->SetValue(QColor(200, 10, 10, 100));
        value = [w] { return w->value().alpha(); };
        bar.reset(w);
    } else {
        auto* w = new WColorLuminance(horizontal);
        w->SetValue(QColor::fromHsv(0, 255, 100));
        value = [w] { return w->value().value(); };
        bar.reset(w);
    }
    const QMargins m = bar->contentsMargins();
    if (horizontal)
        bar->resize(length + m.left() + m.right(), 30);
    else
        bar->resize(30, length + m.top() + m.bottom());
    const QRect r = bar->contentsRect();
    QCOMPARE(horizontal ? r.width() : r.height(), length);

    // A span below one counts as one: the first pixel is 255, the next 0.
    const QPoint first = r.topLeft();
    const QPoint next = horizontal ? first + QPoint(1, 0) : first + QPoint(0, 1);
    sendMouse(bar.get(), QEvent::MouseButtonPress, first);
    QCOMPARE(value(), 255);
    sendMouse(bar.get(), QEvent::MouseMove, next);
    QCOMPARE(value(), 0);
    // Three pixels before the start: 255 + 3 x 255 / 1 is far above the range and clamps to 255.
    sendMouse(bar.get(), QEvent::MouseMove, first - (next - first) * 3);
    QCOMPARE(value(), 255);
    sendWheel(bar.get(), -120);
    QCOMPARE(value(), 254);
    const QImage image = shot(bar.get());
    QCOMPARE(image.size(), bar->size());
    // Left to the brightness bar, where the pixel is a plain colour; the alpha picture is a blend
    // over bands.
    if (length == 1 && !alpha) {
        // The one row (column) shows the value a click there picks.
        QCOMPARE(image.pixel(r.topLeft()), QColor::fromHsv(0, 255, 255).rgb());
    }
}

QTEST_MAIN(WColorInputTest)
#include "WColorInputTest.moc"
