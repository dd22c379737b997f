// Helpers for the project-file tests: canonical texts of a document (its
// attributes sorted, to compare documents whatever their attribute order) and
// the fixture folders.
#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <QVector>

// Every element with its attributes sorted by name, one per line, indented by
// depth; texts outside attributes are ignored (the format has none).
QString CanonicalText(const QDomDocument& document);
// The document's lines with each start tag's attributes sorted, their bytes
// kept: compares what two writers made of one document whatever the order.
QByteArray AttributesSorted(const QByteArray& document);
// Parses bytes (no namespace processing); a null document when not XML.
QDomDocument ParseDocument(const QByteArray& bytes);
// The bytes of a file.
QByteArray ReadBytes(const QString& path);
// Wraps the inner text of a "Project" element into a whole project file:
// <OrbistoTour><Project attributes>inner</Project><Gfx>gfx</Gfx></OrbistoTour>.
QByteArray ProjectXml(const QString& projectAttributes, const QString& inner, const QString& gfx = QString());

// Crafted project files: bombs, deep nesting, huge lists, odd encodings and
// missing parts. opens: the reader takes it (else it is refused with a message).
struct CraftedProject
{
    const char* name;
    QByteArray bytes;
    bool opens;
};
QVector<CraftedProject> CraftedProjectFiles(const QString& picture);
