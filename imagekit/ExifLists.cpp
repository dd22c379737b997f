// The EXIF block of a record as two lists: tags with value texts, and the
// stored entries with their bytes. exiv2 decodes the block.
#include "imagekit/Metadata.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <exiv2/exiv2.hpp>

namespace imagekit
{
namespace
{
char* KitString(const std::string& text)
{
    char* s = static_cast<char*>(KitMalloc(text.size() + 1));
    if (s)
        std::memcpy(s, text.c_str(), text.size() + 1);
    return s;
}

// Decodes the record's EXIF block; false when there is none or it is damaged.
bool Decode(const GflBitmap* bitmap, Exiv2::ExifData* exif, Exiv2::ByteOrder* order)
{
    InitMetadata();
    const GflMetaData* block = FindMetadata(bitmap, GFL_METADATA_EXIF);
    if (!block || block->Size <= 6 || std::memcmp(block->Data, "Exif\0\0", 6) != 0)
        return false;
    try
    {
        *order = Exiv2::ExifParser::decode(*exif, block->Data + 6, block->Size - 6);
        return !exif->empty();
    }
    catch (...)
    {
        return false;
    }
}

// Where a tag lives: 1 first directory, 2 EXIF, 4 GPS, 8 interoperability,
// 16 thumbnail, 32 maker note, 0 elsewhere.
uint32_t GroupFlag(const std::string& group)
{
    if (Exiv2::ExifTags::isMakerGroup(group))
        return 32;
    if (group == "Image")
        return 1;
    if (group == "Photo")
        return 2;
    if (group == "GPSInfo")
        return 4;
    if (group == "Iop")
        return 8;
    if (group == "Thumbnail")
        return 16;
    return 0;
}

// A number with the given decimals, as printf's %.Nf writes it in the C
// locale: the picture description reads these texts in the C locale, and
// the application runs in the user's.
std::string Fixed(double v, int decimals)
{
    char text[400];
    const auto result = std::to_chars(text, text + sizeof(text), v, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
}

std::string Decimal(double v)
{
    std::string s = Fixed(v, 2);
    if (s.find('.') != std::string::npos)
    {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    return s;
}

// The value's bytes up to the first zero for text, exiv2's raw value text otherwise.
std::string RawText(const Exiv2::Exifdatum& d)
{
    if (d.typeId() == Exiv2::asciiString)
    {
        std::vector<Exiv2::byte> bytes(size_t(d.size()) + 1, 0);
        d.copy(bytes.data(), Exiv2::littleEndian);
        return std::string(reinterpret_cast<const char*>(bytes.data()));
    }
    return d.value().toString();
}

// A rational's parts, or false when the value holds none or the denominator is 0.
bool Fraction(const Exiv2::Exifdatum& d, double* value)
{
    if (d.count() < 1)
        return false;
    const Exiv2::Rational r = d.value().toRational(0);
    if (r.second == 0)
        return false;
    *value = double(r.first) / double(r.second);
    return true;
}

std::string ValueText(const Exiv2::Exifdatum& d, bool maker)
{
    if (maker || d.count() < 1)
        return RawText(d);
    switch (d.tag())
    {
    case 0x0112:  // Orientation
    {
        static const char* const kNames[] = {"TopLeft",  "TopRight",    "BottomRight", "BottomLeft",
                                             "LeftTop",  "RightTop",    "RightBottom", "LeftBottom"};
        const long n = d.toLong(0);
        return std::string(n >= 1 && n <= 8 ? kNames[n - 1] : "Unknown") + " (" + std::to_string(n) + ")";
    }
    case 0x829A:  // ExposureTime
    case 0x9204:  // ExposureBiasValue
    case 0xA20E:  // FocalPlaneXResolution
    case 0xA20F:  // FocalPlaneYResolution
        return d.value().toString(0);
    case 0x829D:  // FNumber
    case 0x920A:  // FocalLength
    {
        double v = 0;
        return Fraction(d, &v) ? Decimal(v) : RawText(d);
    }
    case 0x9201:  // ShutterSpeedValue, APEX Tv: the exposure is 2^-Tv seconds
    {
        double tv = 0;
        if (!Fraction(d, &tv) || std::fabs(tv) > 64)
            return RawText(d);
        const double n = std::round(std::pow(2.0, tv));
        return n >= 2 ? "1/" + Fixed(n, 0) : Fixed(std::pow(2.0, -tv), 1);
    }
    case 0xA210:  // FocalPlaneResolutionUnit
    {
        static const char* const kUnits[] = {"None", "Inch", "cm", "mm", "um"};
        const long n = d.toLong(0);
        return n >= 1 && n <= 5 ? kUnits[n - 1] : RawText(d);
    }
    default:
        return RawText(d);
    }
}

// The maker note's own bookkeeping entries, not tags of the camera.
bool IsPseudoEntry(const Exiv2::Exifdatum& d)
{
    return d.groupName() == "MakerNote" && (d.tagName() == "Offset" || d.tagName() == "ByteOrder");
}
}  // namespace
}  // namespace imagekit

using namespace imagekit;

void FreeExifTags(GflExifTagList* list)
{
    if (!list)
        return;
    for (uint32_t i = 0; list->Items && i < list->NumberOfItems; ++i)
    {
        KitFree(list->Items[i].Name);
        KitFree(list->Items[i].Value);
    }
    KitFree(list->Items);
    KitFree(list);
}

void FreeExifEntries(GflExifEntryList* list)
{
    while (list)
    {
        GflExifEntryList* next = list->Next;
        KitFree(list->Data);
        KitFree(list);
        list = next;
    }
}

GflExifTagList* GetExifTags(const GflBitmap* bitmap, int32_t withMakerNotes)
{
    Exiv2::ExifData exif;
    Exiv2::ByteOrder order = Exiv2::littleEndian;
    if (!Decode(bitmap, &exif, &order))
        return nullptr;
    try
    {
        struct Item
        {
            uint32_t flag, tag;
            std::string name, value;
        };
        std::vector<Item> items;
        for (const Exiv2::Exifdatum& d : exif)
        {
            const uint32_t flag = GroupFlag(d.groupName());
            if (flag == 32 && (!withMakerNotes || IsPseudoEntry(d)))
                continue;
            if (IsPseudoEntry(d))
                continue;
            items.push_back({flag, uint32_t(d.tag()), d.tagName(), ValueText(d, flag == 32)});
        }
        if (items.empty())
            return nullptr;
        auto* list = static_cast<GflExifTagList*>(KitCalloc(1, sizeof(GflExifTagList)));
        if (!list)
            return nullptr;
        list->Items = static_cast<GflExifTag*>(KitCalloc(items.size(), sizeof(GflExifTag)));
        if (!list->Items)
        {
            FreeExifTags(list);
            return nullptr;
        }
        for (const Item& it : items)
        {
            GflExifTag& t = list->Items[list->NumberOfItems++];
            t.Flag = it.flag;
            t.Tag = it.tag;
            t.Name = KitString(it.name);
            t.Value = KitString(it.value);
            if (!t.Name || !t.Value)
            {
                FreeExifTags(list);
                return nullptr;
            }
        }
        return list;
    }
    catch (...)
    {
        return nullptr;
    }
}

GflExifEntryList* GetExifEntries(const GflBitmap* bitmap)
{
    Exiv2::ExifData exif;
    Exiv2::ByteOrder order = Exiv2::littleEndian;
    if (!Decode(bitmap, &exif, &order))
        return nullptr;
    GflExifEntryList* first = nullptr;
    GflExifEntryList** tail = &first;
    try
    {
        for (const Exiv2::Exifdatum& d : exif)
        {
            if (GroupFlag(d.groupName()) == 32 || IsPseudoEntry(d))
                continue;
            const long size = d.size();
            auto* node = static_cast<GflExifEntryList*>(KitCalloc(1, sizeof(GflExifEntryList)));
            if (!node)
                break;
            *tail = node;
            tail = &node->Next;
            node->Tag = d.tag();
            node->Format = uint16_t(d.typeId());
            if (size > 0)
            {
                node->Data = static_cast<uint8_t*>(KitCalloc(1, size_t(size)));
                if (!node->Data)
                    break;
                node->Length = uint32_t(d.copy(node->Data, order));
            }
        }
    }
    catch (...)
    {
        FreeExifEntries(first);
        return nullptr;
    }
    return first;
}
