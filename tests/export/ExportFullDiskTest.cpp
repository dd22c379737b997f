// The export onto full disks (small tmpfs mounts, skipped where none can be
// mounted): at every free space from none to enough, a run either finishes
// with every file whole or fails naming the system's reason, with no file it
// wrote left empty or cut and the earlier tour file kept byte for byte.
#include "ExportFixtures.h"
#include "JobDoubles.h"
#include "SmallDisk.h"

#include "export/THExportFlash.h"
#include "model/ORTProject.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <set>

namespace
{
// The mount namespace first, while the process runs one thread.
struct PrivateMountsEnvironment : ::testing::Environment
{
    void SetUp() override { smalldisk::PrivateMounts(); }
};
::testing::Environment* const kMounts = ::testing::AddGlobalTestEnvironment(new PrivateMountsEnvironment);
::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new ExportAppEnvironment);
::testing::Environment* const kCache = ::testing::AddGlobalTestEnvironment(new CacheEnvironment);

const QByteArray kAbsent = "<absent>";
const QString kNoSpace = "\nNo space left on device";

// Every file under folder, relative, with its bytes; the disk's filler left out.
QMap<QString, QByteArray> Files(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        QFile file(it.next());
        const QString name = QDir(folder).relativeFilePath(file.fileName());
        if (name != "filler")
            files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

bool Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// Everything in the folder removed but the disk's filler.
void Clear(const QString& folder)
{
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        if (entry.fileName() != "filler")
            entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                : QFile::remove(entry.filePath());
}

// A page template of three blocks, small enough for Qt to buffer it whole.
const QString kTemplate = "fulldisk.html";
struct PageTemplate
{
    PageTemplate() : path(QCoreApplication::applicationDirPath() + "/Templates/html/" + kTemplate)
    {
        EXPECT_TRUE(Put(path, "<p>$(SWF)</p>" + QByteArray(12000, 'p')));
    }
    ~PageTemplate() { QFile::remove(path); }
    const QString path;
};

// One full sphere with faces of faceWidth from a detailed picture (JPEG files
// of a few blocks each), a logo the copying copies and the navigation graphics
// it writes from the viewer's resources.
struct DiskTour
{
    DiskTour(const QString& output, int faceWidth)
    {
        auto* sphere = new ORTPano(CodedPicture(1024, 512));
        sphere->FaceWidth = faceWidth;
        project.addPano(sphere);
        project.First = sphere;
        project.logoFile = WriteFile("disk-logo.png", QByteArray(6000, 'l'));
        project.Navigation = true;
        project.Html = kTemplate;
        job.project = &project;
        job.outputPath = output;
    }

    QString run(bool embedXml, bool embed)
    {
        project.EmbedXml = embedXml;
        project.Embed = embed;
        window.errors.clear();
        job.run();
        return window.errors;
    }

    ORTProject project;
    FakeWindow window;
    THExportFlash job{&window};
};

uint64_t Blocks(const QMap<QString, QByteArray>& files, uint64_t blockSize)
{
    uint64_t blocks = 0;
    for (const QByteArray& bytes : files)
        blocks += (uint64_t(bytes.size()) + blockSize - 1) / blockSize;
    return blocks;
}

// The tour file, its page and its documents in a folder on a small disk, the
// data folder elsewhere (a link to a roomy folder). Each file is the earlier
// one or a whole new one; only the documents, which are replaced, may be
// missing after a failure, and the tour file never.
TEST(ExportFullDisk, TheTourFileAndThePageAreWholeOrKept)
{
    const PageTemplate page;
    const QString base = QDir::tempPath() + "/tourfile";
    int successes = 0;
    std::set<std::string> failed;  // the files failures named
    for (const bool embedXml : {true, false})
        for (const bool embed : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "EmbedXml " << embedXml << " Embed " << embed);
            const QString reference = base + QString("/reference%1%2").arg(embedXml).arg(embed);
            QDir().mkpath(reference);
            ASSERT_EQ(DiskTour(reference + "/tour.swf", 64).run(embedXml, embed), "");
            QMap<QString, QByteArray> expected = Files(reference);
            for (const QString& name : expected.keys())
                if (name.startsWith("tourdata/"))
                    expected.remove(name);

            const QString out = base + "/out";
            const smalldisk::SmallDisk disk(out.toStdString(), "size=512k");
            if (!disk.mounted())
                GTEST_SKIP() << disk.why;
            const QString data = base + "/data";
            const uint64_t needed = Blocks(expected, disk.blockSize());
            for (uint64_t free = 0; free <= needed + 1; ++free)
            {
                SCOPED_TRACE(testing::Message() << "free blocks " << free);
                Clear(out);
                QDir(data).removeRecursively();
                QDir().mkpath(data);
                ASSERT_TRUE(QFile::link(data, out + "/tourdata"));
                QMap<QString, QByteArray> earlier = {{"tour.swf", "earlier tour"}, {"tour.html", "earlier page"}};
                if (!embedXml)
                    earlier.insert("tour.xml", "earlier document");
                for (auto it = earlier.cbegin(); it != earlier.cend(); ++it)
                    ASSERT_TRUE(Put(out + "/" + it.key(), it.value()));
                ASSERT_TRUE(disk.leaveFree(free));

                const QString error = DiskTour(out + "/tour.swf", 64).run(embedXml, embed);
                // The data folder's link is not followed.
                const QMap<QString, QByteArray> files = Files(out);
                for (auto it = files.cbegin(); it != files.cend(); ++it)
                    EXPECT_TRUE(it.value() == expected.value(it.key(), kAbsent) ||
                                it.value() == earlier.value(it.key(), kAbsent))
                        << it.key().toStdString() << ": " << it.value().size() << " bytes";
                EXPECT_TRUE(files.contains("tour.swf"));
                if (error.isEmpty())
                {
                    ++successes;
                    EXPECT_TRUE(files == expected);
                    continue;
                }
                EXPECT_TRUE(error.startsWith("Can't create file: " + out + "/") && error.endsWith(kNoSpace))
                    << error.toStdString();
                const QString name = error.mid(QString("Can't create file: " + out + "/").size())
                                         .chopped(kNoSpace.size());
                EXPECT_TRUE(expected.contains(name)) << name.toStdString();
                failed.insert(name.toStdString());
            }
        }
    EXPECT_GT(successes, 0);
    // The disk filled up at a document, the tour file and the page.
    for (const char* name : {"tour0.xml", "tour.swf", "tour.html"})
        EXPECT_EQ(failed.count(name), 1u) << name;
}

// The data folder on a small disk of its own: the pictures the run wrote in
// the system's temporary folder are moved there across file systems, the
// other files copied or written. A failure names the reason, leaves no file
// empty or cut and keeps the earlier tour file.
TEST(ExportFullDisk, DataFilesOnAnotherDiskAreWholeOrMissing)
{
    const PageTemplate page;
    const QString base = QDir::tempPath() + "/datadisk";
    const QString reference = base + "/reference";
    QDir().mkpath(reference);
    ASSERT_EQ(DiskTour(reference + "/tour.swf", 400).run(true, false), "");
    const QMap<QString, QByteArray> expected = Files(reference);
    QMap<QString, QByteArray> expectedData;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (it.key().startsWith("tourdata/"))
            expectedData.insert(it.key().mid(9), it.value());

    const QString out = base + "/out";
    const QString data = out + "/tourdata";
    const smalldisk::SmallDisk disk(data.toStdString(), "size=512k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.why;
    const QString stage = QDir::tempPath() + "/ortexport-";
    int successes = 0, moves = 0;
    const uint64_t needed = Blocks(expectedData, disk.blockSize());
    for (uint64_t free = 0; free <= needed + 1; ++free)
    {
        SCOPED_TRACE(testing::Message() << "free blocks " << free);
        Clear(data);
        ASSERT_TRUE(Put(out + "/tour.swf", "earlier tour"));
        ASSERT_TRUE(disk.leaveFree(free));

        const QString error = DiskTour(out + "/tour.swf", 400).run(true, false);
        const QMap<QString, QByteArray> files = Files(data);
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            EXPECT_TRUE(it.value() == expectedData.value(it.key(), kAbsent))
                << it.key().toStdString() << ": " << it.value().size() << " bytes";
        if (error.isEmpty())
        {
            ++successes;
            EXPECT_TRUE(files == expectedData);
            EXPECT_EQ(Files(out).value("tour.swf"), expected.value("tour.swf"));
            continue;
        }
        EXPECT_TRUE(error.endsWith(kNoSpace)) << error.toStdString();
        EXPECT_TRUE(error.contains(" " + data + "/")) << error.toStdString();
        EXPECT_EQ(Files(out).value("tour.swf"), "earlier tour");
        if (error.startsWith("Can't copy " + stage))
            ++moves;
    }
    EXPECT_GT(successes, 0);
    EXPECT_GT(moves, 0);
}

}  // namespace
