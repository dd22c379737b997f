// Saves one fixed project into <folder>/project.ort: two panoramas (a full
// sphere with a nadir, hotspots of every kind and lens flares; a partial one),
// the project options, a logo and board positions, with texts that need
// escaping and reals that need many digits. Run by the project-file tests in
// separate processes to compare their bytes.
#include "imagefiles/ImageDefCache2.h"
#include "model/ORTPano.h"
#include "model/ORTProject.h"
#include "model/ORTSpot.h"
#include "model/ProjectFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPolygonF>

#include <cstdio>

namespace
{

// Writes a flat-coloured JPEG and returns its path for the ORTPano that will open it. The folder
// part of name must exist already, because QImage::save creates none.
QString Picture(const QDir& folder, const QString& name, int cols, int rows)
{
    const QString path = folder.filePath(name);
    QImage image(cols, rows, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    image.save(path, "JPG");
    return path;
}

QPolygonF Points(std::initializer_list<QPointF> points)
{
    return QPolygonF(QVector<QPointF>(points));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The exit codes differ so that the calling test can tell the cases apart: 2 for wrong usage,
    // 1 for a failed write, 0 for a saved project.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Has to come before the pictures: partial.jpg is written into this folder a few lines below.
    folder.mkpath("media");
    // Declared outside the inner block, so the project is gone before the cache is.
    ImageDefCache2 cache;
    {
        ORTProject project;
        auto* sphere = new ORTPano(Picture(folder, "sphere.jpg", 64, 32));
        auto* partial = new ORTPano(Picture(folder, "media/partial.jpg", 90, 30));
        project.addPano(sphere);
        project.addPano(partial);
        // Points at the panorama added second, so the saved value can't be mistaken for the order
        // of adding.
        project.First = partial;
        project.Html = "page.html";
        project.EmbedXml = false;
        project.Embed = true;
        project.Navigation = true;
        project.AutoRotation = true;
        project.PanoList = true;
        project.panoListPosition = 3;
        project.logoFile = folder.filePath("media/logo.png");
        project.logoLink = "https://example.org/?a=1&b=\"2\"";
        project.logoPosition = 6;

        // Fields are written directly, past the setters, so no setter limits a value or resets
        // another field.
        sphere->StartYaw = 12.5;
        sphere->StartPitch = -3.3;
        sphere->StartFov = 75;
        sphere->FaceWidth = 1024;
        sphere->JpegQuality = 9;
        // Quotes, angle brackets, an ampersand and the end mark of a CDATA section each need care
        // in XML. A raw tab or line break inside an attribute would be read back as a space.
        sphere->Name = "Hall \"A\" <1> & ]]> tab\there\nnext";
        sphere->nadirFile = Picture(folder, "nadir.jpg", 16, 16);
        sphere->nadirScale = 0.35;
        ORTSpot* link = sphere->addSpot(Points({{0.1, 0.4}, {0.2, 0.4}, {0.2, 0.5}}));
        link->setLinkPano(partial, true);
        link->setDestinationYaw(20.1);
        link->setDestinationFov(70);
        link->ZoomIn = false;
        link->setTooltip("to the garden");
        link->Color = QColor(10, 20, 30, 40);
        ORTSpot* url = sphere->addSpot(Points({{0.6, 0.5}}));
        url->setUrl("https://example.org/a b", ORTSpot::Url);
        url->setObject(folder.filePath("media/arrow.png"));
        url->AlwaysVisible = false;
        ORTSpot* html = sphere->addSpot(Points({{0.3, 0.5}, {0.4, 0.5}, {0.4, 0.6}}));
        // The carriage return matters: an XML reader turns a raw CR LF pair into a single LF
        // unless the CR is written as a character reference.
        html->setUrl("<b>Hall</b>\r\n'quoted'", ORTSpot::Html);
        html->embeddedPosition = 5;
        html->embeddedWidth = 300;
        ORTSpot* object = sphere->addSpot(Points({{0.7, 0.5}, {0.8, 0.5}, {0.8, 0.6}}));
        object->setUrl(folder.filePath("media/movie.swf"), ORTSpot::ObjectFile);
        // A third has no finite decimal form, and 1e-7 is small enough for %g-style formatting to
        // switch to an exponent.
        sphere->addLensflare(QPointF(1.0 / 3, 0.2));
        sphere->addLensflare(QPointF(0.75, 1e-7));

        // setHFov and setVFov would also reset FaceWidth; plain assignment leaves the other fields
        // alone.
        partial->HFov = 120.5;
        partial->VFov = 40.25;
        partial->Phi = -1.5;
        partial->FaceWidth = 300;
        partial->MaxPreviewSize = 640;

        QString error;
        const QString path = folder.filePath("project.ort");
        // Two board positions for two panoramas, one with a negative coordinate.
        if (!ProjectFile::writeDocument(ProjectFile::buildDocument(project, folder, {QPoint(10, 10), QPoint(-80, 7)}),
                                        path, &error))
        {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    return 0;
}
