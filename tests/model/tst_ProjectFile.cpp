// The project file: a full round trip field by field, the reading rules as a
// table of small files, the mended faults (numeric texts that are not links,
// missing pictures, characters XML can't carry or forbids, failed writes), the
// writer's order and bytes in every process, and the document steps.
#include "ModelTestSupport.h"
#include "PanoFixtures.h"
#include "ProjectFileSupport.h"
#include "SmallDisk.h"

#include "core/ZException.h"
#include "imagefiles/ImageDefCache2.h"
#include "model/ORTProject.h"
#include "model/ProjectFile.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <functional>

#include <csignal>
#include <sys/resource.h>

namespace
{

// Makes the folder on each call, which does no harm when it exists. It lies one level below the
// pictures in the fixture folder, so a saved project has to reach them through "../", while files
// in "media" get a path without it.
QString TourFolder()
{
    const QString folder = FixtureFolder() + "/tour";
    QDir().mkpath(folder + "/media");
    return folder;
}

// An RGBA PNG with a transparent half, for the nadir.
QString WriteNadirPng()
{
    const QString path = FixtureFolder() + "/nadir.png";
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30, 255));
    // Rows 0 to 31 become fully transparent and rows 32 to 63 stay opaque, which needs the alpha
    // channel of Format_ARGB32.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixelColor(x, y, QColor(0, 0, 0, 0));
    image.save(path, "PNG");
    return path;
}

// Runs the external xmllint on the file, so the output is judged by a parser other than Qt's.
// Without the tool the answer is false and the output says why: tests that call this fail on such
// a machine instead of passing unchecked.
bool XmlLintAccepts(const QString& path, QString* output)
{
    const QString lint = QStandardPaths::findExecutable("xmllint");
    if (lint.isEmpty())
    {
        *output = "xmllint missing";
        return false;
    }
    QProcess p;
    p.start(lint, {"--noout", path});
    p.waitForFinished(20000);
    *output = QString::fromUtf8(p.readAllStandardError());
    // The exit code means something only after a normal exit, so both are asked for.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Saves to path with the given board positions; fails the test on error.
bool Save(ORTProject& project, const QString& path, const QVector<QPoint>& positions = {})
{
    QVector<QPoint> points = positions;
    // Tops the list up to one position per panorama. With three panoramas and no positions given,
    // the points become (0,5), (10,5) and (20,5). Positions beyond the number of panoramas are not
    // cut off.
    while (points.size() < project.panos.size())
        points.append(QPoint(10 * points.size(), 5));
    // The document is built against the folder the file will lie in, as file paths are written
    // relative to it. Building and writing are separate steps, so other tests can build once and
    // write the same bytes under different conditions.
    const QByteArray document = ProjectFile::buildDocument(project, QFileInfo(path).absoluteDir(), points);
    QString error;
    if (!ProjectFile::writeDocument(document, path, &error))
    {
        qWarning() << error;
        return false;
    }
    return true;
}

// Reads a project file as the open job does; null with the error otherwise.
std::unique_ptr<ORTProject> Open(const QString& path, QStringList* skipped = nullptr, QString* error = nullptr,
                                 QVector<QPoint>* positions = nullptr)
{
    // Works in three steps: parse the file, read the board positions from the document, build the
    // project from its "Project" element. A file that can't be parsed stops at the first step,
    // leaving the positions untouched.
    QDomDocument document;
    QString message;
    if (!ProjectFile::readDocument(path, &document, &message))
    {
        if (error)
            *error = message;
        return nullptr;
    }
    if (positions)
        *positions = ProjectFile::boardPositions(document);
    // The constructor gets a list even when the caller wants none. With a list, a missing picture
    // is noted there and loading goes on; with none, the constructor throws ZException, as
    // missingPictureLeavesOutItsPanorama shows.
    QStringList local;
    return std::make_unique<ORTProject>(QFileInfo(path).absoluteDir(), ProjectFile::projectElement(document),
                                        skipped ? skipped : &local);
}

// The text's code points as UTF-16 or UTF-32 (width 2 or 4) in either byte
// order, after a byte order mark; code points above U+FFFF become surrogate
// pairs in UTF-16. Code points are taken as given, valid or not.
QByteArray Encoded(const QVector<uint32_t>& points, int width, bool big)
{
    // The byte order mark goes through the same loop as the text, so it comes out in the chosen
    // width and order: FE FF for big-endian UTF-16, FF FE for little-endian.
    QVector<uint32_t> units{0xFEFF};
    for (const uint32_t p : points)
    {
        // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give D83D and its lower ten,
        // 0x200, give DE00. A surrogate passed in by itself is below the range tested here and
        // goes out unpaired, which the refusal cases rely on.
        if (width == 2 && p > 0xFFFF && p <= 0x10FFFF)
            units << 0xD800 + ((p - 0x10000) >> 10) << 0xDC00 + ((p - 0x10000) & 0x3FF);
        else
            units << p;
    }
    QByteArray bytes;
    // Takes the bytes of a unit one by one: big-endian starts with the highest shift (8 for width
    // 2, 24 for width 4), little-endian with shift 0. The result does not depend on the byte order
    // of the machine.
    for (const uint32_t u : units)
        for (int k = 0; k < width; ++k)
            bytes += char(u >> (8 * (big ? width - 1 - k : k)));
    return bytes;
}

// A project file whose "Html" holds the given code points between "a" and "b".
QVector<uint32_t> HtmlHolding(const QVector<uint32_t>& inner)
{
    // Returns numbers and not a QString, because a value such as 0x110000 has no form in UTF-16
    // text. The "@" marks the place and is itself replaced; an inner list of several points goes
    // in as a run.
    QVector<uint32_t> points;
    for (const QChar c : QString::fromUtf8(ProjectXml("Html=\"a@b\"", "")))
    {
        if (c == '@')
            points << inner;
        else
            points << c.unicode();
    }
    return points;
}

// QCOMPARE compares doubles and points fuzzily; the file must keep them exactly.
#define COMPARE_EXACT(actual, expected) \
    QVERIFY2((actual) == (expected) || ((actual) != (actual) && (expected) != (expected)), \
             qPrintable(QString("%1: %2 != %3").arg(#actual).arg(actual, 0, 'g', 17).arg(expected, 0, 'g', 17)))

// Order counts, and lists of different length differ at once, before any indexing. Unlike
// COMPARE_EXACT, a NaN coordinate makes two lists unequal here, even a list and itself.
bool SamePoints(const QVector<QPointF>& a, const QVector<QPointF>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].x() != b[i].x() || a[i].y() != b[i].y())
            return false;
    return true;
}

// Turns a panorama pointer into its place in the project's list, so that links in two separately
// built projects can be compared although their pointers differ. Null gives -1, and so does a
// panorama that is not in this project. The cast is there because the list holds non-const
// pointers; nothing is changed through it.
int IndexOf(const ORTProject& project, const ORTPano* pano)
{
    return pano ? project.panos.indexOf(const_cast<ORTPano*>(pano)) : -1;
}

} // namespace

// Qt Test runs the private slots in the order they are declared; the helpers above them are plain
// private methods, so it does not run them as tests. The pictures are shared and the tests write
// into the same tour folder, so a new test needs file names of its own.
class TestProjectFile : public QObject
{
    Q_OBJECT

private:
    // Paths filled once by initTestCase. The first four can be named in a test's XML by a short
    // marker, which writeProject replaces.
    QString m_sphere1, m_sphere2, m_partial, m_nadir, m_logo, m_object, m_outside;

    // Compares what the file keeps, field by field, reals exactly. The
    // asymmetries the format has are asserted by the callers.
    void compareProjects(const ORTProject& a, const ORTProject& b)
    {
        // A failing check returns from this method but not from its caller. Callers must ask
        // QTest::currentTestFailed() afterwards, or they go on with projects that don't match.
        QCOMPARE(b.Html, a.Html);
        QCOMPARE(IndexOf(b, b.First), IndexOf(a, a.First));
        QCOMPARE(b.Navigation, a.Navigation);
        QCOMPARE(b.FullScreenButton, a.FullScreenButton);
        QCOMPARE(b.AutoRotation, a.AutoRotation);
        QCOMPARE(b.PanoList, a.PanoList);
        QCOMPARE(b.Embed, a.Embed);
        QCOMPARE(b.EmbedXml, a.EmbedXml);
        QCOMPARE(b.logoFile, a.logoFile);
        // The size has to be checked before the loop, which indexes both lists by the count of the
        // first. The hotspot lists below follow the same rule.
        QCOMPARE(b.panos.size(), a.panos.size());
        for (int i = 0; i < a.panos.size(); ++i)
        {
            const ORTPano* p = a.panos[i];
            const ORTPano* q = b.panos[i];
            QCOMPARE(q->File, p->File);
            QCOMPARE(q->Name, p->Name);
            COMPARE_EXACT(q->HFov, p->HFov);
            COMPARE_EXACT(q->VFov, p->VFov);
            COMPARE_EXACT(q->Phi, p->Phi);
            COMPARE_EXACT(q->StartYaw, p->StartYaw);
            COMPARE_EXACT(q->StartPitch, p->StartPitch);
            COMPARE_EXACT(q->StartFov, p->StartFov);
            COMPARE_EXACT(q->MinFov, p->MinFov);
            COMPARE_EXACT(q->MaxFov, p->MaxFov);
            QCOMPARE(q->FaceWidth, p->FaceWidth);
            QCOMPARE(q->MaxPreviewSize, p->MaxPreviewSize);
            QCOMPARE(q->JpegQuality, p->JpegQuality);
            QCOMPARE(q->nadirFile, p->nadirFile);
            COMPARE_EXACT(q->nadirScale, p->nadirScale);
            // Only whether a picture was loaded is compared: the two projects hold separate
            // picture objects, so the pointers themselves would differ.
            QCOMPARE(q->nadirPicture != nullptr, p->nadirPicture != nullptr);
            QVERIFY(SamePoints(q->lensflares, p->lensflares));
            QCOMPARE(q->spots.size(), p->spots.size());
            for (int s = 0; s < p->spots.size(); ++s)
            {
                const ORTSpot* x = p->spots[s];
                const ORTSpot* y = q->spots[s];
                // The reopened hotspot must point to its own new panorama, not merely to one with
                // equal fields.
                QCOMPARE(y->owner, q);
                QVERIFY(SamePoints(y->Point, x->Point));
                QCOMPARE(y->url, x->url);
                QCOMPARE(int(y->urlType), int(x->urlType));
                QCOMPARE(y->embeddedPosition, x->embeddedPosition);
                QCOMPARE(y->embeddedWidth, x->embeddedWidth);
                QCOMPARE(y->embeddedHeight, x->embeddedHeight);
                QCOMPARE(y->AlwaysVisible, x->AlwaysVisible);
                QCOMPARE(IndexOf(b, y->linkPano), IndexOf(a, x->linkPano));
                QCOMPARE(y->Color.rgba(), x->Color.rgba());
                QCOMPARE(y->Tooltip, x->Tooltip);
                QCOMPARE(y->Object, x->Object);
                COMPARE_EXACT(y->Yaw, x->Yaw);
                COMPARE_EXACT(y->Pitch, x->Pitch);
                COMPARE_EXACT(y->Fov, x->Fov);
                // ZoomIn is kept for links alone. A hotspot without a link starts with false and
                // is read back as true, so comparing it here would fail on a correct file.
                if (x->linkPano)
                    QCOMPARE(y->ZoomIn, x->ZoomIn);
            }
        }
    }

    // A small file in the tour folder whose "Pano" elements use the pictures.
    QString writeProject(const QString& name, const QByteArray& xml)
    {
        // Works on bytes, not text, so files in UTF-16 or UTF-32 can be written through it as
        // well. Markers are replaced wherever they occur, so a test's own text must not contain
        // "@S1", "@S2", "@P" or "@N".
        QByteArray bytes = xml;
        bytes.replace("@S1", m_sphere1.toUtf8());
        bytes.replace("@S2", m_sphere2.toUtf8());
        bytes.replace("@P", m_partial.toUtf8());
        bytes.replace("@N", m_nadir.toUtf8());
        const QString path = TourFolder() + "/" + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }

private slots:
    // Qt Test calls this slot once before the others. The two sphere pictures are twice as wide as
    // high, the shape of a full 360 by 180 degree panorama; the third, 300 by 100, serves as the
    // partial one.
    void initTestCase()
    {
        m_sphere1 = WritePicture("sphere1.jpg", 400, 200);
        m_sphere2 = WritePicture("sphere2.jpg", 400, 200, QColor(20, 90, 200));
        m_partial = WritePicture("partial.jpg", 300, 100, QColor(90, 90, 20));
        m_nadir = WriteNadirPng();
        m_logo = TourFolder() + "/media/logo.png";
        QImage(16, 16, QImage::Format_RGB32).save(m_logo, "PNG");
        m_object = WriteFile("tour/media/object.swf", "FWS");
        m_outside = WriteFile("outside.swf", "FWS");
    }

    // Builds a project with a value other than the default in most fields, saves it, reads it back
    // and compares, then saves the reopened one again. Values at their default would prove little,
    // as a reader that ignored them would pass.
    void roundTripKeepsEveryField()
    {
        ORTProject project;
        ORTPano* hall = new ORTPano(m_sphere1);
        ORTPano* yard = new ORTPano(m_sphere2);
        ORTPano* view = new ORTPano(m_partial);
        for (ORTPano* p : {hall, yard, view})
            project.addPano(p);
        hall->setName("Hall & <stairs>");
        hall->setStartYaw(0.1);
        // Neither 0.1 nor a third has an exact binary form. They come back equal to the last bit
        // only if the writer puts out enough digits, 17 significant ones for a double.
        hall->setStartPitch(-1.0 / 3.0);
        hall->setStartFov(75.125);
        hall->setMinFov(10);
        hall->setMaxFov(150);
        hall->setFaceWidth(600);
        hall->setMaxPreviewSize(1000);
        hall->setJpegQuality(7);
        hall->setNadirFile(m_nadir);
        hall->setNadirScale(0.35);
        hall->addLensflare(QPointF(0.25, 0.75));
        hall->addLensflare(QPointF(1.0 / 3.0, 2.0 / 3.0));
        view->setHFov(120);
        view->setVFov(60);
        view->setPhi(5.5);

        const QPolygonF square = Poly({QPointF(0.1, 0.1), QPointF(0.2, 0.1), QPointF(0.2, 0.2), QPointF(0.1, 0.2)});
        ORTSpot* toPartial = hall->addSpot(Poly({QPointF(0.5, 0.5)}));
        toPartial->setLinkPano(view, true);
        // A partly set destination: yaw gets a number while pitch and fov keep 361, so the file
        // has to tell set and unset angles apart one by one.
        toPartial->setDestinationYaw(12.5);  // pitch and fov stay unset
        toPartial->setZoomIn(false);
        ORTSpot* url = hall->addSpot(square);
        url->setUrl("http://example.com/a?b=1&c=2", ORTSpot::Url);
        url->setColor(QColor(10, 20, 30, 40), true, true);
        url->setTooltip("a \"quoted\" tip");
        url->setAlwaysVisible(false);
        ORTSpot* html = hall->addSpot(square);
        // An XML parser turns a literal tab or newline inside an attribute into a space. This text
        // survives only when the writer puts them out as character references.
        html->setUrl("<b>Tab\there</b>\nline & < > \" '", ORTSpot::Html);
        html->setEmbeddedPosition(3);
        html->setEmbeddedWidth(300);
        ORTSpot* object = hall->addSpot(Poly({QPointF(0.7, 0.3)}));
        object->setUrl(m_object, ORTSpot::ObjectFile);
        object->setEmbeddedPosition(9);
        object->setEmbeddedHeight(200);
        // This file lies outside the tour folder, so its path has to climb with "../", unlike the
        // object set as the link two steps before.
        object->setObject(m_outside);
        ORTSpot* unlinked = yard->addSpot(Poly({QPointF(0.9, 0.9)}));
        ORTSpot* full = yard->addSpot(square);
        full->setLinkPano(hall, true);
        full->setDestinationYaw(-170.25);
        full->setDestinationPitch(12);
        full->setDestinationFov(33.3);
        view->addSpot(QPolygonF());  // no point: kept
        view->addSpot(Poly({QPointF(0.1, 0.1), QPointF(0.3, 0.3)}));  // two points: kept

        project.setHtml("page.html");
        project.setFirst(yard);
        project.setNavigation(true);
        project.setFullScreenButton(true);
        project.setAutoRotation(true);
        project.setPanoList(true);
        project.setPanoListPosition(9);
        project.setEmbed(true);
        project.setEmbedXml(false);
        project.setLogoFile(m_logo);
        project.setLogoLink("http://example.com/logo");
        project.setLogoPosition(6);

        const QString path = TourFolder() + "/full.ort";
        // One position for each of the three panoramas, so Save adds none and the list read back
        // can be compared whole. The negative x shows that the sign is kept.
        const QVector<QPoint> positions = {QPoint(10, 20), QPoint(-30, 400), QPoint(999, 0)};
        QVERIFY(Save(project, path, positions));
        QString lint;
        QVERIFY2(XmlLintAccepts(path, &lint), qPrintable(lint));
        const QByteArray bytes = ReadBytes(path);
        // The root element comes first: the file has no XML declaration and no byte order mark.
        QVERIFY(bytes.startsWith("<OrbistoTour>"));
        // Relative paths, the nadir as held.
        QVERIFY(bytes.contains("File=\"../sphere1.jpg\""));
        QVERIFY(bytes.contains("File=\"media/logo.png\""));
        QVERIFY(bytes.contains("Link=\"media/object.swf\""));
        QVERIFY(bytes.contains("Object=\"../outside.swf\""));
        // Unlike the other files, the nadir keeps the path it was set with and is not made
        // relative to the tour folder.
        QVERIFY(bytes.contains(QString("File=\"%1\"").arg(m_nadir).toUtf8()));

        QStringList skipped;
        QVector<QPoint> read;
        QString error;
        std::unique_ptr<ORTProject> reopened = Open(path, &skipped, &error, &read);
        QVERIFY2(reopened, qPrintable(error));
        QVERIFY(skipped.isEmpty());
        QCOMPARE(read, positions);
        compareProjects(project, *reopened);
        // compareProjects has returned early if something differed, perhaps at the panorama count,
        // and the lines below index the panoramas without checking.
        if (QTest::currentTestFailed())
            return;
        // These three are left out of compareProjects because the format keeps them only under
        // conditions. Here the list is on and the logo has a file, so they must come back.
        QCOMPARE(reopened->panoListPosition, 9);
        QCOMPARE(reopened->logoLink, project.logoLink);
        QCOMPARE(reopened->logoPosition, 6);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(reopened->panos[i]->index, i);
        // An unlinked hotspot comes back with ZoomIn on (the format reads a
        // missing "ZoomIn" as true).
        QCOMPARE(reopened->panos[1]->spots[0]->ZoomIn, true);
        QCOMPARE(unlinked->ZoomIn, false);
        QVERIFY(reopened->panos[0]->nadirPicture);

        // Save, load, save: the same bytes.
        const QString again = TourFolder() + "/again.ort";
        // The second save starts from the reopened project and the positions read from the file,
        // and goes to the same folder so that the relative paths agree. Equal bytes also cover
        // anything the field comparison passes over.
        QVERIFY(Save(*reopened, again, read));
        QCOMPARE(ReadBytes(again), bytes);
    }

    void roundTripAsymmetries()
    {
        // List off: its position is not kept; a logo link without a file is
        // not kept either.
        ORTProject project;
        // The list stays off and no logo file is set, so the three values below have no element to
        // be written in. Reading then gives the defaults: list position 1 instead of 6, no link,
        // and logo position 4 instead of 3.
        project.addPano(new ORTPano(m_partial));
        project.setPanoListPosition(6);
        project.setLogoLink("http://example.com");
        project.setLogoPosition(3);
        project.panos[0]->setHFov(200);
        const QString path = TourFolder() + "/asym.ort";
        QVERIFY(Save(project, path));
        std::unique_ptr<ORTProject> back = Open(path);
        QVERIFY(back);
        QCOMPARE(back->PanoList, false);
        QCOMPARE(back->panoListPosition, 1);
        QVERIFY(back->logoLink.isEmpty());
        QCOMPARE(back->logoPosition, 4);
        // No "First" set: the first panorama becomes first.
        QCOMPARE(back->First, back->panos[0]);
    }

    // Each case is a small project text and a check on what the reader makes of it. The texts are
    // written by hand rather than by the writer, as many hold values the writer would not put out.
    void readingRules()
    {
        struct Case
        {
            const char* name;
            QString attributes;
            QString inner;
            // Receives the opened project and the list of left-out pictures. A failed QCOMPARE
            // inside it ends only the check itself, so the loop below has to ask whether the test
            // has failed.
            std::function<void(ORTProject&, const QStringList&)> check;
        };
        const QString s1 = "<Pano File=\"@S1\" %1>%2</Pano>";
        // Gives one "Pano" element on the first sphere picture. Both texts are filled in by a
        // single arg() call, so a percent sign in the attributes can't be taken for the second
        // place.
        auto sphere = [&](const QString& attributes, const QString& inner = QString()) {
            return s1.arg(attributes, inner);
        };
        const QString three = sphere("") + sphere("") + sphere("");
        const Case cases[] = {
            {"empty project", "", "",
             [](ORTProject& p, const QStringList&) {
                 QVERIFY(p.panos.isEmpty());
                 QCOMPARE(p.First, nullptr);
                 QCOMPARE(p.EmbedXml, true);
             }},
            {"unset destination", "", sphere("", "<Spot Link=\"0\"/>"),
             [](ORTProject& p, const QStringList&) {
                 const ORTSpot* s = p.panos[0]->spots[0];
                 // Link "0" on the only panorama is a link to itself, which is allowed. Without
                 // angles it stays at 361 throughout, and the missing ZoomIn reads as true.
                 QCOMPARE(s->linkPano, p.panos[0]);
                 QCOMPARE(s->Yaw, 361.0);
                 QCOMPARE(s->Pitch, 361.0);
                 QCOMPARE(s->Fov, 361.0);
                 QCOMPARE(s->ZoomIn, true);
             }},
            {"face width times levels", "", sphere("FaceWidth=\"1000\" Levels=\"2\"") + sphere("FaceWidth=\"100\"") +
                 sphere("FaceWidth=\"2147483647\" Levels=\"3\"") + sphere("FaceWidth=\"-2147483648\" Levels=\"2\""),
             [](ORTProject& p, const QStringList&) {
                 // The width is FaceWidth times Levels, with a missing Levels counting as 1, kept
                 // within 128 to 5000. So 1000 times 2 gives 2000 and 100 is raised to 128. The
                 // last two products don't fit an int: the positive one must end at the upper
                 // bound, the negative one at the lower.
                 QCOMPARE(p.panos[0]->FaceWidth, 2000);
                 QCOMPARE(p.panos[1]->FaceWidth, 128);
                 QCOMPARE(p.panos[2]->FaceWidth, 5000);
                 QCOMPARE(p.panos[3]->FaceWidth, 128);
             }},
            {"preview size and quality", "", sphere("MaxPreviewSize=\"5000\" JpegQuality=\"150\""),
             [](ORTProject& p, const QStringList&) {
                 // The preview size is cut to 2879, but the quality is taken as it stands, even at
                 // 150.
                 QCOMPARE(p.panos[0]->MaxPreviewSize, 2879);
                 QCOMPARE(p.panos[0]->JpegQuality, 150);
             }},
            {"First 7", "First=\"7\"", three,
             [](ORTProject& p, const QStringList&) { QCOMPARE(p.First, p.panos[0]); }},
            {"First -1", "First=\"-1\"", three,
             [](ORTProject& p, const QStringList&) { QCOMPARE(p.First, p.panos[0]); }},
            {"First missing", "", three, [](ORTProject& p, const QStringList&) { QCOMPARE(p.First, p.panos[0]); }},
            {"First 2", "First=\"2\"", three,
             [](ORTProject& p, const QStringList&) { QCOMPARE(p.First, p.panos[2]); }},
            {"EmbedXml TRUE", "EmbedXml=\"TRUE\" Navigation=\"True\"", "",
             [](ORTProject& p, const QStringList&) {
                 // Only the exact lower-case "true" counts. "TRUE" therefore switches EmbedXml
                 // off, although leaving the attribute out leaves it on, as the first case shows.
                 QCOMPARE(p.EmbedXml, false);
                 QCOMPARE(p.Navigation, false);
             }},
            {"Splash with UrlType 1", "", sphere("", "<Spot Link=\"media/x.html\" UrlType=\"1\" Splash=\"true\"/>"),
             [](ORTProject& p, const QStringList&) {
                 const ORTSpot* s = p.panos[0]->spots[0];
                 // Splash overrides the UrlType of the file: 1 becomes 2. The link stays the text
                 // it was and is not resolved against the tour folder.
                 QCOMPARE(int(s->urlType), 2);
                 QCOMPARE(s->url, QString("media/x.html"));
             }},
            {"relative and outside objects", "",
             sphere("", "<Spot Link=\"media/object.swf\" UrlType=\"3\" Object=\"../outside.swf\"/>"),
             [this](ORTProject& p, const QStringList&) {
                 const ORTSpot* s = p.panos[0]->spots[0];
                 // Both paths are resolved against the project's folder, so the project holds full
                 // paths again, including the one that climbs out with "../".
                 QCOMPARE(s->url, m_object);
                 QCOMPARE(s->Object, m_outside);
             }},
            {"Emmbbeded on a numeric link", "",
             sphere("", "<Spot Link=\"0\"><Emmbbeded Position=\"3\" Width=\"20\" Height=\"30\"/></Spot>"),
             [](ORTProject& p, const QStringList&) {
                 const ORTSpot* s = p.panos[0]->spots[0];
                 QCOMPARE(s->linkPano, p.panos[0]);
                 // A hotspot that links to a panorama ignores the embedding element and keeps the
                 // values of a new hotspot: 8, 0 and 0.
                 QCOMPARE(s->embeddedPosition, 8);
                 QCOMPARE(s->embeddedWidth, 0);
                 QCOMPARE(s->embeddedHeight, 0);
             }},
            {"no Color", "", sphere("", "<Spot Link=\"\" UrlType=\"0\"/>"),
             [](ORTProject& p, const QStringList&) {
                 // A missing colour reads as four zeros, so fully transparent black, and not as
                 // the opaque white of a newly made hotspot.
                 QCOMPARE(p.panos[0]->spots[0]->Color.rgba(), QColor(0, 0, 0, 0).rgba());
             }},
            {"Color out of range", "", sphere("", "<Spot><Color r=\"300\" g=\"-5\" b=\"x\" a=\"255\"/></Spot>"),
             [](ORTProject& p, const QStringList&) {
                 // Parts are clamped to 0 to 255 one by one: 300 gives 255, -5 gives 0, and the
                 // "x", which is no number, also gives 0.
                 QCOMPARE(p.panos[0]->spots[0]->Color.rgba(), QColor(255, 0, 0, 255).rgba());
             }},
            {"extent from outside", "",
             sphere("HFov=\"0\" VFov=\"nan\" Phi=\"nan\"") + sphere("HFov=\"-5\" VFov=\"90\" Phi=\"inf\"") +
                 sphere("HFov=\"400\" VFov=\"1e308\" Phi=\"-1e308\""),
             [](ORTProject& p, const QStringList&) {
                 // A horizontal extent of 0, -5 or 400 becomes the full 360, and a vertical one of
                 // nan or 1e308 the full 180, while the valid 90 is kept. Phi falls to 0 when it
                 // is not finite, but a finite -1e308 is clamped to -180.
                 QCOMPARE(p.panos[0]->HFov, 360.0);
                 QCOMPARE(p.panos[0]->VFov, 180.0);
                 QCOMPARE(p.panos[0]->Phi, 0.0);
                 QCOMPARE(p.panos[1]->HFov, 360.0);
                 QCOMPARE(p.panos[1]->VFov, 90.0);
                 QCOMPARE(p.panos[1]->Phi, 0.0);
                 QCOMPARE(p.panos[2]->HFov, 360.0);
                 QCOMPARE(p.panos[2]->VFov, 180.0);
                 QCOMPARE(p.panos[2]->Phi, -180.0);
             }},
            {"reals not finite read as missing, not numbers as 0", "",
             sphere("StartFov=\"nan\" MinFov=\"inf\" MaxFov=\"abc\" StartYaw=\"-inf\"",
                    "<Spot Link=\"0\" Yaw=\"nan\" Pitch=\"x\"><Point x=\"nan\" y=\"0.5\"/></Spot>"
                    "<Lensflare x=\"inf\" y=\"0.25\"/>"),
             [](ORTProject& p, const QStringList&) {
                 const ORTPano* q = p.panos[0];
                 // Two kinds of bad number part here. "nan" and "inf" parse but are not finite, so
                 // they give the field's default: 90, 5, or 361 for a destination angle. "abc" and
                 // "x" don't parse and give 0, even where the default is another value, as for
                 // MaxFov and Pitch.
                 QCOMPARE(q->StartFov, 90.0);
                 QCOMPARE(q->MinFov, 5.0);
                 QCOMPARE(q->MaxFov, 0.0);
                 QCOMPARE(q->StartYaw, 0.0);
                 QCOMPARE(q->spots[0]->Yaw, 361.0);
                 QCOMPARE(q->spots[0]->Pitch, 0.0);
                 QCOMPARE(q->spots[0]->Point, Poly({QPointF(0, 0.5)}));
                 QCOMPARE(q->lensflares, QVector<QPointF>({QPointF(0, 0.25)}));
             }},
            {"nadir scale", "",
             sphere("", "<Nadir File=\"@N\" Scale=\"nan\"/>") + sphere("", "<Nadir File=\"@N\" Scale=\"-1\"/>") +
                 sphere("", "<Nadir File=\"@N\" Scale=\"5\"/>") + sphere("", "<Nadir File=\"@N\" Scale=\"0.01\"/>") +
                 sphere("", "<Nadir File=\"@N\"/>"),
             [](ORTProject& p, const QStringList&) {
                 // The five scales in order: nan and -1 fall back to the default 0.2, 5 is cut to
                 // 1, 0.01 is raised to 0.05, and a missing scale gives 0.2.
                 const double expected[] = {0.2, 0.2, 1.0, 0.05, 0.2};
                 for (int i = 0; i < 5; ++i)
                 {
                     QCOMPARE(p.panos[i]->nadirScale, expected[i]);
                     QVERIFY(p.panos[i]->nadirPicture);
                 }
             }},
            {"nadir on a partial panorama", "", sphere("HFov=\"100\"", "<Nadir File=\"@N\" Scale=\"0.5\"/>"),
             [](ORTProject& p, const QStringList& skipped) {
                 // With a horizontal extent of 100 the nadir is dropped together with its scale.
                 // The picture itself exists, so nothing is reported as skipped.
                 QVERIFY(p.panos[0]->nadirFile.isEmpty());
                 QCOMPARE(p.panos[0]->nadirPicture, nullptr);
                 QCOMPARE(p.panos[0]->nadirScale, 0.2);
                 QVERIFY(skipped.isEmpty());
             }},
            {"numbers naming no panorama", "",
             sphere("", "<Spot Link=\"-1\" Yaw=\"5\"/><Spot Link=\"2147483648\"/><Spot Link=\"1\"/>"
                        "<Spot Link=\"99999999999999999999999\"/><Spot Link=\" 0 \"/>"),
             [](ORTProject& p, const QStringList&) {
                 const ORTPano* q = p.panos[0];
                 // The four are negative, one past the int range, one past the last panorama (only
                 // 0 exists) and far too long for an integer. Each leaves an empty hotspot, and
                 // the Yaw of the first is dropped with its link. The fifth, with spaces around
                 // its 0, still links.
                 for (int i = 0; i < 4; ++i)
                 {
                     const ORTSpot* s = q->spots[i];
                     QCOMPARE(s->linkPano, nullptr);
                     QVERIFY(s->url.isEmpty());
                     QCOMPARE(int(s->urlType), 0);
                     QCOMPARE(s->hasDestination(), false);
                 }
                 QCOMPARE(q->spots[4]->linkPano, q);
             }},
            {"panorama list on", "", "<PanoList/>",
             [](ORTProject& p, const QStringList&) {
                 // The mere presence of the element switches the list on; without a Position it
                 // stands at 1.
                 QCOMPARE(p.PanoList, true);
                 QCOMPARE(p.panoListPosition, 1);
             }},
        };
        int n = 0;
        for (const Case& c : cases)
        {
            // A file per case, numbered in table order, so the input of a failed case can still be
            // looked at afterwards.
            const QString path =
                writeProject(QString("rule%1.ort").arg(n++), ProjectXml(c.attributes, c.inner));
            QStringList skipped;
            QString error;
            std::unique_ptr<ORTProject> project = Open(path, &skipped, &error);
            QVERIFY2(project, qPrintable(QString("%1: %2").arg(c.name, error)));
            c.check(*project, skipped);
            // Adds the case's name, as the messages from inside the check give just a line and two
            // values.
            if (QTest::currentTestFailed())
                QFAIL(c.name);
        }
    }

    void emptyProjectWritesNoFirstAndEmptyGfx()
    {
        ORTProject project;
        const QString path = TourFolder() + "/empty.ort";
        QVERIFY(Save(project, path));
        const QDomDocument document = ParseDocument(ReadBytes(path));
        const QDomElement p = document.documentElement().firstChildElement("Project");
        QVERIFY(!p.isNull());
        // With no panorama there is no number that "First" could hold, so the attribute is left
        // out rather than written as -1.
        QVERIFY(!p.hasAttribute("First"));
        QVERIFY(p.nextSiblingElement().tagName() == "Gfx");
        QVERIFY(!p.nextSiblingElement().hasChildNodes());
    }

    // One project saved by two processes (their hash seeds differ): the same
    // bytes, every element's attributes in the order the writer sets them,
    // and otherwise what the DOM library writes for that document (indent,
    // empty-element tags, escaping, number forms).
    void sameBytesFromEveryProcessInTheWritersOrder()
    {
        // The helper is started twice with this folder and writes project.ort into it each time,
        // so the bytes are read before the next run replaces them.
        const QString folder = FixtureFolder() + "/helper";
        QByteArray first;
        for (const char* seed : {"1", "2"})
        {
            QProcess helper;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // Qt fixes its hash seed once per process, so a different order of hashed attributes
            // can't be provoked inside this one. The seed goes into a copy of the environment,
            // which the helper needs for the rest of its settings.
            environment.insert("QT_HASH_SEED", seed);
            helper.setProcessEnvironment(environment);
            helper.start(SAVE_PROJECT_HELPER, {folder});
            QVERIFY(helper.waitForFinished(60000));
            QVERIFY2(helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0,
                     helper.readAllStandardError().constData());
            const QByteArray bytes = ReadBytes(folder + "/project.ort");
            // The first run supplies the bytes to compare with, and the second has to match them.
            if (first.isEmpty())
                first = bytes;
            QCOMPARE(bytes, first);
        }
        // The text shows the writer's rules: unset angles are left out (no Pitch on the first
        // hotspot), a linked hotspot has no UrlType, and reals take up to 17 digits, so -3.3
        // appears as -3.2999999999999998. A ">" stays as it is except after "]]". The one
        // placeholder is the nadir's folder, written in full.
        const QString expected = QString::fromUtf8(
            "<OrbistoTour>\n"
            " <Project Html=\"page.html\" First=\"1\" EmbedXml=\"false\" Embed=\"true\" Navigation=\"true\""
            " FullScreenButton=\"false\" AutoRotation=\"true\">\n"
            "  <PanoList Position=\"3\"/>\n"
            "  <Logo File=\"media/logo.png\" Link=\"https://example.org/?a=1&amp;b=&quot;2&quot;\" Position=\"6\"/>\n"
            "  <Pano File=\"sphere.jpg\" HFov=\"360\" VFov=\"180\" Phi=\"0\" StartYaw=\"12.5\""
            " StartPitch=\"-3.2999999999999998\" StartFov=\"75\" MinFov=\"5\" MaxFov=\"170\" FaceWidth=\"1024\""
            " MaxPreviewSize=\"800\" JpegQuality=\"9\""
            " Name=\"Hall &quot;A&quot; &lt;1> &amp; ]]&gt; tab&#x9;here&#xa;next\">\n"
            "   <Nadir File=\"%1/nadir.jpg\" Scale=\"0.34999999999999998\"/>\n"
            "   <Spot Link=\"1\" Yaw=\"20.100000000000001\" Fov=\"70\" ZoomIn=\"false\" Tooltip=\"to the garden\""
            " AlwaysVisible=\"true\">\n"
            "    <Color r=\"10\" g=\"20\" b=\"30\" a=\"40\"/>\n"
            "    <Point x=\"0.10000000000000001\" y=\"0.40000000000000002\"/>\n"
            "    <Point x=\"0.20000000000000001\" y=\"0.40000000000000002\"/>\n"
            "    <Point x=\"0.20000000000000001\" y=\"0.5\"/>\n"
            "   </Spot>\n"
            "   <Spot Link=\"https://example.org/a b\" UrlType=\"1\" Tooltip=\"\" Object=\"media/arrow.png\""
            " AlwaysVisible=\"false\">\n"
            "    <Color r=\"255\" g=\"255\" b=\"255\" a=\"255\"/>\n"
            "    <Point x=\"0.59999999999999998\" y=\"0.5\"/>\n"
            "   </Spot>\n"
            "   <Spot Link=\"&lt;b>Hall&lt;/b>&#xd;&#xa;'quoted'\" UrlType=\"2\" Tooltip=\"\""
            " AlwaysVisible=\"true\">\n"
            "    <Emmbbeded Position=\"5\" Width=\"300\"/>\n"
            "    <Color r=\"255\" g=\"255\" b=\"255\" a=\"255\"/>\n"
            "    <Point x=\"0.29999999999999999\" y=\"0.5\"/>\n"
            "    <Point x=\"0.40000000000000002\" y=\"0.5\"/>\n"
            "    <Point x=\"0.40000000000000002\" y=\"0.59999999999999998\"/>\n"
            "   </Spot>\n"
            "   <Spot Link=\"media/movie.swf\" UrlType=\"3\" Tooltip=\"\" AlwaysVisible=\"true\">\n"
            "    <Emmbbeded Position=\"8\"/>\n"
            "    <Color r=\"255\" g=\"255\" b=\"255\" a=\"255\"/>\n"
            "    <Point x=\"0.69999999999999996\" y=\"0.5\"/>\n"
            "    <Point x=\"0.80000000000000004\" y=\"0.5\"/>\n"
            "    <Point x=\"0.80000000000000004\" y=\"0.59999999999999998\"/>\n"
            "   </Spot>\n"
            "   <Lensflare x=\"0.33333333333333331\" y=\"0.20000000000000001\"/>\n"
            "   <Lensflare x=\"0.75\" y=\"9.9999999999999995e-08\"/>\n"
            "  </Pano>\n"
            "  <Pano File=\"media/partial.jpg\" HFov=\"120.5\" VFov=\"40.25\" Phi=\"-1.5\" StartYaw=\"0\""
            " StartPitch=\"0\" StartFov=\"90\" MinFov=\"5\" MaxFov=\"170\" FaceWidth=\"300\""
            " MaxPreviewSize=\"640\" JpegQuality=\"10\"/>\n"
            " </Project>\n"
            " <Gfx>\n"
            "  <Point x=\"10\" y=\"10\"/>\n"
            "  <Point x=\"-80\" y=\"7\"/>\n"
            " </Gfx>\n"
            "</OrbistoTour>\n")
            .arg(folder);
        QCOMPARE(QString::fromUtf8(first), expected);
        // The DOM library is the measure for everything but the order of attributes, which it
        // takes from a hash. Sorting the attributes on both sides removes that difference and
        // leaves indent, escaping and empty tags to be compared.
        QCOMPARE(AttributesSorted(ParseDocument(first).toByteArray(1)), AttributesSorted(first));

        ORTProject empty;
        // The smallest document, with neither panoramas nor positions: elements without content
        // must take the short closing form, and "First" is missing.
        const QByteArray bytes = ProjectFile::buildDocument(empty, QDir(folder), {});
        QCOMPARE(bytes, QByteArray("<OrbistoTour>\n"
                                   " <Project Html=\"\" EmbedXml=\"true\" Embed=\"false\" Navigation=\"false\""
                                   " FullScreenButton=\"false\" AutoRotation=\"false\"/>\n"
                                   " <Gfx/>\n"
                                   "</OrbistoTour>\n"));
        QCOMPARE(AttributesSorted(ParseDocument(bytes).toByteArray(1)), AttributesSorted(bytes));
    }

    void numericTextsStayTextUnlessLinked()
    {
        ORTProject project;
        project.addPano(new ORTPano(m_sphere1));
        project.addPano(new ORTPano(m_sphere2));
        // A third panorama makes 2 a valid number, so a text "2" wrongly read as a link would find
        // a target and show up in the checks below.
        project.addPano(new ORTPano(m_sphere1));
        ORTPano* p = project.panos[0];
        p->addSpot(Poly({QPointF(0.1, 0.1)}))->setUrl("2", ORTSpot::Url);
        p->addSpot(Poly({QPointF(0.2, 0.1)}))->setUrl("2", ORTSpot::Html);
        // The same "2" ends up in the file for this one, but as a real link. The writer gives the
        // two text hotspots a UrlType and this one none.
        p->addSpot(Poly({QPointF(0.3, 0.1)}))->setLinkPano(project.panos[2], true);
        const QString path = TourFolder() + "/numeric.ort";
        QVERIFY(Save(project, path));
        std::unique_ptr<ORTProject> back = Open(path);
        QVERIFY(back);
        const ORTPano* q = back->panos[0];
        QCOMPARE(q->spots[0]->url, QString("2"));
        QCOMPARE(int(q->spots[0]->urlType), int(ORTSpot::Url));
        QCOMPARE(q->spots[0]->linkPano, nullptr);
        QCOMPARE(q->spots[1]->url, QString("2"));
        QCOMPARE(int(q->spots[1]->urlType), int(ORTSpot::Html));
        QCOMPARE(q->spots[1]->linkPano, nullptr);
        QCOMPARE(q->spots[2]->linkPano, back->panos[2]);
        QVERIFY(q->spots[2]->url.isEmpty());
    }

    void missingPictureLeavesOutItsPanorama()
    {
        // The picture is made for its path and removed before the project is opened. The middle
        // one of three is taken, so that places in the list and numbers in the file drift apart
        // after it.
        const QString gone = WritePicture("gone.jpg", 400, 200);
        const QString xml = QString("<Pano File=\"@S1\"><Spot Link=\"1\"/><Spot Link=\"2\" Yaw=\"4\"/></Pano>"
                                    "<Pano File=\"%1\"><Spot Link=\"0\"/></Pano>"
                                    "<Pano File=\"@S2\"><Spot Link=\"1\" Yaw=\"3\"/><Spot Link=\"0\"/></Pano>")
                                .arg(gone);
        const QString path = writeProject("missing.ort", ProjectXml("First=\"2\"", xml,
                                                                   "<Point x=\"1\" y=\"2\"/><Point x=\"3\" y=\"4\"/>"
                                                                   "<Point x=\"5\" y=\"6\"/>"));
        QVERIFY(QFile::remove(gone));
        QStringList skipped;
        QVector<QPoint> positions;
        std::unique_ptr<ORTProject> project = Open(path, &skipped, nullptr, &positions);
        QVERIFY(project);
        QCOMPARE(project->panos.size(), 2);
        // The picture is reported once, though two hotspots in other panoramas also refer to its
        // panorama.
        QCOMPARE(skipped, QStringList({"Can't create image from file : " + gone}));
        ORTPano* a = project->panos[0];
        ORTPano* c = project->panos[1];
        QCOMPARE(a->File, m_sphere1);
        QCOMPARE(c->File, m_sphere2);
        // Numbers in the file: the board points follow them.
        QCOMPARE(a->index, 0);
        // The panorama is second in the list but keeps number 2 from the file. The board points
        // are still three, so its own is found under 2, at (5,6); its place in the list would give
        // (3,4).
        QCOMPARE(c->index, 2);
        QCOMPARE(positions.value(c->index), QPoint(5, 6));
        // "First" and the links are resolved by the numbers in the file as well: 2 means this
        // panorama although the list now ends at 1.
        QCOMPARE(project->First, c);
        QCOMPARE(a->spots[0]->linkPano, nullptr);
        // A link to the panorama left out is cleared with its destination, so the hotspot stays
        // but leads nowhere.
        QCOMPARE(a->spots[0]->hasDestination(), false);
        QCOMPARE(a->spots[1]->linkPano, c);
        QCOMPARE(a->spots[1]->Yaw, 4.0);
        QCOMPARE(c->spots[0]->linkPano, nullptr);
        QCOMPARE(c->spots[1]->linkPano, a);

        // "First" naming the missing one falls back to the first panorama.
        const QString first = writeProject("missingfirst.ort", ProjectXml("First=\"1\"", xml));
        // Number 1 belongs to the missing panorama, so "First" can't be followed, and the first
        // one that was loaded takes its place.
        project = Open(first);
        QVERIFY(project);
        QCOMPARE(project->First, project->panos[0]);

        // Without a list the whole project fails, as before.
        QDomDocument document;
        QVERIFY(ProjectFile::readDocument(path, &document, nullptr));
        // The text itself parses, and the failure comes from the constructor. Any code that builds
        // a project without a list must be ready for this exception.
        QVERIFY_EXCEPTION_THROWN(ORTProject(TourFolder(), ProjectFile::projectElement(document)), ZException);
    }

    void missingNadirIsLeftOut()
    {
        const QString path = writeProject(
            "nonadir.ort", ProjectXml("", "<Pano File=\"@S1\"><Nadir File=\"/nowhere/nadir.png\" Scale=\"0.5\"/></Pano>"));
        QStringList skipped;
        std::unique_ptr<ORTProject> project = Open(path, &skipped);
        QVERIFY(project);
        QCOMPARE(project->panos.size(), 1);
        QCOMPARE(skipped, QStringList({"Can't create image from file : /nowhere/nadir.png"}));
        // The panorama stays and only the nadir goes, with its scale: 0.5 from the file gives way
        // to the default 0.2.
        QVERIFY(project->panos[0]->nadirFile.isEmpty());
        QCOMPARE(project->panos[0]->nadirPicture, nullptr);
        QCOMPARE(project->panos[0]->nadirScale, 0.2);
    }

    void charactersXmlCannotCarryAreDropped()
    {
        ORTProject project;
        ORTPano* pano = new ORTPano(m_sphere1);
        project.addPano(pano);
        // Mixes characters XML 1.0 forbids (U+0001, U+FFFE, U+FFFF and a surrogate without its
        // partner) with ones that must stay: tab, newline, carriage return, and a proper surrogate
        // pair for U+1F600. The letters between them show that just the single character is lost
        // and not the text around it.
        const QString tip = QString("a") + QChar(0x0001) + "b" + QChar(0xFFFE) + "c" + QChar(0xFFFF) + "d" +
                            QChar(0xD800) + "e\tf\ng\rh" + QChar(0xD83D) + QChar(0xDE00);
        ORTSpot* spot = pano->addSpot(Poly({QPointF(0.5, 0.5)}));
        spot->setTooltip(tip);
        spot->setUrl(QString("x") + QChar(0x001F), ORTSpot::Url);
        pano->setName(QString("n") + QChar(0xDC00));
        project.setHtml(QString("p") + QChar(0x0008) + ".html");
        const QString path = TourFolder() + "/controls.ort";
        QVERIFY(Save(project, path));
        QString lint;
        QVERIFY2(XmlLintAccepts(path, &lint), qPrintable(lint));
        std::unique_ptr<ORTProject> back = Open(path);
        QVERIFY(back);
        const ORTSpot* s = back->panos[0]->spots[0];
        // The letters a to e close up where characters were dropped. The pair at the end has to
        // stay whole, so the filter must look at both halves before it judges a surrogate.
        QCOMPARE(s->Tooltip, QString("abcde\tf\ng\rh") + QChar(0xD83D) + QChar(0xDE00));
        QCOMPARE(s->url, QString("x"));
        QCOMPARE(back->panos[0]->Name, QString("n"));
        QCOMPARE(back->Html, QString("p.html"));
    }

    // Code points XML forbids, in the encodings that can carry them past the
    // parsers' decoding: refused like any malformed file, nothing opened.
    // Valid text outside the BMP opens and survives a save.
    void forbiddenCodePointsAreRefused()
    {
        struct Case
        {
            const char* name;
            QVector<uint32_t> inner;
            int width;
            bool big;
            int column;  // of the bad code point; 0 when the file opens
        };
        // The refused cases share column 18, as the text before the inner points is the same in
        // each and columns count characters, not bytes. The last two are the counter-check: a
        // pair, and the highest code point Unicode has, must pass.
        const Case cases[] = {
            {"UTF-16 unpaired high surrogate", {0xD800, 'x'}, 2, false, 18},
            {"UTF-16 unpaired low surrogate", {0xDC00}, 2, true, 18},
            {"UTF-16 high surrogate at the end", {0xD83D}, 2, false, 18},
            {"UTF-32 past U+10FFFF", {0x110000}, 4, false, 18},
            {"UTF-32 far past U+10FFFF", {0x7FFFFFFF}, 4, true, 18},
            {"UTF-32 surrogate", {0xDFFF}, 4, false, 18},
            {"UTF-16 pair", {0x1F600, 0xE9}, 2, true, 0},
            {"UTF-32 last code point", {0x10FFFF}, 4, false, 0},
        };
        int n = 0;
        for (const Case& c : cases)
        {
            // The bytes go to disk as encoded; nothing in between turns them into a QString, which
            // could replace the invalid values.
            const QString path =
                writeProject(QString("encoding%1.ort").arg(n++), Encoded(HtmlHolding(c.inner), c.width, c.big));
            QString error;
            std::unique_ptr<ORTProject> project = Open(path, nullptr, &error);
            if (c.column == 0)
            {
                QVERIFY2(project, qPrintable(QString(c.name) + ": " + error));
                QString html = "a";
                // Builds the expected text from the same code points: U+1F600 becomes two QChars,
                // U+00E9 one.
                for (const uint32_t p : c.inner)
                    html += QString::fromUcs4(&p, 1);
                QCOMPARE(project->Html, html + "b");
                // The save writes Qt's usual output, not the encoding the file came in, so the
                // text also has to survive the change of encoding.
                QVERIFY(Save(*project, path + ".again.ort"));
                QCOMPARE(Open(path + ".again.ort")->Html, project->Html);
                continue;
            }
            QVERIFY2(!project, c.name);
            // The message names the path, the parser's reason and the place, so a refused file can
            // be told from one that is missing.
            QCOMPARE(error, QString("Can't read project file: %1\nNot well-formed XML: Encountered incorrectly "
                                    "encoded content. (line 2, column %2).")
                                .arg(path)
                                .arg(c.column));
        }
    }

    void saveOntoFolderReportsIt()
    {
        const QString folder = TourFolder() + "/afolder.ort";
        QDir().mkpath(folder);
        ORTProject project;
        QString error;
        QVERIFY(!ProjectFile::writeDocument(ProjectFile::buildDocument(project, TourFolder(), {}), folder, &error));
        QVERIFY2(error.startsWith("Can't create file: " + folder + "\n"), qPrintable(error));
        // The length shows that a reason follows the newline. Its wording comes from the system
        // and is left open here.
        QVERIFY(error.size() > QString("Can't create file: " + folder + "\n").size());
        // The refused save must not have removed or replaced the folder that holds the name.
        QVERIFY(QFileInfo(folder).isDir());
        // A folder where the file's folder should be.
        const QString blocked = WriteFile("blocker", "x") + "/project.ort";
        // "blocker" is a plain file, so nothing can be created below it, and the write fails
        // before there is a temporary file.
        QVERIFY(!ProjectFile::writeDocument(ProjectFile::buildDocument(project, TourFolder(), {}), blocked, &error));
        QVERIFY(error.startsWith("Can't create file: " + blocked));
    }

    // A write that fails half-way (the file-size limit stands in for a full
    // disk): the good file stays byte for byte, no temporary file is left.
    void failedWriteKeepsTheOldFile()
    {
        const QString folder = TourFolder() + "/limit";
        QDir().mkpath(folder);
        const QString path = folder + "/tour.ort";
        ORTProject small;
        QVERIFY(Save(small, path));
        const QByteArray before = ReadBytes(path);

        ORTProject big;
        big.addPano(new ORTPano(m_sphere1));
        for (int i = 0; i < 400; ++i)
            big.panos[0]->addSpot(Poly({QPointF(i / 400.0, 0.5)}))->setTooltip(QString(40, 'x'));
        const QByteArray document = ProjectFile::buildDocument(big, folder, {QPoint(0, 0)});
        // The document has to be well above the limit of 8192 set below, or the write would
        // succeed and the test would prove nothing.
        QVERIFY(document.size() > 16384);

        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // By default this signal ends the process when a write passes the limit. Ignored, the
        // write fails with an error code instead, which is what a full disk would give.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old;
        // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
        // without special rights.
        limit.rlim_cur = 8192;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        QString error;
        const bool written = ProjectFile::writeDocument(document, path, &error);
        // Limit and handler are restored before the first check, because a failed check returns at
        // once and would leave both in force for the tests that follow.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!written);
        // The cause is the write's, not the cancelling's.
        QCOMPARE(error, "Can't create file: " + path + "\nFile too large");
        QCOMPARE(ReadBytes(path), before);
        // Hidden files are listed too, so a temporary file with a leading dot would be noticed.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"tour.ort"}));
    }

    // The same on a real full file system, where the test may mount one: at
    // every free space from none to enough, a document Qt would buffer whole
    // and one it would not are either refused with the system's reason, the
    // good file kept byte for byte, or written whole.
    void fullDiskKeepsTheOldFile()
    {
        const QString folder = TourFolder() + "/tmpfs";
        const smalldisk::SmallDisk disk(folder.toStdString(), "size=256k");
        // Mounting needs rights the test may not have. It is then skipped with the reason, and
        // failedWriteKeepsTheOldFile still covers the failing write.
        if (!disk.mounted())
            QSKIP(disk.why.c_str());
        const QString path = folder + "/tour.ort";
        ORTProject small;
        ORTProject medium;
        medium.addPano(new ORTPano(m_sphere1));
        for (int i = 0; i < 60; ++i)
            medium.panos[0]->addSpot(Poly({QPointF(i / 60.0, 0.5)}))->setTooltip(QString(60, 'x'));
        ORTProject big;
        big.addPano(new ORTPano(m_sphere1));
        for (int i = 0; i < 400; ++i)
            big.panos[0]->addSpot(Poly({QPointF(i / 400.0, 0.5)}))->setTooltip(QString(60, 'x'));
        int failures = 0, successes = 0;
        for (ORTProject* project : {&medium, &big})
        {
            const QByteArray document = ProjectFile::buildDocument(*project, folder, {QPoint()});
            // Rounds up to whole blocks: with blocks of 4096, a document of 10000 bytes needs 3.
            // The loop goes one block further, so the range reaches from no space at all to more
            // than the document's own bytes take.
            const uint64_t blocks = (uint64_t(document.size()) + disk.blockSize() - 1) / disk.blockSize();
            for (uint64_t free = 0; free <= blocks + 1; ++free)
            {
                // The order matters. The filler goes first so that the small project can be saved,
                // its bytes are noted, and only then is the disk filled again until the wanted
                // number of blocks is free.
                QFile::remove(QString::fromStdString(disk.filler().string()));
                QVERIFY(Save(small, path));
                const QByteArray before = ReadBytes(path);
                QVERIFY(disk.leaveFree(free));
                QString error;
                if (ProjectFile::writeDocument(document, path, &error))
                {
                    ++successes;
                    // Success means the whole document: a shortened file reported as written would
                    // fail here.
                    QCOMPARE(ReadBytes(path), document);
                }
                else
                {
                    ++failures;
                    // The exact reason is compared, so an error that came up later while the write
                    // was being undone can't take its place.
                    QCOMPARE(error, "Can't create file: " + path + "\nNo space left on device");
                    QCOMPARE(ReadBytes(path), before);
                }
                // The filler belongs to the test and is expected. Any third name would be a
                // temporary file left behind, after success or failure.
                QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"filler", "tour.ort"}));
            }
            // One document Qt buffers whole, one larger than its buffer.
            QVERIFY(document.size() > 16384 || (project == &medium && document.size() > 8192));
        }
        // Both outcomes must have occurred, or the range of free space missed the border between
        // too little and enough.
        QVERIFY(failures > 0);
        QVERIFY(successes > 0);
    }

    void boardPositionsAreClamped()
    {
        const QString path = writeProject(
            "gfx.ort", ProjectXml("", "", "<Point x=\"12\" y=\"-7\"/><Point x=\"2000000\" y=\"-2147483648\"/>"
                                          "<Point x=\"0x10\" y=\"1.5\"/><Point/>"));
        QDomDocument document;
        QVERIFY(ProjectFile::readDocument(path, &document, nullptr));
        // Coordinates are held within a million either way, so 2000000 and -2147483648 end at the
        // bounds. "0x10", "1.5" and missing attributes are not decimal integers and give 0, and
        // the point still counts, so later points keep their numbers.
        QCOMPARE(ProjectFile::boardPositions(document),
                 QVector<QPoint>({QPoint(12, -7), QPoint(1000000, -1000000), QPoint(0, 0), QPoint(0, 0)}));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Written out instead of using Qt's macro so that this cache exists for the whole run: it is
    // made after the application and before the first test loads a picture, and goes away after
    // the last.
    ImageDefCache2 cache;
    TestProjectFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ProjectFile.moc"
