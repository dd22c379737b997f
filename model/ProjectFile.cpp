/*
 * Turns the model into the bytes of a project file, and such a file back into a DOM tree. A save
 * takes two calls: buildDocument makes all the bytes in memory, then writeDocument puts them on
 * disk. A read goes through its checks in a fixed order, file kind, size, encoding, structure, and
 * only bytes that pass them reach the DOM parser. Each step reports failure through one reason
 * text, and a refused file leaves the caller an empty document. projectElement and boardPositions
 * then pick their parts out of the tree.
 */
#include "model/ProjectFile.h"

#include "core/FileWrite.h"
#include "model/ORTProject.h"
#include "model/ProjectXmlWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdint>

namespace ProjectFile
{

namespace
{

// The context of the reasons' translations.
struct Text
{
    // Gives a plain struct a tr of its own, so that the free functions here can translate without
    // a QObject class.
    Q_DECLARE_TR_FUNCTIONS(ProjectFile)
};

QString readFailure(const QString& path, const QString& reason)
{
    // Path and reason go in through one call: with two chained calls, a "%2" inside the path would
    // be taken for the reason's place.
    return Text::tr("Can't read project file:") + QString(" %1\n%2").arg(path, reason);
}

QString notWellFormed(const QString& message, qint64 line, qint64 column)
{
    return Text::tr("Not well-formed XML: %1 (line %2, column %3).").arg(message).arg(line).arg(column);
}

// The parsers decode UTF-16 and UTF-32 files without looking for what those
// encodings can't hold: an unpaired surrogate, a value past U+10FFFF or in
// the surrogates' range. Such a file is refused as the parsers refuse bad
// UTF-8, with their message. The encoding is told as they tell it: from a
// byte order mark, else from how the first "<" is encoded.
bool checkEncoding(const QByteArray& bytes, QString* reason)
{
    // Unsigned, as a signed char holding 0xFE is negative and would equal no byte of the marks
    // below.
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const int n = bytes.size();
    // Shorter input is left to the parsers; from here on a four-byte comparison can't run past the
    // end.
    if (n < 4)
        return true;
    struct Encoding
    {
        uchar mark[4];
        int markLength;  // bytes of the mark skipped; 0 when it is the "<"
        int width;       // bytes per code unit
        bool big;
    };
    // The first match wins, so the four-byte forms stand before the two-byte ones: FF FE 00 00
    // also begins with FF FE, and would otherwise be read as UTF-16.
    static const Encoding encodings[] = {
        {{0, 0, 0xFE, 0xFF}, 4, 4, true}, {{0xFF, 0xFE, 0, 0}, 4, 4, false}, {{'<', 0, 0, 0}, 0, 4, false},
        {{0, 0, 0, '<'}, 0, 4, true},     {{0xFE, 0xFF}, 2, 2, true},        {{0xFF, 0xFE}, 2, 2, false},
        {{'<', 0}, 0, 2, false},          {{0, '<'}, 0, 2, true},
    };
    const Encoding* e = nullptr;
    for (const Encoding& candidate : encodings)
    {
        // An entry without a mark compares one code unit, so '<' 0 takes two bytes and '<' 0 0 0
        // takes four.
        const int compared = candidate.markLength ? candidate.markLength : candidate.width;
        if (std::equal(candidate.mark, candidate.mark + compared, b))
        {
            e = &candidate;
            break;
        }
    }
    // Bytes that match no entry, such as plain UTF-8, are judged by the parsers alone.
    if (!e)
        return true;
    const int width = e->width;
    const bool big = e->big;
    const int start = e->markLength;

    // Builds one code unit from its bytes: D8 3D at width 2 gives 0xD83D when big, 0x3DD8 when
    // not. The caller makes sure that width bytes are left.
    const auto unit = [&](int at) {
        uint32_t u = 0;
        for (int k = 0; k < width; ++k)
            u |= uint32_t(b[at + k]) << (8 * (big ? width - 1 - k : k));
        return u;
    };
    qint64 line = 1;
    qint64 column = 0;
    for (int at = start; at + width <= n; at += width)
    {
        const uint32_t u = unit(at);
        ++column;
        bool bad = false;
        if (width == 4)
            bad = u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF);
        else if (u >= 0xDC00 && u <= 0xDFFF)
            bad = true;
        else if (u >= 0xD800 && u <= 0xDBFF)
        {
            // A high surrogate needs a low one straight after it. At the end of the data next is
            // 0, which is outside the low range and so counts as bad.
            const uint32_t next = at + 2 * width <= n ? unit(at + width) : 0;
            bad = next < 0xDC00 || next > 0xDFFF;
            // Steps over the second half of a good pair: D83D DE00 is one character and counts as
            // one column.
            at += bad ? 0 : width;
        }
        if (bad)
        {
            // The reader's own text for bad bytes, translated by Qt's catalogue.
            static const char* const kBadBytes = "Encountered incorrectly encoded content.";
            *reason = notWellFormed(QCoreApplication::translate("QXmlStream", kBadBytes), line, column);
            return false;
        }
        if (u == '\n')
        {
            ++line;
            column = 0;
        }
    }
    return true;
}

// The checks the DOM parser can't be trusted with, on a streaming pass.
bool checkStructure(const QByteArray& bytes, QString* reason)
{
    QXmlStreamReader reader(bytes);
    // The same setting as the false given to setContent later, so a prefix without a declaration
    // isn't refused here.
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd())
    {
        switch (reader.readNext())
        {
        case QXmlStreamReader::DTD:
            *reason = Text::tr("The file holds a document type declaration, which project files never have.");
            return false;
        case QXmlStreamReader::StartElement:
            // The root is level 1: with a limit of 64, the 64th level passes and the start of a
            // 65th is refused.
            if (++depth > kMaximumDepth)
            {
                *reason = Text::tr("Elements are nested deeper than %1 levels.").arg(kMaximumDepth);
                return false;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // The loop ends on an error as well as at the document's end; this tells the two apart.
    if (reader.hasError())
    {
        *reason = notWellFormed(reader.errorString(), reader.lineNumber(), reader.columnNumber());
        return false;
    }
    return true;
}

// A missing attribute, "12.5" and a number too large for int all give 0, while "2000000" fits int
// and is clamped to 1000000.
int position(const QDomElement& point, const char* name)
{
    bool ok = false;
    const int value = point.attribute(name).toInt(&ok, 10);
    return ok ? std::clamp(value, -kPositionLimit, kPositionLimit) : 0;
}

} // namespace

// The project can't be const here, as its save sets the index of each panorama before writing.
QByteArray buildDocument(ORTProject& project, const QDir& projectFolder, const QVector<QPoint>& positions)
{
    ProjectXmlWriter writer;
    writer.startElement("OrbistoTour");
    project.save(projectFolder, writer);
    // Written even without positions, then as an empty tag.
    writer.startElement("Gfx");
    for (const QPoint& p : positions)
    {
        writer.startElement("Point");
        writer.attribute("x", p.x());
        writer.attribute("y", p.y());
        writer.endElement();
    }
    writer.endElement();
    writer.endElement();
    return writer.bytes();
}

bool writeDocument(const QByteArray& bytes, const QString& path, QString* error)
{
    QString cause;
    if (SaveWhole(path, bytes.constData(), bytes.size(), &cause))
        return true;
    // The caller may pass null when it needs only the result.
    if (error)
    {
        *error = QCoreApplication::translate("OrbistoTour", "Can't create file:") + QString(" %1\n%2").arg(path, cause);
    }
    return false;
}

// An empty reason means that everything so far has passed. The document pointer must not be null,
// since both outcomes write to it; error may be.
bool readDocument(const QString& path, QDomDocument* document, QString* error)
{
    QString reason;
    const QFileInfo info(path);
    QByteArray bytes;
    // Only a regular file: a FIFO or a device would block or never end.
    if (!info.isFile())
    {
        reason = info.exists() ? Text::tr("Not a regular file.") : Text::tr("The file does not exist.");
    }
    else if (info.size() > kMaximumFileSize)
    {
        reason = Text::tr("The file is larger than %1 MB.").arg(kMaximumFileSize / (1024 * 1024));
    }
    else
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            reason = file.errorString();
        else
        {
            // In pieces, bounded even when the file grows after the size check.
            while (bytes.size() <= kMaximumFileSize)
            {
                const QByteArray piece = file.read(64 * 1024);
                if (piece.isEmpty())
                    break;
                bytes += piece;
            }
            // The loop reads at most one piece, 64 KB, past the limit, and being past it is the
            // sign that the file grew.
            if (bytes.size() > kMaximumFileSize)
                reason = Text::tr("The file is larger than %1 MB.").arg(kMaximumFileSize / (1024 * 1024));
        }
    }
    // Each check runs only if the one before it passed, so the reason reported is the first one
    // found.
    if (reason.isEmpty() && checkEncoding(bytes, &reason) && checkStructure(bytes, &reason))
    {
        QString message;
        int line = 0;
        int column = 0;
        if (!document->setContent(bytes, false, &message, &line, &column))
            reason = notWellFormed(message, line, column);
        else if (projectElement(*document).isNull())
            reason = Text::tr("The file holds no \"Project\" element.");
    }
    if (reason.isEmpty())
        return true;
    *document = QDomDocument();
    if (error)
        *error = readFailure(path, reason);
    return false;
}

// An empty document has a null root, and a null element's child is null again, so no test is
// needed in between.
QDomElement projectElement(const QDomDocument& document)
{
    return document.documentElement().firstChildElement("Project");
}

QVector<QPoint> boardPositions(const QDomDocument& document)
{
    QVector<QPoint> positions;
    const QDomElement gfx = document.documentElement().firstChildElement("Gfx");
    for (QDomElement p = gfx.firstChildElement("Point"); !p.isNull(); p = p.nextSiblingElement("Point"))
        positions.append(QPoint(position(p, "x"), position(p, "y")));
    return positions;
}

} // namespace ProjectFile
