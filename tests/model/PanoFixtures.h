// Picture files for the panorama tests, written into the test's TMPDIR.
#pragma once

#include <QColor>
#include <QString>

// A JPEG of cols x rows filled with colour; with a comment, the EXIF user
// comment holds exactly its bytes (no character-code prefix), as cameras and
// stitchers write "FOV: <h> x <v> ~ <phi>".
QString WritePicture(const QString& name, int cols, int rows, QColor colour = QColor(200, 40, 90),
                     const QString& comment = QString());
// A file with the given bytes.
QString WriteFile(const QString& name, const QByteArray& bytes);
// Folder of the fixtures (made on first use).
QString FixtureFolder();
