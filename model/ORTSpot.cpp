#include "model/ORTSpot.h"

ORTSpot::ORTSpot(const QPolygonF& points, ORTPano* owner_) : owner(owner_), Point(points) {}

// Silent: the panorama announces the deletion with spotDeleted first.
ORTSpot::~ORTSpot() = default;

void ORTSpot::setPoints(const QPolygonF& points)
{
    Point = points;
    emit hasBeenModified();
    emit linkChanged();
}

void ORTSpot::saveDestination()
{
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

void ORTSpot::disconnectAll()
{
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}
