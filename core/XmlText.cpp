/*
 * Filters a text in two passes: the first stops at the first suspect code unit, the second copies
 * from there and drops what is not allowed.
 */
#include "core/XmlText.h"

QString XmlSafeText(const QString& text)
{
    const int n = text.size();
    int i = 0;
    // Most texts are clean: hand them back without a copy.
    for (; i < n; ++i)
    {
        const ushort c = text.at(i).unicode();
        // From 0xD800 up is only a suspicion: U+E000 or a proper surrogate pair also stops here,
        // and is then kept below.
        if ((c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c >= 0xD800)
            break;
    }
    if (i == n)
        return text;

    QString out;
    out.reserve(n);
    out.append(text.constData(), i);
    for (; i < n; ++i)
    {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D)
            continue;
        if (u == 0xFFFE || u == 0xFFFF)
            continue;
        if (c.isHighSurrogate())
        {
            if (i + 1 < n && text.at(i + 1).isLowSurrogate())
            {
                out.append(c);
                out.append(text.at(++i));
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        out.append(c);
    }
    return out;
}
