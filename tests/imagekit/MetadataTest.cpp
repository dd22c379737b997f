// Metadata attached by loads: EXIF, IPTC and ICC blocks of JPEG, PNG and TIFF
// files (written here with exiv2), the EXIF tag list with its value texts,
// and the stored entries.
#include "KitTestSupport.h"

#include <exiv2/exiv2.hpp>

#include <map>

using namespace kittest;

namespace
{
// The metadata blocks that Write puts into a file and the format test expects back, in the order
// exif, iptc, icc: {true, false, false} means EXIF alone.
struct Blocks
{
    bool exif, iptc, icc;
};

// A plausible ICC profile: its size up front, the "acsp" signature at 36.
Exiv2::DataBuf IccProfile()
{
    Exiv2::DataBuf icc(132);
    // exiv2 hands out the buffer uncleared, so the zeros have to be written. They also leave the
    // tag count, the four bytes after the 128-byte header, at 0: a profile without tags.
    std::memset(icc.pData_, 0, 132);
    // The size is a big-endian 32-bit number at offset 0, and 132 fits in its last byte.
    icc.pData_[3] = 132;
    std::memcpy(icc.pData_ + 36, "acsp", 4);
    return icc;
}

// Writes a picture in the format, then adds metadata with exiv2.
std::string Write(const std::string& path, const char* format, const Blocks& blocks,
                  const std::function<void(Exiv2::ExifData&)>& exif = {})
{
    BitmapPtr b = NewPicture(GFL_RGB, 64, 32, 8);
    FillPattern(*b, false);
    EXPECT_EQ(Save(path, *b, format, 90), GFL_NO_ERROR);
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    // The existing metadata is read first, because writeMetadata later writes the set held in
    // memory.
    image->readMetadata();
    if (blocks.exif)
    {
        // setExifData replaces the whole EXIF set, so the new tags go into a copy of what the file
        // already had.
        Exiv2::ExifData data = image->exifData();
        data["Exif.Image.Make"] = "Maker";
        data["Exif.Photo.FocalLength"] = Exiv2::Rational(18, 1);
        // Runs after the two defaults so that a caller can replace them: the shooting tags test
        // turns Make into "NIKON CORPORATION" and the focal length 18/1 into 105/10.
        if (exif)
            exif(data);
        image->setExifData(data);
    }
    if (blocks.iptc)
    {
        Exiv2::IptcData iptc;
        iptc["Iptc.Application2.Caption"] = "a caption";
        image->setIptcData(iptc);
    }
    if (blocks.icc)
    {
        Exiv2::DataBuf icc = IccProfile();
        // The setter takes a non-const reference, hence the named buffer. The false switches off
        // exiv2's own check of the profile.
        image->setIccProfile(icc, false);
    }
    // The setters above change the image in memory; this call puts the blocks into the file.
    image->writeMetadata();
    return path;
}

// Loads a thumbnail fitted into box x box with metadata attached and hands its ownership to the
// caller. A failed load is reported with EXPECT, since ASSERT cannot be used in a function that
// returns a value, so the callers check the pointer before they use it.
BitmapPtr Probe(const std::string& path, int box = 96)
{
    GflLoadParams p = LoadParams(0x6430);
    p.ColorModel = GFL_RGBA;
    GflBitmap* b = nullptr;
    GflFileInformation info;
    EXPECT_EQ(LoadThumbnail(path.c_str(), box, box, &b, &p, &info), GFL_NO_ERROR) << path;
    FreeFileInformation(&info);
    return BitmapPtr(b);
}

// Frees the list with the kit's own function. unique_ptr runs no deleter on a null pointer, so the
// null list of a picture without EXIF needs no special case.
struct TagsDeleter
{
    void operator()(GflExifTagList* l) const { FreeExifTags(l); }
};
struct EntriesDeleter
{
    void operator()(GflExifEntryList* l) const { FreeExifEntries(l); }
};
using Tags = std::unique_ptr<GflExifTagList, TagsDeleter>;
using Entries = std::unique_ptr<GflExifEntryList, EntriesDeleter>;

// Value text by tag name (the last of a name wins), with flags.
std::map<std::string, std::pair<uint32_t, std::string>> ByName(const GflExifTagList& tags)
{
    // Each value is a pair of flag and text. The texts are copied into strings, so the map does
    // not depend on the list afterwards. Looking up a missing name with [] gives flag 0 and an
    // empty text but also inserts the name, so absence has to be tested with count.
    std::map<std::string, std::pair<uint32_t, std::string>> m;
    for (uint32_t i = 0; i < tags.NumberOfItems; ++i)
        m[tags.Items[i].Name] = {tags.Items[i].Flag, tags.Items[i].Value};
    return m;
}

TEST(Metadata, BlocksOfEveryFormatAreFoundAndOnlyThose)
{
    const auto folder = TempFolder();
    const Blocks combos[] = {{false, false, false}, {true, false, false}, {false, true, false},
                             {false, false, true},  {true, true, true}};
    for (const char* format : {"jpeg", "png", "tiff"})
        for (const Blocks& want : combos)
        {
            const std::string path = (folder / (std::string("m.") + format)).string();
            // The five combinations of a format share one path; removing the file makes each start
            // without the blocks of the one before.
            std::filesystem::remove(path);
            Write(path, format, want);
            BitmapPtr t = Probe(path);
            ASSERT_TRUE(t);
            const std::string what = std::string(format) + " exif " + std::to_string(want.exif) + " iptc " +
                                     std::to_string(want.iptc) + " icc " + std::to_string(want.icc);
            EXPECT_EQ(HasExif(t.get()), want.exif) << what;
            EXPECT_EQ(HasIptc(t.get()), want.iptc) << what;
            EXPECT_EQ(HasIccProfile(t.get()), want.icc) << what;
            Tags tags(GetExifTags(t.get(), 1));
            Entries entries(GetExifEntries(t.get()));
            // A picture without EXIF gives null lists, not empty ones.
            EXPECT_EQ(tags != nullptr, want.exif) << what;
            EXPECT_EQ(entries != nullptr, want.exif) << what;
            if (tags)
            {
                EXPECT_EQ(ByName(*tags)["Make"].second, "Maker") << what;
            }
            if (want.icc)
            {
                // The attached blocks form a linked list. The walk ends at the ICC block or at
                // null, which the ASSERT catches before m is read.
                const GflMetaData* m = t->MetaData;
                while (m && m->Kind != GFL_METADATA_ICC)
                    m = m->Next;
                ASSERT_NE(m, nullptr);
                ASSERT_EQ(m->Size, 132u);
                EXPECT_EQ(std::memcmp(m->Data + 36, "acsp", 4), 0);
            }
            // Without the flag nothing is attached.
            BitmapPtr plain = Load(path);
            EXPECT_FALSE(HasExif(plain.get()) || HasIptc(plain.get()) || HasIccProfile(plain.get())) << what;
        }
    // A null bitmap is a permitted argument: it has no EXIF and gives null lists.
    EXPECT_FALSE(HasExif(nullptr));
    EXPECT_EQ(GetExifTags(nullptr, 1), nullptr);
    EXPECT_EQ(GetExifEntries(nullptr), nullptr);
}

// The colours show which picture was decoded: a high blue sample means the embedded thumbnail, one
// near 0 the main picture. EXIF and ICC must be attached even though the pixels come from the
// thumbnail.
TEST(Metadata, ExifBlockComesAlsoWhenTheEmbeddedThumbnailServes)
{
    const std::string path = (TempFolder() / "thumb.jpg").string();
    // A blue 160 x 80 thumbnail inside a red 400 x 200 picture.
    BitmapPtr blue = NewPicture(GFL_RGB, 160, 80, 8);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 160; ++x)
            blue->Data[size_t(y) * blue->BytesPerLine + size_t(x) * 3 + 2] = 250;
    const std::string thumbPath = (TempFolder() / "t.jpg").string();
    ASSERT_EQ(Save(thumbPath, *blue, "jpeg", 90), GFL_NO_ERROR);
    // An EXIF thumbnail is a complete JPEG stream, so the bytes of the saved file are embedded as
    // they are.
    const std::vector<uint8_t> thumb = ReadFile(thumbPath);
    BitmapPtr red = NewPicture(GFL_RGB, 400, 200, 8);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            red->Data[size_t(y) * red->BytesPerLine + size_t(x) * 3] = 250;
    ASSERT_EQ(Save(path, *red, "jpeg", 90), GFL_NO_ERROR);
    {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        Exiv2::ExifData data;
        data["Exif.Image.Make"] = "Maker";
        // The thumbnail is stored in data, so this has to come before data is handed to the image.
        Exiv2::ExifThumb(data).setJpegThumbnail(thumb.data(), long(thumb.size()));
        image->setExifData(data);
        Exiv2::DataBuf icc = IccProfile();
        image->setIccProfile(icc, false);
        image->writeMetadata();
    }
    BitmapPtr t = Probe(path);
    ASSERT_TRUE(t);
    // 160 x 80 and 400 x 200 both fit the box as 96 x 48, so the width alone does not tell the two
    // apart; the blue sample does. Its limit is 200 and not 250 because JPEG is lossy.
    EXPECT_EQ(t->Width, 96);
    EXPECT_GT(RawSample(*t, 10, 10, 2), 200u);  // the blue thumbnail served
    EXPECT_TRUE(HasExif(t.get()));
    EXPECT_TRUE(HasIccProfile(t.get()));
    EXPECT_FALSE(HasIptc(t.get()));
}

TEST(Metadata, ValueTextsOfTheShootingTags)
{
    const auto folder = TempFolder();
    struct Unit
    {
        uint16_t code;
        const char* text;
    };
    for (const Unit unit : {Unit{2, "Inch"}, Unit{3, "cm"}, Unit{5, "um"}})
    {
        const std::string path = (folder / "shot.jpg").string();
        std::filesystem::remove(path);
        Write(path, "jpeg", {true, false, false}, [&](Exiv2::ExifData& d) {
            d["Exif.Image.Make"] = "NIKON CORPORATION";
            d["Exif.Image.Model"] = "NIKON D300";
            d["Exif.Image.Orientation"] = uint16_t(6);
            d["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
            d["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
            d["Exif.Photo.FocalLength"] = Exiv2::URational(105, 10);
            // An APEX value: the exposure lasts 2^-5.906891 seconds, which is the 1/60 expected
            // below.
            d["Exif.Photo.ShutterSpeedValue"] = Exiv2::Rational(5906891, 1000000);
            d["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(-1, 3);
            d["Exif.Photo.FocalPlaneXResolution"] = Exiv2::URational(4000, 1);
            d["Exif.Photo.FocalPlaneResolutionUnit"] = unit.code;
            d["Exif.Photo.ISOSpeedRatings"] = uint16_t(200);
            d["Exif.Photo.DateTimeOriginal"] = "2009:07:14 16:30:00";
            // exiv2 turns the charset prefix into the eight-byte code that precedes the comment in
            // the file.
            d["Exif.Photo.UserComment"] = "charset=Ascii FOV: 360 x 180 ~ -10";
            Exiv2::DataValue lens(Exiv2::undefined);
            // The first four bytes are the version "0100"; the 154 at offset 6 is the number
            // LensIDNumber has to show.
            const Exiv2::byte bytes[] = {'0', '1', '0', '0', 0, 0, 154, 72, 24, 70, 20, 20, 3};
            lens.read(bytes, sizeof(bytes));
            d.add(Exiv2::ExifKey("Exif.Nikon3.LensData"), &lens);
        });
        BitmapPtr t = Probe(path);
        ASSERT_TRUE(t);
        Tags tags(GetExifTags(t.get(), 1));
        ASSERT_TRUE(tags);
        auto m = ByName(*tags);
        // The flag tells where a tag was stored: 1 for Make from Exif.Image, 2 for ExposureTime
        // from Exif.Photo, 32 for LensIDNumber from the maker note.
        EXPECT_EQ(m["Make"], (std::pair<uint32_t, std::string>{1, "NIKON CORPORATION"}));
        EXPECT_EQ(m["Orientation"].second, "RightTop (6)");
        EXPECT_EQ(m["ExposureTime"], (std::pair<uint32_t, std::string>{2, "1/250"}));
        EXPECT_EQ(m["FNumber"].second, "2.8");
        EXPECT_EQ(m["FocalLength"].second, "10.5");
        EXPECT_EQ(m["ShutterSpeedValue"].second, "1/60");
        EXPECT_EQ(m["ExposureBiasValue"].second, "-1/3");
        EXPECT_EQ(m["FocalPlaneXResolution"].second, "4000/1");
        EXPECT_EQ(m["FocalPlaneResolutionUnit"].second, unit.text);
        EXPECT_EQ(m["ISOSpeedRatings"].second, "200");
        EXPECT_EQ(m["DateTimeOriginal"].second, "2009:07:14 16:30:00");
        EXPECT_EQ(m["LensIDNumber"], (std::pair<uint32_t, std::string>{32, "154"}));
        // exiv2 itself adds these two names when it reads a maker note; they are not tags of the
        // file and must not be listed.
        EXPECT_EQ(m.count("Offset"), 0u);
        EXPECT_EQ(m.count("ByteOrder"), 0u);

        // Maker notes stay out when not asked for.
        Tags plain(GetExifTags(t.get(), 0));
        ASSERT_TRUE(plain);
        for (uint32_t i = 0; i < plain->NumberOfItems; ++i)
            EXPECT_NE(plain->Items[i].Flag, 32u) << plain->Items[i].Name;
        EXPECT_EQ(ByName(*plain).count("LensIDNumber"), 0u);

        Entries entries(GetExifEntries(t.get()));
        const GflExifEntryList* comment = entries.get();
        // 0x9286 is the EXIF tag UserComment.
        while (comment && comment->Tag != 0x9286)
            comment = comment->Next;
        ASSERT_NE(comment, nullptr);
        // Zeros inside the text rule out a plain string comparison. The literal's own terminator
        // is taken off its size, which leaves 8 bytes of charset code and 20 of text, 28 in total.
        const char expected[] = "ASCII\0\0\0FOV: 360 x 180 ~ -10";
        ASSERT_EQ(comment->Length, sizeof(expected) - 1);
        EXPECT_EQ(std::memcmp(comment->Data, expected, sizeof(expected) - 1), 0);
        EXPECT_EQ(comment->Format, 7);
    }
}

// Values without a regular text: orientation 9 lies outside 1 to 8 and is shown as unknown with
// its number, resolution unit 7 as the bare number, and an f-number with denominator 0 stays a
// fraction instead of being divided. A shutter value of -1 means 2^1 seconds, so the text is "2.0"
// and not a 1/x fraction.
TEST(Metadata, SlowShutterAndOddValues)
{
    const std::string path = (TempFolder() / "odd.jpg").string();
    Write(path, "jpeg", {true, false, false}, [](Exiv2::ExifData& d) {
        d["Exif.Image.Make"] = "SONY";
        d["Exif.Image.Orientation"] = uint16_t(9);
        d["Exif.Photo.ShutterSpeedValue"] = Exiv2::Rational(-1, 1);  // 2 seconds
        d["Exif.Photo.FNumber"] = Exiv2::URational(8, 0);
        d["Exif.Photo.FocalPlaneResolutionUnit"] = uint16_t(7);
        d["Exif.Sony1.LensID"] = uint32_t(2);
    });
    BitmapPtr t = Probe(path);
    ASSERT_TRUE(t);
    Tags tags(GetExifTags(t.get(), 1));
    ASSERT_TRUE(tags);
    auto m = ByName(*tags);
    EXPECT_EQ(m["Orientation"].second, "Unknown (9)");
    EXPECT_EQ(m["ShutterSpeedValue"].second, "2.0");
    EXPECT_EQ(m["FNumber"].second, "8/0");
    EXPECT_EQ(m["FocalPlaneResolutionUnit"].second, "7");
    EXPECT_EQ(m["LensID"], (std::pair<uint32_t, std::string>{32, "2"}));
}
}  // namespace
