// Shooting information: the tag table and crop-factor rules over synthetic
// EXIF lists, the field-of-view comment, ParseExifRational, the probe's lens
// kind, and pictures tagged with exiv2 read end to end.
#include "ExifTestSupport.h"
#include "ImageFilesTestSupport.h"

#include "imagefiles/ImageDef.h"

#include <cmath>
#include <cstdlib>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <memory>

using namespace filestest;

namespace
{
// Synthetic kit lists, owned by the test.
struct Tags
{
    // One tag as the kit would list it. The flag and the name matter only to the lens identifier
    // tests, so most cases give just number and text.
    struct Item
    {
        uint32_t tag;
        std::string value;
        uint32_t flag = 2;
        std::string name = "Tag";
    };
    // The kit structures hold bare pointers into the strings of items, so they are built from the
    // member and not from the parameter, which has been moved from. A copy of this object would
    // still point into the first one, so use it in place.
    explicit Tags(std::vector<Item> items) : items(std::move(items))
    {
        for (Item& i : this->items)
            raw.push_back(GflExifTag{i.flag, i.tag, i.name.data(), i.value.data()});
        // Count and address are taken after the last push_back, since growing the vector moves its
        // elements.
        list.NumberOfItems = uint32_t(raw.size());
        list.Items = raw.data();
    }
    std::vector<Item> items;
    std::vector<GflExifTag> raw;
    GflExifTagList list{};
};

// A chain of one raw EXIF entry holding a user comment (tag 0x9286, format 7 for undefined bytes).
// The node points into the string beside it, so the object must stay where it was built while the
// node is in use.
struct Comment
{
    explicit Comment(std::string bytes) : bytes(std::move(bytes))
    {
        node.Tag = 0x9286;
        node.Format = 7;
        node.Data = reinterpret_cast<uint8_t*>(this->bytes.data());
        // The length leaves out the zero that std::string keeps behind its text; a reader has to
        // stop by length, not by looking for a zero.
        node.Length = uint32_t(this->bytes.size());
        node.Next = nullptr;
    }
    std::string bytes;
    GflExifEntryList node{};
};

// Base of the shooting tests: it installs small databases with known rows, then runs synthetic tag
// lists through ImageDef without any picture file. ProbeLensTest builds on it to check the same
// rules against real tagged files.
class ShootingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The databases of this process: one camera, a few lenses.
        static const std::string folder = TempFolder().string();
        // This set-up runs again for the derived suite; the static path makes both runs use one
        // folder. The Sigma row carries a crop factor of 0 to test the fall-back to the sensor
        // size.
        WriteText(folder + "/cameras.txt", "Canon;EOS 350D;1.6\nSigma;SD Zero;0\n");
        // Rows hold lens number, maker, name and lens model. The tests expect model 1 to make a
        // fisheye and model 2 to change nothing; the single Nikon row is there to show that it is
        // not picked without a lens number.
        WriteText(folder + "/lensid.txt",
                  "777;SONY;Fisheye of the test;1\n"
                  "888;SONY;Odd model;2\n"
                  "154;NIKON;Only Nikon lens;1\n");
        imagefiles::SetDatabaseFolderForTests(Q(folder));
    }
    static void WriteText(const std::string& path, const std::string& text)
    {
        WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // The synthetic lists live only during this call, so the checks work on the returned copy.
    // Passing the same ImageDef again also tests that values of the previous parse do not linger.
    static ShootingInformation Parse(ImageDef& d, const std::vector<Tags::Item>& items,
                                     const GflExifEntryList* entries = nullptr)
    {
        Tags t(items);
        d.ParseShootingInformation(&t.list, entries);
        return d.GetShootingInformation();
    }
};

TEST_F(ShootingTest, CropFactorRules)
{
    struct Case
    {
        const char* name;
        std::vector<Tags::Item> items;
        // Expected equivalent focal length and crop factor. For the first sensor case, 3000 and
        // 2000 pixels at 4000 per inch give 19.05 x 12.7 mm, a diagonal of 22.895 mm. The 36 x 24
        // mm frame has 43.267 mm, so the factor is 1.8898 and 10 mm becomes 18.898 mm.
        double focal35, crop;
        // Expected HasExif: true where a crop factor was found or the 35 mm length was stated,
        // false where the factor is just the default 1.0.
        bool valid;
    } cases[] = {
        {"35 mm stated", {{0x920A, "18"}, {0xA405, "27"}}, 27, 1.5, true},
        {"camera database", {{0x010F, "Canon"}, {0x0110, "Canon EOS 350D DIGITAL"}, {0x920A, "10.5"}}, 16.8, 1.6, true},
        {"sensor size",
         {{0x010F, "Other"}, {0x920A, "10"}, {0xA002, "3000"}, {0xA003, "2000"}, {0xA20E, "4000/1"},
          {0xA20F, "4000/1"}, {0xA210, "Inch"}},
         18.898, 1.8898, true},
        // Pixels of 6.35 x 12.7 micrometres: a 19.05 x 25.4 mm sensor, diagonal 31.75 mm.
        {"sensor size, X and Y resolutions differ",
         {{0x920A, "10"}, {0xA002, "3000"}, {0xA003, "2000"}, {0xA20E, "4000/1"}, {0xA20F, "2000/1"},
          {0xA210, "Inch"}},
         13.6273, 1.36273, true},
        {"camera database gives 0: the sensor size decides",
         {{0x010F, "Sigma"}, {0x0110, "SD Zero"}, {0x920A, "10"}, {0xA002, "3000"}, {0xA003, "2000"},
          {0xA20E, "4000/1"}, {0xA20F, "4000/1"}, {0xA210, "Inch"}},
         18.898, 1.8898, true},
        {"sensor size without unit",
         {{0x920A, "10"}, {0xA002, "3000"}, {0xA003, "2000"}, {0xA20E, "4000/1"}, {0xA20F, "4000/1"}},
         10, 1.0, false},
        {"unit in lower case", {{0x920A, "10"}, {0xA002, "3000"}, {0xA003, "2000"}, {0xA20E, "4000/1"},
          {0xA20F, "4000/1"}, {0xA210, "inch"}},
         480, 48, true},  // unit 1 mm: a 0.75 x 0.5 mm sensor
        {"no focal length", {{0x010F, "Canon"}}, 50, 1.0, false},
        {"35 mm alone", {{0xA405, "27"}}, 27, 0, true},
    };
    for (const Case& c : cases)
    {
        // A fresh object for each case keeps a factor found earlier from hiding a rule that no
        // longer works.
        ImageDef d;
        const ShootingInformation s = Parse(d, c.items);
        EXPECT_NEAR(s.focal35mm, c.focal35, 1e-3) << c.name;
        EXPECT_NEAR(s.cropFactor, c.crop, 1e-4) << c.name;
        EXPECT_EQ(d.HasExif(), c.valid) << c.name;
        // Without valid data GetFocal gives 0, even though the structure holds a default: the case
        // with no focal length has 50 in focal35mm.
        EXPECT_FLOAT_EQ(d.GetFocal(), c.valid ? float(s.focal35mm) : 0.0f) << c.name;
        // Catches a division by a missing focal length; "35 mm alone" must give 0 and not 27 / 0.
        EXPECT_TRUE(std::isfinite(s.cropFactor)) << c.name;
    }
}

TEST_F(ShootingTest, ExposureDateLensAndSummary)
{
    ImageDef d;
    ShootingInformation s = Parse(d, {{0x829A, "1/100"}, {0x829D, "8"}});
    // The exposure value here is the natural logarithm of f-number squared over time: 8 * 8 /
    // (1/100) = 6400, whose logarithm is 8.764. It is not the base-2 value photographers use.
    EXPECT_NEAR(s.ev, std::log(6400.0), 1e-6);
    EXPECT_NEAR(s.ev, 8.764, 1e-3);
    // Signed values a file may forge: no exposure value, never not-a-number.
    for (const char* time : {"-1/100", "-0.5"})
    {
        s = Parse(d, {{0x829A, time}, {0x829D, "8"}});
        EXPECT_EQ(s.ev, 0.0) << time;
    }
    // Squaring hides the sign of the f-number, so the sign of the time has to be tested by itself.
    s = Parse(d, {{0x9201, "-1/60"}, {0x829D, "-8"}});
    EXPECT_EQ(s.ev, 0.0);

    s = Parse(d, {{0x9201, "1/60"}});
    EXPECT_FLOAT_EQ(float(s.exposureTime), 1.0f / 60.0f);
    // Tag 0x9201 supplies the time when it stands alone, but must not replace one already read
    // from 0x829A: 1/250 stays 0.004.
    s = Parse(d, {{0x829A, "1/250"}, {0x9201, "1/60"}});
    EXPECT_FLOAT_EQ(float(s.exposureTime), 0.004f);

    s = Parse(d, {{0x9003, "2009:07:14 16:30:00"}});
    EXPECT_EQ(s.date, 1247589000);  // TZ=UTC
    // Not a date: read as 0:0:0 0:0:0, stored as mktime gives it.
    std::tm zero{};
    // struct tm counts years from 1900 and months from 0, so a date read as all zeros becomes year
    // -1900 and month -1.
    zero.tm_year = -1900;
    zero.tm_mon = -1;
    const int64_t expected = int64_t(std::mktime(&zero));
    // mktime reports failure as -1, and the expected date is then 0.
    EXPECT_EQ(Parse(d, {{0x9003, ""}}).date, expected == -1 ? 0 : expected);
    // Fields missing from the text stay 0. Day 0 of July is normalised by mktime to 30 June 2009,
    // so a partial date still gives a time.
    EXPECT_EQ(Parse(d, {{0x9003, "2009:07"}}).date, [] {
        std::tm t{};
        t.tm_year = 109;
        t.tm_mon = 6;
        return int64_t(std::mktime(&t));
    }());

    // Orientation is taken from the number in parentheses, not from the words before it.
    s = Parse(d, {{0x0112, "RightTop (6)"}, {0x8827, "200"}, {0x9204, "-1/3"}});
    EXPECT_EQ(s.orientation, 6);
    EXPECT_EQ(s.iso, 200);
    EXPECT_NEAR(s.exposureBias, -1.0 / 3, 1e-6);

    // Blanks around the lens number are removed, so that it can match a database row exactly.
    s = Parse(d, {{0x1234, " 139 ", 32, "LensIDNumber"}});
    EXPECT_EQ(s.lensIdentifier, "139");
    ImageDef other;
    // Neither item counts: the first has the right name but flag 0, the second has flag 32 but a
    // name in the wrong case.
    s = Parse(other, {{0x1234, "139", 0, "LensIDNumber"}, {0x1235, "140", 32, "lensID"}});
    EXPECT_TRUE(s.lensIdentifier.isEmpty());

    ImageDef summary;
    // The summary quotes the value texts as they came, so the time stays "1/250" and not 0.004.
    // Orientation is parsed but leaves no entry.
    Parse(summary, {{0x010F, "Canon"}, {0x0110, "Canon EOS 350D DIGITAL"}, {0x829A, "1/250"}, {0x0112, "x (1)"}});
    EXPECT_EQ(summary.ExifSummary(),
              "Maker: \"Canon\";Model: \"Canon EOS 350D DIGITAL\";Exposure time: \"1/250\";");
    ImageDef units;
    // A repeated tag adds its piece each time instead of replacing the one before, as the Inch and
    // Cm pieces show.
    Parse(units, {{0xA210, "Inch"}, {0xA210, "cm"}, {0xA210, "um"}, {0xA210, "mm"}});
    EXPECT_EQ(units.ExifSummary(),
              "Focal plan res. unit Inch;Focal plan res. unit Cm;Focal plan res. unit: um; Um;");
}

TEST_F(ShootingTest, DateIsLocalStandardTime)
{
    if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Paris"))
        GTEST_SKIP() << "no time zone data";
    const std::string before = std::getenv("TZ") ? std::getenv("TZ") : "";
    setenv("TZ", "Europe/Paris", 1);
    tzset();
    ImageDef d;
    const int64_t date = Parse(d, {{0x9003, "2009:07:14 16:30:00"}}).date;
    // The zone is put back before the check, so the tests that follow compute their dates in the
    // earlier zone.
    setenv("TZ", before.c_str(), 1);
    tzset();
    // Paris standard time is one hour ahead of UTC, so 16:30 is 15:30 UTC, 3600 less than the UTC
    // result 1247589000. Applying summer time would take off 7200 and give 1247581800.
    EXPECT_EQ(date, 1247585400);
}

TEST_F(ShootingTest, FieldOfViewComment)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        // Expected horizontal angle, vertical angle and phi, in the order of fov[0] to fov[2].
        // Values are found by their place among the blanks: in "FOV:90 x 45" the 90 sticks to the
        // marker and is lost, while 45 is still found. The coded cases give an explicit length
        // because a plain literal would end at its first zero byte.
        double h, v, phi;
    } cases[] = {
        {"full", "FOV: 360 x 180 ~ -10", 360, 180, -10},
        {"third word not ~", "FOV: 120 x 60 x 5", 120, 60, 0},
        {"no blank after colon", "FOV:90 x 45", 0, 45, 0},
        {"ASCII code", std::string("ASCII\0\0\0FOV: 120 x 60 ~ 5", 26), 120, 60, 5},
        {"undefined code", std::string(8, '\0') + "FOV: 100 x 50 ~ 1", 100, 50, 1},
        {"UNICODE code", std::string("UNICODE\0F\0O\0V\0:\0 \0" "1\0", 20), 0, 0, 0},
        {"text in front", "Panorama FOV: 200 x 100 ~ 0", 200, 100, 0},
        {"marker last", "xx FOV:", 0, 0, 0},
        {"not finite", "FOV: nan x inf ~ 1e999", 0, 0, 0},
        {"empty", "", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        ImageDef d;
        Comment comment(c.bytes);
        // The tag list is empty but not null, so whatever is found comes from the comment entry.
        const ShootingInformation s = Parse(d, {}, &comment.node);
        EXPECT_EQ(s.fov[0], c.h) << c.name;
        EXPECT_EQ(s.fov[1], c.v) << c.name;
        EXPECT_EQ(s.fov[2], c.phi) << c.name;
    }
    // Data without a zero byte ends at its length.
    std::string buffer = "FOV: 30 x 20 ~ 7";
    Comment cut(buffer);
    // The bytes " ~ 7" are still in memory behind the stated end; a phi of 7 would show that the
    // reader ran past it.
    cut.node.Length = 12;  // "FOV: 30 x 20"
    ImageDef d;
    ShootingInformation s = Parse(d, {}, &cut.node);
    EXPECT_EQ(s.fov[0], 30);
    EXPECT_EQ(s.fov[1], 20);
    EXPECT_EQ(s.fov[2], 0);
    // Other tags, and a null chain, read nothing.
    Comment otherTag("FOV: 1 x 2 ~ 3");
    // The text would be read under 0x9286, so zeros here prove that the tag number is checked.
    otherTag.node.Tag = 0x9287;
    ImageDef e;
    s = Parse(e, {}, &otherTag.node);
    EXPECT_EQ(s.fov[0], 0);
    s = Parse(e, {}, nullptr);
    EXPECT_EQ(s.fov[1], 0);

    // Every short length of a coded comment, and a long one: no read past
    // the data (the sanitizer run checks), nothing found in a cut marker.
    const std::string full = std::string("ASCII\0\0\0FOV:", 12) + " 9 x 8 ~ 7";
    for (size_t length = 0; length <= 12; ++length)
    {
        std::string bytes = full.substr(0, length);
        // A vector of the exact size puts the end of the data at the end of a heap block, where
        // AddressSanitizer notices a read of one byte too many. A std::string would hide it behind
        // its closing zero.
        std::vector<uint8_t> exact(bytes.begin(), bytes.end());
        GflExifEntryList node{0x9286, 7, exact.empty() ? nullptr : exact.data(), uint32_t(exact.size()), nullptr};
        ImageDef f;
        Tags none({});
        f.ParseShootingInformation(&none.list, &node);
        // Even at length 12, where code and marker are complete, no number follows, so the angle
        // stays 0.
        EXPECT_EQ(f.GetShootingInformation().fov[0], 0) << length;
    }
    std::string big(65536, 'F');
    // The replacement is 20 characters long, so the total stays 65536, one more than 16 bits can
    // count. The closing blanks separate 30 from the next F.
    big.replace(60000, 20, "FOV: 10 x 20 ~ 30   ");
    Comment large(big);
    ImageDef g;
    s = Parse(g, {}, &large.node);
    EXPECT_EQ(s.fov[0], 10);
    EXPECT_EQ(s.fov[2], 30);
}

TEST(ParseExifRationalTest, Forms)
{
    struct Case
    {
        const char* text;
        // A zero denominator gives the numerator, as in "10/0" = 10, so no infinity arises. Text
        // that does not begin with a number, such as "F2.8", gives 0.
        float value;
    } cases[] = {{"1/250", 0.004f}, {"10/0", 10.0f}, {"0/0", 0.0f}, {"0.5/2", 0.25f}, {"1/3.5", 1.0f / 3.0f},
                 {"2.8", 2.8f},     {"F2.8", 0.0f},  {"", 0.0f},    {"-1/3", -1.0f / 3.0f}, {"7", 7.0f},
                 {"99999999999/1", 99999999999.0f}, {"1/0", 1.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ParseExifRational(c.text), c.value) << c.text;
    // Not-a-number passes through this function, so a caller that needs a finite value has to test
    // for it.
    EXPECT_TRUE(std::isnan(ParseExifRational("nan/nan")));
}

TEST_F(ShootingTest, BrokenValueTexts)
{
    // Covers empty, overlong, non-text and out-of-range values. The third text opens a parenthesis
    // and never closes it, which aims at the orientation reader; its length is given because it is
    // not plain text.
    const std::string texts[] = {"",  std::string(10000, '7'), std::string("\x80\xff\xfe (", 5), "-2147483649",
                                 "99999999999/1", "1e999", "nan/nan", "1/0", "9999999999:99:99 99:99:99",
                                 std::string(10000, 'w')};
    const uint32_t numbers[] = {0x010F, 0x0110, 0x0112, 0x829A, 0x829D, 0x8827, 0x9003, 0x9201, 0x9204,
                                0x920A, 0xA002, 0xA003, 0xA20E, 0xA20F, 0xA210, 0xA405};
    // Each text goes into all the listed tags at once. For most texts the test is only that
    // parsing survives; exact results are checked where a number leaves the range.
    for (const std::string& text : texts)
    {
        std::vector<Tags::Item> items;
        for (uint32_t n : numbers)
            items.push_back({n, text});
        items.push_back({0x1, text, 32, "LensID"});
        ImageDef d;
        const ShootingInformation s = Parse(d, items);
        if (text.rfind("9999999999:", 0) == 0 || text == "-2147483649")
        {
            EXPECT_EQ(s.date, 0) << text;
        }
        if (text == "-2147483649")
        {
            EXPECT_EQ(s.iso, 0);
        }
    }
    ImageDef d;
    EXPECT_EQ(Parse(d, {{0x0112, std::string(10000, 'w')}}).orientation, 0);
    EXPECT_EQ(Parse(d, {{0x0112, "Rotate   (8)"}}).orientation, 8);
    // One above the largest 32-bit signed integer: the result must be 0 and not a value wrapped to
    // negative.
    EXPECT_EQ(Parse(d, {{0x8827, "2147483648"}}).iso, 0);
}

// The probe's lens kind, on pictures tagged with exiv2.
class ProbeLensTest : public ShootingTest
{
protected:
    // The picture must be written before it is tagged, since writing it again would replace the
    // EXIF data. The caller owns the result, which is null if the probe refuses the file.
    std::unique_ptr<ImageDef> TaggedProbe(const std::function<void(Exiv2::ExifData&)>& exif)
    {
        const std::string path = TempFolder().string() + "/shot.jpg";
        WriteSolid(path, 64, 32, GFL_RGB, 8, "jpeg", 9, 9, 9);
        Tag(path, exif);
        ImageDef* d = nullptr;
        EXPECT_TRUE(ImageDef::IsAPicture(Q(path), &d));
        return std::unique_ptr<ImageDef>(d);
    }
};

TEST_F(ProbeLensTest, SixteenMillimetreRuleAndLensTable)
{
    auto canon = [](Exiv2::URational focal) {
        return [focal](Exiv2::ExifData& e) {
            e["Exif.Image.Make"] = "Canon";
            e["Exif.Image.Model"] = "Canon EOS 350D DIGITAL";
            e["Exif.Photo.FocalLength"] = focal;
        };
    };
    // The database factor gives 9.94 * 1.6 = 15.904, just below 16, while 10 * 1.6 = 16 is no
    // longer a fisheye: the limit itself is excluded.
    auto d = TaggedProbe(canon(Exiv2::URational(994, 100)));  // 15.904 mm equivalent
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->HasExif());
    EXPECT_NEAR(d->GetFocal(), 15.904, 1e-3);
    EXPECT_EQ(d->GetModel(), LensFisheye);
    d = TaggedProbe(canon(Exiv2::URational(10, 1)));  // 16 mm equivalent
    EXPECT_EQ(d->GetModel(), LensRectilinear);

    auto sony = [](uint32_t lens) {
        return [lens](Exiv2::ExifData& e) {
            e["Exif.Image.Make"] = "SONY";
            e["Exif.Photo.FocalLength"] = Exiv2::URational(50, 1);
            // Equal focal lengths give 50 mm, far above the 16 mm limit, so only the lens table
            // can turn this picture into a fisheye.
            e["Exif.Photo.FocalLengthIn35mmFilm"] = uint16_t(50);
            e["Exif.Sony1.LensID"] = lens;
        };
    };
    d = TaggedProbe(sony(777));
    EXPECT_EQ(d->GetShootingInformation().lensIdentifier, "777");
    EXPECT_EQ(d->GetModel(), LensFisheye) << "a deciding entry with model 1";
    d = TaggedProbe(sony(888));
    EXPECT_EQ(d->GetModel(), LensRectilinear) << "model 2 leaves the lens model";

    // Nikon without a lens number: the one Nikon entry must not decide.
    d = TaggedProbe([](Exiv2::ExifData& e) {
        e["Exif.Image.Make"] = "NIKON CORPORATION";
        e["Exif.Photo.FocalLength"] = Exiv2::URational(50, 1);
        e["Exif.Photo.FocalLengthIn35mmFilm"] = uint16_t(50);
    });
    EXPECT_TRUE(d->GetShootingInformation().lensIdentifier.isEmpty());
    EXPECT_EQ(d->GetModel(), LensRectilinear);
    d = TaggedProbe([](Exiv2::ExifData& e) {
        e["Exif.Image.Make"] = "NIKON CORPORATION";
        e["Exif.Photo.FocalLength"] = Exiv2::URational(10, 1);
        // No database row is needed here: the stated 15 mm equivalent is below 16 and decides
        // alone.
        e["Exif.Photo.FocalLengthIn35mmFilm"] = uint16_t(15);
    });
    EXPECT_EQ(d->GetModel(), LensFisheye);
}

TEST_F(ProbeLensTest, EndToEndValues)
{
    auto d = TaggedProbe([](Exiv2::ExifData& e) {
        e["Exif.Image.Make"] = "Other";
        e["Exif.Photo.FocalLength"] = Exiv2::URational(10, 1);
        e["Exif.Photo.PixelXDimension"] = uint32_t(3000);
        e["Exif.Photo.PixelYDimension"] = uint32_t(2000);
        e["Exif.Photo.FocalPlaneXResolution"] = Exiv2::URational(4000, 1);
        e["Exif.Photo.FocalPlaneYResolution"] = Exiv2::URational(4000, 1);
        // Unit 2 is the EXIF code for inches. exiv2 has to render it as "Inch" for the factor to
        // match the synthetic sensor case.
        e["Exif.Photo.FocalPlaneResolutionUnit"] = uint16_t(2);
        e["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 100);
        e["Exif.Photo.FNumber"] = Exiv2::URational(8, 1);
        e["Exif.Photo.UserComment"] = "charset=Ascii FOV: 120 x 60 ~ 5";
    });
    ASSERT_TRUE(d);
    const ShootingInformation s = d->GetShootingInformation();
    EXPECT_TRUE(d->HasExif());
    EXPECT_NEAR(s.cropFactor, 1.8898, 1e-4);
    EXPECT_NEAR(s.focal35mm, 18.898, 1e-3);
    EXPECT_NEAR(s.ev, 8.764, 1e-3);
    EXPECT_EQ(s.fov[0], 120);
    EXPECT_EQ(s.fov[1], 60);
    EXPECT_EQ(s.fov[2], 5);
    EXPECT_EQ(d->GetModel(), LensRectilinear);
    EXPECT_TRUE(d->ExifSummary().contains("Focal plan res. unit Inch;"));
}

// The application runs in the user's locale (Qt sets it at start-up); the
// EXIF value texts must still read as the C locale writes them.
TEST_F(ProbeLensTest, ValuesUnderACommaDecimalLocale)
{
    // Copied into a string because the next setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "fr_FR.UTF-8"), nullptr)
        << "the locale fr_FR.UTF-8 is missing: run scripts/install-deps.sh";
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.2f", 2.8);
    EXPECT_STREQ(probe, "2,80") << "the locale did not take effect, so this test would prove nothing";
    auto d = TaggedProbe([](Exiv2::ExifData& e) {
        e["Exif.Image.Make"] = "Other";
        e["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
        e["Exif.Photo.FocalLength"] = Exiv2::URational(105, 10);
        e["Exif.Photo.FocalLengthIn35mmFilm"] = uint16_t(16);
        e["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 100);
        // Shutter speed is stored as a base-2 exponent with its sign reversed, so -1/2 stands for
        // 1.414 seconds, shown as "1.4". The exposure value below still uses the 1/100 from
        // ExposureTime.
        e["Exif.Photo.ShutterSpeedValue"] = Exiv2::Rational(-1, 2);  // 2^0.5 s
    });
    // Restored before the first ASSERT that follows the probe, which could return early and leave
    // later tests in the French locale.
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_TRUE(d);
    const ShootingInformation s = d->GetShootingInformation();
    EXPECT_NEAR(s.fNumber, 2.8, 1e-6);
    // A reader that stopped at the point would take 10.5 as 10 and give 1.6 instead of 1.5238,
    // well outside the tolerance.
    EXPECT_NEAR(s.cropFactor, 16 / 10.5, 1e-4);
    EXPECT_NEAR(s.ev, std::log(2.8 * 2.8 * 100), 1e-6);
    EXPECT_TRUE(d->ExifSummary().contains("Shutter speed: \"1.4\";")) << qPrintable(d->ExifSummary());
}
}  // namespace
