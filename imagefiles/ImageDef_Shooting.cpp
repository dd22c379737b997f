// Shooting information from the kit's EXIF lists: the tag table, the crop
// factor rules, exposure value, date and the field-of-view user comment.
#include "imagefiles/ImageDef.h"

#include "imagefiles/CameraProperties.h"
#include "imagefiles/ExifText.h"
#include "imagefiles/LensIDProperties.h"
#include "imagekit/ImageKit.h"

#include <QRegularExpression>
#include <QStringList>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>

using imagefiles::ReadDouble;
using imagefiles::ReadInt;
using imagefiles::ReadInteger;

namespace
{
// The diagonal of the 36 x 24 mm film frame.
constexpr double kFilmDiagonal = 43.266615305567875;

// "%f": the number at the start, as float; 0 when there is none.
float ReadFloatOrZero(const char* text, const char** end = nullptr)
{
    return static_cast<float>(ReadDouble(text, end).value_or(0.0));
}

// Orientation's "%s (%d)": the first word skipped, optional white space, "(",
// an integer; 0 when the text has no such part.
int32_t ReadOrientation(const char* text)
{
    // Returns 6 for "Right-top (6)". The bracket must follow the first word directly or after
    // white space: "Right top (6)" gives 0 because "top" stands where "(" is expected, and so does
    // "(6)" alone, since it is itself skipped as the first word.
    const char* p = text;
    // isspace takes an unsigned char value; a negative char from a Latin-1 byte would be undefined
    // behaviour.
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (!*p)
        return 0;
    while (*p && !std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p != '(')
        return 0;
    return ReadInt(p + 1).value_or(0);
}

// "%d:%d:%d %d:%d:%d" read as local standard time; numbers the text does not
// hold count as 0. A number out of int range fails the conversion: 0.
int64_t ReadDate(const char* text)
{
    // Numbers not reached keep the 0 set here and still go to mktime, which normalises them:
    // "2021:05" stops after the month, so day 0 of May becomes 30 April 2021.
    long long v[6] = {0, 0, 0, 0, 0, 0};
    const char* p = text;
    const char separators[6] = {':', ':', ' ', ':', ':', 0};
    for (int i = 0; i < 6; ++i)
    {
        const char* end = p;
        const std::optional<long long> n = ReadInteger(p, &end);
        if (!n)
            break;
        if (*n < INT_MIN || *n > INT_MAX)
            return 0;
        v[i] = *n;
        p = end;
        // The last number has no separator. Leaving here keeps its 0 entry from matching the end
        // of the text and moving p past it.
        if (i == 5)
            break;
        // scanf's blank matches any white space, even none; other
        // characters must match exactly.
        if (separators[i] == ' ')
        {
            while (*p && std::isspace(static_cast<unsigned char>(*p)))
                ++p;
        }
        else if (*p == separators[i])
            ++p;
        else
            break;
    }
    const long long year = v[0] - 1900;
    const long long month = v[1] - 1;
    // Each v is within int range, but taking 1900 or 1 away can drop below it, so the casts below
    // need this lower check. No upper check is needed, as the values only shrink.
    if (year < INT_MIN || month < INT_MIN)
        return 0;
    std::tm t{};
    t.tm_year = static_cast<int>(year);
    t.tm_mon = static_cast<int>(month);
    t.tm_mday = static_cast<int>(v[2]);
    t.tm_hour = static_cast<int>(v[3]);
    t.tm_min = static_cast<int>(v[4]);
    t.tm_sec = static_cast<int>(v[5]);
    // Zero tells mktime that daylight saving is not in effect, so the fields are taken as standard
    // time in summer too.
    t.tm_isdst = 0;
    // mktime answers -1 for a time it cannot represent; ParseShootingInformation turns that into
    // 0.
    return static_cast<int64_t>(std::mktime(&t));
}

// A field-of-view value: a number that is not finite counts as 0.
double FiniteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// The field-of-view values after "FOV:" in a user comment; false when the
// comment holds no marker.
bool ReadFov(const GflExifEntryList& node, double fov[3])
{
    const char* data = reinterpret_cast<const char*>(node.Data);
    size_t length = node.Data ? node.Length : 0;
    // Conforming comments start with an 8-byte character code; ASCII and
    // undefined ones are followed by plain text.
    if (length >= 8 && (std::memcmp(data, "ASCII\0\0\0", 8) == 0 || std::memcmp(data, "\0\0\0\0\0\0\0\0", 8) == 0))
    {
        data += 8;
        length -= 8;
    }
    // The data need not end in a zero byte: strnlen stops at the first one or at the entry's
    // length.
    const size_t textLength = data ? strnlen(data, length) : 0;
    const QString text = QString::fromLatin1(data, static_cast<int>(textLength));
    const int k = text.indexOf(QLatin1String("FOV:"));
    if (k < 0)
        return false;
    // Reading starts five characters on: the four of the marker and one more, which is skipped
    // whatever it is. In "FOV: 60 x 40 ~ 5" that is the blank, and the items are 60, x, 40, ~ and
    // 5.
    if (k + 5 > text.size())
        return true;  // nothing after the marker to read
    const QStringList items = text.mid(k + 5).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // Read like a text stream: after a failed number nothing more is read.
    int next = 0;
    bool failed = false;
    // number and word share next and failed, so the order of the calls below is the order of the
    // items. Once either fails, each later number is 0 and each later word is empty.
    auto number = [&]() -> double {
        if (failed || next >= items.size())
        {
            failed = true;
            return 0.0;
        }
        const QByteArray item = items[next++].toLatin1();
        const char* end = nullptr;
        const std::optional<double> v = ReadDouble(item.constData(), &end);
        // The whole item must be a number: "60x40" without blanks fails instead of counting as 60.
        if (!v || *end != '\0')
        {
            failed = true;
            return 0.0;
        }
        return FiniteOrZero(*v);
    };
    auto word = [&]() -> QString {
        if (failed || next >= items.size())
        {
            failed = true;
            return QString();
        }
        return items[next++];
    };
    // From here the first two values are overwritten even when their items are missing or bad;
    // they then become 0.
    fov[0] = number();
    word();
    fov[1] = number();
    // The third value is stored only behind a "~" word; otherwise fov[2] keeps what it had. For
    // "60 x 40 ~ 5" the result is 60, 40 and 5.
    const QString w = word();
    const double n = number();
    if (w == QLatin1String("~"))
        fov[2] = n;
    return true;
}
}  // namespace

// Tries the readings from strict to loose: integer fraction, decimal fraction, decimal number,
// leading integer. A zero result passes on to the next reading, so zero and unreadable text both
// end as 0. "1/125" gives 0.008, "0.5/2" gives 0.25 and "1.5" gives 1.5.
float ParseExifRational(const char* text)
{
    if (!text)
        return 0.0f;
    if (std::strchr(text, '/'))
    {
        int n = 0;
        int d = 0;
        const char* end = nullptr;
        if (const std::optional<int> a = ReadInt(text, &end))
        {
            n = *a;
            if (*end == '/')
                d = ReadInt(end + 1).value_or(0);
        }
        // A zero on either side goes on to the decimal reading, which also keeps the division away
        // from a zero denominator. "0.5/2" gets there because its first integer is not followed
        // directly by "/".
        if (n != 0 && d != 0)
            return static_cast<float>(n) / static_cast<float>(d);
        float a = 0.0f;
        float b = 0.0f;
        end = nullptr;
        if (const std::optional<double> x = ReadDouble(text, &end))
        {
            a = static_cast<float>(*x);
            if (*end == '/')
                b = ReadFloatOrZero(end + 1);
        }
        // NaN compares unequal to 0, so it counts as a number here.
        if (a != 0.0f && b != 0.0f)
            return a / b;
    }
    // Reached by texts without a slash and by fractions that gave no usable pair.
    if (std::strchr(text, '.'))
    {
        const float f = ReadFloatOrZero(text);
        if (f != 0.0f)
            return f;
    }
    return static_cast<float>(ReadInt(text).value_or(0));
}

// Collects the tag values first and derives the rest after the loop, because a derived value may
// need several tags and their order in the list is not fixed. The crop factor comes from the first
// source that works: the 35 mm focal length, the camera database, then the sensor size from the
// focal plane resolution. A null tag list returns early, before the entries are looked at, with
// shootingValid false.
void ImageDef::ParseShootingInformation(const GflExifTagList* tags, const GflExifEntryList* entries)
{
    shootingValid = false;
    exifSummary.clear();
    shooting.maker.clear();
    shooting.model.clear();
    shooting.cropFactor = 0;
    shooting.focal35mm = 0;
    shooting.exposureTime = 0;
    shooting.fNumber = 0;
    shooting.iso = 0;
    shooting.date = 0;
    shooting.orientation = 0;
    shooting.ev = 0;
    if (!tags)
        return;

    // These stay 0 when their tag is absent or unreadable, and the rules after the loop take 0 as
    // "not known".
    double focal = 0;
    double focal35 = 0;
    int width = 0;
    int height = 0;
    float unit = 0;
    float xres = 0;
    float yres = 0;
    float shutter = 0;

    // Appends one piece such as ISO: "200"; to the summary. The labels are marked with QT_TR_NOOP
    // where they are written because tr gets only a variable here, which the translation tools
    // cannot collect.
    auto item = [this](const char* label, const QString& text) {
        exifSummary += tr(label) + QStringLiteral(": \"%1\";").arg(text);
    };
    for (uint32_t i = 0; tags->Items && i < tags->NumberOfItems; ++i)
    {
        const GflExifTag& tag = tags->Items[i];
        // A null value is read as empty text, so the parsers below get a valid pointer and yield
        // 0.
        const char* value = tag.Value ? tag.Value : "";
        const QString text = QString::fromLatin1(value);
        switch (tag.Tag)
        {
        case 0x010F:
            shooting.maker = text;
            item(QT_TR_NOOP("Maker"), text);
            break;
        case 0x0110:
            shooting.model = text;
            item(QT_TR_NOOP("Model"), text);
            break;
        case 0x0112:
            shooting.orientation = ReadOrientation(value);
            break;
        case 0x829A:
            shooting.exposureTime = ParseExifRational(value);
            item(QT_TR_NOOP("Exposure time"), text);
            break;
        case 0x829D:
            shooting.fNumber = ReadFloatOrZero(value);
            item(QT_TR_NOOP("F Number"), text);
            break;
        case 0x8827:
            shooting.iso = ReadInt(value).value_or(0);
            item(QT_TR_NOOP("ISO"), text);
            break;
        case 0x9003:
            shooting.date = ReadDate(value);
            item(QT_TR_NOOP("Date Time"), text);
            break;
        case 0x9201:
            shutter = ParseExifRational(value);
            item(QT_TR_NOOP("Shutter speed"), text);
            break;
        case 0x9204:
            shooting.exposureBias = ParseExifRational(value);
            item(QT_TR_NOOP("Exposure bias value"), text);
            break;
        case 0x920A:
            focal = ReadDouble(value).value_or(0.0);
            item(QT_TR_NOOP("Real focal length"), text);
            break;
        case 0xA002:
            width = ReadInt(value).value_or(0);
            shooting.exifWidth = width;
            item(QT_TR_NOOP("Width"), text);
            break;
        case 0xA003:
            height = ReadInt(value).value_or(0);
            shooting.exifHeight = height;
            item(QT_TR_NOOP("Height"), text);
            break;
        case 0xA20E:
            xres = ParseExifRational(value);
            item(QT_TR_NOOP("Focal plane res X"), text);
            break;
        case 0xA20F:
            yres = ParseExifRational(value);
            item(QT_TR_NOOP("Focal plane res Y"), text);
            break;
        case 0xA210:
            // The unit is kept in millimetres. A tag with an unknown text counts as 1 mm, while a
            // missing tag leaves 0 and rules out the sensor size calculation below.
            unit = 1.0f;
            if (std::strncmp(value, "Inch", 4) == 0)
            {
                unit = 25.4f;
                exifSummary += tr("Focal plan res. unit") + QLatin1Char(' ') + tr("Inch") + QLatin1Char(';');
            }
            else if (std::strncmp(value, "cm", 2) == 0)
            {
                unit = 10.0f;
                exifSummary += tr("Focal plan res. unit") + QLatin1Char(' ') + tr("Cm") + QLatin1Char(';');
            }
            else if (std::strncmp(value, "um", 2) == 0)
            {
                unit = 0.001f;
                exifSummary += tr("Focal plan res. unit: um;") + QLatin1Char(' ') + tr("Um") + QLatin1Char(';');
            }
            break;
        case 0xA405:
            focal35 = ReadDouble(value).value_or(0.0);
            item(QT_TR_NOOP("35mm f.length"), text);
            break;
        default:
            // Matched by the start of the name, not by tag number, so longer names beginning with
            // "LensID" count too. The value is not added to the summary.
            if (tag.Flag == 32 && tag.Name && std::strncmp(tag.Name, "LensID", 6) == 0)
                shooting.lensIdentifier = text.trimmed();
            break;
        }
    }

    // Decided after the loop so that the exposure time tag wins wherever it stands in the list;
    // the shutter value only fills in for a missing or zero one.
    if (shutter != 0 && shooting.exposureTime == 0)
        shooting.exposureTime = shutter;

    shootingValid = true;
    if (focal35 != 0)
    {
        // A 35 mm length of 75 with a real one of 50 gives a crop factor of 1.5. With no real
        // length the factor is 0, yet shootingValid stays true.
        shooting.focal35mm = focal35;
        // Without the real focal length the ratio is unknown, not infinite.
        shooting.cropFactor = focal != 0 ? focal35 / focal : 0.0;
    }
    else if (focal == 0)
    {
        shooting.focal35mm = 50.0;
        shooting.cropFactor = 1.0;
        shootingValid = false;
    }
    else if (const double c = cameraProperties.GetCropFactor(shooting.maker, shooting.model); c > 0)
    {
        // A database entry is preferred to the sensor size worked out from the tags. Results of 0
        // or less fall through to that calculation.
        shooting.cropFactor = c;
        shooting.focal35mm = focal * c;
    }
    else if (unit != 0 && xres != 0 && yres != 0 && width != 0 && height != 0)
    {
        // Pixels times millimetres per unit, divided by pixels per unit, is the sensor side in
        // millimetres. 3600 x 2400 pixels at 2000 per cm give 18 x 12 mm, a diagonal of 21.63 and
        // a factor of 2, so a 25 mm lens counts as 50 mm.
        const float sw = static_cast<float>(width) * unit / xres;
        const float sh = static_cast<float>(height) * unit / yres;
        shooting.cropFactor = kFilmDiagonal / std::sqrt(double(sw) * sw + double(sh) * sh);
        shooting.focal35mm = focal * shooting.cropFactor;
    }
    else
    {
        // The real focal length is known but the sensor is not: it is passed on as if taken on
        // film, and marked as not valid.
        shooting.cropFactor = 1.0;
        shooting.focal35mm = focal;
        shootingValid = false;
    }

    // Either value missing leaves ev at 0. An f-number of 2 at 0.25 s gives ln(4 / 0.25) = ln 16,
    // about 2.77.
    if (shooting.exposureTime != 0 && shooting.fNumber != 0)
    {
        // A negative time (a forged signed value) has no logarithm: no exposure value.
        const double ratio = shooting.fNumber * shooting.fNumber / shooting.exposureTime;
        if (ratio > 0)
            shooting.ev = std::log(ratio);
    }
    // This is the failure value of mktime from ReadDate; from here on 0 alone means there is no
    // date.
    if (shooting.date == -1)
        shooting.date = 0;

    // The whole list is walked, so with several user comments the last one that has values after
    // its marker decides. Those without a marker leave fov as it is.
    for (const GflExifEntryList* node = entries; node; node = node->Next)
        if (node->Tag == 0x9286)
            ReadFov(*node, shooting.fov);
}

// The result is a model number, not a yes or no: -1 means unknown and would count as true in a
// plain test. It is also the answer while lensIDProperties has not been initialized, since
// GetModel does not load the database.
int ImageDef::IsFisheyeLens(const QString& maker, const QString& lensIdentifier)
{
    // An empty identifier would match every lens of the maker.
    if (lensIdentifier.trimmed().isEmpty())
        return -1;
    return lensIDProperties.GetModel(maker, lensIdentifier);
}
