// Writes the tour that scripts/screenshots.sh opens:
//   make_screenshot_tour <output folder>
// three 4096 x 2048 JPEG panoramas (pano-1.jpg ... pano-3.jpg), each a grid of
// labelled cells in its own pair of colours, and tour.ort holding them, with
// a polygon hotspot on the first that links the second. The project file is
// written by the model and the window's document steps, like a saved project.
#include "ScreenshotPalette.h"

#include "core/ZException.h"
#include "imagefiles/ImageDefCache2.h"
#include "model/ORTPano.h"
#include "model/ORTProject.h"
#include "model/ORTSpot.h"
#include "model/ProjectFile.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <cstdio>

namespace {

constexpr int kCell = 256;

QImage gridPicture(int pano)
{
    using namespace screenshots;
    QImage image(kPanoWidth, kPanoHeight, QImage::Format_RGB32);
    QPainter p(&image);
    QFont font;
    font.setPixelSize(72);
    font.setBold(true);
    p.setFont(font);
    for (int row = 0; row * kCell < kPanoHeight; ++row)
        for (int col = 0; col * kCell < kPanoWidth; ++col) {
            const QRect cell(col * kCell, row * kCell, kCell, kCell);
            p.fillRect(cell, cellColour(pano, (row + col) % 2));
            p.setPen(QColor(250, 250, 250));
            p.drawText(cell, Qt::AlignCenter, QString("%1 %2%3").arg(pano + 1).arg(QChar('A' + row)).arg(col + 1));
        }
    // Dark lines between the cells.
    for (int x = 0; x <= kPanoWidth; x += kCell)
        p.fillRect(x - 4, 0, 8, kPanoHeight, QColor(20, 20, 20));
    for (int y = 0; y <= kPanoHeight; y += kCell)
        p.fillRect(0, y - 4, kPanoWidth, 8, QColor(20, 20, 20));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_screenshot_tour <output folder>\n");
        return 2;
    }
    const QDir folder(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "make_screenshot_tour: can't make %s\n", qPrintable(folder.path()));
        return 1;
    }

    ImageDefCache2 cache;
    ORTProject project;
    try {
        for (int i = 0; i < screenshots::kPanoramas; ++i) {
            const QString path = folder.filePath(QString("pano-%1.jpg").arg(i + 1));
            if (!gridPicture(i).save(path, "JPG", 90)) {
                std::fprintf(stderr, "make_screenshot_tour: can't write %s\n", qPrintable(path));
                return 1;
            }
            project.addPano(new ORTPano(path));
        }
    } catch (const ZException& error) {
        std::fprintf(stderr, "make_screenshot_tour: %s\n", error.what());
        return 1;
    }

    // A door in the middle of the first panorama, leading to the second.
    ORTPano* first = project.panos[0];
    ORTSpot* door = first->addSpot(QPolygonF(QVector<QPointF>{{0.46, 0.42}, {0.54, 0.42}, {0.55, 0.62}, {0.45, 0.62}}));
    door->setLinkPano(project.panos[1], true);
    door->setTooltip("To the green room");
    door->setColor(QColor(255, 255, 255, 110), true, true);

    const QVector<QPoint> positions{{20, 20}, {220, 20}, {420, 20}};
    const QByteArray document = ProjectFile::buildDocument(project, folder, positions);
    QString error;
    if (!ProjectFile::writeDocument(document, folder.filePath("tour.ort"), &error)) {
        std::fprintf(stderr, "make_screenshot_tour: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
