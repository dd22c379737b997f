// The hotspot's fields as made, the point setter's signals, the saved
// destination and the cut connections.
#include "ModelTestSupport.h"
#include "SignalRecorder.h"

#include "model/ORTSpot.h"

#include <QtTest>

// Each slot builds its own ORTSpot on the stack with a null owner, so the tests share no state and
// can run in any order.
class TestORTSpotFrame : public QObject
{
    Q_OBJECT

private slots:
    void newHotspot()
    {
        const QPolygonF points = Poly({QPointF(0.25, 0.5)});
        ORTSpot spot(points, nullptr);
        QCOMPARE(spot.owner, nullptr);
        QCOMPARE(spot.Point, points);
        QVERIFY(spot.url.isEmpty());
        QCOMPARE(int(spot.urlType), 0);
        QCOMPARE(spot.embeddedPosition, 8);
        QCOMPARE(spot.embeddedWidth, 0);
        QCOMPARE(spot.embeddedHeight, 0);
        QCOMPARE(spot.AlwaysVisible, true);
        QCOMPARE(spot.linkPano, nullptr);
        QCOMPARE(spot.Color, QColor(255, 255, 255, 255));
        QVERIFY(spot.Tooltip.isEmpty());
        QVERIFY(spot.Object.isEmpty());
        // 361 stands for "not set" in the three destination angles, so a fresh hotspot has no
        // destination of its own.
        QCOMPARE(spot.Yaw, 361.0);
        QCOMPARE(spot.Pitch, 361.0);
        QCOMPARE(spot.Fov, 361.0);
        QCOMPARE(spot.ZoomIn, false);
    }

    void setPointsEmitsModifiedThenLinkChanged()
    {
        ORTSpot spot(Poly({QPointF(0.1, 0.1)}), nullptr);
        SignalRecorder recorder;
        recorder.watch(&spot, "spot");
        const QPolygonF square = Poly({QPointF(0.1, 0.1), QPointF(0.2, 0.1), QPointF(0.2, 0.2)});
        spot.setPoints(square);
        QCOMPARE(spot.Point, square);
        QCOMPARE(recorder.events, QStringList({"spot.hasBeenModified", "spot.linkChanged"}));
        spot.setPoints(square);  // the same points: emitted again
        // The recorder is not cleared between the calls: two signals per call make 4. A setter
        // that skipped equal points would leave 2.
        QCOMPARE(recorder.events.size(), 4);
    }

    void saveAndRestoreDestination()
    {
        ORTSpot spot(Poly({QPointF(0.1, 0.1)}), nullptr);
        spot.Yaw = 10;
        // One unset value goes into the save and another (Fov, below) into the overwriting, so 361
        // has to be both restored and replaced like an ordinary number.
        spot.Pitch = 361;
        spot.Fov = 30;
        spot.saveDestination();
        spot.Yaw = -5;
        spot.Pitch = 7;
        spot.Fov = 361;
        spot.restoreDestination();
        QCOMPARE(spot.Yaw, 10.0);
        QCOMPARE(spot.Pitch, 361.0);
        QCOMPARE(spot.Fov, 30.0);
    }

    void disconnectAllCutsEveryReceiver()
    {
        ORTSpot spot(Poly({QPointF(0.1, 0.1)}), nullptr);
        // With two receivers, a disconnect that cut just one of them would still leave events in
        // the other.
        SignalRecorder first, second;
        first.watch(&spot, "spot");
        second.watch(&spot, "spot");
        spot.disconnectAll();
        spot.setPoints(Poly({QPointF(0.3, 0.3)}));
        QVERIFY(first.events.isEmpty());
        QVERIFY(second.events.isEmpty());
    }
};

// This main makes a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestORTSpotFrame)
#include "tst_ORTSpotFrame.moc"
