#include "ProjectFileSupport.h"

#include <QDomNamedNodeMap>
#include <QFile>
#include <QMap>

namespace
{

void canonical(const QDomElement& e, int depth, QString* out)
{
    QMap<QString, QString> attributes;
    const QDomNamedNodeMap map = e.attributes();
    for (int i = 0; i < map.count(); ++i)
    {
        const QDomAttr a = map.item(i).toAttr();
        attributes.insert(a.name(), a.value());
    }
    *out += QString(depth, ' ') + e.tagName();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        *out += QString(" %1=[%2]").arg(it.key(), it.value());
    *out += '\n';
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        canonical(c, depth + 1, out);
}

} // namespace

QString CanonicalText(const QDomDocument& document)
{
    QString out;
    if (!document.documentElement().isNull())
        canonical(document.documentElement(), 0, &out);
    return out;
}

QDomDocument ParseDocument(const QByteArray& bytes)
{
    QDomDocument document;
    if (!document.setContent(bytes, false))
        return QDomDocument();
    return document;
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QByteArray ProjectXml(const QString& projectAttributes, const QString& inner, const QString& gfx)
{
    return QString("<OrbistoTour>\n <Project %1>\n%2\n </Project>\n <Gfx>%3</Gfx>\n</OrbistoTour>\n")
        .arg(projectAttributes, inner, gfx)
        .toUtf8();
}
