// The picture probe shared by the panorama's two constructors and its nadir
// (defined in ORTPano.cpp).
#pragma once

#include <QString>

class ImageDef;

namespace PanoProbe
{
// What the probe learned of a file it refused.
struct Refusal
{
    int components = 0;     // per pixel, of a file that could be read; else 0
    bool tooLarge = false;  // refused for its size
};

// Probes a picture file, refusing anything but a regular file (links
// followed) before the kit opens it: a FIFO or a device would block the job
// thread for good. False leaves *out null and says why in *refusal.
bool probePicture(const QString& path, ImageDef** out, Refusal* refusal);
// "Can't create image from file : <path>" with the where-text ORTPano, line;
// for a grey picture (one or two components) or one too large, a second
// line saying why.
[[noreturn]] void throwNotAPicture(const QString& path, int line, const Refusal& refusal);
} // namespace PanoProbe
