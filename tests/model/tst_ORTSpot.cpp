// Hotspot links as a transition table: each row starts from a fresh hotspot
// brought into a state, makes one call and checks the fields after it and the
// exact signal sequence. Then the destination clamping and the panorama's
// unlinking and clamping of all its hotspots.
#include "ModelTestSupport.h"
#include "PanoFixtures.h"
#include "SignalRecorder.h"

#include "imagefiles/ImageDefCache2.h"
#include "model/ORTPano.h"
#include "model/ORTSpot.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace
{

// A single corner makes a point hotspot and three make a polygon. The distinction matters to the
// setters: an object is accepted on a point, a colour on a polygon, and the other combination is
// ignored without a signal.
const QPolygonF kPoint = Poly({QPointF(0.5, 0.5)});
const QPolygonF kPolygon = Poly({QPointF(0.1, 0.1), QPointF(0.3, 0.1), QPointF(0.2, 0.3)});

// The three functions run in the order setUp, call, check. Any of them may be null and is then
// skipped.
struct Row
{
    const char* name;
    QPolygonF points;
    std::function<void(ORTSpot&)> setUp;
    std::function<void(ORTSpot&)> call;
    std::function<void(ORTSpot&)> check;  // QVERIFY/QCOMPARE inside
    // What call alone must emit, in order; signals from setUp are not recorded. An empty list
    // demands silence.
    QStringList signalsExpected;
};

const QStringList kModified{"spot.hasBeenModified"};
// The order is part of the expectation: the modification is reported before the link change.
const QStringList kModifiedLinked{"spot.hasBeenModified", "spot.linkChanged"};

// A failing QCOMPARE leaves just this function. The caller goes on, so run() has to ask
// QTest::currentTestFailed() afterwards.
void expectEmbedded(const ORTSpot& s, int position, int width, int height)
{
    QCOMPARE(s.embeddedPosition, position);
    QCOMPARE(s.embeddedWidth, width);
    QCOMPARE(s.embeddedHeight, height);
}

// 361 in a field marks it as not set, and all three unset means no destination. This looks at the
// raw fields; destinationYaw() and its siblings hide the mark by falling back to the start view of
// the linked panorama.
void expectUnset(const ORTSpot& s)
{
    QCOMPARE(s.Yaw, 361.0);
    QCOMPARE(s.Pitch, 361.0);
    QCOMPARE(s.Fov, 361.0);
    QVERIFY(!s.hasDestination());
}

} // namespace

class TestORTSpot : public QObject
{
    Q_OBJECT

private:
    // m_owner holds the hotspots under test, while m_a and m_b are link targets. They are shared
    // by all tests of the class, so a test must take its hotspots out of m_owner again.
    std::unique_ptr<ORTPano> m_owner, m_a, m_b;

    // Runs the row; QTest macros in the callbacks return from them only, so
    // failures are checked after each step.
    void run(const Row& row)
    {
        ORTSpot* spot = m_owner->addSpot(row.points);
        // Stands in for a null setUp or call, since calling an empty std::function throws.
        auto nothing = [](ORTSpot&) {};
        (row.setUp ? row.setUp : nothing)(*spot);
        // Created after setUp, so the signals that brought the hotspot into its starting state do
        // not count.
        SignalRecorder r;
        r.watch(spot, "spot");
        (row.call ? row.call : nothing)(*spot);
        if (row.check)
            row.check(*spot);
        // Asked before the signals are compared, so a failed field check is reported with the name
        // of its row. The early return leaves the hotspot in m_owner, which does no harm as
        // transitions() then stops.
        if (QTest::currentTestFailed())
        {
            qWarning("in row: %s", row.name);
            return;
        }
        QVERIFY2(r.events == row.signalsExpected,
                 qPrintable(QString("%1: got %2").arg(row.name, r.events.join(", "))));
        // Comes after the comparison, so whatever the deletion emits cannot affect the result.
        m_owner->deleteSpot(spot);
    }

private slots:
    void initTestCase()
    {
        const QString picture = WritePicture("spot.jpg", 200, 100);
        m_owner.reset(new ORTPano(picture));
        m_a.reset(new ORTPano(picture));
        m_b.reset(new ORTPano(picture));
        // Values that differ from 0 and from each other, so the rows can tell a fallback to this
        // start view from an unlinked result and cannot confuse the three angles.
        m_a->StartYaw = 15;
        m_a->StartPitch = -5;
        m_a->StartFov = 70;
    }

    void transitions()
    {
        ORTPano* A = m_a.get();
        ORTPano* B = m_b.get();
        // Colour rows: QColor(10, 20, 30, 100) over the default opaque white gives (255, 255, 255,
        // 100) with the alpha flag alone and (10, 20, 30, 255) with the rgb flag alone. With
        // neither flag the colour stays but the signal still comes. The HSV row needs a comparison
        // by component values, because QColor's own operator== also distinguishes the colour
        // model.
        const Row rows[] = {
            {"new hotspot", kPoint, nullptr, nullptr,
             [](ORTSpot& s) {
                 expectEmbedded(s, 8, 0, 0);
                 QVERIFY(s.AlwaysVisible);
                 QCOMPARE(s.Color, QColor(255, 255, 255, 255));
                 expectUnset(s);
                 QVERIFY(!s.ZoomIn);
                 // Without a link there is no start view to fall back to, so the getters give 0
                 // and not the 361 held in the fields.
                 QCOMPARE(s.destinationYaw(), 0.0);
                 QCOMPARE(s.destinationFov(), 0.0);
             },
             {}},
            {"first link turns zoom-in on", kPoint, nullptr, [A](ORTSpot& s) { s.setLinkPano(A, true); },
             [A](ORTSpot& s) {
                 QCOMPARE(s.linkPano, A);
                 QVERIFY(s.ZoomIn);
                 // Linking copies nothing: the fields stay unset, and the getters below read 15,
                 // -5 and 70 from the linked panorama.
                 expectUnset(s);
                 QCOMPARE(s.destinationYaw(), 15.0);  // the linked start view
                 QCOMPARE(s.destinationPitch(), -5.0);
                 QCOMPARE(s.destinationFov(), 70.0);
             },
             kModifiedLinked},
            {"relink keeps the user's zoom-in off", kPoint,
             [A](ORTSpot& s) {
                 s.setLinkPano(A, true);
                 // Has to follow the link, because the first link switches zoom-in on.
                 s.setZoomIn(false);
                 s.setDestinationYaw(20);
             },
             [B](ORTSpot& s) { s.setLinkPano(B, true); },
             [B](ORTSpot& s) {
                 QCOMPARE(s.linkPano, B);
                 QVERIFY(!s.ZoomIn);
                 // The yaw of 20 belonged to A; with true as second argument the change to B
                 // clears it.
                 expectUnset(s);
             },
             kModifiedLinked},
            {"relink without reset keeps the destination", kPoint,
             [A](ORTSpot& s) {
                 s.setLinkPano(A, true);
                 s.setDestinationYaw(20);
             },
             [B](ORTSpot& s) { s.setLinkPano(B, false); },
             [](ORTSpot& s) {
                 // With false as second argument the link changes and is reported as usual, but
                 // the yaw set for A now applies to B.
                 QCOMPARE(s.Yaw, 20.0);
                 QVERIFY(s.ZoomIn);
             },
             kModifiedLinked},
            {"the same link again", kPoint,
             [B](ORTSpot& s) {
                 s.setLinkPano(B, true);
                 // The call below asks for a reset, yet this yaw survives and nothing is emitted:
                 // an equal link is recognised before the reset is considered.
                 s.setDestinationYaw(20);
             },
             [B](ORTSpot& s) { s.setLinkPano(B, true); },
             [](ORTSpot& s) { QCOMPARE(s.Yaw, 20.0); },
             {}},
            {"unlink", kPoint,
             [A](ORTSpot& s) {
                 s.setLinkPano(A, true);
                 s.setDestinationPitch(10);
             },
             [](ORTSpot& s) { s.setLinkPano(nullptr, true); },
             [](ORTSpot& s) {
                 QCOMPARE(s.linkPano, nullptr);
                 // Going back to no link turns zoom-in off, so a later link counts as a first one
                 // and turns it on again.
                 QVERIFY(!s.ZoomIn);
                 expectUnset(s);
             },
             kModifiedLinked},
            {"link drops the link text", kPoint,
             [](ORTSpot& s) {
                 s.setUrl("<b>hi</b>", ORTSpot::Html);
                 // Accepted because the hotspot holds HTML at this moment; the width must be back
                 // at 0 once the link replaces the text.
                 s.setEmbeddedWidth(300);
             },
             [A](ORTSpot& s) { s.setLinkPano(A, true); },
             [A](ORTSpot& s) {
                 QCOMPARE(s.linkPano, A);
                 QVERIFY(s.url.isEmpty());
                 QCOMPARE(int(s.urlType), 0);
                 // Dropping the text also restores the embedded defaults. It costs a signal of its
                 // own, so this row expects two modifications before linkChanged where a plain
                 // link gives one.
                 expectEmbedded(s, 8, 0, 0);
             },
             {"spot.hasBeenModified", "spot.hasBeenModified", "spot.linkChanged"}},
            {"URL on a linked hotspot", kPoint,
             [A](ORTSpot& s) {
                 s.setLinkPano(A, true);
                 s.setDestinationYaw(30);
             },
             [](ORTSpot& s) { s.setUrl("http://example.org", ORTSpot::Url); },
             [](ORTSpot& s) {
                 // Link and text exclude each other in this direction too. Here the whole change
                 // is reported as a single hasBeenModified, with no linkChanged.
                 QCOMPARE(s.linkPano, nullptr);
                 QCOMPARE(s.url, QString("http://example.org"));
                 QCOMPARE(int(s.urlType), 1);
                 expectUnset(s);
                 QVERIFY(!s.ZoomIn);
                 expectEmbedded(s, 8, 0, 0);
             },
             kModified},
            {"HTML keeps the embedded options", kPoint,
             [](ORTSpot& s) {
                 s.setUrl("<b>hi</b>", ORTSpot::Html);
                 // The text must be set first: the embedded setters do nothing unless the hotspot
                 // holds HTML or an object file.
                 s.setEmbeddedPosition(3);
                 s.setEmbeddedWidth(200);
                 s.setEmbeddedHeight(100);
             },
             [](ORTSpot& s) { s.setUrl("<i>hello</i>", ORTSpot::Html); },
             [](ORTSpot& s) {
                 QCOMPARE(int(s.urlType), 2);
                 // New text of the same type leaves position and size alone, unlike the change to
                 // a plain URL in the next row.
                 expectEmbedded(s, 3, 200, 100);
             },
             kModified},
            {"URL resets the embedded options", kPoint,
             [](ORTSpot& s) {
                 s.setUrl("<b>hi</b>", ORTSpot::Html);
                 s.setEmbeddedPosition(3);
                 s.setEmbeddedWidth(200);
                 s.setEmbeddedHeight(100);
             },
             [](ORTSpot& s) { s.setUrl("http://example.org", ORTSpot::Url); },
             [](ORTSpot& s) { expectEmbedded(s, 8, 0, 0); },
             kModified},
            {"empty text gives type 0", kPoint, [](ORTSpot& s) { s.setUrl("movie.swf", ORTSpot::ObjectFile); },
             [](ORTSpot& s) { s.setUrl("", ORTSpot::ObjectFile); },
             [](ORTSpot& s) {
                 QVERIFY(s.url.isEmpty());
                 // The type follows the text: ObjectFile is passed, but empty text always ends as
                 // type 0.
                 QCOMPARE(int(s.urlType), 0);
             },
             kModified},
            {"empty text of another type on a new hotspot", kPoint, nullptr,
             [](ORTSpot& s) { s.setUrl("", ORTSpot::ObjectFile); },
             [](ORTSpot& s) { QCOMPARE(int(s.urlType), 0); }, kModified},
            {"the same URL again", kPoint, [](ORTSpot& s) { s.setUrl("http://example.org", ORTSpot::Url); },
             [](ORTSpot& s) { s.setUrl("http://example.org", ORTSpot::Url); }, nullptr, {}},
            {"alpha only on a polygon", kPolygon, nullptr,
             [](ORTSpot& s) { s.setColor(QColor(10, 20, 30, 100), false, true); },
             [](ORTSpot& s) { QCOMPARE(s.Color, QColor(255, 255, 255, 100)); }, kModified},
            {"rgb only on a polygon", kPolygon, nullptr,
             [](ORTSpot& s) { s.setColor(QColor(10, 20, 30, 100), true, false); },
             [](ORTSpot& s) { QCOMPARE(s.Color, QColor(10, 20, 30, 255)); }, kModified},
            {"whole colour", kPolygon, nullptr,
             [](ORTSpot& s) { s.setColor(QColor(10, 20, 30, 100), true, true); },
             [](ORTSpot& s) { QCOMPARE(s.Color, QColor(10, 20, 30, 100)); }, kModified},
            {"colour on a point hotspot", kPoint, nullptr,
             [](ORTSpot& s) { s.setColor(QColor(10, 20, 30, 100), true, true); },
             [](ORTSpot& s) { QCOMPARE(s.Color, QColor(255, 255, 255, 255)); }, {}},
            {"the same colour held as HSV", kPolygon, nullptr,
             [](ORTSpot& s) { s.setColor(QColor::fromHsv(0, 0, 255, 255), true, true); }, nullptr, {}},
            {"neither flag", kPolygon, nullptr, [](ORTSpot& s) { s.setColor(QColor(1, 2, 3, 4), false, false); },
             [](ORTSpot& s) { QCOMPARE(s.Color, QColor(255, 255, 255, 255)); }, kModified},
            {"destination without a link", kPoint, nullptr,
             [](ORTSpot& s) {
                 // A destination has no meaning without a target, so these calls are dropped and
                 // not stored for a later link.
                 s.setDestinationYaw(30);
                 s.setDestinationPitch(30);
                 s.setDestinationFov(30);
             },
             [](ORTSpot& s) { expectUnset(s); }, {}},
            {"destination with a link, unchecked", kPoint, [A](ORTSpot& s) { s.setLinkPano(A, true); },
             [](ORTSpot& s) {
                 // The setters take values outside any view as they are; limiting them is left to
                 // clampDestination(). The pitch is not set here and still comes from A's start
                 // view.
                 s.setDestinationYaw(400);
                 s.setDestinationFov(400);
             },
             [](ORTSpot& s) {
                 QCOMPARE(s.destinationYaw(), 400.0);
                 QCOMPARE(s.destinationPitch(), -5.0);
                 QCOMPARE(s.Fov, 400.0);
                 QVERIFY(s.hasDestination());
             },
             {"spot.hasBeenModified", "spot.hasBeenModified"}},
            {"embedded width with a URL", kPoint, [](ORTSpot& s) { s.setUrl("http://example.org", ORTSpot::Url); },
             [](ORTSpot& s) {
                 // All three are ignored for a plain URL, and silently: the row expects no signal.
                 s.setEmbeddedWidth(10);
                 s.setEmbeddedHeight(10);
                 s.setEmbeddedPosition(1);
             },
             [](ORTSpot& s) { expectEmbedded(s, 8, 0, 0); }, {}},
            {"embedded options of an object", kPoint, [](ORTSpot& s) { s.setUrl("movie.swf", ORTSpot::ObjectFile); },
             [](ORTSpot& s) { s.setEmbeddedPosition(6); }, [](ORTSpot& s) { QCOMPARE(s.embeddedPosition, 6); },
             kModified},
            {"object on a polygon", kPolygon, nullptr, [](ORTSpot& s) { s.setObject("icon.png"); },
             [](ORTSpot& s) { QVERIFY(s.Object.isEmpty()); }, {}},
            {"object on a point", kPoint, nullptr, [](ORTSpot& s) { s.setObject("icon.png"); },
             [](ORTSpot& s) { QCOMPARE(s.Object, QString("icon.png")); }, kModified},
            {"plain setters", kPoint, nullptr,
             [](ORTSpot& s) {
                 // Three calls, three signals. These setters do not compare with the old value.
                 s.setTooltip("Kitchen");
                 s.setAlwaysVisible(true);  // unchanged: emitted all the same
                 s.setZoomIn(true);
             },
             [](ORTSpot& s) {
                 QCOMPARE(s.Tooltip, QString("Kitchen"));
                 QVERIFY(s.ZoomIn);
             },
             {"spot.hasBeenModified", "spot.hasBeenModified", "spot.hasBeenModified"}},
            {"points", kPoint, nullptr, [](ORTSpot& s) { s.setPoints(kPolygon); },
             [](ORTSpot& s) { QCOMPARE(s.Point, kPolygon); }, kModifiedLinked},
        };
        for (const Row& row : rows)
        {
            run(row);
            // QTest keeps the failed state until the test function ends, so every later row would
            // look failed as well. Hence the stop at the first one.
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(m_owner->spots.isEmpty());
    }

    void clampDestination()
    {
        ORTPano partial(WritePicture("partial.jpg", 200, 100));
        // The picture covers yaw -50 to 50 and pitch -25 to 25. Setting phi to 0 centres the
        // vertical range.
        partial.setHFov(100);
        partial.setVFov(50);
        partial.setPhi(0);
        ORTSpot* spot = m_owner->addSpot(kPoint);
        spot->clampDestination();  // unlinked: nothing
        expectUnset(*spot);
        spot->setLinkPano(&partial, true);
        // Only the yaw is set. The clamping still needs a field of view to know how far the view
        // reaches, and takes it from the linked start view.
        spot->setDestinationYaw(170);
        SignalRecorder r;
        r.watch(spot, "spot");
        spot->clampDestination();
        // The start view's fov 90 is clamped to 50 first: yaw 50 - 50 / 2.
        QCOMPARE(spot->Yaw, 25.0);
        // The values borrowed for the calculation are not written back: unset parts stay unset and
        // keep following the start view.
        QCOMPARE(spot->Pitch, 361.0);
        QCOMPARE(spot->Fov, 361.0);
        // Clamping changes the yaw without a signal, so a caller that must report the change has
        // to do so itself.
        QVERIFY(r.events.isEmpty());
        // The hotspot belongs to m_owner, which lives on, but links to a panorama that ends with
        // this function. It has to go first.
        m_owner->deleteSpot(spot);
    }

    void panoramaClampsAndUnlinksItsHotspots()
    {
        ORTPano partial(WritePicture("partial2.jpg", 200, 100));
        partial.setHFov(100);
        partial.setVFov(50);
        partial.setPhi(10);
        // Written straight into the fields, so the out-of-range view is still there when
        // clampViews() is called.
        partial.StartYaw = 40;
        partial.StartPitch = 0;
        partial.StartFov = 90;
        ORTSpot* toOwner = partial.addSpot(kPoint);
        ORTSpot* unlinked = partial.addSpot(kPoint);
        ORTSpot* toA = partial.addSpot(kPoint);
        toOwner->setLinkPano(m_owner.get(), true);  // a full sphere: nothing to clamp
        toOwner->setDestinationYaw(400);
        toA->setLinkPano(m_a.get(), true);
        partial.clampViews();
        // The field of view is cut from 90 to the height of 50. Half of it, 25, must then fit on
        // each side: the yaw of 40 is limited to 50 - 25 = 25. Vertically the range is 10 - 25 to
        // 10 + 25, which leaves 10 as the one possible pitch.
        QCOMPARE(partial.StartYaw, 25.0);
        QCOMPARE(partial.StartPitch, 10.0);
        QCOMPARE(partial.StartFov, 50.0);
        // Destinations are limited by the panorama they lead to, not by the one that holds the
        // hotspot; partial's own limits would have changed this 400.
        QCOMPARE(toOwner->Yaw, 400.0);
        expectUnset(*unlinked);

        // A destination clamped into a partial linked panorama.
        ORTSpot* toPartial = m_owner->addSpot(kPoint);
        toPartial->setLinkPano(&partial, true);
        toPartial->setDestinationYaw(170);
        toPartial->setDestinationFov(120);
        m_owner->clampViews();
        // The destination's own field of view comes first, from 120 down to 50, and then the yaw
        // of 170 goes to 50 - 25 = 25.
        QCOMPARE(toPartial->Yaw, 25.0);
        QCOMPARE(toPartial->Fov, 50.0);
        QCOMPARE(toPartial->Pitch, 361.0);
        m_owner->deleteSpot(toPartial);

        SignalRecorder r;
        // Three sources in one recorder, so their relative order can be checked.
        r.watch(&partial, "pano");
        r.watch(toOwner, "toOwner");
        r.watch(toA, "toA");
        // Only links to the given panorama are dropped: toA keeps its link and must not appear
        // among the events.
        partial.removeLinksTo(m_owner.get());
        QCOMPARE(toOwner->linkPano, nullptr);
        expectUnset(*toOwner);
        QVERIFY(!toOwner->ZoomIn);
        QCOMPARE(toA->linkPano, m_a.get());
        // The relay was connected when the hotspot was added, before the recorder.
        QCOMPARE(r.events, QStringList({"pano.hasBeenModified", "toOwner.hasBeenModified", "toOwner.linkChanged"}));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ImageDefCache2 cache;
    // The test object owns panoramas through its members. Declared last, it is destroyed first,
    // while the cache and the application still exist.
    TestORTSpot test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ORTSpot.moc"
