// The global databases read from their folder once per run: a folder without
// the files gives one "Can't open" line each and is never tried again. (One
// process per case: the globals load once.)
#include "ImageFilesTestSupport.h"

#include "imagefiles/CameraProperties.h"
#include "imagefiles/ImageDef.h"
#include "imagefiles/LensIDProperties.h"

#include <QDir>

using namespace filestest;

TEST(DatabaseGlobalsTest, MissingFolderIsReportedOnceAndNotRetried)
{
    const std::string folder = TempFolder().string() + "/resources";
    imagefiles::SetDatabaseFolderForTests(Q(folder));
    // The working folder holds a database: it must not be read.
    std::filesystem::current_path(TempFolder());
    std::filesystem::create_directories("resources");
    WriteFile("resources/cameras.txt", {'A', ';', 'B', ';', '1', '\n'});

    MessageCapture capture;
    ImageDef* d = nullptr;
    EXPECT_FALSE(ImageDef::IsAPicture(Q(folder + "/none.jpg"), &d));
    EXPECT_EQ(capture.Count(QStringLiteral("CameraProperties::Initialize: Can't open %1/cameras.txt").arg(Q(folder))), 1);
    EXPECT_EQ(capture.Count(QStringLiteral("LensIDProperties::Initialize: Can't open %1/lensid.txt").arg(Q(folder))), 1);
    EXPECT_EQ(capture.Count("0 cameras in database"), 1);
    EXPECT_EQ(capture.Count("0 lenses in database"), 1);

    // The files appear; the run keeps its empty databases.
    std::filesystem::create_directories(folder);
    WriteFile(folder + "/cameras.txt", {'A', ';', 'B', ';', '1', '\n'});
    EXPECT_FALSE(ImageDef::IsAPicture(Q(folder + "/none.jpg"), &d));
    EXPECT_EQ(cameraProperties.GetCropFactor("A", "B"), -1.0f);
    EXPECT_EQ(capture.Lines().size(), 4) << capture.Lines().join('|').toStdString();
}

TEST(DatabaseGlobalsTest, DefaultFolderIsBesideTheProgram)
{
    imagefiles::SetDatabaseFolderForTests(QString());
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + "/resources";
    EXPECT_EQ(imagefiles::DatabaseFolder(), folder);
}
