// Broken and forged project files: every one opens as a project or is refused
// with a message naming it; no crash, hang or leak (run under ASan/UBSan).
// Mutations of a full project file (fixed-seed bit flips, truncations, values
// swapped for hostile ones, elements dropped or doubled) and crafted files.
#include "FuzzFindings.h"
#include "ModelTestSupport.h"
#include "PanoFixtures.h"
#include "ProjectFileSupport.h"
#include "SeedMaker.h"

#include "imagefiles/ImageDefCache2.h"
#include "model/ORTProject.h"
#include "model/ProjectFile.h"
#include "fuzz/ProjectPictures.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

#include <filesystem>
#include <random>

#include <sys/stat.h>

namespace
{

// Creates the folder on every call, which is harmless when it exists, so callers can build a path
// from the result and write to it at once.
QString CorpusFolder()
{
    const QString folder = FixtureFolder() + "/corpus";
    QDir().mkpath(folder);
    return folder;
}

QString WriteCase(const QString& name, const QByteArray& bytes)
{
    return WriteFile("corpus/" + name, bytes);
}

// What readDocument did with the file, and nothing more. An opened project that turns out unusable
// still counts as Opened; its unsoundness fails the test separately, inside open().
enum class Outcome
{
    Refused,
    Opened
};

} // namespace

// Every input ends in open(), which holds the checks. initTestCase() must run first, as it builds
// the valid project file that the flip, truncation, value and element tests mutate. Those tests
// accept either outcome, since a small change may leave a file valid; craftedFiles() states which
// outcome it expects.
class TestProjectFileCorpus : public QObject
{
    Q_OBJECT

private:
    // Bytes of the valid base.ort, set once in initTestCase(). Tests work on copies, so each
    // mutation starts from the same good file.
    QByteArray m_base;
    QString m_picture;
    // Running totals over the whole run, counted in open() and printed at the end. They show
    // whether the mutations reach both outcomes.
    int m_opened = 0;
    int m_refused = 0;

    // Opens the file as the open job does and checks what came out: a
    // message naming the file, or a project the rest of the program can use
    // (and write back readably).
    Outcome open(const QString& path, const QString& label, QStringList* skippedOut = nullptr,
                 QVector<QPoint>* positionsOut = nullptr)
    {
        QDomDocument document;
        QString error;
        if (!ProjectFile::readDocument(path, &document, &error))
        {
            ++m_refused;
            if (!error.contains(path))
                qWarning().noquote() << label << "message without the path:" << error;
            return Outcome::Refused;
        }
        // Counted before the project is built, so the total covers files whose project later fails
        // the checks below.
        ++m_opened;
        QStringList skipped;
        const QVector<QPoint> positions = ProjectFile::boardPositions(document);
        ORTProject project(QFileInfo(path).absoluteDir(), ProjectFile::projectElement(document), &skipped);
        // An empty project must have no start panorama; any other must start at one of its own,
        // never at null or at a pointer from outside the list.
        bool sound = project.panos.isEmpty() ? project.First == nullptr : project.panos.contains(project.First);
        for (const ORTPano* pano : project.panos)
        {
            // Written as ranges that must hold, so NaN fails too: each comparison with NaN is
            // false.
            sound = sound && pano->HFov > 0 && pano->HFov <= 360 && pano->VFov > 0 && pano->VFov <= 180;
            sound = sound && std::isfinite(pano->Phi) && std::isfinite(pano->StartFov);
            sound = sound && pano->FaceWidth >= 128 && pano->FaceWidth <= pano->maximumFaceSize();
            sound = sound && pano->MaxPreviewSize <= 2879;
            // A nadir file name may only remain when its picture was really loaded.
            sound = sound && (pano->nadirFile.isEmpty() || pano->nadirPicture);
            sound = sound && pano->nadirScale > 0 && pano->nadirScale <= 1.0;
            for (const ORTSpot* spot : pano->spots)
            {
                // A link must lead to a panorama of this same project, and a linked spot carries
                // no URL, so a spot has one target at most.
                sound = sound && (!spot->linkPano || project.panos.contains(spot->linkPano));
                sound = sound && (!spot->linkPano || (spot->url.isEmpty() && spot->urlType == 0));
            }
        }
        for (const QPoint& p : positions)
            sound = sound && std::abs(p.x()) <= ProjectFile::kPositionLimit &&
                    std::abs(p.y()) <= ProjectFile::kPositionLimit;
        // Handed out before the checks, so the caller gets its lists even when the project is
        // unsound or the function returns early for a huge board.
        if (skippedOut)
            *skippedOut = skipped;
        if (positionsOut)
            *positionsOut = positions;
        if (!sound)
            qWarning().noquote() << label << "opened into an unusable project";
        // QVERIFY2 returns from the enclosing function without a value, which a function returning
        // Outcome can't do. The lambda takes that return: the failure is recorded, and open()
        // carries on and still returns its outcome.
        [&] { QVERIFY2(sound, qPrintable(label)); }();
        // What was read can always be written and read again (but for the
        // huge board, which only makes the run slow under the sanitizers).
        if (positions.size() > 1000)
            return Outcome::Opened;
        const QByteArray again = ProjectFile::buildDocument(project, QFileInfo(path).absoluteDir(), positions);
        const bool readable = !ParseDocument(again).isNull();
        [&] { QVERIFY2(readable, qPrintable(label)); }();
        return Outcome::Opened;
    }

    // Overwrites the same case.ort each time, next to base.ort and its pictures. After a failure
    // the label tells which mutation was at work, as the file name is the same for all.
    void runCase(const QString& label, const QByteArray& bytes)
    {
        const QString path = WriteCase("case.ort", bytes);
        open(path, label);
    }

private slots:
    void initTestCase()
    {
        // Called for its side effect: the folder has to exist before the pictures are saved into
        // it.
        CorpusFolder();
        m_picture = WritePicture("corpus/sphere.jpg", 200, 100);
        const QString partial = WritePicture("corpus/partial.jpg", 150, 50);
        const QString nadir = CorpusFolder() + "/nadir.png";
        QImage(32, 32, QImage::Format_ARGB32).save(nadir, "PNG");

        // The project uses many features at once, so that mutations have many attributes and
        // elements to hit: a full and a partial panorama linked to each other, point and polygon
        // spots, HTML and URL targets, a nadir picture, a lens flare, a logo and board positions.
        ORTProject project;
        ORTPano* a = new ORTPano(m_picture);
        ORTPano* b = new ORTPano(partial);
        project.addPano(a);
        project.addPano(b);
        b->setHFov(100);
        b->setVFov(40);
        a->setNadirFile(nadir);
        a->setName("Hall");
        a->addLensflare(QPointF(0.25, 0.5));
        a->addSpot(Poly({QPointF(0.5, 0.5)}))->setLinkPano(b, true);
        ORTSpot* html = a->addSpot(Poly({QPointF(0.1, 0.1), QPointF(0.2, 0.1), QPointF(0.2, 0.2)}));
        html->setUrl("<p>2</p>", ORTSpot::Html);
        html->setEmbeddedWidth(20);
        b->addSpot(Poly({QPointF(0.3, 0.3)}))->setUrl("http://example.com", ORTSpot::Url);
        ORTSpot* back = b->addSpot(Poly({QPointF(0.4, 0.4)}));
        back->setLinkPano(a, true);
        back->setDestinationYaw(10);
        project.setFirst(b);
        project.setPanoList(true);
        project.setLogoFile(CorpusFolder() + "/logo.png");
        const QString path = CorpusFolder() + "/base.ort";
        QString error;
        QVERIFY2(ProjectFile::writeDocument(
                     ProjectFile::buildDocument(project, CorpusFolder(), {QPoint(10, 10), QPoint(40, 40)}), path,
                     &error),
                 qPrintable(error));
        m_base = ReadBytes(path);
        // The unmodified file must open. If it doesn't, Qt Test skips the other tests, which would
        // otherwise mutate a file that was already bad.
        QCOMPARE(open(path, "base"), Outcome::Opened);
    }

    void bitFlipsAndTruncations()
    {
        // The standard fixes the output of mt19937 for a given seed, and plain remainders keep the
        // derived numbers the same everywhere, so "flip 37" means the same bits on every run.
        std::mt19937 random(20261217);
        for (int i = 0; i < 160; ++i)
        {
            QByteArray bytes = m_base;
            const int flips = 1 + int(random() % 4);
            for (int f = 0; f < flips; ++f)
            {
                // A bit index over the whole file, split into byte and bit: 19 is bit 3 of byte 2,
                // flipped with mask 8.
                const int bit = int(random() % (uint32_t(bytes.size()) * 8));
                bytes[bit / 8] = char(bytes[bit / 8] ^ (1 << (bit % 8)));
            }
            runCase(QString("flip %1").arg(i), bytes);
        }
        // Starts with the empty file and takes at most 50 cuts, whatever the size: 3000 bytes give
        // a step of 61 and cuts at 0, 61, up to 2989.
        for (int n = 0; n < m_base.size(); n += 1 + m_base.size() / 50)
            runCase(QString("truncated at %1").arg(n), m_base.left(n));
    }

    void hostileValues()
    {
        // One of them per attribute, in turn, keeps the run short under the sanitizers.
        const char* values[] = {"", "nan", "inf", "1e308", "-1", "2147483648", "-2147483649", "1e-320"};
        // Group 1 is the text between the quotes, so the replacement leaves the quotes and the
        // markup around them intact.
        const QRegularExpression attribute("=\"([^\"]*)\"");
        auto it = attribute.globalMatch(QString::fromUtf8(m_base));
        const QString base = QString::fromUtf8(m_base);
        int n = 0;
        while (it.hasNext())
        {
            const QRegularExpressionMatch m = it.next();
            // Attribute n gets value n % 8, so attributes 1 and 9 both become "nan". The 8 must
            // match the length of the values array.
            for (const char* v : {values[n % 8]})
            {
                QString text = base;
                text.replace(m.capturedStart(1), m.capturedLength(1), QString::fromLatin1(v));
                runCase(QString("value %1 = %2").arg(n).arg(v), text.toUtf8());
            }
            ++n;
        }
        // Guards against a test that passes because the pattern found few or no attributes.
        QVERIFY(n > 40);
    }

    void elementsDroppedOrDoubled()
    {
        const QDomDocument base = ParseDocument(m_base);
        QVector<QDomElement> all;
        // Lists elements parent first, in document order. The walk below must use the same order,
        // as index i has to mean the same element in both lists.
        std::function<void(const QDomElement&)> collect = [&](const QDomElement& e) {
            all.append(e);
            for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
                collect(c);
        };
        collect(base.documentElement());
        // Starts at 1 because entry 0 is the root element, which has no sibling position to be
        // doubled into.
        for (int i = 1; i < all.size(); ++i)
        {
            for (int doubled = 0; doubled < 2; ++doubled)
            {
                // Walk a copy to the same element by its position.
                QDomDocument copy = base.cloneNode(true).toDocument();
                QVector<QDomElement> mine;
                std::function<void(const QDomElement&)> walk = [&](const QDomElement& e) {
                    mine.append(e);
                    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
                        walk(c);
                };
                walk(copy.documentElement());
                QDomElement target = mine[i];
                if (doubled)
                    target.parentNode().insertAfter(target.cloneNode(true), target);
                else
                    target.parentNode().removeChild(target);
                // The tag name can still be read after removeChild(), since the QDomElement handle
                // keeps the removed node alive.
                runCase(QString("%1 element %2 <%3>").arg(doubled ? "doubled" : "dropped").arg(i).arg(target.tagName()),
                        copy.toByteArray(1));
            }
        }
    }

    void craftedFiles()
    {
        for (const CraftedProject& c : CraftedProjectFiles(m_picture))
        {
            // Characters other than letters and digits become underscores, so "100000 points" is
            // written to crafted-100000_points.ort.
            const QString path = WriteCase(QString("crafted-%1.ort").arg(QString(c.name).replace(QRegularExpression("[^A-Za-z0-9]"), "_")), c.bytes);
            QStringList skipped;
            QVector<QPoint> positions;
            const Outcome got = open(path, c.name, &skipped, &positions);
            QVERIFY2(got == (c.opens ? Outcome::Opened : Outcome::Refused), c.name);
            if (QString(c.name).startsWith("File "))
                QCOMPARE(skipped.size(), 1);
            if (QString(c.name) == "100000 points")
                QCOMPARE(positions.size(), 100000);
        }

        // Things that are not regular files.
        const QString folder = CorpusFolder() + "/folder.ort";
        QDir().mkpath(folder);
        const QString fifo = CorpusFolder() + "/fifo.ort";
        QFile::remove(fifo);
        // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero below
        // never ends. Both must be refused without waiting for data or reading to the end. The
        // remove before it is needed because mkfifo fails on an existing path.
        QCOMPARE(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
        const QString dangling = CorpusFolder() + "/dangling.ort";
        QFile::remove(dangling);
        QVERIFY(QFile::link(CorpusFolder() + "/nowhere.ort", dangling));
        for (const QString& path : {folder, fifo, dangling, QString("/dev/zero"), CorpusFolder() + "/missing.ort"})
            QCOMPARE(open(path, path), Outcome::Refused);
        // A link to a good file is followed.
        const QString link = CorpusFolder() + "/link.ort";
        QFile::remove(link);
        QVERIFY(QFile::link(CorpusFolder() + "/base.ort", link));
        QCOMPARE(open(link, link), Outcome::Opened);
    }

    // The fuzz target's seeds and findings, beside the pictures the seeds
    // name, as the target opens them.
    void fuzzSeedsAndFindings()
    {
        const QString folder = FixtureFolder() + "/findings";
        QDir().mkpath(folder);
        QVERIFY(fuzz::WriteProjectPictures(folder.toStdString()));
        const std::string seedFolder = (FixtureFolder() + "/seeds").toStdString();
        // Seeds from an earlier run are cleared, so the check for an empty list really proves that
        // this run wrote some. It comes before the findings are added for the same reason.
        std::filesystem::remove_all(seedFolder);
        seeds::WriteProjectSeeds(seeds::Seeds(seedFolder));
        std::vector<std::string> inputs = fuzzfindings::FilesIn(seedFolder + "/project");
        QVERIFY2(!inputs.empty(), "no seeds written");
        for (const std::string& finding : fuzzfindings::Files("project"))
            inputs.push_back(finding);
        for (const std::string& input : inputs)
        {
            // Each input is copied in among the pictures because open() resolves names against the
            // folder of the file it is given. QFile::copy doesn't overwrite, hence the remove
            // first.
            const QString path = folder + "/case.ort";
            QFile::remove(path);
            QVERIFY(QFile::copy(QString::fromStdString(input), path));
            open(path, QString::fromStdString(input));
        }
    }

    void cleanupTestCase()
    {
        qInfo("%d files opened, %d refused", m_opened, m_refused);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Declared before the test object, so it exists while projects are opened and is destroyed
    // only after the test.
    ImageDefCache2 cache;
    TestProjectFileCorpus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ProjectFileCorpus.moc"
