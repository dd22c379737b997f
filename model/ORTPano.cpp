/*
 * Keeps one panorama consistent while its extent, pictures, hotspots and export settings change,
 * and announces changes through Qt signals. Construction probes the picture first, because the
 * size and face width rules read its dimensions. A new horizontal or vertical extent goes through
 * extentChanged, which marks the canvas stale and, when the full-sphere state flips, resets the
 * face width. The private helpers storeFaceWidth, applyDefaultFaceWidth and takeNadir take no lock
 * themselves, so the setters lock the non-recursive mutex before calling them. Pixels are borrowed
 * with lockPicture and go back through unlockPicture with the same size.
 */
#include "model/ORTPano.h"

#include "core/ZException.h"
#include "imagefiles/ImageDef.h"
#include "model/ORTSpot.h"
#include "model/PanoProbe.h"
#include "ZImage/ZImage.h"

#include <QFileInfo>
#include <QThread>

#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

bool PanoProbe::probePicture(const QString& path, ImageDef** out, Refusal* refusal)
{
    *out = nullptr;
    *refusal = Refusal();
    // Folders and missing paths stop here with refusal still at its defaults, so the message built
    // from it carries no extra reason.
    if (!QFileInfo(path).isFile())
        return false;
    return ImageDef::IsAPicture(path, out, &refusal->components, &refusal->tooLarge);
}

// Never returns. The size reason wins over the grey one, and a picture of 1 or 2 components is
// reported as grey; line is the caller's number and goes into the error's location text.
void PanoProbe::throwNotAPicture(const QString& path, int line, const Refusal& refusal)
{
    QString message = ORTPano::tr("Can't create image from file :") + QString(" %1").arg(path);
    if (refusal.tooLarge)
        message += "\n" + ORTPano::tr("This picture is too large to be read.");
    else if (refusal.components == 1 || refusal.components == 2)
        message += "\n" + ORTPano::tr("This picture is grey: it must be a colour picture.");
    throw ZException(message.toUtf8().toStdString(), WhereText("ORTPano", line));
}

namespace
{

using PanoProbe::probePicture;
using PanoProbe::throwNotAPicture;

constexpr double kFlareTolerance = 1e-12;

using Hold = std::lock_guard<std::timed_mutex>;

// Gives a locked picture back when the caller leaves, also by an exception.
class PictureLock
{
public:
    // If lockPicture throws, the object was never built and its destructor doesn't run, so no
    // unlock is sent for a lock that failed.
    PictureLock(ORTPano& pano, QSize size) : m_pano(pano), m_size(size), m_image(pano.lockPicture(size)) {}
    ~PictureLock() { m_pano.unlockPicture(m_size); }
    PictureLock(const PictureLock&) = delete;
    PictureLock& operator=(const PictureLock&) = delete;
    ZImage* image() const { return m_image; }

private:
    ORTPano& m_pano;
    QSize m_size;
    ZImage* m_image;
};

} // namespace

ORTPano::ORTPano(const QString& file) : File(file)
{
    PanoProbe::Refusal refusal;
    if (!probePicture(file, &picture, &refusal))
        throwNotAPicture(file, 48, refusal);
    try
    {
        // The EXIF comment's non-zero values replace the defaults; the result
        // is made safe to divide by, since the comment is outside bytes.
        const ShootingInformation info = picture->GetShootingInformation();
        // A zero in the comment counts as "not given", so the member defaults of 360, 180 and 0
        // degrees stay in force.
        const double hfov = info.fov[0] != 0.0 ? info.fov[0] : HFov;
        const double vfov = info.fov[1] != 0.0 ? info.fov[1] : VFov;
        const double phi = info.fov[2] != 0.0 ? info.fov[2] : Phi;
        const PanoGeometry::Extent e = PanoGeometry::checkedExtent(hfov, vfov, phi);
        HFov = e.hfov;
        VFov = e.vfov;
        Phi = e.phi;
        // Needs picture and the new extent in place, since the width is worked out from both. Its
        // signals reach nobody yet: no one can have connected during construction.
        applyDefaultFaceWidth();
    }
    catch (...)
    {
        // The destructor doesn't run for an object whose constructor throws, so the probed picture
        // has to be freed here.
        delete picture;
        picture = nullptr;
        throw;
    }
}

ORTPano::~ORTPano()
{
    // Waits for a face computation that holds the mutex to end before the canvas and pictures it
    // reads are deleted.
    Hold hold(mutex);
    delete canvas;
    canvas = nullptr;
    delete picture;
    picture = nullptr;
    delete nadirPicture;
    nadirPicture = nullptr;
    // The QObject is still whole: board items hear spotDeleted for each hotspot.
    for (ORTSpot* spot : spots)
    {
        // Sent before the delete, so receivers still get a pointer to a living hotspot.
        emit spotDeleted(spot);
        delete spot;
    }
    spots.clear();
}

QString ORTPano::name() const
{
    // baseName() stops at the first dot: "hall.east.jpg" is shown as "hall".
    return Name.isEmpty() ? QFileInfo(File).baseName() : Name;
}

bool ORTPano::isFullSphere() const
{
    return PanoGeometry::isFullSphere(HFov, VFov);
}

PanoGeometry::Extent ORTPano::extent() const
{
    PanoGeometry::Extent e;
    e.hfov = HFov;
    e.vfov = VFov;
    e.phi = Phi;
    return e;
}

int ORTPano::pictureWidth() const
{
    return picture->nCols();
}

int ORTPano::pictureHeight() const
{
    return picture->nRows();
}

int ORTPano::defaultFaceWidth() const
{
    return PanoGeometry::defaultFaceWidth(pictureWidth(), pictureHeight(), isFullSphere());
}

int ORTPano::maximumFaceSize() const
{
    return PanoGeometry::maximumFaceSize(pictureWidth(), pictureHeight(), isFullSphere());
}

QSize ORTPano::fittedSize(QSize box) const
{
    return PanoGeometry::fittedSize(pictureWidth(), pictureHeight(), box);
}

QSize ORTPano::sizeForWidth(int width) const
{
    return PanoGeometry::sizeForWidth(pictureWidth(), pictureHeight(), width);
}

QSize ORTPano::previewSize() const
{
    return PanoGeometry::previewSize(pictureWidth(), pictureHeight(), MaxPreviewSize);
}

// A copy of the outlines, so later edits to a hotspot don't show in it. The map is ordered by
// pointer, not by list position, and a key dangles once its hotspot is deleted.
QMap<ORTSpot*, QPolygonF> ORTPano::spotPolygons() const
{
    QMap<ORTSpot*, QPolygonF> polygons;
    for (ORTSpot* spot : spots)
        polygons.insert(spot, spot->Point);
    return polygons;
}

ZImage* ORTPano::lockPicture(QSize size)
{
    return picture->Lock(size.width(), size.height(), false);
}

void ORTPano::unlockPicture(QSize size)
{
    picture->Unlock(size.width(), size.height(), false);
}

QImage ORTPano::thumbnail(QSize box)
{
    // Held until the returned image has been built, then given back, also when the conversion
    // throws.
    PictureLock locked(*this, fittedSize(box));
    return ToQImage(locked.image()->getBitmap());
}

void ORTPano::lock()
{
    mutex.lock();
}

void ORTPano::unlock()
{
    mutex.unlock();
}

void ORTPano::setHFov(double value)
{
    // Zero can't be an extent: deleteOversizedSpots divides by HFov.
    if (value == 0.0)
        return;
    Hold hold(mutex);
    if (value == HFov)
        return;
    // Must be read before HFov is overwritten, as isFullSphere works from the current values;
    // afterwards the crossing could no longer be detected.
    const bool wasFull = isFullSphere();
    HFov = value;
    extentChanged(wasFull);
    deleteOversizedSpots();
    emit hasBeenModified();
    emit updateNeeded();
}

void ORTPano::setVFov(double value)
{
    if (value == 0.0)
        return;
    Hold hold(mutex);
    if (value == VFov)
        return;
    const bool wasFull = isFullSphere();
    VFov = value;
    // Unlike setHFov, no hotspot check follows, because the limit on hotspot width depends on HFov
    // alone.
    extentChanged(wasFull);
    emit hasBeenModified();
    emit updateNeeded();
}

void ORTPano::setPhi(double value)
{
    Hold hold(mutex);
    if (value == Phi)
        return;
    // Phi plays no part in isFullSphere, so neither face width nor nadir needs a new look; just
    // the canvas, where the picture's height depends on Phi, goes stale. Zero is a valid value
    // here.
    Phi = value;
    canvasStale = true;
    emit hasBeenModified();
    emit updateNeeded();
}

void ORTPano::setName(const QString& text)
{
    // Typing the name already shown changes nothing, so an unnamed panorama keeps an empty Name.
    // An empty text clears a set Name and brings the file's base name back.
    if (text == name() || text == Name)
        return;
    Name = text;
    emit nameChanged();
    emit hasBeenModified();
}

void ORTPano::setNadirFile(const QString& file)
{
    if (!isFullSphere())
    {
        // Declared outside the locked block so that the old picture is deleted after the mutex is
        // released.
        std::unique_ptr<ImageDef> old;
        {
            Hold hold(mutex);
            old = takeNadir();
        }
        return;
    }
    if (file == nadirFile)
        return;
    // Probed before the mutex: the face thread never waits for a file.
    // A file that is not usable leaves probed null, and its name stored.
    ImageDef* probed = nullptr;
    PanoProbe::Refusal refusal;
    // An empty name is a valid request to remove the nadir: it skips the probe and leaves probed
    // null.
    const bool usable = file.isEmpty() || probePicture(file, &probed, &refusal);
    std::unique_ptr<ImageDef> old;
    {
        Hold hold(mutex);
        // Must come before the two stores below, since takeNadir clears nadirFile and nulls
        // nadirPicture.
        old = takeNadir();
        nadirPicture = probed;
        nadirFile = file;
    }
    // Thrown after the block, so the mutex is already free and the old picture is still deleted by
    // its unique_ptr during unwinding.
    if (!usable)
        throwNotAPicture(file, 385, refusal);
    emit hasBeenModified();
    emit updateNeeded();
}

void ORTPano::setNadirScale(double value)
{
    if (!isFullSphere() || value == nadirScale)
        return;
    {
        Hold hold(mutex);
        nadirScale = value;
    }
    // The scale is kept even without a nadir picture, for one set later, but nothing visible
    // changes then, so no signal is sent.
    if (nadirPicture)
    {
        emit hasBeenModified();
        emit updateNeeded();
    }
}

void ORTPano::setFaceWidth(int width)
{
    {
        Hold hold(mutex);
        storeFaceWidth(width);
    }
    // Emitted with the mutex released, so a receiver may lock the panorama; the signals of
    // resetFaceWidth, by contrast, are sent under it.
    emit hasBeenModified();
}

void ORTPano::storeFaceWidth(int width)
{
    FaceWidth = PanoGeometry::boundedFaceWidth(width, maximumFaceSize());
}

void ORTPano::setOptimalFaceWidth(int percent)
{
    setFaceWidth(PanoGeometry::optimalFaceWidth(pictureWidth(), percent, isFullSphere()));
}

// The caller must hold the mutex. Ownership moves to the returned pointer, so ignoring the result
// deletes the picture at once, as extentChanged does.
std::unique_ptr<ImageDef> ORTPano::takeNadir()
{
    nadirFile.clear();
    return std::unique_ptr<ImageDef>(std::exchange(nadirPicture, nullptr));
}

// After HFov or VFov changed (mutex held): the canvas is stale, and crossing
// the full-sphere boundary resets the face width and drops a nadir.
void ORTPano::extentChanged(bool wasFull)
{
    canvasStale = true;
    const bool full = isFullSphere();
    if (full != wasFull)
    {
        // Runs on a crossing in either direction: HFov going from 360 to 200 and back resets the
        // width twice, replacing a width the user had set.
        applyDefaultFaceWidth();
        if (!full)
        {
            takeNadir();
            nadirScale = 0.2;
        }
    }
}

void ORTPano::resetFaceWidth()
{
    Hold hold(mutex);
    applyDefaultFaceWidth();
}

// The optimal width, lowered to the default one; each store is announced.
void ORTPano::applyDefaultFaceWidth()
{
    storeFaceWidth(PanoGeometry::optimalFaceWidth(pictureWidth(), 100, isFullSphere()));
    emit hasBeenModified();
    // Worked out after the first store because FaceWidth may have been bounded there; the
    // comparison uses the stored value, not the requested one.
    const int d = defaultFaceWidth();
    if (d < FaceWidth)
    {
        storeFaceWidth(d);
        emit hasBeenModified();
    }
}

void ORTPano::setStartYaw(double value)
{
    StartYaw = value;
    emit hasBeenModified();
}

void ORTPano::setStartPitch(double value)
{
    StartPitch = value;
    emit hasBeenModified();
}

void ORTPano::setStartFov(double value)
{
    StartFov = value;
    emit hasBeenModified();
}

void ORTPano::setMinFov(double value)
{
    MinFov = value;
    emit hasBeenModified();
}

void ORTPano::setMaxFov(double value)
{
    MaxFov = value;
    emit hasBeenModified();
}

void ORTPano::setJpegQuality(int value)
{
    JpegQuality = value;
    emit hasBeenModified();
}

void ORTPano::setMaxPreviewSize(int value)
{
    // Caps the upper end alone; small and negative values are stored as they come.
    MaxPreviewSize = std::min(value, PanoGeometry::kMaximumPreviewSize);
    emit hasBeenModified();
}

ORTSpot* ORTPano::addSpot(const QPolygonF& points)
{
    ORTSpot* spot = new ORTSpot(points, this);
    // Appended before the signals, so receivers of either one already find the hotspot in spots.
    spots.append(spot);
    connect(spot, &ORTSpot::hasBeenModified, this, &ORTPano::hasBeenModified);
    emit hasBeenModified();
    emit spotAdded(spot);
    return spot;
}

void ORTPano::deleteSpot(ORTSpot* spot)
{
    const int i = spots.indexOf(spot);
    if (i < 0)
        return;
    // At this point the hotspot is still in the list and alive; hasBeenModified follows when both
    // are over.
    emit spotDeleted(spot);
    spots.remove(i);
    delete spot;
    emit hasBeenModified();
}

// Measures the span between the smallest and largest x of the outline. With HFov 360 the limit is
// 0.5, so a hotspot from 0.2 to 0.8 (0.6 wide) goes; with HFov 180 the limit is 1.0 and it stays.
// A width equal to the limit stays, as does an empty outline, which counts as 0.
void ORTPano::deleteOversizedSpots()
{
    // Width of 180 degrees of yaw in normalised picture coordinates.
    const double limit = 180.0 / HFov;
    for (int i = 0; i < spots.size();)
    {
        ORTSpot* spot = spots[i];
        double width = 0.0;
        if (!spot->Point.isEmpty())
        {
            double low = spot->Point.first().x();
            double high = low;
            for (const QPointF& p : spot->Point)
            {
                low = std::min(low, p.x());
                high = std::max(high, p.x());
            }
            width = high - low;
        }
        if (width > limit)
        {
            emit spotDeleted(spot);
            spots.remove(i);
            delete spot;
        }
        else
        {
            // Advances only when the hotspot is kept: a removal moves the next one into position
            // i.
            ++i;
        }
    }
}

void ORTPano::removeLinksTo(ORTPano* pano)
{
    for (ORTSpot* spot : spots)
    {
        if (spot->linkPano == pano)
            spot->setLinkPano(nullptr, true);
    }
}

void ORTPano::addLensflare(QPointF position)
{
    lensflares.append(position);
    emit hasBeenModified();
}

void ORTPano::deleteLensflare(QPointF position)
{
    for (int i = 0; i < lensflares.size(); ++i)
    {
        const QPointF& p = lensflares[i];
        if (std::fabs(p.x() - position.x()) <= kFlareTolerance && std::fabs(p.y() - position.y()) <= kFlareTolerance)
        {
            lensflares.remove(i);
            emit hasBeenModified();
            // Stops at the first match, so of two flares at the same spot one remains.
            return;
        }
    }
}

void ORTPano::deleteLensflare(double x, double y)
{
    deleteLensflare(QPointF(x, y));
}

void ORTPano::clampView(double& yaw, double& pitch, double& fov, double aspect) const
{
    PanoGeometry::clampView(extent(), yaw, pitch, fov, aspect);
}

void ORTPano::saveViews()
{
    // There is a single set of saved values: a second save before the restore overwrites the
    // first.
    savedStartYaw = StartYaw;
    savedStartPitch = StartPitch;
    savedStartFov = StartFov;
    for (ORTSpot* spot : spots)
        spot->saveDestination();
}

void ORTPano::restoreViews()
{
    StartYaw = savedStartYaw;
    StartPitch = savedStartPitch;
    StartFov = savedStartFov;
    for (ORTSpot* spot : spots)
        spot->restoreDestination();
}

void ORTPano::clampViews()
{
    // Passed by reference, so the start view members are changed in place; call saveViews first if
    // the unclamped values are needed again.
    clampView(StartYaw, StartPitch, StartFov, 1.0);
    for (ORTSpot* spot : spots)
        spot->clampDestination();
}

void ORTPano::moveToThread(QThread* thread)
{
    // QObject's function isn't virtual, so this one merely hides it: a call through a QObject
    // pointer would skip the loop over the hotspots. Qt requires the call to come from the thread
    // the object currently lives in.
    QObject::moveToThread(thread);
    for (ORTSpot* spot : spots)
        spot->moveToThread(thread);
}

void ORTPano::disconnectAll()
{
    for (ORTSpot* spot : spots)
        spot->disconnectAll();
    // Cuts connections where the panorama is the sender; those from other objects to its slots are
    // untouched.
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}
