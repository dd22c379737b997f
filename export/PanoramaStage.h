// The panorama stage of the export: for every panorama of the project, in
// order, its preview, then its six cube faces (full sphere) or its one picture
// (partial panorama), single or cut into tiled levels, written as JPEG files
// into the run's private folder and entered in the maps under their names in
// the tour's data folder; then its viewer document into the byte map.
//
// Names (key = the panorama's exportKey; f face, l level from 0 the smallest,
// r row, c column), written in the folder / entered in the map:
//   preview            key.jpg               key/preview.jpg   preview map
//   face f             key_f.jpg             key/f.jpg         file map
//   face tile          key_f_l_r_c.jpg       key/f/l/r_c.jpg   file map
//   partial picture    keyview.jpg           key/0.jpg         file map
//   partial tile       key_l_r_c.jpg         key/l/r_c.jpg     file map
//   viewer document    -                     key.xml           byte map
//
// Each face and a full sphere's preview are computed under the panorama's
// mutex, so that a face run of the 3D preview on the same panorama waits.
// Faces and tiles are written on the cube faces' threads (CubeFace::threadCount):
// several faces are made before their tiles are cut side by side, as many as
// the threads can use while their pixels stay within a fixed budget
// (facesAtOnce).
//
// Progress: 1 at the start, then per panorama its name as the label, +1 after
// the preview and +6 after its pictures (+1 after each face of a full sphere),
// in this order however the threads finish. The cancel flag is read after the
// preview, before each face is made, before each tile and after each face or
// partial picture; there the stage stops and returns false. Failures are thrown as
// ZException; whatever the stage holds (face, copy, tile, locked picture) is
// released on the way out. Files already written stay in the folder, and
// every path written is in the written set, so the run moves only those.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>

#include <atomic>

class ExportProgress;
class ORTProject;

struct PanoramaStage
{
    ORTProject& project;
    QString dataFolderName;                  // handed to the viewer documents
    QMap<QString, QString>& fileMap;         // destination name -> written path
    QMap<QString, QString>& previewMap;      // the file map itself unless the project embeds its data
    QMap<QString, QByteArray>& byteMap;      // key.xml -> UTF-8 document
    QString folder;                          // the run's private temporary folder
    QSet<QString>& written;                  // every path written here
    const std::atomic<bool>& cancel;
    ExportProgress& progress;
};

// False when the cancel flag stopped the stage.
bool writePanoramaPictures(PanoramaStage& stage);

// How many faces of the width are made before their tiles are cut, on so
// many threads (at least 1): as many as the threads can cut side by side while the faces'
// pixels, each with the halved copy its next level is made in, fit 256 MiB,
// in batches of equal size; one at a time on one thread, or when one face
// alone passes the budget.
int facesAtOnce(int faceWidth, unsigned threads);
