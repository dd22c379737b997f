// One hotspot drawn on a panorama's picture: a point or a polygon in
// normalised picture coordinates, and what a click on it does in the tour.
// Made, owned and deleted by its panorama (ORTPano::addSpot, deleteSpot); the
// panorama relays hasBeenModified(). Lives on the GUI thread; no lock.
#pragma once

#include "model/ScreenAnchor.h"

#include <QColor>
#include <QObject>
#include <QPolygonF>
#include <QString>

class ORTPano;
class ProjectXmlWriter;
class QDir;
class QDomElement;

class ORTSpot : public QObject
{
    Q_OBJECT

public:
    // Kind of link text in url.
    enum UrlType : int
    {
        NoUrl = 0,      // no link text (also while a panorama is linked)
        Url = 1,        // a URL
        Html = 2,       // an HTML text shown embedded
        ObjectFile = 3  // an object file shown embedded
    };

    // Destination value meaning "not set": the linked panorama's start view
    // is used in its place.
    static constexpr double kUnset = 361.0;

    ORTSpot(const QPolygonF& points, ORTPano* owner);
    // Project file: reads a "Spot" element (a stored panorama number stays
    // in url until the project resolves the links); save writes the "Spot"
    // element, a linked panorama by its index.
    ORTSpot(const QDir& projectFolder, const QDomElement& spotElement, ORTPano* owner);
    ~ORTSpot() override;
    void save(const QDir& projectFolder, ProjectXmlWriter& writer) const;

    // Destination view: the stored value, or for an unset one the linked
    // panorama's start view (0 without a link).
    double destinationYaw() const;
    double destinationPitch() const;
    double destinationFov() const;
    // Some destination value is set.
    bool hasDestination() const;

    // Link text; a non-empty one drops the linked panorama and the destination.
    // Never emits linkChanged().
    void setUrl(const QString& text, UrlType type);
    // Links a panorama (null unlinks). The first link turns ZoomIn on when the
    // destination is reset; unlinking turns it off.
    void setLinkPano(ORTPano* pano, bool resetDestination);
    // Polygons only: the whole colour, its red, green and blue, or its alpha.
    void setColor(const QColor& color, bool rgb, bool alpha);
    // Only while a panorama is linked.
    void setDestinationYaw(double value);
    void setDestinationPitch(double value);
    void setDestinationFov(double value);
    // Only for an embedded HTML text or object (urlType 2 or 3).
    void setEmbeddedPosition(int position);
    void setEmbeddedWidth(int width);
    void setEmbeddedHeight(int height);
    // Point hotspots only.
    void setObject(const QString& file);
    void setTooltip(const QString& text);
    void setAlwaysVisible(bool value);
    void setZoomIn(bool value);
    // Replaces the points; the editor calls it after moving or reshaping.
    void setPoints(const QPolygonF& points);

    // Keep and give back the destination around an export's clamping.
    void saveDestination();
    void restoreDestination();
    // Clamps the set destination values into the linked panorama's extent
    // (aspect 1); unset ones stay unset but take part through the start view.
    void clampDestination();

    // Cuts every connection of the hotspot's signals.
    void disconnectAll();

signals:
    void linkChanged();
    void hasBeenModified();

public:
    ORTPano* owner = nullptr;           // not owned
    QPolygonF Point;                    // one point: point hotspot; three or more: polygon
    QString url;                        // link text, of the kind urlType
    UrlType urlType = NoUrl;
    int embeddedPosition = ScreenAnchor::Center;
    int embeddedWidth = 0;              // 0: not given
    int embeddedHeight = 0;             // 0: not given
    bool AlwaysVisible = true;          // false: shown only under the pointer
    ORTPano* linkPano = nullptr;        // linked panorama of the project; not owned
    QColor Color = QColor(255, 255, 255, 255);
    QString Tooltip;
    QString Object;                     // graphic of a point hotspot
    double Yaw = kUnset;                // destination view in the linked panorama
    double Pitch = kUnset;
    double Fov = kUnset;
    bool ZoomIn = false;                // zoom onto the hotspot before the jump
    double savedYaw = kUnset;
    double savedPitch = kUnset;
    double savedFov = kUnset;
};
