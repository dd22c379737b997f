// The screenshot script's eyes on the X server:
//   screen_grabber save <window id | root> <file.png>
//       the window's (or the whole screen's) pixels as the X server has them
//   screen_grabber locate <file.png> <pano> <x> <y> <w> <h>
//       prints "x y w h", the box around the largest patch of that region
//       showing the cell colours of panorama <pano> (1 to 3); fails when
//       there is none of some size
//   screen_grabber check <file.png> [pano [percent]]
//       fails when the picture is flat (one colour, or nearly) or, with a
//       panorama, when less of it than percent (default 10) shows that
//       panorama's cell colours
#include "ScreenshotPalette.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: screen_grabber save <window id|root> <file.png>\n"
                         "       screen_grabber locate <file.png> <pano> <x> <y> <w> <h>\n"
                         "       screen_grabber check <file.png> [pano [percent]]\n");
    return 2;
}

QImage load(const char* path)
{
    QImage image(QString::fromLocal8Bit(path));
    if (image.isNull())
        std::fprintf(stderr, "screen_grabber: can't read %s\n", path);
    return image.convertToFormat(QImage::Format_RGB32);
}

int panoNumber(const char* text)
{
    const int n = std::atoi(text);
    return n >= 1 && n <= screenshots::kPanoramas ? n - 1 : -1;
}

int save(int argc, char** argv)
{
    if (argc != 4)
        return usage();
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "screen_grabber: no screen\n");
        return 1;
    }
    const bool root = std::strcmp(argv[2], "root") == 0;
    const WId window = root ? 0 : WId(std::strtoull(argv[2], nullptr, 0));
    const QPixmap pixmap = screen->grabWindow(window);
    if (pixmap.isNull() || !pixmap.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "screen_grabber: can't grab %s into %s\n", argv[2], argv[3]);
        return 1;
    }
    return 0;
}

// The bounding box of the largest patch of the panorama's colours in region:
// pixels are gathered into 4 x 4 tiles, and touching tiles (diagonals too)
// make one patch, so that the dark grid lines do not split a view of the
// panorama while tool-bar icons of similar colours stay patches of their own.
int locate(int argc, char** argv)
{
    if (argc != 8)
        return usage();
    const QImage image = load(argv[2]);
    const int pano = panoNumber(argv[3]);
    if (image.isNull() || pano < 0)
        return image.isNull() ? 1 : usage();
    const QRect region =
        QRect(std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])) & image.rect();
    constexpr int kTile = 4;
    const int cols = (region.width() + kTile - 1) / kTile;
    const int rows = (region.height() + kTile - 1) / kTile;
    QVector<int> count(cols * rows, 0);
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (screenshots::nearCellColour(pano, image.pixel(x, y)))
                ++count[((y - region.top()) / kTile) * cols + (x - region.left()) / kTile];

    QVector<int> patch(cols * rows, -1);
    QRect best;
    int bestCount = 0;
    for (int start = 0; start < cols * rows; ++start) {
        if (count[start] == 0 || patch[start] >= 0)
            continue;
        QVector<int> stack{start};
        patch[start] = start;
        QRect box;
        int total = 0;
        while (!stack.isEmpty()) {
            const int t = stack.takeLast();
            const int tx = t % cols, ty = t / cols;
            box |= QRect(region.left() + tx * kTile, region.top() + ty * kTile, kTile, kTile);
            total += count[t];
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = tx + dx, ny = ty + dy;
                    if (nx < 0 || ny < 0 || nx >= cols || ny >= rows)
                        continue;
                    const int n = ny * cols + nx;
                    if (count[n] > 0 && patch[n] < 0) {
                        patch[n] = start;
                        stack.append(n);
                    }
                }
        }
        if (total > bestCount) {
            bestCount = total;
            best = box & region;
        }
    }
    if (bestCount < 400) {
        std::fprintf(stderr, "screen_grabber: panorama %s not seen in %s (%d pixels)\n", argv[3], argv[2], bestCount);
        return 1;
    }
    std::printf("%d %d %d %d\n", best.x(), best.y(), best.width(), best.height());
    return 0;
}

int check(int argc, char** argv)
{
    if (argc < 3 || argc > 5)
        return usage();
    const QImage image = load(argv[2]);
    const int pano = argc >= 4 ? panoNumber(argv[3]) : -1;
    const double minimum = argc == 5 ? std::atof(argv[4]) / 100.0 : 0.10;
    if (image.isNull() || (argc >= 4 && pano < 0))
        return image.isNull() ? 1 : usage();
    QSet<QRgb> colours;
    double sum = 0, sumSquares = 0;
    qint64 near = 0;
    const qint64 pixels = qint64(image.width()) * image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (colours.size() < 4096)
                colours.insert(p & 0xffffff);
            const double g = qGray(p);
            sum += g;
            sumSquares += g * g;
            if (pano >= 0 && screenshots::nearCellColour(pano, p))
                ++near;
        }
    const double mean = sum / double(pixels);
    const double deviation = std::sqrt(std::max(0.0, sumSquares / double(pixels) - mean * mean));
    const double share = double(near) / double(pixels);
    std::printf("%s: %dx%d, %s%d colours, grey deviation %.1f", argv[2], image.width(), image.height(),
                colours.size() >= 4096 ? ">=" : "", int(colours.size()), deviation);
    if (pano >= 0)
        std::printf(", %.1f%% in panorama %s's colours", 100.0 * share, argv[3]);
    std::printf("\n");
    if (colours.size() < 16 || deviation < 4.0) {
        std::fprintf(stderr, "screen_grabber: %s is flat\n", argv[2]);
        return 1;
    }
    if (pano >= 0 && share < minimum) {
        std::fprintf(stderr, "screen_grabber: %s hardly shows panorama %s\n", argv[2], argv[3]);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    if (std::strcmp(argv[1], "save") == 0)
        return save(argc, argv);
    if (std::strcmp(argv[1], "locate") == 0)
        return locate(argc, argv);
    if (std::strcmp(argv[1], "check") == 0)
        return check(argc, argv);
    return usage();
}
