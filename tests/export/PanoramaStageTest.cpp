// The export's panorama stage on real pictures: the level choice, the names
// written and entered in the maps, the JPEG sizes and quality read back from
// the files, tiles that reassemble into their level, progress and cancel
// (also on several threads, label threads), and a failing write.
#include "ExportFixtures.h"
#include "imagekit/TestFiles.h"

#include "core/ZException.h"
#include "export/ExportLevels.h"
#include "export/ExportProgress.h"
#include "export/PanoramaStage.h"
#include "imagefiles/ImageDef.h"
#include "model/CubeFace.h"
#include "model/ORTProject.h"
#include "ZImage/ZImage.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

::testing::Environment* const kCache = ::testing::AddGlobalTestEnvironment(new CacheEnvironment);

// Width and height from the JPEG's frame header; (0, 0) when there is none.
QSize JpegSize(const QString& path)
{
    // The scan walks the segments from marker to marker. It starts at offset 2, past the two-byte
    // start-of-image marker, which has no length field. The loop bound i + 9 < size keeps the
    // furthest read, b[i + 8], inside the file, so a truncated picture ends the loop.
    const std::vector<uint8_t> b = testfiles::ReadFile(path.toStdString());
    for (size_t i = 2; i + 9 < b.size();)
    {
        if (b[i] != 0xFF)
            return {};
        const uint8_t marker = b[i + 1];
        // The big-endian length counts its own two bytes but not the two of the marker, so 2 +
        // length lands on the next marker. A first segment of length 16 moves i from 2 to 20.
        const size_t length = size_t(b[i + 2]) << 8 | b[i + 3];
        // These are the baseline, extended and progressive frame headers. After the length and a
        // precision byte they store the height first and then the width, hence the swapped offsets
        // in the QSize.
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2)
            return QSize(b[i + 7] << 8 | b[i + 8], b[i + 5] << 8 | b[i + 6]);
        i += 2 + length;
    }
    return {};
}

QStringList Sorted(QStringList names)
{
    // The list is taken by value, so the caller's order is kept. The sort is case-sensitive like
    // the key order of a QMap, which lets the result be compared directly with keys().
    names.sort();
    return names;
}

QStringList FolderNames(const QString& folder)
{
    return Sorted(QDir(folder).entryList(QDir::Files));
}

// One run of the stage over its own project and folder.
struct StageRun
{
    explicit StageRun(bool embed = false)
    {
        project.Embed = embed;
        folder = QString::fromStdString(testfiles::TempFolder().string());
    }

    ORTPano* add(const QString& picture, int faceWidth, double hfov = 360, double vfov = 180)
    {
        auto* pano = new ORTPano(picture);
        pano->HFov = hfov;
        pano->VFov = vfov;
        pano->FaceWidth = faceWidth;
        // The count is read before addPano, so the first panorama becomes tour0 and the second
        // tour1. The expected names throughout the tests rest on this order.
        pano->exportKey = QString("tour%1").arg(project.panos.size());
        project.addPano(pano);
        return pano;
    }

    bool run()
    {
        // Without embedding, fileMap is passed for both picture maps, so previews and tiles share
        // it and previewMap stays empty. With embedding the previews go to previewMap. The stage
        // fills the members of this struct, and the tests read them after the run.
        PanoramaStage stage{project, "tourdata/", fileMap, project.Embed ? previewMap : fileMap, byteMap, folder,
                            written, cancel, progress};
        return writePanoramaPictures(stage);
    }

    // Every file of the folder was written by the stage, and every path written is there.
    void expectWrittenIsFolder() const
    {
        QStringList paths;
        for (const QString& name : FolderNames(folder))
            paths << folder + "/" + name;
        // A QSet has no order, so its values are sorted before the comparison. The equality works
        // both ways: an unreported file fails it, and so does a reported path that is not on disk.
        EXPECT_EQ(Sorted(written.values()), paths);
    }

    QSize size(const QString& destination) const { return JpegSize(fileMap.value(destination)); }

    ORTProject project;
    // Destination name in the tour, such as tour0/0.jpg, to the path of the file on disk.
    QMap<QString, QString> fileMap;
    QMap<QString, QString> previewMap;
    // Destination name to content held in memory. The tour's XML lands here and not in the folder.
    QMap<QString, QByteArray> byteMap;
    QSet<QString> written;
    // Atomic because it can be set from a progress handler while several threads are making tiles.
    std::atomic<bool> cancel{false};
    ExportProgress progress;
    QString folder;
};

struct LevelCase
{
    bool full;
    QSize picture;  // full sphere: face width x face width
    bool embed;
    int levelCount;
    int tileSize;
};

TEST(PanoramaStage, LevelChoice)
{
    // Without embedding, each level doubles the one below, and levels are added until the tile is
    // at most 1024: 2049 needs three, with tiles of 2049 / 4 rounded up to 513. Partial pictures
    // go by the shorter side, so 8000x2000 gives two levels of 1000, while a width up to 1024
    // gives level count 0, a single untiled picture. Embedding allows at most one level, with
    // tiles up to 2879.
    const LevelCase cases[] = {
        {true, {1024, 1024}, false, 1, 1024}, {true, {1025, 1025}, false, 2, 513},
        {true, {2048, 2048}, false, 2, 1024}, {true, {2049, 2049}, false, 3, 513},
        {true, {4096, 4096}, false, 3, 1024}, {true, {5000, 5000}, false, 4, 625},
        {true, {128, 128}, false, 1, 128},    {true, {5000, 5000}, true, 1, 2879},
        {true, {1000, 1000}, true, 1, 1000},  {false, {3000, 800}, false, 1, 800},
        {false, {8000, 2000}, false, 2, 1000}, {false, {1024, 300}, false, 0, 1024},
        {false, {300, 3000}, false, 1, 300},  {false, {2880, 1000}, true, 1, 2879},
        {false, {2879, 1000}, true, 0, 2879},
    };
    for (const LevelCase& c : cases)
    {
        SCOPED_TRACE(QString("%1 %2x%3 embed %4").arg(c.full).arg(c.picture.width()).arg(c.picture.height()).arg(c.embed).toStdString());
        const ExportLevels levels = c.full ? fullSphereLevels(c.picture.width(), c.embed)
                                           : partialLevels(c.picture, c.picture.width(), c.embed);
        EXPECT_EQ(levels.levelCount, c.levelCount);
        EXPECT_EQ(levels.tileSize, c.tileSize);
    }
}

// Faces made at once: at most the threads, in equal batches, and while more
// than one, their pixels with each one's halved copy (a quarter, odd sides
// upwards) within 256 MiB; past that budget one at a time.
TEST(PanoramaStage, FacesAtOnce)
{
    struct Case
    {
        int faceWidth;
        unsigned threads;
        int atOnce;
    };
    // Equal batches of six faces mean 1, 2, 3 or 6 at once, so 4 or 5 threads still give 3. Width
    // 4000 takes 60,000,000 bytes a face: six would need 360 million, over the 268,435,456
    // allowed, and three need 180 million. At 5000 a face takes 93,750,000 bytes, so three are too
    // many and two fit.
    const Case cases[] = {
        {64, 1, 1},    {64, 2, 2},    {64, 4, 3},    {64, 5, 3},   {64, 6, 6},   {64, 8, 6},
        {3000, 3, 3},  {4000, 8, 3},  {5000, 8, 2},  {5000, 2, 2}, {5000, 1, 1},
        // Two faces of 5982 take 268,382,430 bytes, of 5983 268,490,118.
        {5982, 8, 2},  {5983, 8, 1},  {6000, 8, 1},  {20000, 8, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "face width " << c.faceWidth << " threads " << c.threads);
        const int atOnce = facesAtOnce(c.faceWidth, c.threads);
        EXPECT_EQ(atOnce, c.atOnce);
        // 64-bit arithmetic keeps the check itself from overflowing: six faces of 20000 would be
        // 9,000,000,000 bytes.
        const int64_t w = c.faceWidth, half = (w + 1) / 2;
        // A single face may exceed the budget, since there is no smaller batch. One face of 20000
        // takes 1.5 billion bytes.
        if (atOnce > 1)
        {
            EXPECT_LE(atOnce * (w * w + half * half) * 3, int64_t(256) << 20);
        }
    }
}

TEST(PanoramaStage, SingleFaces)
{
    StageRun run;
    ORTPano* pano = run.add(CodedPicture(2048, 1024), 1024);
    ASSERT_TRUE(run.run());
    EXPECT_EQ(pano->levelCount, 1);
    EXPECT_EQ(pano->tileSize, 1024);
    // One level of one tile needs no level or tile numbers, so each face is one file. The folder
    // is flat: the slash of the destination name becomes an underscore on disk, and tour0.jpg is
    // the preview.
    EXPECT_EQ(FolderNames(run.folder), QStringList({"tour0.jpg", "tour0_0.jpg", "tour0_1.jpg", "tour0_2.jpg",
                                                    "tour0_3.jpg", "tour0_4.jpg", "tour0_5.jpg"}));
    EXPECT_EQ(run.fileMap.keys(), QStringList({"tour0/0.jpg", "tour0/1.jpg", "tour0/2.jpg", "tour0/3.jpg",
                                               "tour0/4.jpg", "tour0/5.jpg", "tour0/preview.jpg"}));
    EXPECT_TRUE(run.previewMap.isEmpty());
    for (int f = 0; f < 6; ++f)
    {
        const QString path = run.fileMap.value(QString("tour0/%1.jpg").arg(f));
        EXPECT_EQ(path, run.folder + QString("/tour0_%1.jpg").arg(f));
        EXPECT_EQ(JpegSize(path), QSize(1024, 1024));
        // JpegQuality 10 is JPEG quality 84.
        EXPECT_EQ(testfiles::FirstLuminanceStep(testfiles::ReadFile(path.toStdString())), 5);
    }
    EXPECT_EQ(run.size("tour0/preview.jpg"), QSize(800, 400));
    EXPECT_EQ(run.byteMap.keys(), QStringList({"tour0.xml"}));
    EXPECT_TRUE(run.byteMap.value("tour0.xml").contains("tour0/0.jpg"));
    run.expectWrittenIsFolder();
}

TEST(PanoramaStage, TiledFaces)
{
    StageRun run;
    // A face of 1025 is the smallest that needs two levels. Level 1 is the full face, cut into 513
    // + 512 each way, and level 0 is the face halved and rounded up to 513, which fits one tile.
    ORTPano* pano = run.add(CodedPicture(2048, 1024), 1025);
    pano->MaxPreviewSize = 801;
    ASSERT_TRUE(run.run());
    EXPECT_EQ(pano->levelCount, 2);
    EXPECT_EQ(pano->tileSize, 513);
    // The odd limit shows the rounding: half of 801 is 400.5, and the height drops to 400.
    EXPECT_EQ(run.size("tour0/preview.jpg"), QSize(801, 400));
    QStringList names{"tour0/preview.jpg"};
    for (int f = 0; f < 6; ++f)
    {
        const QString face = QString("tour0/%1/").arg(f);
        names << face + "0/0_0.jpg" << face + "1/0_0.jpg" << face + "1/0_1.jpg" << face + "1/1_0.jpg"
              << face + "1/1_1.jpg";
        // Row first, then column, in the name.
        EXPECT_EQ(run.size(face + "1/0_0.jpg"), QSize(513, 513));
        EXPECT_EQ(run.size(face + "1/0_1.jpg"), QSize(512, 513));
        EXPECT_EQ(run.size(face + "1/1_0.jpg"), QSize(513, 512));
        EXPECT_EQ(run.size(face + "1/1_1.jpg"), QSize(512, 512));
        EXPECT_EQ(run.size(face + "0/0_0.jpg"), QSize(513, 513));
        EXPECT_EQ(run.fileMap.value(face + "1/1_0.jpg"), run.folder + QString("/tour0_%1_1_1_0.jpg").arg(f));
    }
    EXPECT_EQ(run.fileMap.keys(), Sorted(names));
    // Six faces of 1 + 4 tiles each, and the preview.
    EXPECT_EQ(FolderNames(run.folder).size(), 31);
    run.expectWrittenIsFolder();
}

struct PartialCase
{
    QSize picture;
    bool embed;
    // Expected tiles: destination name -> size.
    std::vector<std::pair<QString, QSize>> tiles;
};

TEST(PanoramaStage, PartialPictures)
{
    // A partial picture has no face number, so the first number after the key is the level. The
    // last column takes what is left: 3000 - 3 * 800 = 600, and with embedding 2880 - 2879 leaves
    // a tile one pixel wide. The 1000 wide picture stays whole and is named without level or tile.
    const PartialCase cases[] = {
        {{3000, 800},
         false,
         {{"tour0/0/0_0.jpg", {800, 800}}, {"tour0/0/0_1.jpg", {800, 800}}, {"tour0/0/0_2.jpg", {800, 800}},
          {"tour0/0/0_3.jpg", {600, 800}}}},
        {{2880, 1000}, true, {{"tour0/0/0_0.jpg", {2879, 1000}}, {"tour0/0/0_1.jpg", {1, 1000}}}},
        {{1000, 500}, false, {{"tour0/0.jpg", {1000, 500}}}},
    };
    for (const PartialCase& c : cases)
    {
        SCOPED_TRACE(c.picture.width());
        StageRun run(c.embed);
        run.add(CodedPicture(c.picture.width(), c.picture.height()), c.picture.width(), 270, 90);
        ASSERT_TRUE(run.run());
        QStringList names;
        for (const auto& tile : c.tiles)
        {
            names << tile.first;
            EXPECT_EQ(run.size(tile.first), tile.second) << tile.first.toStdString();
        }
        // An embedded preview is entered in the other map but is still written to the folder, so
        // the check of written files holds in both cases.
        if (!c.embed)
            names << "tour0/preview.jpg";
        EXPECT_EQ(run.fileMap.keys(), Sorted(names));
        EXPECT_EQ(run.previewMap.keys(), c.embed ? QStringList({"tour0/preview.jpg"}) : QStringList());
        run.expectWrittenIsFolder();
    }
}

// The tiles of each level, placed by their row_col names, give the level's
// picture back: the picture itself, then halved.
TEST(PanoramaStage, TilesReassemble)
{
    StageRun run;
    const QString file = CodedPicture(8000, 2000);
    // The picture covers the full 360 degrees across but only 90 in height, so it is treated as
    // partial: tiles without faces, cut from the picture itself.
    ORTPano* pano = run.add(file, 8000, 360, 90);
    ASSERT_TRUE(run.run());
    EXPECT_EQ(pano->levelCount, 2);
    EXPECT_EQ(pano->tileSize, 1000);
    ZImage expected;
    expected.ID_Read(file.toStdString(), false);
    struct Level
    {
        int number, columns, rows;
    };
    // The larger level must come first, because expected is halved in place when level 0 is
    // reached and the full picture is gone afterwards.
    for (const Level level : {Level{1, 8, 2}, Level{0, 4, 1}})
    {
        SCOPED_TRACE(level.number);
        if (level.number == 0)
            expected.ResizeInPlace(4000, 1000, 1);
        QStringList names;
        double error = 0;
        for (int r = 0; r < level.rows; ++r)
            for (int c = 0; c < level.columns; ++c)
            {
                const QString name = QString("tour0/%1/%2_%3.jpg").arg(level.number).arg(r).arg(c);
                names << name;
                ZImage tile;
                tile.ID_Read(run.fileMap.value(name).toStdString(), false);
                ASSERT_EQ(tile.width(), 1000);
                ASSERT_EQ(tile.height(), 1000);
                // A step of 7 visits 0 to 994, which is 143 positions each way, the 143.0 in the
                // divisor below. It keeps the pixel comparison short while still touching every
                // part of a tile.
                for (int y = 0; y < 1000; y += 7)
                    for (int x = 0; x < 1000; x += 7)
                        for (int k = 0; k < 3; ++k)
                            error += std::abs(tile.getData(x, y)[k] - expected.getData(c * 1000 + x, r * 1000 + y)[k]);
            }
        error /= level.rows * level.columns * 143.0 * 143.0 * 3;
        // The mean difference per channel leaves room for JPEG loss and resampling. Swapped rows
        // and columns or a shifted tile would compare different parts of the picture.
        EXPECT_LT(error, 4.0);
        for (const QString& name : names)
            EXPECT_TRUE(run.fileMap.contains(name)) << name.toStdString();
    }
    // Sixteen tiles of level 1, four of level 0 and the preview. The exact count rules out stray
    // entries that the loop above would not notice.
    EXPECT_EQ(run.fileMap.size(), 8 * 2 + 4 + 1);
}

TEST(PanoramaStage, MapsAndNamesOfTwoPanoramas)
{
    for (bool embed : {false, true})
    {
        SCOPED_TRACE(embed);
        StageRun run(embed);
        run.add(CodedPicture(2048, 1024), 512);
        // Not quite 360 wide: a partial panorama, one picture, no faces.
        ORTPano* partial = run.add(CodedPicture(1000, 500), 1000, 359.9, 180);
        ASSERT_FALSE(partial->isFullSphere());
        ASSERT_TRUE(run.run());
        EXPECT_EQ(partial->levelCount, 0);
        const QStringList previews{"tour0/preview.jpg", "tour1/preview.jpg"};
        QStringList data{"tour1/0.jpg"};
        for (int f = 0; f < 6; ++f)
            data << QString("tour0/%1.jpg").arg(f);
        if (embed)
        {
            EXPECT_EQ(run.previewMap.keys(), previews);
            EXPECT_EQ(run.fileMap.keys(), Sorted(data));
        }
        else
        {
            EXPECT_TRUE(run.previewMap.isEmpty());
            EXPECT_EQ(run.fileMap.keys(), Sorted(data + previews));
        }
        // The single picture gets a file name of its own, since tour1.jpg is the name pattern of
        // the preview in the same flat folder.
        EXPECT_EQ(run.fileMap.value("tour1/0.jpg"), run.folder + "/tour1view.jpg");
        // Two previews, six faces and one partial picture. Embedding changes the maps but not the
        // files.
        EXPECT_EQ(FolderNames(run.folder).size(), 2 + 6 + 1);
        EXPECT_EQ(run.byteMap.keys(), QStringList({"tour0.xml", "tour1.xml"}));
        run.expectWrittenIsFolder();
    }
}

// Records the progress signals, label and values in order.
struct ProgressLog
{
    explicit ProgressLog(StageRun& run)
    {
        // A direct connection runs the handler inside the emit, on the emitting thread. The test
        // runs no event loop, so a queued one would not deliver during the run. The lambda holds
        // this, so the log must stay in place while signals can still come, and events has no lock
        // of its own.
        QObject::connect(&run.progress, &ExportProgress::setProgressLabelText, &run.progress,
                         [this](const QString& text) { events << "label " + text; }, Qt::DirectConnection);
        QObject::connect(&run.progress, &ExportProgress::setProgressValue, &run.progress,
                         [this](int v) { events << QString::number(v); }, Qt::DirectConnection);
    }
    QStringList events;
};

TEST(PanoramaStage, Progress)
{
    StageRun run;
    run.add(CodedPicture(2048, 1024), 256);
    run.add(CodedPicture(1000, 500), 500, 180, 90);
    ProgressLog log(run);
    ASSERT_TRUE(run.run());
    // Each panorama takes seven steps after the initial 1. The first reports 2 and then one value
    // per face, 3 to 8. The second has no faces, so after 9 its one picture advances by six at
    // once, to 15.
    EXPECT_EQ(log.events, QStringList({"1", "label coded-2048x1024", "2", "3", "4", "5", "6", "7", "8",
                                       "label coded-1000x500", "9", "15"}));
}

// The cube faces' thread setting for one scope.
struct FaceThreads
{
    // The old count is read in the initializer, before the body overwrites it. The setting is
    // shared by the whole process, so the destructor restores it even when an ASSERT leaves the
    // test early.
    explicit FaceThreads(int threads) : saved(CubeFace::threadCount()) { CubeFace::setThreadCount(threads); }
    ~FaceThreads() { CubeFace::setThreadCount(saved); }
    const int saved;
};

QStringList FaceTiles(int face)
{
    QStringList names;
    // The five tiles of one face of width 1025: one for level 0 and four for level 1.
    for (const char* tile : {"0/0_0", "1/0_0", "1/0_1", "1/1_0", "1/1_1"})
        names << QString("tour0/%1/%2.jpg").arg(face).arg(tile);
    return names;
}

// A cancel given when the first face is reported: on one thread nothing of
// the next face is made; on four, no tile starts past those the other three
// threads hold at that moment.
TEST(PanoramaStage, CancelAtTheNextTile)
{
    for (int threads : {1, 4})
    {
        SCOPED_TRACE(threads);
        const FaceThreads setting(threads);
        StageRun run;
        ORTPano* pano = run.add(CodedPicture(2048, 1024), 1025);
        ProgressLog log(run);
        int filesAtCancel = -1;
        QObject::connect(&run.progress, &ExportProgress::setProgressValue, &run.progress,
                         [&](int v) {
                             // Value 1 opens the run and 2 comes before the faces, so 3 is the
                             // report of the first finished face.
                             if (v != 3)
                                 return;
                             // The cancel must be set before the files are counted. Then a tile
                             // missing from the count can only be one that another thread had
                             // already begun. Counting first would let new tiles start in between
                             // and break the bound below.
                             run.cancel = true;
                             filesAtCancel = QDir(run.folder).entryList({"*.jpg"}, QDir::Files).size();
                         },
                         Qt::DirectConnection);
        EXPECT_FALSE(run.run());
        EXPECT_EQ(log.events, QStringList({"1", "label coded-2048x1024", "2", "3"}));
        const QStringList names = run.fileMap.keys();
        const QStringList first = Sorted(FaceTiles(0) + QStringList{"tour0/preview.jpg"});
        // With four threads some tiles of other faces may also be finished, so only the presence
        // of the first face and the preview is certain.
        for (const QString& name : first)
            EXPECT_TRUE(names.contains(name)) << name.toStdString();
        if (threads == 1)
        {
            EXPECT_EQ(names, first);
        }
        // On one thread this allows no further file, on four at most three, one for each other
        // thread.
        EXPECT_LE(FolderNames(run.folder).size(), filesAtCancel + threads - 1);
        EXPECT_LT(names.size(), 1 + 6 * 5);
        // The XML is not made for a cancelled panorama, although its level count is already set.
        // The files finished so far stay on disk and are all listed in written.
        EXPECT_TRUE(run.byteMap.isEmpty());
        EXPECT_EQ(pano->levelCount, 2);
        run.expectWrittenIsFolder();
    }
}

TEST(PanoramaStage, FailingWriteGivesEverythingBack)
{
    // Both ways through the stage are tried, cube faces and a single partial picture, since each
    // makes its pictures differently.
    for (bool full : {false, true})
    {
        SCOPED_TRACE(full);
        StageRun run;
        // A regular file where the folder should be.
        const QString blocker = run.folder + "/blocker";
        testfiles::WriteFile(blocker.toStdString(), {1, 2, 3});
        // No file can be created below a regular file, so every write fails whatever the rights of
        // the user running the test.
        run.folder = blocker;
        ORTPano* pano = full ? run.add(CodedPicture(2048, 1024), 512) : run.add(CodedPicture(1000, 500), 500, 180, 90);
        try
        {
            run.run();
            // ADD_FAILURE records the failure without leaving the test, so the checks below still
            // run.
            ADD_FAILURE() << "no exception";
        }
        catch (const ZException& e)
        {
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf("Cannot write into file"), -1) << e.what();
        }
        EXPECT_TRUE(run.written.isEmpty());
        EXPECT_TRUE(run.fileMap.isEmpty());
        const QSize preview = pano->previewSize();
        bool loaded = false;
        // Starting at -1, the count can only compare equal to 0 if the cache really filled it in.
        int locks = -1;
        if (!full)
        {
            // The cache must still know the version of the picture at preview size, or there would
            // be no lock count to check. Zero locks shows that the exception released what the
            // stage had taken.
            ASSERT_TRUE(ImageDefCache2::Instance()->VersionState(pano->picture, preview.width(), preview.height(),
                                                                 false, &loaded, &locks));
            EXPECT_EQ(locks, 0);
        }
        // The project deletes the panorama: the cache's check needs every lock given back.
    }
}

} // namespace
