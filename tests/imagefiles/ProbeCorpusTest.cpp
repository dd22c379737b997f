// Broken pictures through the probe (run under AddressSanitizer and
// UndefinedBehaviorSanitizer too): truncated and bit-flipped JPEG, PNG and
// TIFF files carrying EXIF data, a forged huge size, a folder under a picture
// name. The probe answers false or hands out a whole description; it never
// throws, crashes or leaks.
#include "ExifTestSupport.h"
#include "FuzzFindings.h"
#include "ImageFilesTestSupport.h"
#include "fuzz/ExifBlock.h"

#include "imagefiles/ImageDef.h"
#include "ZImage/ZImage.h"

#include <memory>
#include <random>

using namespace filestest;

namespace
{
// Drives ImageDef::IsAPicture over damaged files and checks the same contract after each call.
// Tagged writes a small good picture with EXIF data, Corpus derives cut and bit-flipped copies
// from it, and ProbeOne probes one path and checks the answer and who owns the result. The tests
// choose the byte range in which Corpus flips bits, or bring their own broken files straight to
// ProbeOne. A refusal counts as a pass, so ProbeOne proves sound behaviour and not that a given
// file was recognised.
class ProbeCorpusTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { imagefiles::SetDatabaseFolderForTests(QStringLiteral(IMAGEFILES_RESOURCES)); }

    std::string dir = TempFolder().string();

    std::string Tagged(const char* name, const char* format)
    {
        const std::string path = dir + "/" + name;
        WriteSolid(path, 120, 60, GFL_RGB, 8, format, 40, 80, 120);
        Tag(path, [](Exiv2::ExifData& e) {
            e["Exif.Image.Make"] = "Canon";
            e["Exif.Image.Model"] = "Canon EOS 350D DIGITAL";
            e["Exif.Image.Orientation"] = uint16_t(6);
            e["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
            e["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
            e["Exif.Photo.FocalLength"] = Exiv2::URational(105, 10);
            e["Exif.Photo.DateTimeOriginal"] = "2009:07:14 16:30:00";
            e["Exif.Photo.FocalPlaneXResolution"] = Exiv2::URational(4000, 1);
            e["Exif.Photo.FocalPlaneResolutionUnit"] = uint16_t(2);
            // exiv2 turns the charset prefix into the 8-byte character code stored in front of the
            // text, so the field-of-view reader meets a coded comment here.
            e["Exif.Photo.UserComment"] = "charset=Ascii FOV: 360 x 180 ~ -10";
        });
        return path;
    }

    // False, or a description whose fields are whole.
    void ProbeOne(const std::string& path, const std::string& what)
    {
        // The start value is deliberately not null: the null check after a refusal then proves
        // that the probe stored the null itself.
        ImageDef* raw = reinterpret_cast<ImageDef*>(1);
        bool ok = false;
        EXPECT_NO_THROW(ok = ImageDef::IsAPicture(Q(path), &raw)) << what;
        // Ownership is taken before the first assertion, because a failing ASSERT returns from the
        // function and would otherwise leak the description.
        std::unique_ptr<ImageDef> d(raw);
        if (!ok)
        {
            EXPECT_EQ(raw, nullptr) << what;
            return;
        }
        ASSERT_NE(raw, nullptr) << what;
        EXPECT_GT(d->nCols(), 0) << what;
        EXPECT_GT(d->nRows(), 0) << what;
        EXPECT_TRUE(d->nBands() == 3 || d->nBands() == 4) << what;
        EXPECT_FALSE(d->GetThumbnail().isNull()) << what;
        const ShootingInformation s = d->GetShootingInformation();
        EXPECT_FALSE(std::isnan(s.ev)) << what;
    }

    // Cuts fall anywhere in the file, flips only in [from, to). The range must not be empty, since
    // its length is the divisor when a flip position is drawn.
    void Corpus(const std::string& path, size_t from, size_t to)
    {
        const std::vector<uint8_t> good = ReadFile(path);
        ASSERT_GT(good.size(), 100u);
        ProbeOne(path, "intact");
        // The extension is kept, so the broken copy goes to the probe under the same kind of name
        // as the good file.
        const std::string broken = dir + "/broken" + path.substr(path.rfind('.'));
        // With the end held to the file size, the highest flip position, to - 1, is still a valid
        // index.
        to = std::min(to, good.size());
        for (size_t cut : {size_t(0), size_t(1), size_t(2), size_t(4), size_t(12), size_t(30), from, (from + to) / 2,
                           to - 1, good.size() / 2, good.size() - 1})
        {
            WriteFile(broken, std::vector<uint8_t>(good.begin(), good.begin() + std::min(cut, good.size())));
            ProbeOne(broken, "cut at " + std::to_string(cut));
        }
        // The fixed seed gives the same flips on every run, so the number in a failing "flip set"
        // message is enough to find its bytes again.
        std::mt19937 rng(1234);
        for (int i = 0; i < 60; ++i)
        {
            std::vector<uint8_t> bytes = good;
            const int flips = 1 + int(rng() % 4);
            for (int f = 0; f < flips; ++f)
            {
                const size_t at = from + rng() % (to - from);
                // One to four single bits are inverted; two flips that hit the same bit cancel
                // out, so a set may change fewer bits than it draws.
                bytes[at] ^= uint8_t(1u << (rng() % 8));
            }
            WriteFile(broken, bytes);
            ProbeOne(broken, "flip set " + std::to_string(i));
        }
    }
};

// Offset and length of a JPEG file's first APP1 (EXIF) segment.
std::pair<size_t, size_t> App1(const std::vector<uint8_t>& jpeg)
{
    // Starts behind the two-byte start marker and steps from segment to segment. The big-endian
    // length counts its own two bytes but not the marker: length bytes 00 10 mean 16, so a segment
    // at 2 is followed by one at 20.
    for (size_t i = 2; i + 4 < jpeg.size();)
    {
        if (jpeg[i] != 0xFF)
            break;
        const size_t length = size_t(jpeg[i + 2]) << 8 | jpeg[i + 3];
        if (jpeg[i + 1] == 0xE1)
            return {i, length + 2};
        i += length + 2;
    }
    // A zero length signals that no such segment was found, which the caller's check for more than
    // 50 bytes turns into a failure.
    return {0, 0};
}

TEST_F(ProbeCorpusTest, JpegWithExif)
{
    const std::string path = Tagged("tagged.jpg", "jpeg");
    const auto [at, length] = App1(ReadFile(path));
    ASSERT_GT(length, 50u);
    // The 10 bytes skipped are the marker (2), the length (2) and the "Exif" identifier with its
    // two zeros (6), so flips begin at the TIFF header and the block is still recognised as EXIF.
    Corpus(path, at + 10, at + length);  // flips inside the EXIF block
    Corpus(path, 2, ReadFile(path).size());
}

TEST_F(ProbeCorpusTest, PngAndTiffWithExif)
{
    const std::string png = Tagged("tagged.png", "png");
    // Flips start after the 8-byte PNG signature; damage there would only get the file refused at
    // once.
    Corpus(png, 8, ReadFile(png).size());
    const std::string tif = Tagged("tagged.tif", "tiff");
    Corpus(tif, 0, ReadFile(tif).size());
}

TEST_F(ProbeCorpusTest, ForgedSizeAndFolder)
{
    const std::string path = Tagged("huge.jpg", "jpeg");
    std::vector<uint8_t> bytes = ReadFile(path);
    for (size_t i = 2; i + 9 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0)
        {
            // In a baseline frame header the marker, length and precision take bytes 0 to 4;
            // height and width follow as two 16-bit values in bytes 5 to 8.
            bytes[i + 5] = bytes[i + 6] = bytes[i + 7] = bytes[i + 8] = 0xFF;  // 65535 x 65535
            break;
        }
    WriteFile(path, bytes);
    ProbeOne(path, "65535 x 65535");
    std::filesystem::create_directories(dir + "/x.jpg");
    ProbeOne(dir + "/x.jpg", "folder");
}

// The kit's broken pictures found by fuzzing, the raw one also under a
// camera's name: the probe answers each without crashing.
TEST_F(ProbeCorpusTest, BrokenPictureFiles)
{
    const std::filesystem::path folder = std::string(IMAGEKIT_TEST_DATA) + "/broken-pictures";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        ProbeOne(entry.path().string(), entry.path().filename().string());
        if (entry.path().extension() == ".dng")
        {
            const std::string nef = dir + "/camera.nef";
            WriteFile(nef, ReadFile(entry.path().string()));
            ProbeOne(nef, "as .nef");
        }
        ++files;
    }
    // Guards against a folder that has lost its files, where the loop would pass without probing
    // much.
    EXPECT_GE(files, 8);
}

// The fuzz targets' findings: every picture probed under its name and
// without an extension (the probe refuses Photoshop names outright); every
// EXIF block through the kit's lists and the shooting information.
TEST_F(ProbeCorpusTest, FuzzFindings)
{
    const std::vector<std::string> pictures = fuzzfindings::PictureFiles();
    const std::vector<std::string> blocks = fuzzfindings::Files("exif");
    ASSERT_FALSE(pictures.empty()) << "no picture findings in " << fuzzfindings::FuzzFolder();
    ASSERT_FALSE(blocks.empty()) << "no EXIF findings in " << fuzzfindings::FuzzFolder();
    for (const std::string& path : pictures)
    {
        ProbeOne(path, path);
        // Only the name changes, not the bytes, so the probe has no extension to go by.
        WriteFile(dir + "/input", ReadFile(path));
        ProbeOne(dir + "/input", path + " without extension");
    }
    for (const std::string& path : blocks)
    {
        const std::vector<uint8_t> bytes = ReadFile(path);
        GflBitmap* b = fuzz::RecordWithExif(bytes.data(), bytes.size());
        ASSERT_NE(b, nullptr);
        GflExifTagList* tags = GetExifTags(b, 1);
        GflExifEntryList* entries = GetExifEntries(b);
        // Damaged EXIF data may yield no tag list, and then there is nothing to parse. The lists
        // and the bitmap are released on both paths.
        if (tags)
        {
            ImageDef d;
            d.ParseShootingInformation(tags, entries);
            EXPECT_FALSE(std::isnan(d.GetShootingInformation().ev)) << path;
        }
        FreeExifTags(tags);
        FreeExifEntries(entries);
        FreeBitmap(b);
    }
}
}  // namespace
