/*
 * Holds a hotspot's state and keeps its link consistent: link text and linked panorama exclude
 * each other, so setting one clears the other. Destination angles hold kUnset until given, and the
 * reading methods then fall back on the linked panorama. The setters announce changes, whereas
 * saving, clamping and restoring the destination alter fields silently.
 */
#include "model/ORTSpot.h"

#include "model/ORTPano.h"

namespace
{

// Colours are compared by their four 8-bit components, whatever colour model (RGB, HSV ...) holds them.
bool sameColour(const QColor& a, const QColor& b)
{
    return a.red() == b.red() && a.green() == b.green() && a.blue() == b.blue() && a.alpha() == b.alpha();
}

} // namespace

// The QObject base gets no parent here; owner is a plain back pointer, so Qt's parent-child
// deletion does not apply.
ORTSpot::ORTSpot(const QPolygonF& points, ORTPano* owner_) : owner(owner_), Point(points) {}

// Silent: the panorama announces the deletion with spotDeleted first.
ORTSpot::~ORTSpot() = default;

double ORTSpot::destinationYaw() const
{
    // Each angle falls back on its own, so a view can mix stored and start values. The exact
    // comparison works because 361.0 is assigned, never computed.
    if (Yaw != kUnset)
        return Yaw;
    return linkPano ? linkPano->StartYaw : 0.0;
}

double ORTSpot::destinationPitch() const
{
    if (Pitch != kUnset)
        return Pitch;
    return linkPano ? linkPano->StartPitch : 0.0;
}

double ORTSpot::destinationFov() const
{
    if (Fov != kUnset)
        return Fov;
    return linkPano ? linkPano->StartFov : 0.0;
}

bool ORTSpot::hasDestination() const
{
    return Yaw != kUnset || Pitch != kUnset || Fov != kUnset;
}

void ORTSpot::setUrl(const QString& text, UrlType type)
{
    if (text == url && type == urlType)
        return;
    url = text;
    urlType = type;
    if (!text.isEmpty())
    {
        linkPano = nullptr;
        Yaw = Pitch = Fov = kUnset;
        ZoomIn = false;
        // Relies on the enumerator order: Html and ObjectFile, the embedded kinds, come after Url.
        if (type > Url)
        {
            // An embedded text or object keeps its position and size.
            emit hasBeenModified();
            return;
        }
    }
    else
    {
        // Empty text forces NoUrl whatever type was passed, and leaves linkPano alone, which
        // setLinkPano depends on.
        urlType = NoUrl;
    }
    embeddedPosition = ScreenAnchor::Center;
    embeddedHeight = 0;
    embeddedWidth = 0;
    emit hasBeenModified();
}

void ORTSpot::setLinkPano(ORTPano* pano, bool resetDestination)
{
    // Linking the same panorama again does nothing, even when a destination reset is asked for.
    if (pano == linkPano)
        return;
    if (resetDestination)
    {
        Yaw = Pitch = Fov = kUnset;
        // Tests the old link, so this must run before linkPano is replaced; switching from one
        // panorama to another keeps ZoomIn.
        if (!linkPano)
            ZoomIn = true;
    }
    linkPano = pano;
    if (pano)
    {
        setUrl(QString(), NoUrl);
        // Repeated here because setUrl returns early, without its own reset, when there was no
        // link text.
        embeddedPosition = ScreenAnchor::Center;
        embeddedHeight = 0;
        embeddedWidth = 0;
    }
    else
    {
        ZoomIn = false;
    }
    emit hasBeenModified();
    emit linkChanged();
}

void ORTSpot::setColor(const QColor& color, bool rgb, bool alpha)
{
    if (Point.size() == 1 || sameColour(color, Color))
        return;
    // With Color (255, 255, 255, 200) and color (255, 0, 0, 128), rgb alone gives (255, 0, 0, 200)
    // and alpha alone (255, 255, 255, 128).
    if (rgb && alpha)
        Color = color.toRgb();
    else if (rgb)
        Color.setRgb(color.red(), color.green(), color.blue(), Color.alpha());
    else if (alpha)
        Color.setAlpha(color.alpha());
    emit hasBeenModified();
}

void ORTSpot::setDestinationYaw(double value)
{
    if (!linkPano)
        return;
    Yaw = value;
    emit hasBeenModified();
}

void ORTSpot::setDestinationPitch(double value)
{
    if (!linkPano)
        return;
    Pitch = value;
    emit hasBeenModified();
}

void ORTSpot::setDestinationFov(double value)
{
    if (!linkPano)
        return;
    Fov = value;
    emit hasBeenModified();
}

void ORTSpot::setEmbeddedPosition(int position)
{
    if (urlType != Html && urlType != ObjectFile)
        return;
    embeddedPosition = position;
    emit hasBeenModified();
}

void ORTSpot::setEmbeddedWidth(int width)
{
    if (urlType != Html && urlType != ObjectFile)
        return;
    embeddedWidth = width;
    emit hasBeenModified();
}

void ORTSpot::setEmbeddedHeight(int height)
{
    if (urlType != Html && urlType != ObjectFile)
        return;
    embeddedHeight = height;
    emit hasBeenModified();
}

void ORTSpot::setObject(const QString& file)
{
    if (Point.size() > 1)
        return;
    Object = file;
    emit hasBeenModified();
}

void ORTSpot::setTooltip(const QString& text)
{
    Tooltip = text;
    emit hasBeenModified();
}

void ORTSpot::setAlwaysVisible(bool value)
{
    AlwaysVisible = value;
    emit hasBeenModified();
}

void ORTSpot::setZoomIn(bool value)
{
    ZoomIn = value;
    emit hasBeenModified();
}

void ORTSpot::setPoints(const QPolygonF& points)
{
    Point = points;
    emit hasBeenModified();
    emit linkChanged();
}

void ORTSpot::saveDestination()
{
    // Copies the raw fields, so kUnset survives the round trip. There is one slot: a second save
    // overwrites the first.
    savedYaw = Yaw;
    savedPitch = Pitch;
    savedFov = Fov;
}

void ORTSpot::restoreDestination()
{
    Yaw = savedYaw;
    Pitch = savedPitch;
    Fov = savedFov;
}

void ORTSpot::clampDestination()
{
    if (!linkPano)
        return;
    // Clamps the resolved view, because the limit on pitch depends on the field. In an extent 60
    // degrees high with offset 0, Pitch 25 and an unset Fov with StartFov 40 reach 45, past the
    // edge at 30; Pitch becomes 10 and Fov stays unset.
    double yaw = destinationYaw();
    double pitch = destinationPitch();
    double fov = destinationFov();
    linkPano->clampView(yaw, pitch, fov, 1.0);
    if (Yaw != kUnset)
        Yaw = yaw;
    if (Pitch != kUnset)
        Pitch = pitch;
    if (Fov != kUnset)
        Fov = fov;
}

void ORTSpot::disconnectAll()
{
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}
