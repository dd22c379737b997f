// The camera and lens databases: line syntax, lookups, broken files, and the
// shipped cameras.txt.
#include "FuzzFindings.h"
#include "ImageFilesTestSupport.h"
#include "SeedMaker.h"

#include "imagefiles/CameraProperties.h"
#include "imagefiles/ImageDef.h"
#include "imagefiles/LensIDProperties.h"

#include <QFile>

#include <cmath>

using namespace filestest;

namespace
{
// The tests write table text to a scratch file, load it into a local CameraProperties or
// LensIDProperties, and check the parsed entries, the logged messages and the lookups.
// WriteDatabase uses one file name, so a table has to be loaded before the next text is written. A
// lookup loads the table itself if Initialize was not called, and some tests depend on that. The
// broken inputs are read as both kinds of table, while the shipped files are checked for content.
std::string WriteDatabase(const std::string& text)
{
    const std::string path = TempFolder().string() + "/db.txt";
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    return path;
}

TEST(CameraDatabaseTest, LineSyntaxAndLookup)
{
    const std::string path = WriteDatabase(
        "# comment only\n"
        "Canon;EOS 350D;1.6   # trailing comment\n"
        "FUJIFILM;X10;2.0\n"
        "FUJIFILM;X10 Pro;9.9\n"
        "Sony; NEX-5;1.5\n"
        "Canon;EOS 20D;abc\n"
        "Two;fields\n"
        "Four;fields;1.0;extra\n"
        "   \n"
        ";Maker-less;3.0\n");
    // Capturing starts before Initialize, because the messages counted below are written during
    // the load.
    MessageCapture capture;
    CameraProperties db(Q(path));
    db.Initialize();
    EXPECT_EQ(capture.Count("Wrong entry \"Canon;EOS 20D;abc\""), 1) << capture.Lines().join('|').toStdString();
    // The five are EOS 350D, X10, X10 Pro, NEX-5 with its leading blank, and the entry without a
    // maker. Lines with two or four fields are dropped without a message, so the refused crop
    // factor and this total are the only two lines logged.
    EXPECT_EQ(capture.Count("5 cameras in database"), 1);
    EXPECT_EQ(capture.Lines().size(), 2);
    ASSERT_EQ(db.Cameras().size(), 5);
    EXPECT_EQ(db.Cameras()[0].maker, "Canon");
    EXPECT_EQ(db.Cameras()[0].model, "EOS 350D");
    EXPECT_FLOAT_EQ(db.Cameras()[0].cropFactor, 1.6f);

    // A stored maker and model match when they occur inside the requested ones, ignoring case.
    // "CANON INC." contains "Canon", and "X10 Pro" contains "X10", so the earlier line gives 2.0
    // and the 9.9 entry is not reached. The stored " NEX-5" occurs in "Sony NEX-5N" but not in a
    // bare "NEX-5".
    struct Case
    {
        const char* maker;
        const char* model;
        float crop;
    } cases[] = {
        {"Canon", "Canon EOS 350D DIGITAL", 1.6f},
        {"CANON INC.", "canon eos 350d", 1.6f},
        {"Canon", "Canon EOS 20D", -1.0f},        // its line was refused
        {"FUJIFILM", "X10 Pro", 2.0f},            // the first match wins
        {"SONY", "NEX-5", -1.0f},                 // the field's blank is part of the model
        {"SONY", "Sony NEX-5N", 1.5f},
        {"Anyone", "Maker-less 1", 3.0f},         // an empty maker matches every maker
        {"Nobody", "Nothing", -1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(db.GetCropFactor(c.maker, c.model), c.crop) << c.maker << " / " << c.model;
}

TEST(LensDatabaseTest, LineSyntaxAndLookup)
{
    // Lens lines are kept with three or four fields, so eight of these ten remain; the lines with
    // five and two fields are dropped.
    const std::string path = WriteDatabase(
        "154;NIKON;Fisheye 10.5;1\n"
        "200;NIKON;Three fields\n"
        "300;Canon;Fractional;1.9\n"
        "301;Canon;Text;x\n"
        "302;Canon;Huge;1e10\n"
        "303;Canon;Infinite;inf\n"
        "304;Canon;NaN;nan\n"
        "400;Sony;Only lens of Sony;1\n"
        "five;fields;are;too;many\n"
        "two;fields\n");
    MessageCapture capture;
    LensIDProperties db(Q(path));
    db.Initialize();
    EXPECT_EQ(capture.Count("8 lenses in database"), 1);
    ASSERT_EQ(db.Lenses().size(), 8);
    // In file order: a missing model field gives 0, 1.9 is cut to 1, and text, 1e10, inf and nan
    // all give 0 while their entries stay in the table.
    const int models[] = {1, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(db.Lenses()[i].model, models[i]) << i;

    // The model is returned only when exactly one entry matches; none or several give -1. The
    // requested identifier may be just the start of the stored one: "20" finds 200, whose model is
    // 0, and "30" finds all five entries from 300 to 304.
    EXPECT_EQ(db.GetModel("NIKON CORPORATION", "154"), 1);
    EXPECT_EQ(db.GetModel("nikon", "20"), 0);
    EXPECT_EQ(db.GetModel("NIKON", ""), -1);           // both Nikon entries match
    EXPECT_EQ(db.GetModel("SONY", ""), 1);             // the one Sony entry matches
    EXPECT_EQ(db.GetModel("Canon", "999"), -1);
    EXPECT_EQ(db.FindLenses("Canon", "30").size(), 5);
    // The probe's use: an identifier empty after trimming does not decide.
    EXPECT_EQ(ImageDef::IsFisheyeLens("SONY", "  "), -1);
}

TEST(DatabaseBrokenFilesTest, NoCrashAndThePartsOutcome)
{
    // The explicit length of 16 keeps the bytes after the NUL; without it the string would end at
    // "Canon;EOS".
    const std::string nul("Canon;EOS\0X;1.5\n", 16);
    // The line ";;" does split into three fields, but its crop factor is empty, so it adds no
    // camera.
    struct Case
    {
        const char* name;
        std::string text;
        int cameras;
    } cases[] = {
        {"only separators", ";\n;;\n;;;\n", 0},
        {"long line", std::string(100000, 'x') + ";" + std::string(100000, 'y') + ";1.5\n", 1},
        {"non UTF-8", "Can\xff\xfe;EOS\x80;1.5\n", 1},
        {"NUL bytes", nul, 1},
        {"CRLF", "Canon;EOS 350D;1.6\r\nNikon;D70;1.5\r\n", 2},
        {"no final newline", "Canon;EOS 350D;1.6", 1},
        {"empty", "", 0},
    };
    for (const Case& c : cases)
    {
        // Both tables read this same path and are loaded before the next round overwrites it. The
        // camera count is checked, while the lens side only has to get through the load and
        // lookup.
        const std::string path = WriteDatabase(c.text);
        CameraProperties cameras(Q(path));
        LensIDProperties lenses(Q(path));
        cameras.Initialize();
        lenses.Initialize();
        EXPECT_EQ(cameras.Cameras().size(), c.cameras) << c.name;
        cameras.GetCropFactor("Canon", "Canon EOS 350D");
        lenses.GetModel("Canon", "1");
    }
    // There is no Initialize call here, so the lookup does the loading. Getting 1.6 shows that the
    // carriage return does not spoil the last field.
    CameraProperties crlf(Q(WriteDatabase("Canon;EOS 350D;1.6\r\n")));
    EXPECT_FLOAT_EQ(crlf.GetCropFactor("Canon", "EOS 350D"), 1.6f);

    // A folder where the file should be: "Can't open", empty, never retried.
    const std::string folder = TempFolder().string() + "/cameras.txt";
    std::filesystem::create_directories(folder);
    MessageCapture capture;
    CameraProperties db(Q(folder));
    EXPECT_EQ(db.GetCropFactor("Canon", "EOS"), -1.0f);
    EXPECT_EQ(db.GetCropFactor("Canon", "EOS"), -1.0f);
    // Two lookups have run by now, so a count of one means the second did not try to open the path
    // again.
    EXPECT_EQ(capture.Count(QStringLiteral("CameraProperties::Initialize: Can't open %1").arg(Q(folder))), 1);
    EXPECT_EQ(capture.Count("0 cameras in database"), 1);
}

// The fuzz target's seeds and findings, read as either table and looked up.
TEST(DatabaseBrokenFilesTest, FuzzSeedsAndFindings)
{
    const std::string folder = TempFolder().string() + "/seeds";
    seeds::WriteDatabaseSeeds(seeds::Seeds(folder));
    std::vector<std::string> inputs = fuzzfindings::FilesIn(folder + "/databases");
    // With no seeds the loop could pass without having read anything.
    ASSERT_FALSE(inputs.empty()) << "no seeds in " << folder;
    for (const std::string& finding : fuzzfindings::Files("databases"))
        inputs.push_back(finding);
    for (const std::string& path : inputs)
    {
        // The camera table is left to load inside its first lookup while the lens table is loaded
        // explicitly, so the inputs go through both ways of loading.
        CameraProperties cameras(Q(path));
        LensIDProperties lenses(Q(path));
        lenses.Initialize();
        cameras.GetCropFactor("Canon", "Canon EOS 350D");
        lenses.GetModel("Canon", "1");
    }
}

// The shipped file: crop factors in range, and no entry that an earlier one
// of its maker hides (its model contains the earlier model).
TEST(ShippedDatabaseTest, CamerasAreReachable)
{
    CameraProperties db(QStringLiteral(IMAGEFILES_RESOURCES "/cameras.txt"));
    db.Initialize();
    const auto& cams = db.Cameras();
    // Stops here if the file was not read, since the loop below would then check nothing.
    ASSERT_GT(cams.size(), 20);
    for (int j = 0; j < cams.size(); ++j)
    {
        EXPECT_GE(cams[j].cropFactor, 0.5f) << cams[j].model.toStdString();
        EXPECT_LE(cams[j].cropFactor, 7.0f) << cams[j].model.toStdString();
        // The first match wins, so order matters for each pair. "D7000" contains "D700": if D700
        // stood first under the same maker, a D7000 would get 1.0 instead of 1.5. The longer model
        // therefore has to come before the shorter one.
        for (int i = 0; i < j; ++i)
            EXPECT_FALSE(cams[j].maker.contains(cams[i].maker, Qt::CaseInsensitive) &&
                         cams[j].model.contains(cams[i].model, Qt::CaseInsensitive))
                << cams[j].model.toStdString() << " is hidden by " << cams[i].model.toStdString();
    }
    EXPECT_FLOAT_EQ(db.GetCropFactor("NIKON CORPORATION", "NIKON D7000"), 1.5f);
    EXPECT_FLOAT_EQ(db.GetCropFactor("NIKON CORPORATION", "NIKON D700"), 1.0f);
    EXPECT_FLOAT_EQ(db.GetCropFactor("Canon", "Canon EOS-1Ds Mark III"), 1.0f);
    EXPECT_FLOAT_EQ(db.GetCropFactor("Canon", "Canon EOS-1D Mark IV"), 1.3f);

    LensIDProperties lenses(QStringLiteral(IMAGEFILES_RESOURCES "/lensid.txt"));
    lenses.Initialize();
    ASSERT_FALSE(lenses.Lenses().isEmpty());
    // A missing or unreadable model field is loaded as 0, so this also catches a malformed line in
    // the shipped file.
    for (const auto& l : lenses.Lenses())
        EXPECT_EQ(l.model, 1) << l.lensName.toStdString();
}
}  // namespace
