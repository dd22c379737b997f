// Helpers of the picture-file tests: pictures written through the kit, the
// debug lines a piece of code writes, and a database folder of one's own.
#pragma once

#include "imagekit/KitTestSupport.h"
#include "imagefiles/DatabaseFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>
#include <string>
#include <vector>

namespace filestest
{
using namespace kittest;

// A cols x rows picture of one colour (components on the 8-bit scale, scaled
// to the depth), written in format ("jpeg", "png", "tiff").
inline void WriteSolid(const std::string& path, int cols, int rows, GflBitmapType type, int bits,
                       const char* format, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    BitmapPtr pic = NewPicture(type, cols, rows, bits);
    ASSERT_TRUE(pic);
    const int n = pic->ComponentsPerPixel;
    const uint8_t value[4] = {r, g, b, a};
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            for (int c = 0; c < n; ++c)
            {
                uint8_t* p = pic->Data + size_t(y) * pic->BytesPerLine + size_t(x) * pic->BytesPerPixel;
                const uint8_t v = n == 1 ? r : value[c];
                if (bits == 16)
                    reinterpret_cast<uint16_t*>(p)[c] = uint16_t(v * 257);
                else
                    p[c] = v;
            }
    ASSERT_EQ(Save(path, *pic, format, format == std::string("jpeg") ? 95 : -1), GFL_NO_ERROR) << path;
}

// Collects the debug output of the process while it lives.
class MessageCapture
{
public:
    MessageCapture()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Current() = this;
        previous = qInstallMessageHandler(&Handler);
    }
    ~MessageCapture()
    {
        qInstallMessageHandler(previous);
        std::lock_guard<std::mutex> lock(Mutex());
        Current() = nullptr;
    }
    QStringList Lines()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return lines;
    }
    int Count(const QString& part)
    {
        int n = 0;
        for (const QString& l : Lines())
            n += l.contains(part) ? 1 : 0;
        return n;
    }

private:
    static void Handler(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (Current())
            Current()->lines << text;
    }
    static std::mutex& Mutex()
    {
        static std::mutex m;
        return m;
    }
    static MessageCapture*& Current()
    {
        static MessageCapture* c = nullptr;
        return c;
    }
    QtMessageHandler previous = nullptr;
    QStringList lines;
};

inline QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}
}  // namespace filestest
