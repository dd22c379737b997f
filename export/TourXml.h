// The tour document step of the export: prepares every panorama for its own
// document (views clamped, key, load action) and writes the "krpano" tour
// document (first panorama, auto-rotation, text style, logo, lens-flare set,
// skin buttons, panorama list), enters the skin graphics in the file map and
// stores the document: inside the viewer SWF when the project embeds its XML,
// else in the byte map under the document name.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

class ORTProject;
struct SwfMovie;

struct TourXmlResult
{
    QString document;
    // False when the document was to go into the viewer SWF and the SWF
    // refused it (no symbol "kprotect_embedded_xml", or no movie).
    bool stored = false;
};

TourXmlResult writeTourXml(ORTProject& project, const QString& outputPath, QMap<QString, QString>& fileMap,
                           QMap<QString, QByteArray>& byteMap, SwfMovie* viewer);
