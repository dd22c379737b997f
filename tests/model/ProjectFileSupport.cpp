/*
 * Makes project files and brings them into a form tests can compare. Two routes remove the
 * attribute order: CanonicalText walks a parsed document, while AttributesSorted works on the text
 * itself and so still shows differences in spacing or escaping. ProjectXml builds the wrapper that
 * many of the crafted files start from, and each crafted file carries the verdict expected of the
 * reader.
 */
#include "ProjectFileSupport.h"

#include <QDomNamedNodeMap>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <random>

namespace
{

void canonical(const QDomElement& e, int depth, QString* out)
{
    // QMap iterates in key order, which gives the sorted output whatever order the node map
    // returns.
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
    // A null document yields an empty text, so two failed parses compare equal; check the parse
    // separately.
    if (!document.documentElement().isNull())
        canonical(document.documentElement(), 0, &out);
    return out;
}

QByteArray AttributesSorted(const QByteArray& document)
{
    // Matches only a line that holds a single start or empty tag, with one space before each
    // attribute. Closing tags, texts and lines with several tags pass through unchanged.
    static const QRegularExpression tag(R"(^(\s*<\w+)((?: \w+="[^"]*")*)(/?>)$)");
    static const QRegularExpression attribute(R"( \w+="[^"]*")");
    QStringList lines = QString::fromUtf8(document).split('\n');
    for (QString& line : lines)
    {
        const QRegularExpressionMatch m = tag.match(line);
        if (!m.hasMatch())
            continue;
        QStringList attributes;
        for (auto it = attribute.globalMatch(m.captured(2)); it.hasNext();)
            attributes << it.next().captured();
        // Each captured piece keeps its leading space, so joining with nothing restores the
        // spacing: <P b="1" a="2"/> becomes <P a="2" b="1"/>.
        attributes.sort();
        line = m.captured(1) + attributes.join("") + m.captured(3);
    }
    return lines.join('\n').toUtf8();
}

QDomDocument ParseDocument(const QByteArray& bytes)
{
    QDomDocument document;
    // A failed parse returns a fresh document, so callers can test for null.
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
    // One arg call with all three texts replaces the markers in a single pass, so a "%1" inside an
    // argument stays as it is.
    return QString("<OrbistoTour>\n <Project %1>\n%2\n </Project>\n <Gfx>%3</Gfx>\n</OrbistoTour>\n")
        .arg(projectAttributes, inner, gfx)
        .toUtf8();
}

QVector<CraftedProject> CraftedProjectFiles(const QString& picture)
{
    const QString pano = QString("<Pano File=\"%1\"/>").arg(picture);
    QByteArray deep;
    // Three bytes a tag and never closed here: deep.left(3 * n) below cuts out exactly n opening
    // tags.
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    QByteArray points;
    for (int i = 0; i < 100000; ++i)
        points += "<Point x=\"" + QByteArray::number(i) + "\" y=\"1\"/>";
    QByteArray binary;
    // The fixed seed gives the same bytes on every run.
    std::mt19937 random(7);
    for (int i = 0; i < 4096; ++i)
        binary += char(random());
    const QString utf16Text = QString::fromUtf8(ProjectXml("Html=\"h\xc3\xa9.html\"", pano));
    // The bytes FF FE mark little-endian UTF-16. The text after them is copied in the host's byte
    // order, so this entry relies on a little-endian machine. Two bytes are counted per QString
    // unit.
    QByteArray utf16("\xff\xfe", 2);
    utf16 += QByteArray(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    // The root counts as a level: <r> with 64 nested <a> makes 65 and is refused, with 63 it makes
    // 64 and opens. In "billion laughs" each entity repeats the one before ten times, so h would
    // expand from 10 characters to 100,000,000. The last entry gives its length, 28, because a
    // plain C string would end at the NUL.
    return {
        {"empty", "", false},
        {"binary", binary, false},
        {"utf-16", utf16, true},
        {"bad utf-8", ProjectXml("Html=\"\xc3\x28\xff\"", ""), true},  // replacement characters
        {"latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
                                 ProjectXml("Html=\"\xe9t\xe9.html\"", ""),
         true},
        {"billion laughs",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
         "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
         "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
         "<r><Project Html=\"&h;\"/></r>",
         false},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r><Project Html=\"&x;\"/></r>",
         false},
        {"undeclared entity", "<r><Project Html=\"&x;\"/></r>", false},
        {"100000 levels", "<r><Project/>" + deep, false},
        {"65 levels", "<r><Project/>" + deep.left(3 * 64) + QByteArray("</a>").repeated(64) + "</r>",
         false},
        {"64 levels", "<r><Project/>" + deep.left(3 * 63) + QByteArray("</a>").repeated(63) + "</r>",
         true},
        {"100000 points", ProjectXml("", pano, QString::fromLatin1(points)), true},
        {"colour 300 and -5",
         ProjectXml("", QString("<Pano File=\"%1\"><Spot><Color r=\"300\" g=\"-5\" b=\"1\" a=\"2\"/></Spot></Pano>")
                            .arg(picture)),
         true},
        {"duplicate Project and Gfx",
         ProjectXml("Html=\"one\"", pano, "<Point x=\"1\" y=\"1\"/>") .replace("</OrbistoTour>",
             "<Project Html=\"two\"/><Gfx><Point x=\"2\" y=\"2\"/></Gfx></OrbistoTour>"),
         true},
        {"short Gfx", ProjectXml("", pano + pano + pano, "<Point x=\"1\" y=\"1\"/>"), true},
        {"File ../../..", ProjectXml("", "<Pano File=\"../../..\"/>"), true},
        {"File missing", ProjectXml("", "<Pano/>"), true},
        {"File 4096 characters", ProjectXml("", QString("<Pano File=\"%1\"/>").arg(QString(4096, 'p'))),
         true},
        {"tooltip 4096 characters",
         ProjectXml("", QString("<Pano File=\"%1\"><Spot Tooltip=\"%2\"/></Pano>").arg(picture, QString(4096, 't'))),
         true},
        {"Html with /", ProjectXml("Html=\"../../etc/passwd\"", ""), true},
        {"no Project", "<r><Gfx/></r>", false},
        {"not the root's child", "<r><x><Project/></x></r>", false},
        {"text only", "hello", false},
        {"two roots", "<r><Project/></r><r/>", false},
        {"NUL inside", QByteArray("<r><Project Html=\"a\0b\"/></r>", 28), false},
    };
}
