// The export job end to end: the output trees of the four option combinations,
// the SWF's embedded documents, file list and data frames, the page, progress,
// names from the output path, every failure with its text and where-text, the
// temporary stage, cancel at each check point and the views restored.
#include "ExportFixtures.h"
#include "JobDoubles.h"
#include "SmallDisk.h"
#include "StandIns.h"
#include "SwfWalker.h"
#include "ViewerXmlCheck.h"

#include "export/SwfMovie.h"
#include "export/THExportFlash.h"
#include "model/ORTProject.h"
#include "model/ORTSpot.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QResource>

#include <gtest/gtest.h>

#include <zlib.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

// The viewer resources taken away and given back (the macros declare
// functions, so they stand outside any namespace).
void UnregisterStandIns() { Q_CLEANUP_RESOURCE(krpano); }
void RegisterStandInsAgain() { Q_INIT_RESOURCE(krpano); }

namespace
{
::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new ExportAppEnvironment);
::testing::Environment* const kCache = ::testing::AddGlobalTestEnvironment(new CacheEnvironment);

QString Temp() { return QDir::tempPath(); }

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool Put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every entry under folder, relative, sorted; folders end with "/".
QStringList Tree(const QString& folder)
{
    QStringList list;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QString path = it.next();
        list << QDir(folder).relativeFilePath(path) + (it.fileInfo().isDir() ? "/" : "");
    }
    list.sort();
    return list;
}

// A whole folder's contents, names and bytes, to prove it untouched.
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> s;
    for (const QString& name : Tree(folder))
        s.insert(name, name.endsWith('/') ? QByteArray() : ReadAll(folder + "/" + name));
    return s;
}

// The tour SWF read back: the two symbols' data and the data frames.
struct TourSwf
{
    bool ok = false;
    QByteArray xml;
    QByteArray fileList;
    QStringList frames;  // data-frame names in file order
    QMap<QString, QByteArray> data;
};

TourSwf ReadSwf(const QString& path)
{
    TourSwf out;
    const QByteArray bytes = ReadAll(path);
    const swftest::File file = swftest::Read(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    if (!file.ok)
        return out;
    out.ok = true;
    for (const swftest::Tag& tag : file.tags)
    {
        if (tag.code != 87 || tag.body.size() < 6)
            continue;
        const uint32_t id = swftest::Le(tag.body.data(), 2);
        if (id == 1 || id == 2)
        {
            bool ok = false;
            const swftest::Bytes inflated = swftest::Inflate(tag.body.data() + 6, tag.body.size() - 6, &ok);
            const QByteArray b(reinterpret_cast<const char*>(inflated.data()), int(inflated.size()));
            (id == 1 ? out.xml : out.fileList) = ok ? b : QByteArray("<not inflated>");
            continue;
        }
        // Data frame: id, 4 bytes, name length, name, data length, 8 bytes, data.
        const uint8_t* p = tag.body.data();
        if (tag.body.size() < 20)
            continue;
        const size_t nameLength = swftest::Le(p + 6, 2);
        if (nameLength == 0 || tag.body.size() < 20 + nameLength)
            continue;
        const QByteArray name(reinterpret_cast<const char*>(p + 8), int(nameLength));
        const uint32_t length = swftest::Le(p + 8 + nameLength, 4);
        const QString key = QString::fromUtf8(name);
        out.frames << key;
        out.data.insert(key, QByteArray(reinterpret_cast<const char*>(p + 20 + nameLength),
                                        int(std::min<size_t>(length, tag.body.size() - 20 - nameLength))));
    }
    return out;
}

// What one list has and the other lacks, for failure messages.
std::string Difference(const QStringList& actual, const QStringList& expected)
{
    QStringList extra, missing;
    for (const QString& a : actual)
        if (!expected.contains(a))
            extra << a;
    for (const QString& e : expected)
        if (!actual.contains(e))
            missing << e;
    return ("extra: " + extra.join(" ") + "\nmissing: " + missing.join(" ")).toStdString();
}

QString Lint(const QByteArray& xml) { return viewerxml::Xmllint(QString::fromUtf8(xml)); }

// The two-panorama project: a full sphere with a linked polygon (with a
// destination), a point hotspot and a lens flare; a partial panorama with an
// HTML and an object hotspot; a logo, every skin option and a page template.
struct Tour
{
    explicit Tour(int faceWidth = 1025, const QString& folderName = "out")
    {
        folder = Temp() + "/" + folderName;
        QDir().mkpath(folder);
        output = folder + "/tour.swf";

        auto* sphere = new ORTPano(WritePicture("sphere-job.jpg", 512, 256, QColor(30, 120, 200)));
        sphere->FaceWidth = faceWidth;
        auto* partial = new ORTPano(WritePicture("partial-job.jpg", 3000, 800, QColor(200, 120, 30)));
        partial->HFov = 360;
        partial->VFov = 96;
        project.addPano(sphere);
        project.addPano(partial);
        project.First = sphere;

        ORTSpot* link = sphere->addSpot(Points({{0.1, 0.4}, {0.2, 0.4}, {0.2, 0.5}, {0.1, 0.5}}));
        link->setLinkPano(partial, true);
        link->setDestinationYaw(20);
        link->setDestinationPitch(5);
        link->setDestinationFov(70);
        ORTSpot* point = sphere->addSpot(Points({{0.6, 0.5}}));
        point->setObject(WriteFile("arrow.png", "arrow bytes"));
        sphere->addLensflare(QPointF(0.3, 0.2));
        partial->addSpot(Points({{0.3, 0.5}, {0.4, 0.5}, {0.4, 0.6}}))->setUrl("<b>Hall</b>", ORTSpot::Html);
        partial->addSpot(Points({{0.6, 0.5}, {0.7, 0.5}, {0.7, 0.6}}))
            ->setUrl(WriteFile("movie.swf", "object bytes"), ORTSpot::ObjectFile);

        logo = WriteFile("logo.png", "logo bytes");
        project.logoFile = logo;
        project.Navigation = project.FullScreenButton = project.AutoRotation = project.PanoList = true;
        project.Html = "fullscreen.html";
        job.project = &project;
        job.outputPath = output;
        QObject::connect(&job, &THExportFlash::setProgressMaximum, [this](int m) { maximum = m; });
        QObject::connect(&job, &THExportFlash::setProgressValue, [this](int v) { values << v; });
    }

    void run(bool embedXml, bool embed)
    {
        project.EmbedXml = embedXml;
        project.Embed = embed;
        values.clear();
        window.errors.clear();
        job.run();
    }

    QString error() const { return window.errors; }

    ORTProject project;
    FakeWindow window;
    THExportFlash job{&window};
    QString folder;
    QString output;
    QString logo;
    int maximum = -1;
    QVector<int> values;
};

// Names of the fixture's files under the data folder: the skin graphics and
// the logo, the point hotspot's graphic, tour0 a sphere of face width 1025
// (copied: two levels, tile 513, level 0 one tile, level 1 two by two;
// embedded: one picture per face), tour1 a 3000 x 800 partial picture (one
// picture) with its object file.
QStringList DataFiles(bool embed)
{
    QStringList names = {"graphics/", "graphics/btn_autorotation.png", "graphics/btn_closefs.png",
                         "graphics/btn_down.png", "graphics/btn_home.png", "graphics/btn_left.png",
                         "graphics/btn_minus.png", "graphics/btn_openfs.png", "graphics/btn_plus.png",
                         "graphics/btn_right.png", "graphics/btn_up.png", "graphics/combobox.swf",
                         "graphics/flares.jpg", "graphics/logo.png", "graphics/textfield.swf",
                         "spots/", "spots/arrow.png", "tour0/", "tour0/preview.jpg", "tour1/",
                         "tour1/preview.jpg", "tour1/object1.swf", "tour1/0.jpg"};
    for (int f = 0; f < 6 && embed; ++f)
        names << QString("tour0/%1.jpg").arg(f);
    for (int f = 0; f < 6 && !embed; ++f)
    {
        const QString face = QString("tour0/%1/").arg(f);
        names << face << face + "0/" << face + "0/0_0.jpg" << face + "1/";
        for (const char* rc : {"0_0", "0_1", "1_0", "1_1"})
            names << face + "1/" + rc + ".jpg";
    }
    return names;
}

TEST(ExportJob, OutputTreesOfTheFourOptionCombinations)
{
    const QStringList documents = {"tour.xml", "tour0.xml", "tour1.xml"};
    struct Row
    {
        bool embedXml, embed;
    };
    for (const Row row : {Row{true, true}, Row{true, false}, Row{false, true}, Row{false, false}})
    {
        SCOPED_TRACE(testing::Message() << "EmbedXml " << row.embedXml << " Embed " << row.embed);
        Tour tour(1025, QString("out%1%2").arg(row.embedXml).arg(row.embed));
        tour.run(row.embedXml, row.embed);
        ASSERT_EQ(tour.error(), "");

        QStringList expected = {"tour.html", "tour.swf"};
        if (!row.embedXml)
            expected << documents;
        const QStringList data = DataFiles(row.embed);
        if (!row.embed)
        {
            expected << "tourdata/";
            for (const QString& d : data)
                expected << "tourdata/" + d;
        }
        expected.sort();
        const QStringList tree = Tree(tour.folder);
        EXPECT_EQ(tree, expected) << Difference(tree, expected);
        // The user's logo lies in the temporary folder: copied, not moved.
        EXPECT_EQ(ReadAll(tour.logo), "logo bytes");

        // The page: the template with "$(SWF)" replaced.
        QByteArray page = ReadAll(QCoreApplication::applicationDirPath() + "/Templates/html/fullscreen.html");
        ASSERT_TRUE(page.contains("$(SWF)"));
        page.replace("$(SWF)", "tour.swf");
        EXPECT_EQ(ReadAll(tour.folder + "/tour.html"), page);

        for (const QString& d : documents)
        {
            if (!row.embedXml)
            {
                EXPECT_EQ(Lint(ReadAll(tour.folder + "/" + d)), "") << d.toStdString();
            }
        }

        const TourSwf swf = ReadSwf(tour.output);
        ASSERT_TRUE(swf.ok);
        QStringList list;
        if (row.embedXml)
        {
            EXPECT_EQ(Lint(swf.xml), "");
            EXPECT_TRUE(swf.xml.startsWith("<?xml") || swf.xml.contains("<krpano"));
            list << "tour0.xml" << "tour1.xml";
        }
        else
        {
            EXPECT_FALSE(swf.xml.contains("krpano"));
        }
        if (row.embed)
        {
            // Previews first, then every other data file, each in key order.
            list << "tourdata/tour0/preview.jpg" << "tourdata/tour1/preview.jpg";
            QStringList rest = data;
            rest.removeAll("tour0/preview.jpg");
            rest.removeAll("tour1/preview.jpg");
            rest.sort();
            for (const QString& r : rest)
                if (!r.endsWith('/'))
                    list << "tourdata/" + r;
        }
        EXPECT_EQ(swf.frames, list) << Difference(swf.frames, list);
        EXPECT_EQ(swf.fileList, list.isEmpty() ? QByteArray() : (list.join(";") + ";").toUtf8());
        for (const QString& frame : swf.frames)
        {
            if (frame.endsWith(".xml"))
            {
                EXPECT_EQ(Lint(swf.data.value(frame)), "") << frame.toStdString();
            }
        }
        if (row.embed)
        {
            EXPECT_EQ(swf.data.value("tourdata/graphics/logo.png"), "logo bytes");
        }
    }
}

TEST(ExportJob, ProgressOfAnEmptyProjectAndOfTheFixture)
{
    Tour empty(64, "empty");
    qDeleteAll(empty.project.panos);
    empty.project.panos.clear();
    empty.project.First = nullptr;
    empty.project.Html.clear();
    empty.run(false, false);
    EXPECT_EQ(empty.error(), "");
    EXPECT_EQ(empty.maximum, 3);
    EXPECT_EQ(empty.values, QVector<int>({1, 2, 3}));
    EXPECT_TRUE(QFileInfo(empty.output).size() > 0);
    EXPECT_EQ(Lint(ReadAll(empty.folder + "/tour.xml")), "");
    // The file list is set even when empty.
    EXPECT_EQ(ReadSwf(empty.output).fileList, QByteArray());

    Tour tour(64, "progress");
    tour.run(true, false);
    EXPECT_EQ(tour.maximum, 17);
    EXPECT_EQ(tour.values, QVector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17}));
}

TEST(ExportJob, NamesFromTheOutputPath)
{
    Tour tour(64, "names");
    tour.project.Html = "fullscreen.html";
    tour.job.outputPath = tour.folder + "/my.tour.swf";
    // An existing read-only data file is replaced.
    ASSERT_TRUE(Put(tour.folder + "/my.tourdata/graphics/logo.png", "old"));
    QFile::setPermissions(tour.folder + "/my.tourdata/graphics/logo.png", QFileDevice::ReadOwner);
    tour.run(false, false);
    ASSERT_EQ(tour.error(), "");
    for (const char* name : {"my.tour.swf", "my.xml", "my0.xml", "my1.xml", "my.tour.html", "my.tourdata/my0/preview.jpg"})
        EXPECT_TRUE(QFileInfo::exists(tour.folder + "/" + name)) << name;
    EXPECT_EQ(ReadAll(tour.folder + "/my.tourdata/graphics/logo.png"), "logo bytes");
    EXPECT_EQ(QFile::permissions(tour.folder + "/my.tourdata/graphics/logo.png") & 0x7077,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                  QFileDevice::WriteGroup | QFileDevice::ExeGroup);

    // A name outside ASCII: frames and the file list in UTF-8 bytes.
    Tour wide(64, "wide");
    wide.job.outputPath = wide.folder + QString::fromUtf8("/Küche.swf");
    wide.run(true, true);
    ASSERT_EQ(wide.error(), "");
    const TourSwf swf = ReadSwf(wide.job.outputPath);
    ASSERT_TRUE(swf.ok);
    EXPECT_TRUE(swf.frames.contains(QString::fromUtf8("Küchedata/graphics/logo.png")));
    EXPECT_TRUE(swf.fileList.contains(QString::fromUtf8("Küchedata/graphics/logo.png;").toUtf8()));
    EXPECT_TRUE(swf.fileList.endsWith(';'));
}

const QString kWhere = "File: \"THExportFlash\" Line: ";

struct FailureRow
{
    const char* name;
    bool embedXml, embed;
    std::function<void(Tour&)> arrange;
    std::function<QString(Tour&)> message;
    int line;
};

// Each row forces one failure without chmod; the message is the window's
// error text, the where-text the job's, and the views are back.
TEST(ExportJob, FailureRows)
{
    const FailureRow rows[] = {
        {"file where the output folder goes", false, false,
         [](Tour& t) {
             QDir(t.folder).removeRecursively();
             Put(t.folder, "file");
         },
         [](Tour& t) { return "Can't create sub directory : " + t.folder + "\nFile exists"; }, 765},
        {"non-empty folder named tour.xml", false, false, [](Tour& t) { Put(t.folder + "/tour.xml/x", "x"); },
         [](Tour& t) { return "Can't remove  " + t.folder + "/tour.xml \nIs a directory"; }, 776},
        {"missing logo, embedded", true, true, [](Tour& t) { QFile::remove(t.logo); },
         [](Tour& t) { return "Can't open file: " + t.logo; }, 813},
        {"missing logo, copied", true, false, [](Tour& t) { QFile::remove(t.logo); },
         [](Tour& t) { return "Can't copy " + t.logo + " to " + t.folder + "/tourdata/graphics/logo.png"; }, 880},
        {"file named tourdata", true, false, [](Tour& t) { Put(t.folder + "/tourdata", "x"); },
         [](Tour& t) { return "Can't create sub directory : " + t.folder + "/tourdata\nFile exists"; }, 838},
        {"file named tourdata/graphics", true, false, [](Tour& t) { Put(t.folder + "/tourdata/graphics", "x"); },
         [](Tour& t) { return "Can't create sub directory : " + t.folder + "/tourdata/graphics\nFile exists"; },
         838},
        {"folder at a data file", true, false, [](Tour& t) { Put(t.folder + "/tourdata/graphics/logo.png/x", "x"); },
         [](Tour& t) { return "Can't remove  " + t.folder + "/tourdata/graphics/logo.png \nIs a directory"; }, 849},
        {"output path a folder", true, false, [](Tour& t) { QDir().mkpath(t.output); },
         [](Tour& t) { return "Can't create file: " + t.output + "\nFilename refers to a directory"; }, 902},
        {"folder named tour.html", true, false, [](Tour& t) { QDir().mkpath(t.folder + "/tour.html"); },
         [](Tour& t) { return "Can't create file: " + t.folder + "/tour.html\nFilename refers to a directory"; },
         945},
    };
    int n = 0;
    for (const FailureRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        Tour tour(64, QString("fail%1").arg(n++));
        for (ORTPano* pano : tour.project.panos)
            pano->StartPitch = 80;  // clamped by the export, restored after
        row.arrange(tour);
        double clamped = 80;  // the partial panorama's start pitch while the export runs
        ORTPano* partial = tour.project.panos[1];
        QObject::connect(&tour.job, &THExportFlash::setProgressValue, [&clamped, partial](int v) {
            if (v == 1)
                clamped = partial->StartPitch;
        });
        tour.run(row.embedXml, row.embed);
        EXPECT_LT(clamped, 80);
        EXPECT_EQ(tour.error(), row.message(tour));
        EXPECT_EQ(tour.job.errorWhere, kWhere + QString::number(row.line));
        // A folder that cannot be made stops the run before the pictures:
        // no progress after the tour document's.
        if (row.line == 765 || row.line == 838)
        {
            EXPECT_EQ(tour.values, QVector<int>({1}));
        }
        for (ORTPano* pano : tour.project.panos)
            EXPECT_EQ(pano->StartPitch, 80);
    }
}

struct Combination
{
    bool embedXml, embed;
};
const Combination kCombinations[] = {{true, true}, {true, false}, {false, true}, {false, false}};

std::string Name(const Combination& c)
{
    return "EmbedXml " + std::to_string(c.embedXml) + " Embed " + std::to_string(c.embed);
}

// A read-only file system on the folder while the object lives.
struct ReadOnlyMount : smalldisk::SmallDisk
{
    explicit ReadOnlyMount(const QString& folder) : SmallDisk(folder.toStdString(), "size=64k", MS_RDONLY) {}
};

// An output folder that exists and can't be written fails in every
// combination before the first picture's progress step, with the system's
// reason, naming the first file the run would write there. Root writes past
// permission bits, so a read-only mount stands for such a folder.
TEST(ExportJob, ReadOnlyOutputFailsBeforeThePictures)
{
    const QString readOnly = Temp() + "/readonly";
    const ReadOnlyMount output(readOnly);
    if (!output.mounted())
        GTEST_SKIP() << "no read-only tmpfs can be mounted: " << output.why;
    int n = 0;
    for (const Combination c : kCombinations)
    {
        SCOPED_TRACE(Name(c));
        Tour tour(64, QString("readonly%1").arg(n++));
        tour.job.outputPath = readOnly + "/tour.swf";
        tour.run(c.embedXml, c.embed);
        const QString file = readOnly + (c.embedXml ? "/tour.swf" : "/tour.xml");
        EXPECT_EQ(tour.error(), "Can't create file: " + file + "\nRead-only file system");
        EXPECT_EQ(tour.job.errorWhere, kWhere + (c.embedXml ? "902" : "765"));
        EXPECT_EQ(tour.values, QVector<int>({1}));
    }

    // Only the data folder read-only: the runs that copy data fail at once,
    // the others need no data folder.
    for (const Combination c : kCombinations)
    {
        SCOPED_TRACE(Name(c));
        Tour tour(64, QString("readonly%1").arg(n++));
        const ReadOnlyMount data(tour.folder + "/tourdata");
        ASSERT_TRUE(data.mounted()) << data.why;
        tour.run(c.embedXml, c.embed);
        if (c.embed)
        {
            EXPECT_EQ(tour.error(), "");
            EXPECT_TRUE(ReadSwf(tour.output).ok);
            continue;
        }
        EXPECT_EQ(tour.error(), "Can't create sub directory : " + tour.folder + "/tourdata\nRead-only file system");
        EXPECT_EQ(tour.job.errorWhere, kWhere + "838");
        EXPECT_EQ(tour.values, QVector<int>({1}));
    }
}

// An output path under a file fails at once in every combination; a missing
// output folder is made in every combination.
TEST(ExportJob, OutputUnderAFileFailsBeforeThePicturesAndMissingFoldersAreMade)
{
    int n = 0;
    for (const Combination c : kCombinations)
    {
        SCOPED_TRACE(Name(c));
        Tour tour(64, QString("underfile%1").arg(n++));
        ASSERT_TRUE(Put(tour.folder + "/file", "x"));
        tour.job.outputPath = tour.folder + "/file/out/tour.swf";
        tour.run(c.embedXml, c.embed);
        EXPECT_EQ(tour.error(), "Can't create sub directory : " + tour.folder + "/file/out\nNot a directory");
        EXPECT_EQ(tour.job.errorWhere, kWhere + "765");
        EXPECT_EQ(tour.values, QVector<int>({1}));
        EXPECT_EQ(Tree(tour.folder), QStringList({"file"}));
    }
    for (const Combination c : kCombinations)
    {
        SCOPED_TRACE(Name(c));
        Tour tour(64, QString("missing%1").arg(n++));
        tour.job.outputPath = tour.folder + "/new/deeper/tour.swf";
        tour.run(c.embedXml, c.embed);
        EXPECT_EQ(tour.error(), "");
        EXPECT_TRUE(ReadSwf(tour.job.outputPath).ok);
        EXPECT_EQ(QFileInfo::exists(tour.folder + "/new/deeper/tourdata/tour0/preview.jpg"), !c.embed);
    }
}

// A run that fails in the pictures, after it made the data folders, in a
// folder the user made and left empty: the folders it made are taken back and
// the user's folder stays, empty.
TEST(ExportJob, FailureInThePicturesKeepsTheUsersEmptyFolder)
{
    int n = 0;
    for (const Combination c : kCombinations)
    {
        SCOPED_TRACE(Name(c));
        Tour tour(64, QString("usersfolder%1").arg(n));
        const QString picture = WritePicture(QString("cut%1.jpg").arg(n++), 512, 256);
        auto* cut = new ORTPano(picture);
        cut->FaceWidth = 64;
        tour.project.addPano(cut);
        ASSERT_TRUE(QFile::resize(picture, 300));
        tour.run(c.embedXml, c.embed);
        EXPECT_TRUE(tour.error().contains(picture)) << tour.error().toStdString();
        EXPECT_TRUE(QFileInfo(tour.folder).isDir());
        EXPECT_EQ(Tree(tour.folder), QStringList());
    }
}

QString StageFolderPrefix() { return Temp() + "/ortexport-"; }

// Removes every picture of the run's stage folder.
void DeleteStagePictures()
{
    for (const QString& name : QDir(Temp()).entryList({"ortexport-*"}, QDir::Dirs))
        for (const QString& file : QDir(Temp() + "/" + name).entryList(QDir::Files))
            QFile::remove(Temp() + "/" + name + "/" + file);
}

TEST(ExportJob, StagePicturesGoneAndSwfResourceFailures)
{
    {
        SCOPED_TRACE("pictures deleted, embedded");
        Tour tour(64, "gone-embed");
        QObject::connect(&tour.job, &THExportFlash::setProgressValue, [](int v) { if (v == 15) DeleteStagePictures(); });
        tour.run(true, true);
        EXPECT_TRUE(tour.error().startsWith("Can't open file: " + StageFolderPrefix())) << tour.error().toStdString();
        EXPECT_TRUE(tour.error().endsWith("/tour0.jpg")) << tour.error().toStdString();
        EXPECT_EQ(tour.job.errorWhere, kWhere + "797");
    }
    {
        SCOPED_TRACE("pictures deleted, moved");
        Tour tour(64, "gone-move");
        QObject::connect(&tour.job, &THExportFlash::setProgressValue, [](int v) { if (v == 15) DeleteStagePictures(); });
        tour.run(true, false);
        EXPECT_TRUE(tour.error().startsWith("Can't copy " + StageFolderPrefix())) << tour.error().toStdString();
        EXPECT_TRUE(tour.error().endsWith("/tour0_0.jpg to " + tour.folder + "/tourdata/tour0/0.jpg\n"
                                          "No such file or directory"))
            << tour.error().toStdString();
        EXPECT_EQ(tour.job.errorWhere, kWhere + "870");
    }
    {
        SCOPED_TRACE("viewer resource missing");
        Tour tour(64, "noresource");
        UnregisterStandIns();
        tour.run(true, false);
        RegisterStandInsAgain();
        EXPECT_EQ(tour.error(), "Can't open file: :/KRPano/flash.swf");
        EXPECT_EQ(tour.job.errorWhere, kWhere + "118");
        EXPECT_EQ(Tree(tour.folder), QStringList());
    }
    {
        SCOPED_TRACE("viewer resource broken");
        Tour tour(64, "brokenresource");
        const QString rcc = QCoreApplication::applicationDirPath() + "/broken_krpano.rcc";
        UnregisterStandIns();
        ASSERT_TRUE(QResource::registerResource(rcc)) << rcc.toStdString();
        tour.run(true, false);
        QResource::unregisterResource(rcc);
        RegisterStandInsAgain();
        EXPECT_EQ(tour.error(), "Can't open file: :/KRPano/flash.swf");
        EXPECT_EQ(tour.job.errorWhere, kWhere + "118");
    }
}

int FailingCompress(unsigned char*, unsigned long*, const unsigned char*, unsigned long, int) { return Z_MEM_ERROR; }

TEST(ExportJob, FailedBuildKeepsThePreviousTour)
{
    Tour tour(64, "build");
    ASSERT_TRUE(Put(tour.output, "previous tour"));
    // Only the final build compresses after the last check point.
    QObject::connect(&tour.job, &THExportFlash::setProgressValue,
                     [](int v) { if (v == 16) swfSetCompressors(FailingCompress, uncompress); });
    tour.run(true, false);
    InstallZlib();
    EXPECT_EQ(tour.error(), "build swf faild");
    EXPECT_EQ(tour.job.errorWhere, kWhere + "911");
    EXPECT_EQ(ReadAll(tour.output), "previous tour");
    EXPECT_FALSE(QFileInfo::exists(tour.folder + "/tour.html"));
}

TEST(ExportJob, TemplateNamesAreBareNamesOfTemplates)
{
    const QString templates = QCoreApplication::applicationDirPath() + "/Templates/html";
    ASSERT_TRUE(Put(templates + "/evil.swf", "evil"));
    ASSERT_TRUE(Put(templates + "/evil.xml", "evil"));
    ASSERT_TRUE(Put(Temp() + "/x", "outside"));
    int n = 0;
    for (const QString name : {"missing.html", "../x", "a/b.html", "evil.swf", "evil.xml", "..", "."})
    {
        SCOPED_TRACE(name.toStdString());
        Tour tour(64, QString("template%1").arg(n++));
        tour.project.Html = name;
        tour.run(false, false);
        EXPECT_EQ(tour.error(), "Can't open file: " + templates + "/" + name);
        EXPECT_EQ(tour.job.errorWhere, kWhere + "929");
        // The SWF and the data are complete, the documents untouched.
        EXPECT_TRUE(ReadSwf(tour.output).ok);
        EXPECT_TRUE(Lint(ReadAll(tour.folder + "/tour.xml")).isEmpty());
        EXPECT_TRUE(QFileInfo::exists(tour.folder + "/tourdata/tour1/preview.jpg"));
        EXPECT_FALSE(QFileInfo::exists(tour.folder + "/tour"));
    }
    QFile::remove(templates + "/evil.swf");
    QFile::remove(templates + "/evil.xml");

    // Bytes outside ASCII come out as they are, up to the first zero byte.
    const QByteArray bytes("<p>K\xc3\xbc" "che \xe9 $(SWF)|$(SWF)</p>\0tail $(SWF)", 40);
    ASSERT_TRUE(Put(templates + "/bytes.htm", bytes));
    Tour tour(64, "bytes");
    tour.project.Html = "bytes.htm";
    tour.job.outputPath = tour.folder + QString::fromUtf8("/Küche.swf");
    tour.run(true, false);
    QFile::remove(templates + "/bytes.htm");
    ASSERT_EQ(tour.error(), "");
    EXPECT_EQ(ReadAll(tour.folder + QString::fromUtf8("/Küche.htm")),
              QByteArray("<p>K\xc3\xbc" "che \xe9 K\xc3\xbc" "che.swf|K\xc3\xbc" "che.swf</p>"));
}

TEST(ExportJob, UserFilesInTheTemporaryFolderAreCopiedAndLinksKept)
{
    Tour tour(64, "user");
    ASSERT_TRUE(tour.logo.startsWith(Temp()));
    ASSERT_TRUE(Put(Temp() + "/target.jpg", "target"));
    QFile::remove(Temp() + "/tour0.jpg");
    ASSERT_TRUE(QFile::link(Temp() + "/target.jpg", Temp() + "/tour0.jpg"));
    tour.run(true, false);
    ASSERT_EQ(tour.error(), "");
    EXPECT_EQ(ReadAll(tour.logo), "logo bytes");
    EXPECT_EQ(ReadAll(tour.folder + "/tourdata/graphics/logo.png"), "logo bytes");
    EXPECT_TRUE(QFileInfo(Temp() + "/tour0.jpg").isSymLink());
    EXPECT_EQ(ReadAll(Temp() + "/target.jpg"), "target");
    EXPECT_TRUE(QDir(Temp()).entryList({"ortexport-*"}, QDir::AllEntries).isEmpty());
}

TEST(ExportJob, CancelAtEachCheckPointLeavesThePreviousTour)
{
    Tour previous(64, "cancel");
    previous.run(false, false);
    ASSERT_EQ(previous.error(), "");
    const QMap<QString, QByteArray> before = Snapshot(previous.folder);
    const QStringList temp = QDir(Temp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // 0: the first label, before the tour document's check point.
    for (int at : {0, 2, 3, 8, 9})
    {
        SCOPED_TRACE(at);
        Tour tour(64, "cancel");
        tour.project.panos[1]->StartPitch = 80;  // clamped during the export
        tour.project.panos[1]->StartFov = 10;
        THExportFlash* job = &tour.job;
        if (at == 0)
            QObject::connect(job, &THExportFlash::setProgressLabelText, [job] { job->cancel(); });
        else
            QObject::connect(job, &THExportFlash::setProgressValue, [job, at](int v) { if (v == at) job->cancel(); });
        tour.run(false, false);
        EXPECT_EQ(tour.error(), "");
        EXPECT_EQ(tour.job.errorWhere, "");
        EXPECT_EQ(Snapshot(tour.folder), before);
        EXPECT_EQ(QDir(Temp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), temp);
        EXPECT_EQ(tour.project.panos[1]->StartPitch, 80);
        EXPECT_EQ(tour.project.panos[1]->StartFov, 10);
        EXPECT_EQ(tour.values.isEmpty() ? 0 : tour.values.last(), at == 0 ? 0 : at);
    }

    // At the last check point the documents and data are there, no SWF.
    Tour late(64, "cancel-late");
    THExportFlash* job = &late.job;
    QObject::connect(job, &THExportFlash::setProgressValue, [job](int v) { if (v == 16) job->cancel(); });
    late.run(false, false);
    EXPECT_EQ(late.error(), "");
    EXPECT_TRUE(QFileInfo::exists(late.folder + "/tour.xml"));
    EXPECT_TRUE(QFileInfo::exists(late.folder + "/tourdata/tour0/preview.jpg"));
    EXPECT_FALSE(QFileInfo::exists(late.output));
    EXPECT_FALSE(QFileInfo::exists(late.folder + "/tour.html"));
}

// Something that is not a regular file, named where the project names a file:
// the export ends at once with the file named, in both data settings. It runs
// on its thread so that a blocking open shows as a failure instead of a hang.
TEST(ExportJob, NamedFilesThatAreNotRegularFilesEndTheExport)
{
    const QString templates = QCoreApplication::applicationDirPath() + "/Templates/html";
    const QString fifo = Temp() + "/named.fifo";
    QFile::remove(fifo);
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = Temp() + "/named-folder.png";
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Kind
    {
        const char* name;
        QString path;
    };
    const Kind kinds[] = {{"FIFO", fifo}, {"null device", "/dev/null"}, {"zero device", "/dev/zero"},
                          {"folder", folder}};
    enum Role { Logo, Graphic, LinkTarget, Template };
    int n = 0;
    for (const Kind& kind : kinds)
        for (Role role : {Logo, Graphic, LinkTarget, Template})
            for (bool embed : {false, true})
            {
                SCOPED_TRACE(std::string(kind.name) + " role " + std::to_string(role) + (embed ? " embedded" : ""));
                Tour tour(64, QString("named%1").arg(n++));
                QString named = kind.path;
                switch (role)
                {
                case Logo:
                    tour.project.logoFile = named;
                    break;
                case Graphic:
                    tour.project.panos[0]->spots[1]->setObject(named);
                    break;
                case LinkTarget:
                    tour.project.panos[1]->spots[1]->setUrl(named, ORTSpot::ObjectFile);
                    break;
                case Template:
                    named = templates + "/named.html";
                    QFile::remove(named);
                    QDir(named).removeRecursively();
                    ASSERT_TRUE(kind.path == folder ? QDir().mkpath(named) : QFile::link(kind.path, named));
                    tour.project.Html = "named.html";
                    break;
                }
                tour.project.EmbedXml = true;
                tour.project.Embed = embed;
                tour.job.start();
                const bool ended = tour.job.wait(30000);
                if (!ended)
                {
                    // Lets a reader blocked on the FIFO go before failing.
                    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                        ::close(fd);
                    // A device read without end stops at the cancel.
                    tour.job.cancel();
                    tour.job.wait();
                }
                EXPECT_TRUE(ended);
                const int line = role == Template ? 929 : embed ? 813 : 880;
                EXPECT_EQ(tour.error(), "Can't open file: " + named);
                EXPECT_EQ(tour.job.errorWhere, kWhere + QString::number(line));
                if (role == Template)
                {
                    QFile::remove(named);
                    QDir(named).removeRecursively();
                }
            }
    QFile::remove(fifo);
    QDir(folder).removeRecursively();
}

// The copies and whole reads look at the cancel flag: a cancel given when
// the data copying starts ends the run before the logo is read, and a
// partly copied file is not left behind.
TEST(ExportJob, CancelReachesTheCopies)
{
    for (bool embed : {false, true})
    {
        SCOPED_TRACE(embed);
        Tour tour(64, embed ? "cancel-copy-embed" : "cancel-copy");
        // Sparse: large to read, nothing on the disk.
        QFile big(Temp() + "/big-logo.png");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(qint64(64) << 20));
        big.close();
        tour.project.logoFile = big.fileName();
        THExportFlash* job = &tour.job;
        QObject::connect(job, &THExportFlash::setProgressLabelText,
                         [job](const QString& text) { if (text == "data copying") job->cancel(); });
        tour.run(true, embed);
        EXPECT_EQ(tour.error(), "");
        // Stopped inside the copies: the step after them (16) never came.
        ASSERT_FALSE(tour.values.isEmpty());
        EXPECT_EQ(tour.values.last(), 15);
        EXPECT_FALSE(QFileInfo::exists(tour.folder + "/tourdata/graphics/logo.png"));
        EXPECT_FALSE(QFileInfo::exists(tour.output));
        QFile::remove(big.fileName());
    }
}

// A quality far past the kit's range, as a project file may hold it: the
// pictures come out at the kit's best, and the panorama keeps its value.
TEST(ExportJob, JpegQualityOutsideTheKitsRange)
{
    // The kit's best is quality 100, which the project's 12 gives (12 x 8 + 4).
    const auto preview = [](int quality, const QString& name) {
        Tour tour(64, name);
        for (ORTPano* pano : tour.project.panos)
            pano->JpegQuality = quality;
        tour.run(true, false);
        EXPECT_EQ(tour.error(), "");
        EXPECT_EQ(tour.project.panos[0]->JpegQuality, quality);
        QFile file(tour.folder + "/tourdata/tour1/preview.jpg");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray best = preview(12, "quality-best");
    ASSERT_FALSE(best.isEmpty());
    EXPECT_EQ(preview(1 << 30, "quality"), best);
}

TEST(ExportJob, RunsOnItsThread)
{
    Tour tour(64, "thread");
    tour.project.EmbedXml = false;
    tour.job.start();
    ASSERT_TRUE(tour.job.wait(60000));
    EXPECT_EQ(tour.error(), "");
    EXPECT_EQ(tour.values.last(), 17);
    EXPECT_TRUE(Lint(ReadAll(tour.folder + "/tour1.xml")).isEmpty());
}
}  // namespace
