// Project file seeds, written by the program's own writer: an empty project,
// and projects with full-sphere and partial panoramas, a nadir picture, a
// logo and the panorama list, hotspots of every link kind (panorama with and
// without a destination, URL, HTML text, object file) and lens flares; plus
// the attributes only the reader knows ("Levels", "Splash").
#include "SeedMaker.h"

#include "ProjectPictures.h"

#include "model/ORTPano.h"
#include "model/ORTProject.h"
#include "model/ORTSpot.h"
#include "model/ProjectFile.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QPolygonF>
#include <QString>

namespace seeds
{
namespace
{
// Builds project models in memory and saves them through the program's own document writer, then
// adds hand-written XML for input the model is not used to produce. WriteProjectSeeds first puts
// the pictures into the seed folder, saves an empty project and a full tour, and removes the
// pictures again at the end. Save handles model projects and Text handles literal files; a
// document that cannot be written is reported as skipped. Points only shortens the spot outlines.
QPolygonF Points(std::initializer_list<QPointF> points)
{
    return QPolygonF(QVector<QPointF>(points));
}

// The document is built against the folder that will hold the seed. The tour passes one position
// for each panorama, in the order they were added; the empty project passes none.
void Save(const Seeds& s, const std::string& name, ORTProject& project, const QVector<QPoint>& positions)
{
    const QString path = QString::fromStdString(s.Path("project", name));
    const QDir folder = QFileInfo(path).absoluteDir();
    QString error;
    if (!ProjectFile::writeDocument(ProjectFile::buildDocument(project, folder, positions), path, &error))
        s.Skipped("project", name, error.toStdString());
}

void Text(const Seeds& s, const std::string& name, const std::string& text)
{
    s.Write("project", name, Bytes(text.begin(), text.end()));
}
}  // namespace

void WriteProjectSeeds(const Seeds& s)
{
    // The pictures lie beside the seeds while they are written.
    const std::string folder = QFileInfo(QString::fromStdString(s.Path("project", "x"))).absolutePath().toStdString();
    // A failure here is only reported; the project seeds below are still attempted.
    if (!fuzz::WriteProjectPictures(folder))
        s.Skipped("project", "pictures", "the kit cannot write them");
    // Ends in a slash so that picture names can be appended directly.
    const QString dir = QString::fromStdString(folder) + "/";
    {
        ORTProject empty;
        Save(s, "empty.ort", empty, {});
    }
    {
        ORTProject project;
        // Both panoramas are created and added before any spot, because the links run both ways:
        // sphere to partial and partial back to sphere.
        ORTPano* sphere = new ORTPano(dir + fuzz::kSpherePicture);
        ORTPano* partial = new ORTPano(dir + fuzz::kPartialPicture);
        project.addPano(sphere);
        project.addPano(partial);
        partial->setHFov(100);
        partial->setVFov(40);
        partial->setPhi(5);
        sphere->setNadirFile(dir + fuzz::kNadirPicture);
        sphere->setName("Hall");
        sphere->setStartYaw(30);
        sphere->setStartPitch(-10);
        sphere->setStartFov(70);
        sphere->setMinFov(10);
        sphere->setMaxFov(120);
        sphere->setJpegQuality(8);
        sphere->setMaxPreviewSize(1024);
        sphere->addLensflare(QPointF(0.25, 0.5));
        sphere->addLensflare(QPointF(0.75, 0.25));
        // A single point makes a spot without an area; the outlines with three points below are
        // triangles. This link sets no destination view, unlike the one back from the partial
        // panorama.
        sphere->addSpot(Points({QPointF(0.5, 0.5)}))->setLinkPano(partial, true);
        ORTSpot* html = sphere->addSpot(Points({QPointF(0.1, 0.1), QPointF(0.2, 0.1), QPointF(0.2, 0.2)}));
        html->setUrl("<p>text</p>", ORTSpot::Html);
        html->setEmbeddedWidth(20);
        html->setEmbeddedHeight(30);
        html->setEmbeddedPosition(3);
        html->setColor(QColor(10, 20, 30, 40), true, true);
        html->setTooltip("tip");
        html->setAlwaysVisible(false);
        ORTSpot* object = sphere->addSpot(Points({QPointF(0.3, 0.6)}));
        object->setUrl(dir + "object.swf", ORTSpot::ObjectFile);
        object->setObject(dir + "icon.png");
        partial->addSpot(Points({QPointF(0.3, 0.3)}))->setUrl("http://example.com", ORTSpot::Url);
        ORTSpot* back = partial->addSpot(Points({QPointF(0.4, 0.4), QPointF(0.5, 0.4), QPointF(0.5, 0.6)}));
        back->setLinkPano(sphere, true);
        // These three values are what makes this the link with a destination.
        back->setDestinationYaw(10);
        back->setDestinationPitch(-5);
        back->setDestinationFov(60);
        back->setZoomIn(false);
        // The start panorama is the second one added, so the saved value differs from plain list
        // order.
        project.setFirst(partial);
        project.setPanoList(true);
        project.setPanoListPosition(3);
        project.setLogoFile(dir + "logo.png");
        project.setLogoLink("http://example.com/logo");
        project.setLogoPosition(6);
        project.setNavigation(true);
        project.setFullScreenButton(true);
        project.setAutoRotation(true);
        project.setEmbed(true);
        project.setEmbedXml(false);
        project.setHtml("fullscreen.html");
        // The second position is negative in one direction and large in the other, so the seed
        // also carries coordinates far from the origin.
        Save(s, "tour.ort", project, {QPoint(10, 10), QPoint(-40, 4000)});
    }
    // The tag is left open so that the text below can add another attribute before closing it. The
    // leading std::string is needed because two character pointers cannot be joined with a plus.
    const std::string pano = std::string("<Pano File=\"") + fuzz::kSpherePicture + "\" FaceWidth=\"1000\" Levels=\"2\"";
    // Well-formed XML with awkward values: First is 7 with only two panoramas, colour parts are
    // 300, -1 and a letter, one picture name is missing.jpg, and a point stands at 1e9.
    Text(s, "reader-only.ort",
         "<OrbistoTour>\n <Project First=\"7\" EmbedXml=\"TRUE\">\n  " + pano +
             " MaxPreviewSize=\"5000\">\n   <Spot Link=\"2\" UrlType=\"1\" Splash=\"true\"><Emmbbeded Position=\"4\"/>"
             "<Point x=\"0.5\" y=\"0.5\"/></Spot>\n   <Spot Link=\"0\"><Color r=\"300\" g=\"-1\" b=\"x\"/></Spot>\n"
             "  </Pano>\n  <Pano File=\"missing.jpg\"/>\n </Project>\n <Gfx><Point x=\"1e9\" y=\"-5\"/></Gfx>\n"
             "</OrbistoTour>\n");
    // The target writes the pictures beside its input itself; as seeds they would only be refused.
    for (const char* picture : {fuzz::kSpherePicture, fuzz::kPartialPicture, fuzz::kNadirPicture})
        QFile::remove(dir + picture);
    // Adds an XML declaration and a document type with an internal entity. It names no picture, so
    // it can be written after they are removed.
    Text(s, "doctype.ort", "<?xml version=\"1.0\"?>\n<!DOCTYPE OrbistoTour [<!ENTITY a \"b\">]>\n"
                           "<OrbistoTour><Project/></OrbistoTour>\n");
}
}  // namespace seeds
