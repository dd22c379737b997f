// One panorama of a tour: a picture file with its angular extent, start view
// and zoom limits, export sizes and quality, an optional nadir picture for a
// full sphere, and its hotspots and lens flares.
//
// Made without a QObject parent on a job thread, moved to the GUI thread and
// owned by the project from then on. Every change of persistent state ends in
// hasBeenModified(); setters with rules of their own emit only on a change.
//
// Locking: mutex guards what a face computation reads (extent, canvas, nadir
// picture, file and scale, face width) against the preview's face thread and
// the export (lock()/unlock(), a BasicLockable). Every writer of those holds
// it: setHFov, setVFov, setPhi (their signals included), the nadir and face
// width setters, resetFaceWidth and the destructor; it is not recursive, so
// receivers of signals sent under it must not take it again. The picture
// description is written only while the panorama is built and destroyed.
#pragma once

#include "model/PanoGeometry.h"

#include <QImage>
#include <QRect>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QPolygonF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>
#include <memory>
#include <mutex>

class ImageDef;
class ORTSpot;
class ProjectXmlWriter;
class QDir;
class QDomElement;
class QThread;
class ZImage;

class ORTPano : public QObject
{
    Q_OBJECT

public:
    // Probes the picture file and takes the field-of-view values of its EXIF
    // comment. Throws ZException when the path is not a regular file or not a
    // picture the program can use.
    explicit ORTPano(const QString& file);
    // Under the mutex: canvas and picture descriptions go, then each hotspot is
    // announced with spotDeleted and deleted.
    ~ORTPano() override;
    // Project file (model/ProjectReader.cpp, ProjectWriter.cpp): reads a "Pano"
    // element, throwing ZException when its picture can't be opened; a nadir
    // picture that can't be opened is left out and noted in skipped when one
    // is given, else thrown. save writes the "Pano" element.
    ORTPano(const QDir& projectFolder, const QDomElement& panoElement, QStringList* skipped = nullptr);
    void save(const QDir& projectFolder, ProjectXmlWriter& writer) const;

    // Name, or the picture file's base name when Name is empty.
    QString name() const;
    bool isFullSphere() const;

    int defaultFaceWidth() const;
    int maximumFaceSize() const;
    QSize fittedSize(QSize box) const;
    QSize sizeForWidth(int width) const;
    QSize previewSize() const;
    QMap<ORTSpot*, QPolygonF> spotPolygons() const;

    // The picture from the decoded-picture cache at size, 8 bits per
    // component, valid until the matching unlockPicture. Cache failures pass.
    ZImage* lockPicture(QSize size);
    void unlockPicture(QSize size);
    // The picture fitted into box as 32-bit ARGB. Safe on job threads.
    QImage thumbnail(QSize box);
    // Held around every face computation (computeCubeFace, computeCubeFaces).
    void lock();
    void unlock();

    // Setters with rules: 0 and an unchanged value are ignored (extent),
    // the full-sphere state decides face width and nadir.
    void setHFov(double value);
    void setVFov(double value);
    void setPhi(double value);
    void setName(const QString& name);
    // Throws ZException when the file is not a usable picture; the name then
    // stays stored without a picture. The file is probed before the mutex is
    // taken and the old picture deleted after it is given back.
    void setNadirFile(const QString& file);
    void setNadirScale(double value);
    void setFaceWidth(int width);
    void setOptimalFaceWidth(int percent);
    void resetFaceWidth();
    // After HFov or VFov changed, with the mutex held.
    void extentChanged(bool wasFull);

    // Plain setters: store unchecked and emit hasBeenModified() every time.
    void setStartYaw(double value);
    void setStartPitch(double value);
    void setStartFov(double value);
    void setMinFov(double value);
    void setMaxFov(double value);
    void setJpegQuality(int value);
    // Stores at most 2879.
    void setMaxPreviewSize(int value);

    ORTSpot* addSpot(const QPolygonF& points);
    // A hotspot of another panorama (or none) is left alone.
    void deleteSpot(ORTSpot* spot);
    // Removes hotspots wider than 180 degrees of yaw.
    void deleteOversizedSpots();
    // Unlinks (destination reset) every hotspot that links pano; each emits
    // its own signals, relayed as the panorama's hasBeenModified().
    void removeLinksTo(ORTPano* pano);

    void addLensflare(QPointF position);
    // Removes the first lens flare within 1e-12 in x and in y.
    void deleteLensflare(QPointF position);
    void deleteLensflare(double x, double y);

    // Keeps the view inside the panorama's extent; no lock, no signal.
    void clampView(double& yaw, double& pitch, double& fov, double aspect) const;
    // Start view and hotspot destinations set aside and back (export); silent.
    void saveViews();
    void restoreViews();
    // Clamps the start view into this panorama (aspect 1) and each hotspot's
    // set destination into its linked panorama; silent.
    void clampViews();
    QString viewerXml(const QString& dataFolderName, QMap<QString, QString>* fileMap) const;
    // Cube face 0-5 at size, or above 5 the whole picture (defined in PanoCubeFace.cpp, rules in CubeFace.h).
    ZImage* computeCubeFace(int face, QSize size);
    // A part of one of the six faces that holds its final pixels.
    using CubeFacePart = std::function<void(int face, const ZImage& image, QRect part)>;
    // Faces 0-5 at size, the same pixels as computeCubeFace, into faces, drawn in one
    // run on CubeFace::threadCount() threads; partDone is called on the drawing
    // threads, several at once, for every part of every face once it is final (some
    // parts come twice). faces is left as it was on an exception.
    void computeCubeFaces(QSize size, std::array<std::unique_ptr<ZImage>, 6>& faces, const CubeFacePart& partDone);

    // Moves the panorama, then its hotspots in list order.
    void moveToThread(QThread* thread);
    // Cuts every connection of the hotspots' signals, then of the panorama's.
    void disconnectAll();

signals:
    void spotAdded(ORTSpot* spot);
    void spotDeleted(ORTSpot* spot);
    void updateNeeded();
    void hasBeenModified();
    void nameChanged();

private:
    PanoGeometry::Extent extent() const;
    int pictureWidth() const;
    int pictureHeight() const;
    // With the mutex held.
    void storeFaceWidth(int width);
    void applyDefaultFaceWidth();
    // The nadir forgotten; its picture handed back, so that a caller may
    // delete it after letting go of the mutex.
    std::unique_ptr<ImageDef> takeNadir();

public:
    QVector<ORTSpot*> spots;            // owned, in the order added or read
    QVector<QPointF> lensflares;        // normalised picture coordinates
    QString File;                       // absolute path of the picture; fixed
    QString nadirFile;                  // empty for a partial panorama
    QString Name;                       // empty: the file's base name is shown
    QString exportKey;                  // written by the export
    QString onLoadComplete;             // written by the export
    int index = 0;                      // list position, set just before a save
    int levelCount = 0;                 // written by the export
    int tileSize = 0;                   // written by the export
    ImageDef* picture = nullptr;        // owned; never null once built
    ZImage* canvas = nullptr;           // owned full-sphere canvas of a partial panorama
    bool canvasStale = false;           // the extent changed since the canvas was made
    std::timed_mutex mutex;             // what a face computation reads, against the face thread and the export
    ImageDef* nadirPicture = nullptr;   // owned; null while nadirFile is empty
    double HFov = 360.0;
    double VFov = 180.0;
    double Phi = 0.0;
    double StartYaw = 0.0;
    double StartPitch = 0.0;
    double StartFov = 90.0;
    double MinFov = 5.0;
    double MaxFov = 170.0;
    double savedStartYaw = 0.0;
    double savedStartPitch = 0.0;
    double savedStartFov = 90.0;
    int FaceWidth = 1024;
    int MaxPreviewSize = 800;
    int JpegQuality = 10;               // JPEG quality 8 x level + 4
    double nadirScale = 0.2;            // nadir size relative to the bottom face
};
