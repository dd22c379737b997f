// Reading the export's viewer documents back for the tests: the element tree
// in document order with attributes in written order (QXmlStreamReader keeps
// that order, QDom does not), a QDom parse, and xmllint's verdict.
#pragma once

#include <QDomDocument>
#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace viewerxml
{
// One element: its depth (root 0), name, attributes as "name=value" in
// written order, and its direct text, if any.
struct Element
{
    int depth = 0;
    QString name;
    QStringList attributes;
    QString text;

    // "  name a=1 b=2 | text", indented by depth: the form the golden tables use.
    QString line() const
    {
        QString s = QString(depth * 2, QLatin1Char(' ')) + name;
        if (!attributes.isEmpty())
            s += QLatin1Char(' ') + attributes.join(QLatin1Char(' '));
        if (!text.isEmpty())
            s += QStringLiteral(" | ") + text;
        return s;
    }
};

struct Document
{
    bool ok = false;
    QString error;
    std::vector<Element> elements;

    QStringList lines() const
    {
        QStringList out;
        for (const Element& e : elements)
            out << e.line();
        return out;
    }
    // Elements of a name, in document order.
    std::vector<Element> named(const QString& name) const
    {
        std::vector<Element> out;
        for (const Element& e : elements)
            if (e.name == name)
                out.push_back(e);
        return out;
    }
    // The attributes of the n-th element of a name; empty when there is none.
    QStringList attributesOf(const QString& name, int n = 0) const
    {
        const auto all = named(name);
        return n < int(all.size()) ? all[size_t(n)].attributes : QStringList{QStringLiteral("<missing>")};
    }
    // The value of one attribute of the n-th element of a name.
    QString value(const QString& name, const QString& attribute, int n = 0) const
    {
        for (const QString& a : attributesOf(name, n))
            if (a.startsWith(attribute + QLatin1Char('=')))
                return a.mid(attribute.size() + 1);
        return QStringLiteral("<missing>");
    }
};

// Parses with both readers; ok only when both accept the text.
inline Document Read(const QString& xml)
{
    Document d;
    QDomDocument dom;
    QString domError;
    int line = 0;
    if (!dom.setContent(xml, &domError, &line))
    {
        d.error = QStringLiteral("QDom: %1 at line %2").arg(domError).arg(line);
        return d;
    }
    QXmlStreamReader r(xml);
    std::vector<int> open;
    while (!r.atEnd())
    {
        r.readNext();
        if (r.isStartElement())
        {
            Element e;
            e.depth = int(open.size());
            e.name = r.name().toString();
            for (const QXmlStreamAttribute& a : r.attributes())
                e.attributes << a.name().toString() + QLatin1Char('=') + a.value().toString();
            open.push_back(int(d.elements.size()));
            d.elements.push_back(e);
        }
        else if (r.isEndElement())
            open.pop_back();
        else if (r.isCharacters() && !r.isWhitespace() && !open.empty())
            d.elements[size_t(open.back())].text += r.text().toString();
    }
    if (r.hasError())
    {
        d.error = QStringLiteral("stream reader: ") + r.errorString();
        return d;
    }
    d.ok = true;
    return d;
}

// xmllint --noout on the UTF-8 bytes; the message on failure, empty on success.
inline QString Xmllint(const QString& xml)
{
    QTemporaryFile file;
    if (!file.open())
        return QStringLiteral("cannot write a temporary file");
    file.write(xml.toUtf8());
    file.flush();
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--huge"), file.fileName()});
    if (!lint.waitForFinished(60000))
        return QStringLiteral("xmllint did not run (libxml2-utils missing?): ") + lint.errorString();
    if (lint.exitStatus() != QProcess::NormalExit || lint.exitCode() != 0)
        return QStringLiteral("xmllint: ") + QString::fromLocal8Bit(lint.readAllStandardError().left(2000));
    return QString();
}
} // namespace viewerxml

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << "\n";
    for (const QString& s : list)
        *os << "    " << s.toStdString() << "\n";
}
