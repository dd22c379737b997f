// Shapes drawn into RGB and RGBA pictures: disks, thick lines made of disks
// and a stroke font of ten letters. Drawn pixels get 0 in the components
// whose bit is set in the clear mask and, with four components, full alpha.
#include "ZImage/ZImage.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace {

// Coordinates and radii beyond 2^24 no longer step by 1.0 in single
// precision and do not fit the pixel arithmetic.
bool Drawable(float v)
{
    return std::isfinite(v) && std::fabs(v) < 16777216.0f;
}

// One stroke of a letter, from (x0, y0) to (x1, y1), in fractions of the letter's square box; y
// grows downwards, as picture rows do.
struct Segment
{
    float x0, y0, x1, y1;
};

struct Glyph
{
    char letter;
    // Number of strokes in use; the remaining entries of the array are zero and must not be drawn,
    // since each would leave a disk at the box's corner.
    int count;
    Segment segments[8];
};

const Glyph Glyphs[] = {
    {'A', 3, {{0.1f, 0.9f, 0.5f, 0.1f}, {0.9f, 0.9f, 0.5f, 0.1f}, {0.3f, 0.6f, 0.7f, 0.6f}}},
    {'E', 4, {{0.2f, 0.1f, 0.8f, 0.1f}, {0.2f, 0.5f, 0.6f, 0.5f}, {0.2f, 0.9f, 0.8f, 0.9f}, {0.2f, 0.1f, 0.2f, 0.9f}}},
    {'I', 1, {{0.5f, 0.1f, 0.5f, 0.9f}}},
    {'L', 2, {{0.2f, 0.1f, 0.2f, 0.9f}, {0.2f, 0.9f, 0.8f, 0.9f}}},
    {'N', 3, {{0.2f, 0.9f, 0.2f, 0.1f}, {0.2f, 0.1f, 0.8f, 0.9f}, {0.8f, 0.9f, 0.8f, 0.1f}}},
    {'O', 8, {{0.2f, 0.3f, 0.4f, 0.1f}, {0.4f, 0.1f, 0.6f, 0.1f}, {0.6f, 0.1f, 0.8f, 0.3f}, {0.8f, 0.3f, 0.8f, 0.7f},
              {0.8f, 0.7f, 0.6f, 0.9f}, {0.6f, 0.9f, 0.4f, 0.9f}, {0.4f, 0.9f, 0.2f, 0.7f}, {0.2f, 0.7f, 0.2f, 0.3f}}},
    {'P', 6, {{0.2f, 0.9f, 0.2f, 0.1f}, {0.2f, 0.1f, 0.7f, 0.1f}, {0.7f, 0.1f, 0.8f, 0.2f}, {0.8f, 0.2f, 0.8f, 0.4f},
              {0.8f, 0.4f, 0.7f, 0.5f}, {0.7f, 0.5f, 0.2f, 0.5f}}},
    {'R', 7, {{0.2f, 0.9f, 0.2f, 0.1f}, {0.2f, 0.1f, 0.7f, 0.1f}, {0.7f, 0.1f, 0.8f, 0.2f}, {0.8f, 0.2f, 0.8f, 0.4f},
              {0.8f, 0.4f, 0.7f, 0.5f}, {0.7f, 0.5f, 0.2f, 0.5f}, {0.4f, 0.5f, 0.8f, 0.9f}}},
    {'T', 2, {{0.2f, 0.1f, 0.8f, 0.1f}, {0.5f, 0.1f, 0.5f, 0.9f}}},
    {'U', 5, {{0.2f, 0.1f, 0.2f, 0.7f}, {0.2f, 0.7f, 0.4f, 0.9f}, {0.4f, 0.9f, 0.6f, 0.9f}, {0.6f, 0.9f, 0.8f, 0.7f},
              {0.8f, 0.7f, 0.8f, 0.1f}}},
};

} // namespace

// Fills the disk row by row, each row a span centred on x. All checks come before the first pixel
// is written, so a throw leaves the picture unchanged. A zero or negative radius draws nothing.
void ZImage::DrawDisk(float x, float y, float radius, int clearMask)
{
    if (!IsValid() || (type() != GFL_RGB && type() != GFL_RGBA))
        ZTHROW(kInvalidBitmap);
    const int bits = bitsPerComponent();
    if (bits != 8 && bits != 16 && bits != 32)
        ZTHROW(kInvalidBitmap);
    if (!Drawable(x) || !Drawable(y) || !Drawable(radius))
        ZTHROW(kInvalidParameter);
    const int W = width(), H = height(), C = componentsPerPixel(), bytes = bits / 8;
    for (float dy = -radius; dy <= radius; dy += 1.0f) {
        const int row = int(y + dy);
        if (row < 0 || row >= H)
            continue;
        // Half the chord at this height, rounded up. With radius 2, dy = -1 gives sqrt(3), so half
        // is 2 and the span 4 pixels; dy = -2 gives 0 and the row is skipped.
        const int half = int(std::ceil(std::sqrt(double(radius * radius - dy * dy))));
        int x0 = int(x - float(half));
        int n = 2 * half;
        if (x0 >= W || n == 0)
            continue;
        // Cuts off the part left of the picture: x0 = -3 with n = 8 becomes x0 = 0 with n = 5. A
        // span wholly outside gets n <= 0, and the pixel loop does not run.
        if (x0 < 0) {
            n += x0;
            x0 = 0;
        }
        if (x0 + n >= W)
            n = W - x0 - 1;
        for (int i = 0; i < n; ++i) {
            uint8_t* p = getData(x0 + i, row);
            // Mask 5 clears components 0 and 2. Zero bytes mean 0 at every depth, float included.
            for (int c = 0; c < 3; ++c)
                if (clearMask & (1 << c))
                    std::memset(p + c * bytes, 0, size_t(bytes));
            if (C == 4) {
                uint8_t* a = p + 3 * bytes;
                if (bits == 8) {
                    *a = 255;
                } else if (bits == 16) {
                    const uint16_t v = 65535;
                    std::memcpy(a, &v, 2);
                } else {
                    const float v = 1.0f;
                    std::memcpy(a, &v, 4);
                }
            }
        }
    }
}

void ZImage::DrawThickLine(float x0, float y0, float x1, float y1, float radius, int clearMask)
{
    if (!Drawable(x0) || !Drawable(y0) || !Drawable(x1) || !Drawable(y1) || !Drawable(radius))
        ZTHROW(kInvalidParameter);
    // Steps along the longer axis, so neighbouring centres are at most one pixel apart on either
    // axis. From (0, 0) to (4, 2), n is 4 and the floored centres are (0, 0), (1, 0), (2, 1), (3,
    // 1), (4, 2).
    const float n = std::max(std::fabs(x1 - x0), std::fabs(y1 - y0));
    // A line without length would divide by zero below; it becomes a single disk.
    if (n == 0.0f) {
        DrawDisk(std::floor(x0), std::floor(y0), radius, clearMask);
        return;
    }
    const float sx = (x1 - x0) / n, sy = (y1 - y0) / n;
    float x = x0, y = y0;
    for (int i = 0; i <= int(n); ++i, x += sx, y += sy)
        DrawDisk(std::floor(x), std::floor(y), radius, clearMask);
}

// Scales the letter's strokes by size and moves them to (x, y), the box's top left corner; radius
// is not scaled. An 'L' at (100, 50) with size 40 starts with a stroke from (108, 54) to (108,
// 86). A character without a glyph draws nothing and raises no error.
void ZImage::DrawChar(char c, float x, float y, float size, float radius, int clearMask)
{
    // The cast matters: toupper is undefined for negative char values other than EOF.
    const char letter = char(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : Glyphs) {
        if (g.letter != letter)
            continue;
        for (int k = 0; k < g.count; ++k) {
            const Segment& s = g.segments[k];
            DrawThickLine(x + s.x0 * size, y + s.y0 * size, x + s.x1 * size, y + s.y1 * size, radius, clearMask);
        }
    }
}
