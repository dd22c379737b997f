// ZException, its where-texts and the helpers that word failures of the image code.
#include "core/CaughtException.h"
#include "core/ZException.h"
#include "imagekit/TestFiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Builds the expected path in the same form as the messages, whatever folder the tests run from. A
// relative path is joined to the current directory, an absolute one comes back unchanged, and the
// file need not exist.
std::string Absolute(const std::string& path)
{
    return QDir::current().absoluteFilePath(QString::fromStdString(path)).toStdString();
}
}  // namespace

TEST(ZException, CarriesMessageAndWhereTextThroughCopies)
{
    // ZTHROW records the line it stands on, which is the next one, hence the + 1. A line inserted
    // between the two breaks the comparison.
    const int line = __LINE__ + 1;
    const ZException e = Caught([] { ZTHROW("Invalid Bitmap"); });
    EXPECT_STREQ(e.what(), "Invalid Bitmap");
    EXPECT_EQ(std::string(e.where()),
              "File: \"tests/core/ZExceptionTest.cpp\" Line: " + std::to_string(line));
    // ZWHERE and __LINE__ have to stay on one source line, or the two numbers differ.
    EXPECT_EQ(ZWHERE, "File: \"tests/core/ZExceptionTest.cpp\" Line: " + std::to_string(__LINE__));

    // Here the where-text is given by hand, so it is a plain tag instead of a file and line.
    // Reading the message through the std::runtime_error reference shows that a handler for the
    // base class gets it too.
    const ZException tagged("message", "ID_Read");
    const std::runtime_error& base = tagged;
    EXPECT_STREQ(base.what(), "message");
    const ZException copy(tagged);
    EXPECT_STREQ(copy.where(), "ID_Read");
    EXPECT_STREQ(ZException("m", "").where(), "");
}

TEST(ThrowGflError, NamesEveryCode)
{
    // Code 0 stands for success: the call returns even though a path and a where-text are given.
    EXPECT_NO_THROW(ThrowGflError(0, "picture.jpg", "ID_Read"));
    // The numbering has gaps: 8, 9 and -1 all give the unknown name, while 10 and 50 have names of
    // their own.
    const std::vector<std::pair<int, const char*>> cases = {
        {1, "GFL_ERROR_FILE_OPEN"},        {2, "GFL_ERROR_FILE_READ"},
        {3, "GFL_ERROR_FILE_CREATE"},      {4, "GFL_ERROR_FILE_WRITE"},
        {5, "GFL_ERROR_NO_MEMORY"},        {6, "GFL_ERROR_UNKNOWN_FORMAT"},
        {7, "GFL_ERROR_BAD_BITMAP"},       {8, "GFL_UNKNOWN_ERROR"},
        {9, "GFL_UNKNOWN_ERROR"},          {10, "GFL_ERROR_BAD_FORMAT_INDEX"},
        {50, "GFL_ERROR_BAD_PARAMETERS"},  {-1, "GFL_UNKNOWN_ERROR"},
    };
    for (const auto& [code, name] : cases)
    {
        // A lambda cannot capture a structured binding directly in C++17, so the code is copied
        // into a capture of its own. The empty path keeps the message to a single line.
        const ZException e = Caught([code = code] { ThrowGflError(code, "", "Convert"); });
        EXPECT_EQ(std::string(e.what()), std::string("Error GFL : \"") + name + "\"") << code;
        EXPECT_STREQ(e.where(), "Convert");
    }
}

TEST(ThrowGflError, NamesTheAbsolutePathOnASecondLine)
{
    // The accented letter checks that the path passes through QString and back as UTF-8 without
    // loss.
    const ZException relative = Caught([] { ThrowGflError(2, "pictures/é.jpg", "ID_Read"); });
    EXPECT_EQ(std::string(relative.what()),
              "Error GFL : \"GFL_ERROR_FILE_READ\"\nFile : \"" + Absolute("pictures/é.jpg") + "\"");
    const ZException absolute = Caught([] { ThrowGflError(1, "/data/a.tif", ""); });
    EXPECT_EQ(std::string(absolute.what()),
              "Error GFL : \"GFL_ERROR_FILE_OPEN\"\nFile : \"/data/a.tif\"");
}

namespace
{
// Marks every text it is asked for and records the contexts.
class MarkingTranslator : public QTranslator
{
public:
    // Mutable because translate() is const in QTranslator but has to record each request.
    mutable std::vector<std::string> contexts;
    // The base class counts as empty until a translation file is loaded. This one makes its texts
    // in translate(), so it reports that it has some.
    bool isEmpty() const override { return false; }
    // The angle brackets show where each translated text begins and ends. Anything outside them in
    // a message was added without translation.
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        contexts.push_back(context);
        return QStringLiteral("<") + QString::fromUtf8(sourceText) + QStringLiteral(">");
    }
};
}  // namespace

TEST(ZExceptionMessages, AreTranslatedInTheirContext)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    // installTranslator() needs an application object, and QCoreApplication keeps referring to
    // argc and argv, so both are declared before it and outlive it.
    QCoreApplication app(argc, argv);
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);

    const fs::path dir = testfiles::TempFolder();
    // A regular file used as if it were a folder: nothing can be created below it, whatever rights
    // the user has.
    const std::string blocker = (dir / "file").string();
    std::ofstream(blocker) << "x";

    // Two pairs of brackets: the error and the file line are translated separately and joined by a
    // bare line break.
    EXPECT_STREQ(Caught([] { ThrowGflError(4, "/a/b.png", ""); }).what(),
                 "<Error GFL : \"GFL_ERROR_FILE_WRITE\">\n<File : \"/a/b.png\">");
    // The leading line break stands outside the brackets, so it is not part of the text to
    // translate.
    EXPECT_STREQ(Caught([] { ThrowIfFileNotFound("/no/such", ""); }).what(),
                 "\n<File \"/no/such\" is not found>");
    EXPECT_STREQ(Caught([] { ThrowWriteError("/proc/ort-probe", 1, ""); }).what(),
                 "<Not enough free space on \"/proc\" to finish operation>");
    // With a size of 0 a lack of space cannot be the reason, so the message about the file itself
    // comes up.
    EXPECT_EQ(std::string(Caught([&] { ThrowWriteError(blocker + "/x.jpg", 0, ""); }).what()),
              "<Cannot write into file \"" + blocker + "/x.jpg\">");

    QCoreApplication::removeTranslator(&translator);
    // Without this check the loop below would pass on an empty list, that is, when no text reached
    // the translator at all.
    ASSERT_FALSE(translator.contexts.empty());
    // Qt finds a translation by context and source text together, so a text requested under
    // another context would stay untranslated.
    for (const std::string& context : translator.contexts)
        EXPECT_EQ(context, "ZException");
}

TEST(ThrowIfFileNotFound, AcceptsFilesAndFoldersAndNamesTheMissingPath)
{
    const fs::path dir = testfiles::TempFolder();
    // The unnamed stream is destroyed at the end of the statement, so the file is written and
    // closed before the check that follows.
    std::ofstream(dir / "a.jpg") << "x";
    EXPECT_NO_THROW(ThrowIfFileNotFound((dir / "a.jpg").string(), "Read"));
    EXPECT_NO_THROW(ThrowIfFileNotFound(dir.string(), "Read"));

    const ZException e = Caught([] { ThrowIfFileNotFound("missing/b.jpg", "ID_ReadReduced"); });
    EXPECT_EQ(std::string(e.what()), "\nFile \"" + Absolute("missing/b.jpg") + "\" is not found");
    EXPECT_STREQ(e.where(), "ID_ReadReduced");
}

TEST(FreeSpace, CountsWhatAnOrdinaryUserCanWrite)
{
    // -1 means unknown and has to stay distinct from 0, which means full. A null path counts as
    // unknown too.
    EXPECT_EQ(GetFreeBytes("/no/such/folder"), -1);
    EXPECT_EQ(GetFreeBytes(nullptr), -1);
    EXPECT_EQ(GetFreeBytes("/proc"), 0);  // a file system without free blocks

    const std::string tmp = fs::temp_directory_path().string();
    struct statvfs st;
    ASSERT_EQ(statvfs(tmp.c_str(), &st), 0);
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. f_bfree would also
    // include the super-user's reserve.
    const double expected = double(st.f_bavail) * double(st.f_frsize);
    // Other processes may write to the disk between the two queries, so a difference of up to 64
    // MiB is accepted.
    EXPECT_NEAR(double(GetFreeBytes(tmp.c_str())), expected, 64.0 * 1024 * 1024);

    // A disk whose only free blocks are the super-user's reserve is full: the
    // failed save names the free space, not the kit's write error.
    SetFreeSpaceQuery([](const char*, struct statvfs* out) {
        // Clears the fields that are not set below, so none holds an indeterminate value.
        std::memset(out, 0, sizeof *out);
        out->f_frsize = 4096;
        out->f_bfree = 100000;  // the reserve
        out->f_bavail = 0;
        return 0;
    });
    // By f_bfree there would be 4096 * 100000 = 409600000 bytes, but by f_bavail there are 0 *
    // 4096 = 0, so even the single byte asked for below does not fit.
    const int64_t reserved = GetFreeBytes(tmp.c_str());
    const std::string target = (fs::path(tmp) / "a.jpg").string();
    const ZException e = Caught([&] { ThrowWriteError(target, 1, "Write"); });
    // The replacement has to end before the last checks. With it still set, /no/such/folder would
    // read as 0 free bytes instead of unknown, and the INT64_MAX check would fail.
    SetFreeSpaceQuery(nullptr);
    EXPECT_EQ(reserved, 0);
    // The message names the target's folder as an absolute path, not the file that was to be
    // written.
    EXPECT_EQ(std::string(e.what()),
              "Not enough free space on \"" + fs::path(Absolute(target)).parent_path().string() +
                  "\" to finish operation");

    EXPECT_TRUE(HasEnoughFreeSpace("/proc/picture.tif", 0));  // equal is enough
    // The picture does not exist, so the folder must be what is queried: asking about the file
    // itself would give unknown, and unknown counts as enough.
    EXPECT_FALSE(HasEnoughFreeSpace("/proc/picture.tif", 1));
    EXPECT_TRUE(HasEnoughFreeSpace("/no/such/folder/picture.tif", INT64_MAX));  // unknown
}

TEST(ThrowWriteError, ExplainsAFailedSave)
{
    const fs::path dir = testfiles::TempFolder();

    // Free space first: /proc has none.
    const ZException full = Caught([] { ThrowWriteError("/proc/ort-probe.jpg", 1, "ID_WriteToCache"); });
    EXPECT_STREQ(full.what(), "Not enough free space on \"/proc\" to finish operation");
    EXPECT_STREQ(full.where(), "ID_WriteToCache");

    // A size equal to the free bytes fits; the file still cannot be made there.
    EXPECT_STREQ(Caught([] { ThrowWriteError("/proc/ort-probe.jpg", 0, ""); }).what(),
                 "Cannot write into file \"/proc/ort-probe.jpg\"");

    // Unknown free space skips that test.
    EXPECT_STREQ(Caught([] { ThrowWriteError("/no/such/folder/a.jpg", INT64_MAX, ""); }).what(),
                 "Cannot write into file \"/no/such/folder/a.jpg\"");

    // A file where a folder should be.
    std::ofstream(dir / "file") << "x";
    const std::string blocked = (dir / "file" / "a.jpg").string();
    EXPECT_EQ(std::string(Caught([&] { ThrowWriteError(blocked, 10, ""); }).what()),
              "Cannot write into file \"" + blocked + "\"");
}

TEST(ThrowWriteError, ReturnsForWritableTargetsAndLeavesNothingBehind)
{
    const fs::path dir = testfiles::TempFolder();
    const fs::path existing = dir / "kept.jpg";
    std::ofstream(existing) << "picture";
    // The call returns when it finds no reason for the failure, so a caller must expect the code
    // after it to run.
    EXPECT_NO_THROW(ThrowWriteError(existing.string(), 7, ""));
    EXPECT_EQ(fs::file_size(existing), 7u);  // opened, not truncated

    const fs::path missing = dir / "new.jpg";
    // Trying out a target that does not exist may create it, in which case it has to be deleted
    // again.
    EXPECT_NO_THROW(ThrowWriteError(missing.string(), 7, ""));
    EXPECT_FALSE(fs::exists(missing));
    // Counting the entries also catches a leftover under some other name.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // kept.jpg only
}

TEST(EndsWith, ComparesTailsWithOrWithoutCase)
{
    struct Case
    {
        const char* text;
        const char* suffix;
        bool caseSensitive;
        bool expected;
    };
    // The suffix is compared as plain text, not as a file extension: "jpg" fails on "picture.jpeg"
    // because the last three letters are "peg". An empty suffix matches any text, even an empty
    // one. Ignoring case covers ASCII letters but not the two-byte forms of an accented capital
    // and its small letter, which differ in their last byte.
    const Case cases[] = {
        {"IMG_0001.JPG", ".jpg", false, true},
        {"IMG_0001.JPG", ".jpg", true, false},
        {"IMG_0001.JPG", ".JPG", true, true},
        {"picture.jpeg", "jpg", false, false},
        {"picture.jpe", "jpeg", false, false},
        {"abc", "", true, true},
        {"", "", false, true},
        {"jpg", ".jpg", false, false},  // suffix longer than the text
        {"jpg", "jpg", false, true},
        // UTF-8 bytes (negative as char) compare as they are.
        {"Caf\xC3\xA9.TIF", "\xC3\xA9.tif", false, true},
        {"Caf\xC3\x89", "\xC3\xA9", false, false},
        {"\xFF\xFE", "\xFF\xFE", false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EndsWith(c.text, c.suffix, c.caseSensitive), c.expected)
            << '"' << c.text << "\" / \"" << c.suffix << "\" " << c.caseSensitive;
}

namespace
{
// Record() has no state of its own and collects here. The userData pointer is kept as a mark of
// which registration was in force; it is not dereferenced.
std::vector<std::pair<int, void*>> g_reports;
void Record(int value, void* userData)
{
    g_reports.emplace_back(value, userData);
}
}  // namespace

TEST(ProgressHook, ForwardsToTheStoredCallback)
{
    ReportProgress(1);  // nothing stored yet: no effect
    int a = 0, b = 0;
    SetProgressCallback(Record, &a);
    ReportProgress(5);
    // A second registration replaces the first, so 7 arrives once, with &b, and not with &a as
    // well.
    SetProgressCallback(Record, &b);
    ReportProgress(7);
    SetProgressCallback(nullptr, nullptr);
    ReportProgress(9);
    const std::vector<std::pair<int, void*>> expected = {{5, &a}, {7, &b}};
    // Comparing the whole list also proves that 1, sent before any registration, and 9, sent after
    // the callback was taken away, left no trace.
    EXPECT_EQ(g_reports, expected);
}
