/*
 * Builds the document as text in memory. A start tag stays unfinished until the next child or end
 * decides its form, so attributes must come before either. The stack of open names gives the
 * indent and the end tags' names, so each start needs its matching end.
 */
#include "model/ProjectXmlWriter.h"

#include "core/XmlText.h"

namespace
{

QString escaped(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value)
    {
        switch (c.unicode())
        {
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '>':
            // Only where it would close "]]>".
            out += out.endsWith(QLatin1String("]]")) ? QLatin1String("&gt;") : QLatin1String(">");
            break;
        // A parser turns a raw tab or line break in an attribute value into a space; a reference
        // keeps it.
        case '\t':
            out += QLatin1String("&#x9;");
            break;
        case '\n':
            out += QLatin1String("&#xa;");
            break;
        case '\r':
            out += QLatin1String("&#xd;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

void ProjectXmlWriter::startElement(const char* name)
{
    closeStartTag();
    // The indent is taken before the name is pushed: none for the root, one space for its child.
    text += QString(open.size(), QLatin1Char(' ')) + QLatin1Char('<') + QLatin1String(name);
    open.append(QLatin1String(name));
    inStartTag = true;
}

void ProjectXmlWriter::attribute(const char* name, const QString& value)
{
    Q_ASSERT(inStartTag);
    text += QLatin1Char(' ') + QLatin1String(name) + QLatin1String("=\"") + escaped(XmlSafeText(value)) +
            QLatin1Char('"');
}

void ProjectXmlWriter::attribute(const char* name, int value)
{
    attribute(name, QString::number(value));
}

void ProjectXmlWriter::attribute(const char* name, double value)
{
    // Enough digits to bring back the same double: 0.1 is written as 0.10000000000000001.
    attribute(name, QString::number(value, 'g', 17));
}

void ProjectXmlWriter::endElement()
{
    Q_ASSERT(!open.isEmpty());
    const QString name = open.takeLast();
    if (inStartTag)
        text += QLatin1String("/>\n");
    else
        text += QString(open.size(), QLatin1Char(' ')) + QLatin1String("</") + name + QLatin1String(">\n");
    // Cleared for the parent as well: having had a child, it needs a full end tag.
    inStartTag = false;
}

void ProjectXmlWriter::closeStartTag()
{
    if (inStartTag)
        text += QLatin1String(">\n");
    inStartTag = false;
}
