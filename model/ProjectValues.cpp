/*
 * Converts between attribute text and the model's values, keeping no state. The readers ask for
 * the attribute first, so that the caller's default stands for a missing one, while text that is
 * no number gives 0. readPath and relativePath are counterparts and must be given the same folder
 * for a path to come back as it was.
 */
#include "model/ProjectValues.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ProjectValues
{

int readInt(const QDomElement& e, const QString& name, int missing)
{
    if (!e.hasAttribute(name))
        return missing;
    bool ok = false;
    // Text beyond the range of int fails too: "2147483648" gives 0, not the largest int.
    const int value = e.attribute(name).toInt(&ok, 10);
    return ok ? value : 0;
}

double readReal(const QDomElement& e, const QString& name, double missing)
{
    if (!e.hasAttribute(name))
        return missing;
    bool ok = false;
    const double value = e.attribute(name).toDouble(&ok);
    if (!ok)
        return 0.0;
    // toDouble takes "nan" and "inf": those read as if missing.
    return std::isfinite(value) ? value : missing;
}

bool readBool(const QDomElement& e, const QString& name, bool missing)
{
    if (!e.hasAttribute(name))
        return missing;
    return e.attribute(name) == QLatin1String("true");
}

QString readPath(const QDir& folder, const QString& stored)
{
    if (stored.isEmpty())
        return stored;
    // Cleaned, so that "../" parts come back as the path that was saved.
    return QDir::cleanPath(folder.absoluteFilePath(stored));
}

QString relativePath(const QDir& folder, const QString& path)
{
    if (path.isEmpty())
        return path;
    return folder.relativeFilePath(path);
}

int saturate(int64_t value)
{
    // Clamped while still 64 bits wide, so the cast loses nothing: 3000000000 gives 2147483647.
    return int(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool wholeNumber(const QString& text, int64_t* value)
{
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    // Empty text or a lone sign is no number.
    if (i == t.size())
        return false;
    for (; i < t.size(); ++i)
    {
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
            return false;
    }
    // Only digits and a sign are left, so a failure here means overflow.
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok, 10);
    *value = ok ? int64_t(n) : -1;
    return true;
}

} // namespace ProjectValues
