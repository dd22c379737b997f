/*
 * Parses numbers with the C library's locale-taking functions, so a decimal comma in the process's
 * locale changes nothing. ReadInt narrows what ReadInteger read.
 */
#include "imagefiles/ExifText.h"

#include <climits>
#include <cstdlib>
#include <locale.h>

namespace imagefiles
{
namespace
{
locale_t CLocale()
{
    // Created on first use and kept for the life of the process.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}
}  // namespace

std::optional<long long> ReadInteger(const char* text, const char** end)
{
    // Set first, so a failed read leaves it at the start.
    if (end)
        *end = text;
    if (!text)
        return std::nullopt;
    char* stop = nullptr;
    const long long value = strtoll_l(text, &stop, 10, CLocale());  // saturates
    if (stop == text)
        return std::nullopt;
    if (end)
        *end = stop;
    return value;
}

std::optional<int> ReadInt(const char* text, const char** end)
{
    // For "3000000000" there is no value, yet end is past the digits.
    const std::optional<long long> value = ReadInteger(text, end);
    if (!value || *value < INT_MIN || *value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<double> ReadDouble(const char* text, const char** end)
{
    if (end)
        *end = text;
    if (!text)
        return std::nullopt;
    char* stop = nullptr;
    const double value = strtod_l(text, &stop, CLocale());
    if (stop == text)
        return std::nullopt;
    if (end)
        *end = stop;
    return value;
}
}  // namespace imagefiles
