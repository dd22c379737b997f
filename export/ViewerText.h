// Text helpers shared by the viewer documents the export writes (the tour
// document and each panorama's document): the number format, the cleaner that
// keeps the XML well-formed, the neutralisers that keep model texts from
// breaking out of the viewer's action texts, and a writer that applies the
// cleaner to every attribute and text.
#pragma once

#include <QString>
#include <QXmlStreamWriter>

namespace ViewerText
{
// C's %g in the C locale whatever the process locale: six significant digits,
// a point, no trailing zeros, exponent form below 1e-4 and from 1e6 on
// ("1e-05", "1e+06"). Negative zero is written "0".
QString number(double value);

// Drops what XML 1.0 cannot carry: C0 controls other than tab, line feed and
// carriage return, U+FFFE, U+FFFF and unpaired surrogates. Qt's stream writer
// would otherwise emit them raw.
QString clean(const QString& text);

// The viewer's action syntax has no quoting: , ; ( ) ' " in a text decide
// where arguments and calls end. These keep a text inside its argument.
// A URL: the six characters percent-encoded (%2C %3B %28 %29 %27 %22), which
// keeps its meaning.
QString actionUrl(const QString& url);
// A text shown to the user (tooltip, display name): the full-width look-alikes
// （ ） ， ； ’ ”, so it still reads the same.
QString actionText(const QString& text);
// A name the viewer loads files by (panorama keys): the six become "_".
QString actionKey(const QString& key);

// QXmlStreamWriter over a string, auto-formatted (four-space indentation), no
// declaration; every attribute value and text passes through clean().
class Writer
{
public:
    Writer();
    void start(const QString& name) { xml.writeStartElement(name); }
    void empty(const QString& name) { xml.writeEmptyElement(name); }
    void end() { xml.writeEndElement(); }
    void attribute(const QString& name, const QString& value) { xml.writeAttribute(name, clean(value)); }
    void attribute(const QString& name, double value) { xml.writeAttribute(name, number(value)); }
    void attribute(const QString& name, int value) { xml.writeAttribute(name, QString::number(value)); }
    void attribute(const QString& name, const char* value) { attribute(name, QString::fromUtf8(value)); }
    void text(const QString& value) { xml.writeCharacters(clean(value)); }
    // Closes every open element and hands out the document.
    QString finish();

private:
    QString document;
    QXmlStreamWriter xml;
};
} // namespace ViewerText
