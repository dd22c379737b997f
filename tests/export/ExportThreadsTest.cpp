// The export of a tour whose pictures are cut into tiled levels, on one thread
// and on several: the same files to the byte, and a cancel inside the tiles
// that leaves nothing behind. The job runs on the test's thread (label threads:
// also under ThreadSanitizer).
#include "ExportFixtures.h"
#include "JobDoubles.h"

#include "export/THExportFlash.h"
#include "model/CubeFace.h"
#include "model/ORTProject.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace
{
::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new ExportAppEnvironment);
::testing::Environment* const kCache = ::testing::AddGlobalTestEnvironment(new CacheEnvironment);

// Every file under folder, relative, with its bytes.
QMap<QString, QByteArray> Files(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        QFile file(it.next());
        files.insert(QDir(folder).relativeFilePath(file.fileName()),
                     file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

// A full sphere of two levels (faces of 1025, tiles of 513) and a partial
// panorama of two levels (2100 x 1050, tiles of 525), data beside the SWF,
// exported with the cube faces' threads set to threads.
struct TiledTour
{
    TiledTour(const QString& name, int threads) : saved(CubeFace::threadCount())
    {
        CubeFace::setThreadCount(threads);
        folder = QDir::tempPath() + "/" + name;
        QDir().mkpath(folder);
        auto* sphere = new ORTPano(CodedPicture(1024, 512));
        sphere->FaceWidth = 1025;
        auto* partial = new ORTPano(CodedPicture(2400, 1200));
        partial->HFov = 300;
        partial->VFov = 150;
        partial->FaceWidth = 2100;
        project.addPano(sphere);
        project.addPano(partial);
        project.Embed = false;
        job.project = &project;
        job.outputPath = folder + "/tour.swf";
        QObject::connect(&job, &THExportFlash::setProgressValue, [this](int v) { values << v; });
    }
    ~TiledTour() { CubeFace::setThreadCount(saved); }

    const int saved;
    ORTProject project;
    FakeWindow window;
    THExportFlash job{&window};
    QString folder;
    QVector<int> values;
};

TEST(ExportThreads, SameFilesOnOneThreadAndOnEveryCore)
{
    QMap<QString, QByteArray> one;
    for (int threads : {1, 0, 3})
    {
        SCOPED_TRACE(threads);
        TiledTour tour(QString("threads%1").arg(threads), threads);
        tour.job.run();
        ASSERT_EQ(tour.window.errors, "");
        EXPECT_EQ(tour.project.panos[0]->levelCount, 2);
        EXPECT_EQ(tour.project.panos[1]->levelCount, 2);
        const QMap<QString, QByteArray> files = Files(tour.folder);
        // The sphere's 6 x 5 tiles and the partial's 8 + 2, besides the previews and the rest.
        EXPECT_TRUE(files.contains("tourdata/tour0/5/1/1_1.jpg"));
        EXPECT_TRUE(files.contains("tourdata/tour1/1/1_3.jpg"));
        EXPECT_TRUE(files.contains("tourdata/tour1/0/0_1.jpg"));
        if (threads == 1)
            one = files;
        else
            EXPECT_TRUE(files == one) << "keys " << files.keys().join(" ").toStdString();
    }
}

// Cancelled when the first face is reported, with the other faces' tiles on
// their way: no output, no temporary folder, no error, no later step; the
// output folder, made before the run, is still there.
TEST(ExportThreads, CancelInTheTilesLeavesNothingBehind)
{
    for (int threads : {1, 4, 0})
    {
        SCOPED_TRACE(threads);
        TiledTour tour(QString("cancel%1").arg(threads), threads);
        THExportFlash* job = &tour.job;
        QObject::connect(job, &THExportFlash::setProgressValue, [job](int v) { if (v == 3) job->cancel(); });
        tour.job.run();
        EXPECT_EQ(tour.window.errors, "");
        ASSERT_FALSE(tour.values.isEmpty());
        EXPECT_EQ(tour.values.last(), 3);
        // The folder was there before the run: it stays, empty.
        EXPECT_TRUE(QFileInfo(tour.folder).isDir());
        EXPECT_TRUE(QDir(tour.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_TRUE(QDir(QDir::tempPath()).entryList({"ortexport-*"}, QDir::AllEntries).isEmpty());
    }
}

} // namespace
