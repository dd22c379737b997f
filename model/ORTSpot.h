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
    ~ORTSpot() override;

    // Replaces the points; the editor calls it after moving or reshaping.
    void setPoints(const QPolygonF& points);

    // Keep and give back the destination around an export's clamping.
    void saveDestination();
    void restoreDestination();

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
