// The picture probe shared by the panorama's two constructors and its nadir
// (defined in ORTPano.cpp).
#pragma once

#include <QString>

class ImageDef;

namespace PanoProbe
{
// Probes a picture file, refusing anything but a regular file (links
// followed) before the kit opens it: a FIFO or a device would block the job
// thread for good. False leaves *out null.
bool probePicture(const QString& path, ImageDef** out);
// "Can't create image from file : <path>" with the where-text ORTPano, line.
[[noreturn]] void throwNotAPicture(const QString& path, int line);
} // namespace PanoProbe
