// The picture probe shared by the panorama's two constructors and its nadir
// (defined in ORTPano.cpp).
#pragma once

#include <QString>

class ImageDef;

namespace PanoProbe
{
// Probes a picture file, refusing anything but a regular file (links
// followed) before the kit opens it: a FIFO or a device would block the job
// thread for good. False leaves *out null. *components: the components per
// pixel of a file that could be read, else 0.
bool probePicture(const QString& path, ImageDef** out, int* components);
// "Can't create image from file : <path>" with the where-text ORTPano, line;
// for a grey picture (one or two components), a second line saying why.
[[noreturn]] void throwNotAPicture(const QString& path, int line, int components);
} // namespace PanoProbe
