// The document steps of a project file around the model's own element: the
// window's save (document, root "OrbistoTour", "Project", "Gfx" board
// positions, written beside the old file and renamed over it) and the open
// job's read (checks on the outside bytes before the DOM parser sees them,
// then the board positions).
#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QPoint>
#include <QString>
#include <QVector>

class ORTProject;
class QDir;

namespace ProjectFile
{
// Files above this size are not read.
constexpr qint64 kMaximumFileSize = 64 * 1024 * 1024;
// Deeper nesting is refused: the DOM parser recurses per level and
// overflows the stack at about 30,000.
constexpr int kMaximumDepth = 64;
// Board positions read are clamped to this many board units either way.
constexpr int kPositionLimit = 1000000;

// The whole document's bytes (ProjectXmlWriter): root "OrbistoTour", the
// project's "Project" (paths relative to projectFolder; numbers the
// panoramas) and "Gfx" with one "Point" per position.
QByteArray buildDocument(ORTProject& project, const QDir& projectFolder, const QVector<QPoint>& positions);

// Writes the document through a file beside path that replaces it only once
// completely written: a failure leaves an existing file as it was. False
// with *error "Can't create file: <path>" and the reason.
bool writeDocument(const QByteArray& document, const QString& path, QString* error);

// Reads path into *document. Refused, with *error naming the path and the
// reason: not a regular file, larger than kMaximumFileSize, not well-formed
// XML (reason, line, column), a document type declaration (the format has
// none; no entity is ever expanded), nesting deeper than kMaximumDepth, no
// "Project" child of the root element (whose own name is not looked at).
bool readDocument(const QString& path, QDomDocument* document, QString* error);

// The root's first "Project" child (null when none).
QDomElement projectElement(const QDomDocument& document);

// One point per "Point" child of the root's first "Gfx" child, in order:
// "x" and "y" base 10, other text 0, clamped to +-kPositionLimit.
QVector<QPoint> boardPositions(const QDomDocument& document);
} // namespace ProjectFile
