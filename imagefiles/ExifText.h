// Numbers out of EXIF value texts, read in the C locale whatever the
// process's locale, with the forms of the C library's scanf but without its
// undefined behaviour on integers out of range.
#pragma once

#include <optional>

namespace imagefiles
{
// White space, then a decimal integer, saturated to 64 bits; none when there
// is no integer. *end (when given) is set past what was read.
std::optional<long long> ReadInteger(const char* text, const char** end = nullptr);
// "%d": white space, then an integer; none when there is no integer or it
// does not fit an int. *end (when given) is set past what was read.
std::optional<int> ReadInt(const char* text, const char** end = nullptr);
// "%f" / "%lf": white space, then a decimal number (inf and nan included).
std::optional<double> ReadDouble(const char* text, const char** end = nullptr);
}  // namespace imagefiles
