#include "model/ProjectFile.h"

#include "model/ORTProject.h"
#include "model/ProjectXmlWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <algorithm>

namespace ProjectFile
{

namespace
{

// The context of the reasons' translations.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(ProjectFile)
};

QString readFailure(const QString& path, const QString& reason)
{
    return Text::tr("Can't read project file:") + QString(" %1\n%2").arg(path, reason);
}

// The checks the DOM parser can't be trusted with, on a streaming pass.
bool checkStructure(const QByteArray& bytes, QString* reason)
{
    QXmlStreamReader reader(bytes);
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
    if (reader.hasError())
    {
        *reason = Text::tr("Not well-formed XML: %1 (line %2, column %3).")
                      .arg(reader.errorString())
                      .arg(reader.lineNumber())
                      .arg(reader.columnNumber());
        return false;
    }
    return true;
}

int position(const QDomElement& point, const char* name)
{
    bool ok = false;
    const int value = point.attribute(name).toInt(&ok, 10);
    return ok ? std::clamp(value, -kPositionLimit, kPositionLimit) : 0;
}

} // namespace

QByteArray buildDocument(ORTProject& project, const QDir& projectFolder, const QVector<QPoint>& positions)
{
    ProjectXmlWriter writer;
    writer.startElement("OrbistoTour");
    project.save(projectFolder, writer);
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
    QSaveFile file(path);
    bool done = file.open(QIODevice::WriteOnly);
    // The cause is taken before cancelWriting, which puts its own text in
    // its place. A write cut short sets no error: the rest is written again,
    // and that write fails with the cause. The buffer is flushed before
    // commit, whose closing loses the flush's text.
    QString cause = done ? QString() : file.errorString();
    if (done)
    {
        qint64 written = 0;
        while (written < bytes.size())
        {
            const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
            if (n <= 0)
                break;
            written += n;
        }
        done = written == bytes.size() && file.flush();
        if (!done)
        {
            cause = file.errorString();
            file.cancelWriting();
        }
        // commit flushes and renames; on any failure the old file stays.
        else if (!file.commit())
        {
            done = false;
            cause = file.errorString();
        }
    }
    if (!done && error)
    {
        *error = QCoreApplication::translate("OrbistoTour", "Can't create file:") + QString(" %1\n%2").arg(path, cause);
    }
    return done;
}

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
            if (bytes.size() > kMaximumFileSize)
                reason = Text::tr("The file is larger than %1 MB.").arg(kMaximumFileSize / (1024 * 1024));
        }
    }
    if (reason.isEmpty() && checkStructure(bytes, &reason))
    {
        QString message;
        int line = 0;
        int column = 0;
        if (!document->setContent(bytes, false, &message, &line, &column))
            reason = Text::tr("Not well-formed XML: %1 (line %2, column %3).").arg(message).arg(line).arg(column);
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
