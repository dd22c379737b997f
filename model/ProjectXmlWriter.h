// The project file's XML writer. Elements and their attributes come out in
// the order they are written, so the same project gives the same bytes in
// every process (the DOM library orders attributes by a hash seeded per
// process). The form is the one project files have always had: no XML
// declaration, one space of indent per level, an element without children as
// an empty-element tag, UTF-8; in values "<", "&" and '"' as entity
// references, ">" only after "]]", tab, line feed and carriage return as
// character references (&#x9; &#xa; &#xd;); reals in general notation with 17
// significant digits.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class ProjectXmlWriter
{
public:
    // Attributes follow their element's start, before its first child.
    void startElement(const char* name);
    // Every text passes XmlSafeText, so that the file can always be read back.
    void attribute(const char* name, const QString& value);
    void attribute(const char* name, int value);
    void attribute(const char* name, double value);
    void endElement();

    // The document once every element has ended.
    QByteArray bytes() const { return text.toUtf8(); }

private:
    void closeStartTag();

    QString text;
    QStringList open;
    bool inStartTag = false;
};
