// The panorama node on real picture files: construction from a picture and
// its EXIF comment, sizes, the setters' rules and signal order, hotspots,
// lens flares, failures, the mutex and thumbnails from several threads.
#include "ModelTestSupport.h"
#include "PanoFixtures.h"
#include "SignalRecorder.h"

#include "core/ZException.h"
#include "imagefiles/ImageDef.h"
#include "imagefiles/ImageDefCache2.h"
#include "model/ORTPano.h"
#include "model/ORTSpot.h"
#include "ZImage/ZImage.h"

#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <memory>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace
{

// An 8-bit grey JPEG (one component) through the container.
QString WriteGreyJpeg(const QString& name)
{
    const QString path = FixtureFolder() + "/" + name;
    ZImage image(64, 32, GFL_GREY, 8, true);
    image.Write(path.toStdString(), "jpeg", 90);
    return path;
}

// A PNG written byte by byte: depth 8, the colour type and interlace method
// given, rows (each with its filter byte) packed into one data chunk.
QString WritePng(const QString& name, quint32 width, quint32 height, char colourType, char interlace,
                 const QByteArray& rows)
{
    // compressBound gives the worst-case size, so compress can't run out of room. packedSize goes
    // in as the capacity and comes back as the real length; without the truncation below, leftover
    // zero bytes would end up in the data chunk.
    uLongf packedSize = compressBound(uLong(rows.size()));
    QByteArray packed(int(packedSize), '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.constData()),
             uLong(rows.size()));
    packed.truncate(int(packedSize));
    // PNG stores its integers with the high byte first, whatever the machine's own order: 200
    // becomes 0, 0, 0, 200.
    auto be32 = [](quint32 v) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(b, 4);
    };
    // A chunk is length, type, data and checksum. The length counts the data alone, while the CRC
    // covers type and data, so the empty IEND chunk has length 0 but still a checksum over its
    // four letters.
    auto chunk = [&be32](const char* type, const QByteArray& data) {
        const QByteArray body = QByteArray(type, 4) + data;
        return be32(quint32(data.size())) + body +
               be32(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    };
    // Width, height, depth 8, colour type, deflate, no filter choice, interlace.
    const QByteArray header = be32(width) + be32(height) + QByteArray("\x08", 1) + QByteArray(1, colourType) +
                              QByteArray(2, '\0') + QByteArray(1, interlace);
    return WriteFile(name, QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
                               chunk("IEND", QByteArray()));
}

// A grey-and-alpha PNG (two components): the kit writes no such type.
QString WriteGreyAlphaPng(const QString& name)
{
    // Each row is one filter byte and 16 pairs of grey and alpha, 33 bytes in all. The grey ramp
    // runs from 0 to 15 x 16 = 240 and so fits a byte; alpha is opaque throughout.
    const int width = 16, height = 8;
    QByteArray rows;
    for (int y = 0; y < height; ++y)
    {
        rows.append('\0');  // no filter
        for (int x = 0; x < width; ++x)
            rows.append(char(x * 16)).append(char(255));
    }
    return WritePng(name, width, height, 4, 0, rows);
}

// Runs f and hands back the ZException it threw, so that a test can compare several of its parts
// afterwards. If f throws nothing, the placeholder's text makes those comparisons fail. Exceptions
// of other types pass through.
template <typename F>
ZException caught(F f)
{
    try
    {
        f();
    }
    catch (const ZException& e)
    {
        return e;
    }
    return ZException("no exception", "");
}

QString whereOf(const ZException& e)
{
    return QString::fromUtf8(e.where());
}

} // namespace

// Checks, at each spotDeleted, that the panorama still holds the hotspot, its
// mutex is held and its QObject is whole.
class DeletionWitness : public QObject
{
    Q_OBJECT

public:
    // The direct connection runs the slot inside the emit, while the panorama is still in the
    // state to be checked; a queued call would arrive after the hotspot was gone.
    explicit DeletionWitness(ORTPano* pano)
    {
        connect(pano, &ORTPano::spotDeleted, this, &DeletionWitness::onSpotDeleted, Qt::DirectConnection);
    }
    // Counts every delivery; the three counters below count the deliveries that passed each check,
    // so a test compares them with the number of hotspots it expects to go.
    int seen = 0;
    int inList = 0;
    int mutexHeld = 0;
    int objectWhole = 0;
    // Outlines copied during the signal, in order of arrival. They identify the hotspots later,
    // when the pointers can't be followed any more.
    QVector<QPolygonF> points;

public slots:
    void onSpotDeleted(ORTSpot* spot)
    {
        ++seen;
        // sender() is valid only while the slot runs. The cast would give null if the signal came
        // after the ORTPano part had been destroyed and just the QObject base was left.
        auto* pano = qobject_cast<ORTPano*>(sender());
        if (pano)
            ++objectWhole;
        if (pano && pano->spots.contains(spot))
            ++inList;
        if (pano)
        {
            // Asked from another thread: trying a mutex this thread holds is undefined.
            bool taken = false;
            std::thread([&] {
                // Success means nobody held the mutex, so it is given back at once to keep the
                // panorama usable. The join makes the result visible here before it is read.
                taken = pano->mutex.try_lock();
                if (taken)
                    pano->mutex.unlock();
            }).join();
            if (!taken)
                ++mutexHeld;
        }
        points << spot->Point;
    }
};

class TestORTPano : public QObject
{
    Q_OBJECT

private:
    // Both pictures are shared by the tests, so no test may change or delete them; one that needs
    // a file to vanish writes its own.
    QString m_wide;    // 200 x 100
    QString m_nadir;   // 64 x 64

private slots:
    void initTestCase()
    {
        m_wide = WritePicture("wide.jpg", 200, 100);
        m_nadir = WritePicture("nadir.jpg", 64, 64, QColor(10, 200, 10));
    }

    // A 2:1 picture without an EXIF comment gets the full-sphere extent and the default view,
    // limits and quality. No canvas or nadir picture exists yet, and the canvas is not marked
    // stale.
    void madeFromPicture()
    {
        ORTPano pano(m_wide);
        QCOMPARE(pano.File, m_wide);
        QVERIFY(pano.picture != nullptr);
        QCOMPARE(pano.picture->nCols(), 200);
        QCOMPARE(pano.HFov, 360.0);
        QCOMPARE(pano.VFov, 180.0);
        QCOMPARE(pano.Phi, 0.0);
        QVERIFY(pano.isFullSphere());
        QCOMPARE(pano.StartYaw, 0.0);
        QCOMPARE(pano.StartPitch, 0.0);
        QCOMPARE(pano.StartFov, 90.0);
        QCOMPARE(pano.MinFov, 5.0);
        QCOMPARE(pano.MaxFov, 170.0);
        QCOMPARE(pano.MaxPreviewSize, 800);
        QCOMPARE(pano.JpegQuality, 10);
        QCOMPARE(pano.nadirScale, 0.2);
        QCOMPARE(pano.FaceWidth, 128);  // 200 / pi + 1 = 64, raised to the minimum
        QVERIFY(pano.Name.isEmpty() && pano.nadirFile.isEmpty() && pano.spots.isEmpty());
        QVERIFY(pano.lensflares.isEmpty());
        QCOMPARE(pano.canvas, nullptr);
        QCOMPARE(pano.canvasStale, false);
        QCOMPARE(pano.nadirPicture, nullptr);
        // With Name empty, name() falls back on the file's base name.
        QCOMPARE(pano.name(), QString("wide"));
    }

    // Each row gives an EXIF comment of width x height ~ elevation offset and the extent and face
    // width expected from it. The face width shows which rules were applied, partial or full
    // sphere.
    void extentFromExifComment_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<double>("hfov");
        QTest::addColumn<double>("vfov");
        QTest::addColumn<double>("phi");
        QTest::addColumn<int>("faceWidth");
        // Partial: the picture's own width (480); full sphere: 480 / pi + 1.
        QTest::newRow("partial") << "FOV: 120 x 60 ~ 0" << 120.0 << 60.0 << 0.0 << 480;
        // A full turn with less than the full height still counts as partial, hence the picture's
        // width of 480 rather than 153.
        QTest::newRow("offset") << "FOV: 360 x 90 ~ -10" << 360.0 << 90.0 << -10.0 << 480;
        // Values outside the range end at the full 360 x 180, so the full-sphere rule applies: 480
        // / pi = 152.8, plus 1, cut to 153.
        QTest::newRow("out of range") << "FOV: 400 x -60" << 360.0 << 180.0 << 0.0 << 153;
        QTest::newRow("zeros keep defaults") << "FOV: 0 x 0 ~ 0" << 360.0 << 180.0 << 0.0 << 153;
        // An offset that is too large is limited to 180, while the extent in the same comment is
        // kept.
        QTest::newRow("offset clamped") << "FOV: 100 x 50 ~ 900" << 100.0 << 50.0 << 180.0 << 480;
    }

    void extentFromExifComment()
    {
        QFETCH(QString, comment);
        QFETCH(double, hfov);
        QFETCH(double, vfov);
        QFETCH(double, phi);
        QFETCH(int, faceWidth);
        // The row's tag goes into the file name, so that no row opens a picture carrying another
        // row's comment.
        const QString path = WritePicture(QString("fov-%1.jpg").arg(QTest::currentDataTag()).replace(' ', '-'),
                                          480, 240, QColor(90, 90, 90), comment);
        ORTPano pano(path);
        QCOMPARE(pano.HFov, hfov);
        QCOMPARE(pano.VFov, vfov);
        QCOMPARE(pano.Phi, phi);
        QCOMPARE(pano.FaceWidth, faceWidth);
    }

    // Covers face-width defaults and limits for a full sphere, a very tall partial picture and an
    // ordinary photo. The recorder is attached after the set-up, so it holds the signals of the
    // calls under test alone.
    void sizes()
    {
        // Full sphere whose optimum (3300 / pi + 1 = 1051) is lowered to the
        // default 1024: two hasBeenModified.
        {
            ORTPano pano(WritePicture("sphere3300.jpg", 3300, 1650));
            SignalRecorder r;
            r.watch(&pano, "pano");
            pano.resetFaceWidth();
            QCOMPARE(pano.FaceWidth, 1024);
            QCOMPARE(r.events, QStringList({"pano.hasBeenModified", "pano.hasBeenModified"}));
            QCOMPARE(pano.maximumFaceSize(), 5000);
        }
        // Partial and tall: optimum 200, default 200 x 4000 / 4100 = 195.
        {
            ORTPano pano(WritePicture("tall.jpg", 200, 4100));
            pano.setHFov(90);
            SignalRecorder r;
            r.watch(&pano, "pano");
            pano.resetFaceWidth();
            QCOMPARE(pano.FaceWidth, 195);
            QCOMPARE(r.events.size(), 2);
            QCOMPARE(pano.defaultFaceWidth(), 195);
            // 200 x 2e8 / 4100 is about 9756098, whose root is 3123.5. At the picture's
            // proportions a width of 3123 gives a height of about 64021, which keeps the area just
            // under 2e8 pixels.
            QCOMPARE(pano.maximumFaceSize(), 3123);  // floor(sqrt(200 x 2e8 / 4100))
        }
        ORTPano pano(WritePicture("photo.jpg", 400, 300));
        SignalRecorder r;
        r.watch(&pano, "pano");
        pano.setFaceWidth(100);
        QCOMPARE(pano.FaceWidth, 128);
        pano.setFaceWidth(9000);
        QCOMPARE(pano.FaceWidth, 5000);
        // The preview size has an upper limit, 2879 for this 4:3 picture, but no lower one, as
        // plainSettersEmitEveryTime() shows.
        pano.setMaxPreviewSize(5000);
        QCOMPARE(pano.MaxPreviewSize, 2879);
        pano.setMaxPreviewSize(800);
        QCOMPARE(pano.previewSize(), QSize(800, 600));
        QCOMPARE(pano.sizeForWidth(200), QSize(200, 150));
        // The height is what limits here: 300 high at 4:3 gives 400 wide, inside the 600 allowed.
        QCOMPARE(pano.fittedSize(QSize(600, 300)), QSize(400, 300));
        QCOMPARE(r.events.size(), 4);  // each setter once, also without a change
    }

    // These setters store what they are given, even a value no view could use, and emit on each
    // call. The repeated quality of 99 shows that an unchanged value emits too, unlike in setHFov,
    // setPhi or setName.
    void plainSettersEmitEveryTime()
    {
        ORTPano pano(m_wide);
        SignalRecorder r;
        r.watch(&pano, "pano");
        pano.setStartYaw(-400);
        pano.setStartPitch(95);
        pano.setStartFov(0);
        pano.setMinFov(200);
        pano.setMaxFov(-1);
        pano.setJpegQuality(99);
        pano.setJpegQuality(99);
        pano.setMaxPreviewSize(-5);  // no minimum
        QStringList expected;
        for (int i = 0; i < 8; ++i)
            expected << "pano.hasBeenModified";
        QCOMPARE(r.events, expected);
        QCOMPARE(pano.StartYaw, -400.0);
        QCOMPARE(pano.StartPitch, 95.0);
        QCOMPARE(pano.StartFov, 0.0);
        QCOMPARE(pano.MinFov, 200.0);
        QCOMPARE(pano.MaxFov, -1.0);
        QCOMPARE(pano.JpegQuality, 99);
        QCOMPARE(pano.MaxPreviewSize, -5);
    }

    // Widening the extent stretches hotspots, since their points are fractions of the picture. One
    // that would span more than half the turn is deleted: at 360 degrees a width of 0.6 covers 216
    // degrees and goes, 0.5 covers exactly 180 and stays.
    void setHFovDropsOversizedSpots()
    {
        ORTPano pano(m_wide);
        pano.setHFov(180);
        QCOMPARE(pano.FaceWidth, 200);
        ORTSpot* wide = pano.addSpot(Poly({QPointF(0.1, 0.2), QPointF(0.7, 0.2), QPointF(0.4, 0.5)}));
        // 0.25 and 0.75 are exact in binary, so the width is exactly one half and the limit is
        // tested without rounding error.
        ORTSpot* half = pano.addSpot(Poly({QPointF(0.25, 0.2), QPointF(0.75, 0.2), QPointF(0.5, 0.5)}));
        ORTSpot* point = pano.addSpot(Poly({QPointF(0.9, 0.9)}));
        // The pointer is dead once setHFov returns, so the deleted hotspot is recognised by the
        // outline the witness copied.
        Q_UNUSED(wide);
        SignalRecorder r;
        r.watch(&pano, "pano");
        DeletionWitness witness(&pano);
        pano.setHFov(360);
        // Face-width reset (full-sphere rules: 128), the oversized hotspot, then
        // the change itself.
        QCOMPARE(r.events, QStringList({"pano.hasBeenModified", "pano.spotDeleted", "pano.hasBeenModified",
                                        "pano.updateNeeded"}));
        QCOMPARE(witness.seen, 1);
        QCOMPARE(witness.inList, 1);
        QCOMPARE(witness.points.first().first(), QPointF(0.1, 0.2));
        QCOMPARE(pano.spots, QVector<ORTSpot*>({half, point}));
        QCOMPARE(pano.FaceWidth, 128);
        QVERIFY(pano.canvasStale);

        r.clear();
        // Neither an unchanged nor a refused value emits, and the refused 0 leaves the stored
        // extent as it was.
        pano.setHFov(360);  // unchanged
        pano.setHFov(0);    // refused
        QVERIFY(r.events.isEmpty());
        QCOMPARE(pano.HFov, 360.0);
    }

    // A nadir belongs to a full sphere. Reducing the height removes the file name and the picture
    // and puts the scale back to 0.2; restoring 180 degrees does not bring them back.
    void setVFovDropsTheNadir()
    {
        ORTPano pano(m_wide);
        pano.setNadirFile(m_nadir);
        QVERIFY(pano.nadirPicture != nullptr);
        pano.setNadirScale(0.5);
        QCOMPARE(pano.nadirScale, 0.5);
        SignalRecorder r;
        r.watch(&pano, "pano");
        pano.setVFov(120);
        // The first hasBeenModified comes from the face-width reset and the second from the change
        // itself. Dropping the nadir adds no signal of its own.
        QCOMPARE(r.events, QStringList({"pano.hasBeenModified", "pano.hasBeenModified", "pano.updateNeeded"}));
        QCOMPARE(pano.FaceWidth, 200);  // partial rules
        QVERIFY(pano.nadirFile.isEmpty());
        QCOMPARE(pano.nadirPicture, nullptr);
        QCOMPARE(pano.nadirScale, 0.2);
        // A partial panorama takes no nadir and no scale.
        pano.setNadirFile(m_nadir);
        pano.setNadirScale(0.7);
        QVERIFY(pano.nadirFile.isEmpty());
        QCOMPARE(pano.nadirScale, 0.2);

        r.clear();
        pano.setVFov(180);
        QCOMPARE(r.events, QStringList({"pano.hasBeenModified", "pano.hasBeenModified", "pano.updateNeeded"}));
        QCOMPARE(pano.FaceWidth, 128);  // full-sphere rules
        QVERIFY(pano.nadirFile.isEmpty());
        QCOMPARE(pano.nadirPicture, nullptr);
    }

    // For the offset, the nadir file and the scale, a real change emits hasBeenModified and then
    // updateNeeded, while the same value again emits nothing. The scale has one exception, tested
    // in the middle.
    void setPhiAndNadirSignals()
    {
        ORTPano pano(m_wide);
        SignalRecorder r;
        r.watch(&pano, "pano");
        pano.setPhi(10);
        QCOMPARE(r.events, QStringList({"pano.hasBeenModified", "pano.updateNeeded"}));
        // The stale mark is set by the change alone, although no canvas has been built yet.
        QVERIFY(pano.canvasStale);
        r.clear();
        pano.setPhi(10);
        QVERIFY(r.events.isEmpty());

        // Without a nadir picture the scale changes silently.
        pano.setNadirScale(0.4);
        QCOMPARE(pano.nadirScale, 0.4);
        QVERIFY(r.events.isEmpty());

        pano.setNadirFile(m_nadir);
        QCOMPARE(r.events, QStringList({"pano.hasBeenModified", "pano.updateNeeded"}));
        r.clear();
        pano.setNadirFile(m_nadir);  // the same file
        pano.setNadirScale(0.4);     // the same scale
        QVERIFY(r.events.isEmpty());
        pano.setNadirScale(0.3);
        QCOMPARE(r.events, QStringList({"pano.hasBeenModified", "pano.updateNeeded"}));
        r.clear();
        // An empty file name is the way to remove the nadir, and it counts as a change like any
        // other.
        pano.setNadirFile(QString());
        QCOMPARE(r.events, QStringList({"pano.hasBeenModified", "pano.updateNeeded"}));
        QCOMPARE(pano.nadirPicture, nullptr);
    }

    // setName compares with the name shown, not with the stored field. Setting the shown base name
    // therefore leaves Name empty, and the panorama goes on being called after its file.
    void setName()
    {
        ORTPano pano(m_wide);
        SignalRecorder r;
        r.watch(&pano, "pano");
        pano.setName("wide");  // the shown base name while empty
        QVERIFY(r.events.isEmpty());
        QVERIFY(pano.Name.isEmpty());
        pano.setName("Hall");
        QCOMPARE(r.events, QStringList({"pano.nameChanged", "pano.hasBeenModified"}));
        QCOMPARE(pano.name(), QString("Hall"));
        r.clear();
        pano.setName("Hall");
        QVERIFY(r.events.isEmpty());
        pano.setName("hall");  // case counts
        // An empty name brings the base name back. This change and the one of case before it send
        // two signals each, which makes the four.
        pano.setName(QString());
        QCOMPARE(r.events.size(), 4);
        QCOMPARE(pano.name(), QString("wide"));
    }

    void hotspots()
    {
        ORTPano pano(m_wide);
        ORTPano other(m_wide);
        SignalRecorder r;
        r.watch(&pano, "pano");
        ORTSpot* spot = pano.addSpot(Poly({QPointF(0.5, 0.5)}));
        // Adding announces the modification first and the hotspot second; deleting, further down,
        // does it the other way round. Listeners may depend on either order.
        QCOMPARE(r.events, QStringList({"pano.hasBeenModified", "pano.spotAdded"}));
        QCOMPARE(spot->owner, &pano);
        QCOMPARE(pano.spots, QVector<ORTSpot*>({spot}));
        QCOMPARE(pano.spotPolygons().value(spot), Poly({QPointF(0.5, 0.5)}));

        r.clear();
        // The panorama passes its hotspots' changes on as its own hasBeenModified, so a listener
        // needs no connection to each hotspot.
        spot->setPoints(Poly({QPointF(0.4, 0.4)}));  // relayed
        QCOMPARE(r.events, QStringList({"pano.hasBeenModified"}));

        r.clear();
        ORTSpot* foreign = other.addSpot(Poly({QPointF(0.1, 0.1)}));
        // A hotspot of another panorama and a null pointer are both ignored: nothing is emitted
        // and the other panorama keeps its hotspot.
        pano.deleteSpot(foreign);
        pano.deleteSpot(nullptr);
        QVERIFY(r.events.isEmpty());
        QCOMPARE(other.spots.size(), 1);
        QCOMPARE(pano.spots.size(), 1);

        DeletionWitness witness(&pano);
        pano.deleteSpot(spot);
        QCOMPARE(r.events, QStringList({"pano.spotDeleted", "pano.hasBeenModified"}));
        QCOMPARE(witness.inList, 1);
        QVERIFY(pano.spots.isEmpty());
    }

    // A flare is found by position, and both coordinates have to match within a tolerance that
    // lies between 1e-13 and 1e-11. The two near misses are off in x alone and in y alone, one
    // through each overload.
    void lensflares()
    {
        ORTPano pano(m_wide);
        SignalRecorder r;
        r.watch(&pano, "pano");
        pano.addLensflare(QPointF(0.3, 0.4));
        pano.addLensflare(QPointF(0.6, 0.2));
        QCOMPARE(r.events.size(), 2);
        r.clear();
        pano.deleteLensflare(0.3 + 1e-11, 0.4);
        pano.deleteLensflare(QPointF(0.3, 0.4 - 1e-11));
        QVERIFY(r.events.isEmpty());
        QCOMPARE(pano.lensflares.size(), 2);
        pano.deleteLensflare(0.3 + 1e-13, 0.4 - 1e-13);
        QCOMPARE(r.events, QStringList({"pano.hasBeenModified"}));
        QCOMPARE(pano.lensflares, QVector<QPointF>({QPointF(0.6, 0.2)}));
    }

    // Two subjects: keeping a view inside a partial panorama's extent, and saving the views and
    // putting them back without signals.
    void clampViewAndSavedViews()
    {
        ORTPano pano(m_wide);
        pano.setHFov(100);
        pano.setVFov(50);
        pano.setPhi(10);
        double yaw = 40, pitch = 0, fov = 90;
        // The extent reaches from yaw -50 to 50 and, centred on the offset 10, from pitch -15 to
        // 35. The fov is cut from 90 to the height of 50. Half of that, 25, must fit on each side,
        // so yaw 40 becomes 50 - 25 = 25, and the one pitch left is 35 - 25 = 10.
        pano.clampView(yaw, pitch, fov, 1.0);
        QCOMPARE(yaw, 25.0);
        QCOMPARE(pitch, 10.0);
        QCOMPARE(fov, 50.0);

        ORTSpot* spot = pano.addSpot(Poly({QPointF(0.5, 0.5)}));
        spot->Yaw = 12;
        pano.StartYaw = 5;
        SignalRecorder r;
        r.watch(&pano, "pano");
        r.watch(spot, "spot");
        // The saved state covers the panorama's start view and the hotspot's target yaw alike. The
        // fields are then changed directly, so an event in the recorder could come only from
        // saving or restoring.
        pano.saveViews();
        pano.StartYaw = 30;
        spot->Yaw = 40;
        pano.restoreViews();
        QCOMPARE(pano.StartYaw, 5.0);
        QCOMPARE(spot->Yaw, 12.0);
        QVERIFY(r.events.isEmpty());
    }

    // Deleting a panorama announces each hotspot in the order of adding, with the mutex held and
    // the object still a whole ORTPano. Unlike deleteSpot(), it sends no hasBeenModified.
    void destructorAnnouncesHotspotsUnderTheMutex()
    {
        auto* pano = new ORTPano(m_wide);
        pano->addSpot(Poly({QPointF(0.1, 0.1)}));
        pano->addSpot(Poly({QPointF(0.2, 0.2)}));
        SignalRecorder r;
        r.watch(pano, "pano");
        DeletionWitness witness(pano);
        // The recorder and the witness outlive the panorama, and they hold copied names, counts
        // and outlines, so they can still be read after this.
        delete pano;
        QCOMPARE(r.events, QStringList({"pano.spotDeleted", "pano.spotDeleted"}));
        QCOMPARE(witness.mutexHeld, 2);
        QCOMPARE(witness.objectWhole, 2);
        QCOMPARE(witness.points, QVector<QPolygonF>({Poly({QPointF(0.1, 0.1)}), Poly({QPointF(0.2, 0.2)})}));
    }

    // After disconnectAll() neither the panorama's own setters nor its hotspots reach a listener:
    // the recorder watched both objects and stays empty.
    void disconnectAll()
    {
        ORTPano pano(m_wide);
        ORTSpot* spot = pano.addSpot(Poly({QPointF(0.5, 0.5)}));
        SignalRecorder r;
        r.watch(&pano, "pano");
        r.watch(spot, "spot");
        pano.disconnectAll();
        spot->setPoints(Poly({QPointF(0.4, 0.4)}));
        pano.setStartFov(60);
        QVERIFY(r.events.isEmpty());
    }

    // This thread holds the panorama's lock while another calls the setters with a value they
    // refuse. They return in time only if they check the value before they lock.
    void refusedValueTakesNoLock()
    {
        ORTPano pano(m_wide);
        pano.lock();
        // std::launch::async forces a real second thread; a deferred call would run later in this
        // one and prove nothing.
        auto done = std::async(std::launch::async, [&] {
            pano.setHFov(0);
            pano.setVFov(0);
        });
        const bool returned = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        // Unlocking has to come before the check. A failed QVERIFY leaves the function, and the
        // future's destructor would then wait for a thread still blocked on the lock.
        pano.unlock();
        done.wait();
        QVERIFY(returned);
    }

    // Each kind of unusable file gives a ZException that names the file, with a second line where
    // a reason is known. The first half goes through the constructor, the second through
    // setNadirFile.
    void failures()
    {
        const QString text = WriteFile("notes.jpg", "not a picture at all");
        ZException e = caught([&] { ORTPano pano(text); });
        QCOMPARE(QString::fromUtf8(e.what()), QString("Can't create image from file : %1").arg(text));
        // The place is compared as fixed text. It tells a constructor failure (48) from a nadir
        // failure (385), so these strings change together with the ones ORTPano throws.
        QCOMPARE(whereOf(e), QString("File: \"ORTPano\" Line: 48"));

        const QString missing = FixtureFolder() + "/missing.jpg";
        e = caught([&] { ORTPano pano(missing); });
        QCOMPARE(whereOf(e), QString("File: \"ORTPano\" Line: 48"));
        e = caught([&] { ORTPano pano(FixtureFolder()); });  // a folder
        QCOMPARE(whereOf(e), QString("File: \"ORTPano\" Line: 48"));

        // A grey picture gets a second line saying why; the panorama and the
        // nadir alike.
        const QString why = "This picture is grey: it must be a colour picture.";
        // One grey file has a single component and the other has two, so both layouts have to be
        // recognised as grey.
        for (const QString& grey : {WriteGreyJpeg("grey.jpg"), WriteGreyAlphaPng("grey-alpha.png")})
        {
            e = caught([&] { ORTPano pano(grey); });
            QCOMPARE(QString::fromUtf8(e.what()), QString("Can't create image from file : %1\n%2").arg(grey, why));
        }

        // So does a picture refused for its size: an interlaced RGBA PNG of
        // 16384 x 16384, whose passes a thumbnail would hold whole (1 GB).
        const QString huge = WritePng("huge.png", 16384, 16384, 6, 1, QByteArray(5, '\0'));
        e = caught([&] { ORTPano pano(huge); });
        QCOMPARE(QString::fromUtf8(e.what()),
                 QString("Can't create image from file : %1\nThis picture is too large to be read.").arg(huge));

        ORTPano pano(m_wide);
        SignalRecorder r;
        r.watch(&pano, "pano");
        e = caught([&] { pano.setNadirFile(WriteGreyJpeg("grey-nadir.jpg")); });
        QVERIFY(QString::fromUtf8(e.what()).endsWith("\n" + why));
        e = caught([&] { pano.setNadirFile(huge); });
        QVERIFY(QString::fromUtf8(e.what()).endsWith("\nThis picture is too large to be read."));
        e = caught([&] { pano.setNadirFile(text); });
        QCOMPARE(QString::fromUtf8(e.what()), QString("Can't create image from file : %1").arg(text));
        QCOMPARE(whereOf(e), QString("File: \"ORTPano\" Line: 385"));
        // A failed load leaves the new file name set but no picture, and none of the three failed
        // calls emits a signal.
        QCOMPARE(pano.nadirFile, text);  // kept: the dock clears it
        QCOMPARE(pano.nadirPicture, nullptr);
        QVERIFY(r.events.isEmpty());
        pano.setNadirFile(QString());
        QVERIFY(pano.nadirFile.isEmpty());
    }

    // Opening a FIFO for reading waits until somebody opens it for writing, so a plain attempt to
    // read one would hang. Both ways of loading a picture must refuse it without waiting.
    void fifoIsRefusedAtOnce()
    {
        const QString fifo = FixtureFolder() + "/pipe.jpg";
        QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
        ORTPano sphere(m_wide);
        // Runs in a second thread so that a blocked open shows up as a timeout rather than as a
        // test that never ends.
        auto attempt = std::async(std::launch::async, [&] {
            const ZException a = caught([&] { ORTPano pano(fifo); });
            const ZException b = caught([&] { sphere.setNadirFile(fifo); });
            return whereOf(a) + "|" + whereOf(b);
        });
        if (attempt.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        {
            // Unblock the reader before failing.
            const int fd = ::open(fifo.toLocal8Bit().constData(), O_WRONLY);
            if (fd >= 0)
                ::close(fd);
            attempt.wait();
            QFAIL("a FIFO blocked the probe");
        }
        QCOMPARE(attempt.get(), QString("File: \"ORTPano\" Line: 48|File: \"ORTPano\" Line: 385"));
        ::unlink(fifo.toLocal8Bit().constData());
    }

    // The constructor leaves the thumbnail's pixels to be read later, so removing the file in
    // between makes thumbnail() throw. Deleting the panorama then shows that the failed call gave
    // its lock back.
    void thumbnailOfAVanishedPicture()
    {
        const QString path = WritePicture("vanishing.jpg", 300, 150);
        auto* pano = new ORTPano(path);
        QVERIFY(QFile::remove(path));
        const ZException e = caught([&] { pano->thumbnail(QSize(600, 300)); });
        QVERIFY(QString::fromUtf8(e.what()).contains("vanishing.jpg"));
        delete pano;  // no lock was kept
    }

    // Two threads ask for each of two sizes, five times over, so they compete for the same cached
    // versions. The 3:1 picture fits a 600 x 300 box as 600 x 200 and a 300 x 150 box as 300 x
    // 100.
    void thumbnailsFromFourThreads()
    {
        auto* pano = new ORTPano(WritePicture("strip.jpg", 900, 300, QColor(200, 40, 90)));
        std::atomic<int> wrong{0};
        std::atomic<int> failed{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
        {
            // t is captured by value because the loop changes it while the threads run; the rest
            // is shared by reference and outlives them through the join below.
            threads.emplace_back([&, t] {
                const QSize box = (t % 2) ? QSize(300, 150) : QSize(600, 300);
                const QSize expected = (t % 2) ? QSize(300, 100) : QSize(600, 200);
                for (int i = 0; i < 5; ++i)
                {
                    // An exception that leaves a thread's function ends the whole program, so
                    // failures are counted here and compared in the main thread.
                    try
                    {
                        const QImage image = pano->thumbnail(box);
                        const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
                        // JPEG compression shifts colours slightly, hence a tolerance of 8 levels
                        // for each component.
                        if (image.size() != expected || image.format() != QImage::Format_ARGB32 ||
                            qAbs(c.red() - 200) > 8 || qAbs(c.green() - 40) > 8 || qAbs(c.blue() - 90) > 8)
                            ++wrong;
                    }
                    catch (...)
                    {
                        ++failed;
                    }
                }
            });
        }
        // All threads must be finished before the counters are read and the panorama is deleted.
        for (std::thread& t : threads)
            t.join();
        QCOMPARE(failed.load(), 0);
        QCOMPARE(wrong.load(), 0);
        for (QSize s : {QSize(600, 200), QSize(300, 100)})
        {
            bool loaded = false;
            int locks = -1;
            // True means the cache still has a version of this size; its lock count must be back
            // at 0 now that every thumbnail is done.
            QVERIFY(ImageDefCache2::Instance()->VersionState(pano->picture, s.width(), s.height(), false, &loaded,
                                                             &locks));
            QCOMPARE(locks, 0);
        }
        delete pano;  // the cache's removal check needs every lock given back
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Has to exist before the first ORTPano is made and outlive the last one; the tests reach it
    // through ImageDefCache2::Instance().
    ImageDefCache2 cache;
    TestORTPano test;
    // qExec returns 0 when every test passed, which makes it usable as the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ORTPano.moc"
