// Value forms of the project file, shared by its readers and writers. The
// file is outside bytes: every read gives a usable value, never fails.
#pragma once

#include <QDir>
#include <QDomElement>
#include <QString>

#include <cstdint>

namespace ProjectValues
{
// Whole decimal number; missing gives missing, other text 0.
int readInt(const QDomElement& e, const QString& name, int missing);
// Any decimal form; missing or not finite ("nan", "inf", overflow to
// infinity) gives missing, other text that is not a number 0.
double readReal(const QDomElement& e, const QString& name, double missing);
// True only for the exact text "true".
bool readBool(const QDomElement& e, const QString& name, bool missing);
// A stored path against the project folder, cleaned of "." and ".." parts;
// an absolute path stays as it is (cleaned); empty stays empty.
QString readPath(const QDir& folder, const QString& stored);

// A held path relative to the project folder (may begin with "../").
QString relativePath(const QDir& folder, const QString& path);
inline QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A 64-bit value brought into int.
int saturate(int64_t value);

// Whether the text is a whole decimal number (sign allowed, blanks around);
// *value gets it, or -1 when it does not fit 64 bits.
bool wholeNumber(const QString& text, int64_t* value);
} // namespace ProjectValues
