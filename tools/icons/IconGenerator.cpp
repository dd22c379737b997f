// Draws the application's pictures at build time:
//   ort_icons <output folder>
// writes add.png, render.png, open.png, save.png, close.png, ort.png, what.png,
// folder.png, delete.png, the hotspot and 3D editors' movepan.png, fullpan.png,
// embbedpan.png, polyspot.png, pointspot.png, lensflare.png, previous.png,
// next.png, the 3D preview's zoom.png, zoomin.png and zoomout.png (32 x 32) and
// splash.png (500 x 400). Runs on Qt's offscreen platform.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>
#include <cstdio>

namespace {

const QColor Ink(40, 70, 120);
const QColor Accent(230, 140, 30);

QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void drawIcon(QPainter& p, const QString& name)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    if (name == "add") {
        p.setBrush(QColor(90, 170, 90));
        p.setPen(Qt::NoPen);
        p.drawRect(13, 4, 6, 24);
        p.drawRect(4, 13, 24, 6);
    } else if (name == "render") {
        // A film strip leaving toward the viewer.
        p.setBrush(QColor(220, 230, 245));
        p.drawRoundedRect(4, 8, 18, 16, 2, 2);
        p.setBrush(Accent);
        p.setPen(Qt::NoPen);
        QPolygon arrow;
        arrow << QPoint(18, 10) << QPoint(30, 16) << QPoint(18, 22);
        p.drawPolygon(arrow);
    } else if (name == "open" || name == "folder") {
        p.setBrush(QColor(240, 200, 90));
        QPolygon folder;
        folder << QPoint(3, 8) << QPoint(12, 8) << QPoint(15, 11) << QPoint(29, 11) << QPoint(29, 27) << QPoint(3, 27);
        p.drawPolygon(folder);
    } else if (name == "save") {
        p.setBrush(QColor(80, 110, 170));
        p.drawRoundedRect(4, 4, 24, 24, 2, 2);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawRect(9, 6, 14, 8);
        p.drawRect(8, 18, 16, 8);
    } else if (name == "close") {
        pen.setColor(QColor(190, 50, 50));
        pen.setWidth(5);
        p.setPen(pen);
        p.drawLine(7, 7, 25, 25);
        p.drawLine(25, 7, 7, 25);
    } else if (name == "ort") {
        // A globe: the sphere a tour wraps round the viewer.
        p.setBrush(QColor(120, 180, 230));
        p.drawEllipse(3, 3, 26, 26);
        p.setBrush(Qt::NoBrush);
        pen.setWidth(2);
        p.setPen(pen);
        p.drawEllipse(10, 3, 12, 26);
        p.drawLine(3, 16, 29, 16);
    } else if (name == "delete") {
        // A waste bin: the docks' Remove of a chosen file, the board's delete.
        p.setBrush(QColor(200, 200, 205));
        p.drawRect(8, 9, 16, 19);
        p.drawLine(5, 7, 27, 7);
        p.drawLine(13, 4, 19, 4);
        pen.setWidth(2);
        p.setPen(pen);
        p.drawLine(13, 13, 13, 24);
        p.drawLine(19, 13, 19, 24);
    } else if (name == "movepan") {
        // A panorama strip with a double arrow along it: the hotspot editor's Move.
        p.setBrush(QColor(220, 230, 245));
        p.drawRect(3, 9, 26, 14);
        p.setPen(Qt::NoPen);
        p.setBrush(Accent);
        QPolygon left, right;
        left << QPoint(4, 16) << QPoint(11, 11) << QPoint(11, 21);
        right << QPoint(28, 16) << QPoint(21, 11) << QPoint(21, 21);
        p.drawPolygon(left);
        p.drawPolygon(right);
        p.drawRect(11, 14, 10, 4);
    } else if (name == "fullpan" || name == "embbedpan") {
        // Four corners pointing out (fill the screen) or in (back into the dock).
        p.setBrush(QColor(220, 230, 245));
        pen.setWidth(2);
        p.setPen(pen);
        p.drawRect(6, 8, 20, 16);
        pen.setColor(Accent);
        pen.setWidth(3);
        p.setPen(pen);
        const bool out = (name == "fullpan");
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                const QPoint corner(16 + sx * 13, 16 + sy * 13);
                const QPoint inner(16 + sx * 7, 16 + sy * 7);
                const QPoint tip = out ? corner : inner;
                const QPoint tail = out ? inner : corner;
                p.drawLine(tail, tip);
                const int d = out ? -4 : 4;
                p.drawLine(tip, tip + QPoint(sx * d, 0));
                p.drawLine(tip, tip + QPoint(0, sy * d));
            }
    } else if (name == "polyspot") {
        // A polygon hotspot with its vertex handles.
        QPolygon area;
        area << QPoint(5, 24) << QPoint(9, 6) << QPoint(22, 4) << QPoint(27, 19) << QPoint(16, 28);
        p.setBrush(QColor(90, 170, 90, 120));
        pen.setWidth(2);
        p.setPen(pen);
        p.drawPolygon(area);
        p.setPen(Qt::NoPen);
        p.setBrush(Accent);
        for (const QPoint& v : area)
            p.drawRect(v.x() - 2, v.y() - 2, 5, 5);
    } else if (name == "pointspot") {
        // A point hotspot: a target with its handle at the centre.
        p.setBrush(Qt::NoBrush);
        pen.setWidth(2);
        p.setPen(pen);
        p.drawEllipse(5, 5, 22, 22);
        p.drawEllipse(10, 10, 12, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(Accent);
        p.drawRect(13, 13, 6, 6);
    } else if (name == "lensflare") {
        // A sun with rays and the flare's rings trailing away from it.
        p.setPen(QPen(QColor(240, 180, 40), 2, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 8; ++i) {
            const double a = i * 3.14159265358979 / 4;
            p.drawLine(QPointF(10 + 5 * std::cos(a), 10 + 5 * std::sin(a)),
                       QPointF(10 + 9 * std::cos(a), 10 + 9 * std::sin(a)));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 210, 60));
        p.drawEllipse(QPointF(10, 10), 4.5, 4.5);
        p.setBrush(QColor(120, 180, 230, 160));
        p.drawEllipse(QPointF(20, 20), 3, 3);
        p.drawEllipse(QPointF(26, 26), 4, 4);
    } else if (name == "previous" || name == "next") {
        // A triangle pointing to the panorama before or after.
        const int s = (name == "next") ? 1 : -1;
        QPolygon arrow;
        arrow << QPoint(16 - s * 9, 5) << QPoint(16 + s * 10, 16) << QPoint(16 - s * 9, 27);
        p.setBrush(QColor(80, 110, 170));
        p.drawPolygon(arrow);
    } else if (name == "zoom" || name == "zoomin" || name == "zoomout") {
        // A magnifying glass: plain for a view, with a plus or a minus for the field of view's limits.
        p.setBrush(QColor(220, 235, 250));
        pen.setWidth(3);
        p.setPen(pen);
        p.drawEllipse(QPointF(13, 13), 9, 9);
        pen.setWidth(5);
        p.setPen(pen);
        p.drawLine(QPointF(20, 20), QPointF(28, 28));
        if (name != "zoom") {
            pen.setColor(Accent);
            pen.setWidth(3);
            p.setPen(pen);
            p.drawLine(QPointF(8.5, 13), QPointF(17.5, 13));
            if (name == "zoomin")
                p.drawLine(QPointF(13, 8.5), QPointF(13, 17.5));
        }
    } else if (name == "what") {
        p.setBrush(QColor(250, 250, 210));
        p.drawEllipse(3, 3, 26, 26);
        QFont font;
        font.setPixelSize(20);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(3, 3, 26, 26), Qt::AlignCenter, "?");
    }
}

QImage splash()
{
    QImage image(500, 400, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 400);
    sky.setColorAt(0.0, QColor(10, 20, 45));
    sky.setColorAt(1.0, QColor(30, 50, 90));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 60), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPoint(380, 300), 160, 160);
    p.drawEllipse(QPoint(380, 300), 70, 160);
    p.setPen(Qt::white);
    QFont font;
    font.setPixelSize(40);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(20, 40, 460, 60), Qt::AlignLeft | Qt::AlignVCenter, "Orbisto Tour");
    // The tag line below the name is drawn by the splash in the user's language.
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ort_icons <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "ort_icons: cannot make %s\n", argv[1]);
        return 1;
    }
    for (const char* name : {"add", "render", "open", "save", "close", "ort", "what", "folder", "delete", "movepan",
                             "fullpan", "embbedpan", "polyspot", "pointspot", "lensflare", "previous", "next", "zoom",
                             "zoomin", "zoomout"}) {
        QImage image = canvas(32, 32);
        QPainter p(&image);
        drawIcon(p, name);
        p.end();
        const QString path = out.filePath(QString(name) + ".png");
        if (!image.save(path)) {
            std::fprintf(stderr, "ort_icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const QString path = out.filePath("splash.png");
    if (!splash().save(path)) {
        std::fprintf(stderr, "ort_icons: cannot write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}
