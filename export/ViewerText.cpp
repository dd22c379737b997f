/*
 * Turns model values into text for the viewer's documents. Numbers and XML cleaning serve Writer,
 * which applies them to what it writes. The three action functions work on one set of six
 * characters and return a text without them unchanged; they do not clean for XML, so their result
 * still has to pass through Writer.
 */
#include "export/ViewerText.h"

#include "core/XmlText.h"

#include <charconv>
#include <cmath>

namespace ViewerText
{
QString number(double value)
{
    if (value == 0.0)
        return QStringLiteral("0");
    // to_chars ignores the locale, unlike printf after Qt's setlocale(LC_ALL, "").
    char buffer[64];
    // Six digits turn 0.1234567 into "0.123457". The longest finite results, such as
    // "-1.23457e-308", have 13 characters, so the buffer suffices and the error code needs no
    // check.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

QString clean(const QString& text)
{
    return XmlSafeText(text);
}

namespace
{
// Keep this set and the cases of both switches in step: a character added only here falls through
// to default unchanged.
const QString kActionCharacters = QStringLiteral(",;()'\"");

bool hasActionCharacter(const QString& text)
{
    for (const QChar c : text)
        if (kActionCharacters.contains(c))
            return true;
    return false;
}
} // namespace

QString actionUrl(const QString& url)
{
    if (!hasActionCharacter(url))
        return url;
    QString out;
    out.reserve(url.size() + 16);
    for (const QChar c : url)
    {
        switch (c.unicode())
        {
        case ',': out += QLatin1String("%2C"); break;
        case ';': out += QLatin1String("%3B"); break;
        case '(': out += QLatin1String("%28"); break;
        case ')': out += QLatin1String("%29"); break;
        case '\'': out += QLatin1String("%27"); break;
        case '"': out += QLatin1String("%22"); break;
        default: out += c;
        }
    }
    return out;
}

QString actionText(const QString& text)
{
    if (!hasActionCharacter(text))
        return text;
    QString out = text;
    // Each replacement is a single UTF-16 unit, so the text is changed in place and keeps its
    // length.
    for (QChar& c : out)
    {
        switch (c.unicode())
        {
        case ',': c = QChar(0xFF0C); break;
        case ';': c = QChar(0xFF1B); break;
        case '(': c = QChar(0xFF08); break;
        case ')': c = QChar(0xFF09); break;
        case '\'': c = QChar(0x2019); break;
        case '"': c = QChar(0x201D); break;
        default: break;
        }
    }
    return out;
}

QString actionKey(const QString& key)
{
    if (!hasActionCharacter(key))
        return key;
    QString out = key;
    for (QChar& c : out)
        if (kActionCharacters.contains(c))
            c = QLatin1Char('_');
    return out;
}

// The stream writer keeps a pointer to document, so document must stay declared ahead of xml.
Writer::Writer() : xml(&document)
{
    xml.setAutoFormatting(true);
}

QString Writer::finish()
{
    xml.writeEndDocument();
    return document;
}
} // namespace ViewerText
