// Broken raw files and broken EXIF blocks: a DNG and EXIF-bearing JPEG and
// TIFF files truncated, bit-flipped, with directory counts, offsets and
// fraction denominators patched, and random bytes named as raw files. Every
// load returns a code or a sound record, every tag list is whole or null; the
// sanitizer build runs this.
#include "DngWriter.h"
#include "KitTestSupport.h"

#include <exiv2/exiv2.hpp>

#include <random>

using namespace kittest;

namespace
{
struct Seed
{
    std::string name;  // the extension decides how the file is read
    std::vector<uint8_t> bytes;
    // Offsets inside a TIFF structure count from here, not from the start of the file. It is 0 for
    // the DNG and TIFF seeds, which are such structures themselves.
    size_t tiffStart;  // where the TIFF structure begins
};

// Returns the position just behind the 6-byte EXIF header, or 0 if there is none. A header at byte
// 6 gives 12.
size_t FindExifTiff(const std::vector<uint8_t>& jpeg)
{
    // Adding to i, not subtracting from the size, keeps the unsigned bound from wrapping on a
    // short file. memcmp is needed as the header holds zero bytes.
    for (size_t i = 0; i + 10 < jpeg.size(); ++i)
        if (std::memcmp(jpeg.data() + i, "Exif\0\0", 6) == 0)
            return i + 6;
    return 0;
}

// The kit saves the JPEG and TIFF pictures, and Exiv2 then adds tags to the files on disk. Checks
// are EXPECT because a failing ASSERT cannot return from a function that gives a value.
std::vector<Seed> Seeds()
{
    const auto folder = TempFolder();
    std::vector<Seed> seeds;
    const std::string dng = (folder / "seed.dng").string();
    EXPECT_TRUE(dngwriter::WriteDng(dng, dngwriter::DngOptions{}));
    seeds.push_back({"seed.dng", ReadFile(dng), 0});

    for (const char* format : {"jpeg", "tiff"})
    {
        const std::string path = (folder / (std::string("seed.") + format)).string();
        BitmapPtr picture = NewPicture(GFL_RGB, 48, 32, 8);
        FillPattern(*picture, false);
        EXPECT_EQ(Save(path, *picture, format, 90), GFL_NO_ERROR);
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        // A copy: the changes reach the file only through setExifData and writeMetadata below, and
        // only after that are the bytes read.
        Exiv2::ExifData d = image->exifData();
        d["Exif.Image.Make"] = "NIKON CORPORATION";
        d["Exif.Image.Model"] = "NIKON D300";
        d["Exif.Image.Orientation"] = uint16_t(6);
        d["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
        d["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
        d["Exif.Photo.FocalLength"] = Exiv2::URational(105, 10);
        // A logarithmic value: 2 to the power 5.906891 is about 60, so 1/60 s. As a fraction it
        // also gives Sites a denominator to patch.
        d["Exif.Photo.ShutterSpeedValue"] = Exiv2::Rational(5906891, 1000000);
        d["Exif.Photo.FocalPlaneXResolution"] = Exiv2::URational(4000, 1);
        d["Exif.Photo.FocalPlaneResolutionUnit"] = uint16_t(2);
        d["Exif.Photo.UserComment"] = "charset=Ascii FOV: 360 x 180 ~ -10";
        d["Exif.GPSInfo.GPSLatitude"] = "48/1 51/1 2900/100";
        // Raw bytes of undefined type, added under a Nikon key so that the file also carries a
        // maker note.
        Exiv2::DataValue lens(Exiv2::undefined);
        const Exiv2::byte bytes[] = {'0', '1', '0', '0', 0, 0, 154, 72, 24, 70, 20, 20, 3};
        lens.read(bytes, sizeof(bytes));
        d.add(Exiv2::ExifKey("Exif.Nikon3.LensData"), &lens);
        image->setExifData(d);
        image->writeMetadata();
        std::vector<uint8_t> content = ReadFile(path);
        const size_t start = std::string(format) == "jpeg" ? FindExifTiff(content) : 0;
        seeds.push_back({std::string("seed.") + (std::string(format) == "jpeg" ? "jpg" : "tif"), content, start});
    }
    return seeds;
}

// Loads the file as the probe and as a full load; walks every list and record.
void Exercise(const std::string& path, const std::string& what, int variant)
{
    GflLoadParams probe = LoadParams(0x6430);
    probe.ColorModel = GFL_RGBA;
    GflBitmap* b = nullptr;
    GflFileInformation info;
    const GflError e = LoadThumbnail(path.c_str(), 96, 96, &b, &probe, &info);
    // Released whether the load succeeded or not, before the result is looked at.
    FreeFileInformation(&info);
    if (e != GFL_NO_ERROR)
    {
        ASSERT_EQ(b, nullptr) << what;
    }
    else
    {
        ASSERT_NE(b, nullptr) << what;
        ASSERT_EQ(imagekit::CheckBitmap(b), GFL_NO_ERROR) << what;
        ASSERT_LE(b->Width, 96) << what;
        ASSERT_LE(b->Height, 96) << what;
        // Adding up names, values and data touches all bytes the lists point to, so the sanitizer
        // sees a string without an end or a wrong length.
        size_t sum = 0;
        if (GflExifTagList* tags = GetExifTags(b, variant % 2))
        {
            for (uint32_t i = 0; i < tags->NumberOfItems; ++i)
                sum += std::strlen(tags->Items[i].Name) + std::strlen(tags->Items[i].Value) + tags->Items[i].Tag;
            FreeExifTags(tags);
        }
        // A null list is fine: the loop does not run, and the free call gets the null.
        GflExifEntryList* entries = GetExifEntries(b);
        for (const GflExifEntryList* n = entries; n; n = n->Next)
            for (uint32_t i = 0; i < n->Length; ++i)
                sum += n->Data[i];
        FreeExifEntries(entries);
        (void)HasIptc(b);
        (void)HasIccProfile(b);
        EXPECT_GE(sum, 0u);
        FreeBitmap(b);
    }

    // The full load (a whole development for the DNG) on every other variant.
    if (variant % 2)
        return;
    // Still holds the address freed above; without the reset, a failing load that leaves b alone
    // would not pass the null check.
    b = nullptr;
    // Only even variants get here, so variant % 4 is 0 or 2, and every second full load keeps the
    // original depth.
    const GflLoadParams full = LoadParams((variant % 4 ? GFL_LOAD_ORIGINAL_DEPTH : 0) | GFL_LOAD_METADATA);
    const GflError f = LoadBitmap(path.c_str(), &b, &full, &info);
    FreeFileInformation(&info);
    if (f != GFL_NO_ERROR)
    {
        ASSERT_EQ(b, nullptr) << what;
        return;
    }
    ASSERT_NE(b, nullptr) << what;
    ASSERT_EQ(imagekit::CheckBitmap(b), GFL_NO_ERROR) << what;
    unsigned sum = 0;
    // Reads whole lines, padding included, to prove that the buffer is as large as its fields say.
    // The product is taken in size_t so that it does not overflow 32 bits.
    for (size_t i = 0; i < size_t(b->BytesPerLine) * b->Height; ++i)
        sum += b->Data[i];
    (void)sum;
    FreeBitmap(b);
}

// Keeps only the extension of the seed, which decides the reader: seed.dng becomes case.dng. The
// name must contain a dot.
std::string Named(const std::filesystem::path& folder, const Seed& s)
{
    return (folder / ("case" + s.name.substr(s.name.rfind('.')))).string();
}

TEST(RawMetadataCorpus, TruncatedAndBitFlipped)
{
    const auto folder = TempFolder();
    std::mt19937 random(7351);
    for (const Seed& s : Seeds())
    {
        const std::string path = Named(folder, s);
        int variant = 0;
        for (size_t k = 0; k < 16; ++k)
        {
            // Sixteenths of the file, from empty at k = 0 to 15/16; the whole file is not among
            // them.
            const size_t length = s.bytes.size() * k / 16;
            WriteFile(path, std::vector<uint8_t>(s.bytes.begin(), s.bytes.begin() + std::ptrdiff_t(length)));
            Exercise(path, s.name + " cut at " + std::to_string(length), variant++);
        }
        for (int round = 0; round < 32; ++round)
        {
            std::vector<uint8_t> bytes = s.bytes;
            // Flips within the first 2 KB, where the directories and the EXIF
            // block live, and now and then anywhere.
            const size_t span = round % 4 == 3 ? bytes.size() : std::min<size_t>(bytes.size(), s.tiffStart + 2048);
            for (int i = 0; i < 1 + round % 3; ++i)
                bytes[random() % span] ^= uint8_t(1u << (random() % 8));
            WriteFile(path, bytes);
            Exercise(path, s.name + " flip round " + std::to_string(round), variant++);
        }
    }
}

// --- directory patches ---

struct Tiff
{
    // A reference, so put changes the caller's bytes, and the vector must outlive this view.
    std::vector<uint8_t>& b;
    size_t base;
    bool big;

    // To be asked before get or put, which do not check their range.
    bool has(size_t at, size_t n) const { return base + at + n <= b.size(); }
    // Reads up to 4 bytes, with i = 0 the most significant: the first byte in big-endian files,
    // the last in little-endian ones. Bytes 1, 2 give 0x0102 or 0x0201.
    uint32_t get(size_t at, int n) const
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= uint32_t(b[base + at + size_t(big ? i : n - 1 - i)]) << (8 * (n - 1 - i));
        return v;
    }
    void put(size_t at, int n, uint32_t v)
    {
        for (int i = 0; i < n; ++i)
            b[base + at + size_t(big ? i : n - 1 - i)] = uint8_t(v >> (8 * (n - 1 - i)));
    }
};

// Places worth breaking: (position in the file, width in bytes, kind) with
// kind 0 a directory's entry count, 1 an entry's value count, 2 an offset,
// 3 a fraction's denominator.
struct Site
{
    // Counted from the start of the file, with the TIFF start already added.
    size_t at;
    int width;
    int kind;
};

// Walks the directories from the offset in the header and notes the places to patch. The bytes are
// taken by value because Tiff wants a vector it may change; nothing is written here.
std::vector<Site> Sites(std::vector<uint8_t> bytes, size_t base)
{
    std::vector<Site> sites;
    if (base + 8 > bytes.size())
        return sites;
    Tiff t{bytes, base, bytes[base] == 'M'};
    std::vector<uint32_t> pending = {t.get(4, 4)};
    std::vector<uint32_t> seen;
    // The list of visited directories stops cycles, and the limit of 16 bounds the walk where a
    // pointer leads to bytes that are no directory.
    while (!pending.empty() && seen.size() < 16)
    {
        const uint32_t ifd = pending.back();
        pending.pop_back();
        if (std::find(seen.begin(), seen.end(), ifd) != seen.end() || !t.has(ifd, 2))
            continue;
        seen.push_back(ifd);
        const uint32_t count = t.get(ifd, 2);
        sites.push_back({base + ifd, 2, 0});
        for (uint32_t i = 0; i < count && t.has(ifd + 2 + size_t(i) * 12, 12); ++i)
        {
            // The entries are 12 bytes each behind the 2-byte count: tag, type, value count, then
            // the value or its offset. In a directory at 8, entry 1 starts at 22.
            const size_t e = ifd + 2 + size_t(i) * 12;
            const uint32_t tag = t.get(e, 2), type = t.get(e + 2, 2), n = t.get(e + 4, 4), value = t.get(e + 8, 4);
            sites.push_back({base + e + 4, 4, 1});
            static const int kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
            // Up to 4 bytes sit in the entry itself; beyond that the field is an offset. Three
            // 2-byte values take 6, so theirs is one. 64 bits keep a huge count from wrapping to a
            // small size.
            const uint64_t bytesOfValue = type < 13 ? uint64_t(kSizes[type]) * n : 0;
            if (bytesOfValue > 4)
                sites.push_back({base + e + 8, 4, 2});
            // Types 5 and 10 are fractions of two 4-byte numbers; the denominator of the first one
            // is 4 bytes behind its start.
            if ((type == 5 || type == 10) && t.has(value + 4, 4))
                sites.push_back({base + value + 4, 4, 3});
            // Tags that lead to further directories: EXIF, GPS, interoperability, sub-images and
            // the maker note. They are followed so that nested entries get patched too.
            if (tag == 0x8769 || tag == 0x8825 || tag == 0xA005 || tag == 0x014A || tag == 0x927C)
            {
                sites.push_back({base + e + 8, 4, 2});
                pending.push_back(value);
            }
        }
        // The link to the next directory follows the last entry; 0 ends the chain, but the field
        // is a site to patch even then.
        if (t.has(ifd + 2 + size_t(count) * 12, 4))
        {
            sites.push_back({base + ifd + 2 + size_t(count) * 12, 4, 2});
            if (const uint32_t next = t.get(ifd + 2 + size_t(count) * 12, 4))
                pending.push_back(next);
        }
    }
    return sites;
}

TEST(RawMetadataCorpus, PatchedDirectories)
{
    const auto folder = TempFolder();
    for (const Seed& s : Seeds())
    {
        const std::string path = Named(folder, s);
        const std::vector<Site> sites = Sites(s.bytes, s.tiffStart);
        // Guards the test itself: a seed whose tags were not written or not found would otherwise
        // pass with hardly anything patched.
        ASSERT_GT(sites.size(), 10u) << s.name;
        const bool big = s.bytes[s.tiffStart] == 'M';
        int variant = 0;
        for (const Site& site : sites)
        {
            std::vector<uint32_t> values;
            switch (site.kind)
            {
            case 0:
                values = {0, 0xFFFF};
                break;
            case 1:
                values = {0, 0xFFFFFFFF};
                break;
            case 2:
                // The first offset leaves 2 bytes before the end of the file, so a read starts
                // inside and runs out; the second lies near 4 GB, where adding a length can wrap
                // in 32 bits.
                values = {uint32_t(s.bytes.size() - s.tiffStart - 2), 0xFFFFFFF0u};
                break;
            default:
                values = {0};
                break;
            }
            for (const uint32_t v : values)
            {
                std::vector<uint8_t> bytes = s.bytes;
                // Base 0, since site.at already counts from the start of the file; s.tiffStart
                // here would add it twice.
                Tiff t{bytes, 0, big};
                t.put(site.at, site.width, site.width == 2 ? (v & 0xFFFF) : v);
                WriteFile(path, bytes);
                Exercise(path, s.name + " at " + std::to_string(site.at) + " = " + std::to_string(v), variant++);
            }
        }
    }
}

TEST(RawMetadataCorpus, RandomBytesNamedAsRawFiles)
{
    const auto folder = TempFolder();
    std::mt19937 random(99);
    const char* const names[] = {"r.nef", "r.CR2", "r.dng", "r.arw", "r.orf", "r.raf", "r.pef", "r.mos"};
    int variant = 0;
    for (const char* name : names)
        for (const size_t size : {size_t(0), size_t(16), size_t(700), size_t(40000)})
        {
            // With four sizes to a name, the variant is odd for 16 and 40000 bytes. Those files
            // get a little-endian TIFF header whose first directory is at 8, so the random bytes
            // behind it are parsed as entries.
            std::vector<uint8_t> bytes(size);
            for (uint8_t& v : bytes)
                v = uint8_t(random());
            // Half of them look like a TIFF structure at first sight.
            if (size >= 8 && variant % 2)
                std::memcpy(bytes.data(), "II*\0\x08\0\0\0", 8);
            const std::string path = (folder / name).string();
            WriteFile(path, bytes);
            Exercise(path, std::string(name) + " size " + std::to_string(size), variant++);
        }
}
}  // namespace
