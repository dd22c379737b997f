// ZImage: picture files through the kit, the kit's depth change, the PNG
// debugging dumps, the float sanity check and the raw temporary files.
#include "ZImage/ZImage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Load flags beyond those the kit names: the kit accepts and ignores them.
constexpr uint32_t kFullLoadFlags = 0x8000;
constexpr uint32_t kReadFlags = 0x8610;           // with GFL_LOAD_ORIGINAL_DEPTH and GFL_LOAD_FORCE_COLOR_MODEL
constexpr uint32_t kReducedJpegFlags = 0x4020;
constexpr uint32_t kReduceMethod = GFL_RESIZE_BILINEAR;

// Load parameters of the cache's loads, with the raw-camera development the
// pictures are made with.
GflLoadParams CacheLoadParams(uint32_t flags)
{
    GflLoadParams params;
    DefaultLoadParams(&params);
    params.Flags |= flags;
    params.RawAutoWhiteBalance = 0;
    params.RawCameraWhiteBalance = 1;
    params.RawAutoBrightness = 1;
    params.RawBrightness = 1.0f;
    params.RawRedScaling = 1.0f;
    params.RawBlueScaling = 1.0f;
    return params;
}

// Releases what a load put into the information, also when the load throws.
struct FileInformation
{
    GflFileInformation info;
    FileInformation() { std::memset(&info, 0, sizeof(info)); }
    ~FileInformation() { FreeFileInformation(&info); }
    FileInformation(const FileInformation&) = delete;
    FileInformation& operator=(const FileInformation&) = delete;
};

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

[[noreturn]] void ThrowHere(const QString& message, const char* file, int line)
{
    ThrowZException(message.toUtf8().toStdString(), file, line);
}
#define ZTHROW_Q(message) (ThrowHere((message), __FILE__, __LINE__))

// Closes a descriptor on every path out.
struct Descriptor
{
    int fd = -1;
    explicit Descriptor(int d) : fd(d) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

// Writes or reads exactly size bytes at offset; false on an error or a short count.
bool WriteAt(int fd, const uint8_t* data, size_t size, off_t offset)
{
    while (size > 0)
    {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

bool ReadAt(int fd, uint8_t* data, size_t size, off_t offset)
{
    while (size > 0)
    {
        const ssize_t n = ::pread(fd, data, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            if (n == 0)
                errno = EIO;  // the file shrank under us
            return false;
        }
        data += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

// Counter of the temporary raw files, shared by every thread of the process.
std::atomic<unsigned> g_tempCounter{0};
constexpr unsigned kTempCounterValues = 10000;  // four digits in the name

// Reads count decimal digits at text[at]; false when they are not all there.
bool Digits(const std::string& text, size_t at, int count, int* value)
{
    if (text.size() < at + size_t(count))
        return false;
    int v = 0;
    for (int i = 0; i < count; ++i)
    {
        const char c = text[at + size_t(i)];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}
}  // namespace

void SetSaveQuality(const std::string& format, int quality, GflSaveParams* params)
{
    if (quality == -1 || !params)
        return;
    if (format == "jpeg")
    {
        // Wide enough for any int; the kit takes 0 to 100.
        params->Quality = static_cast<int16_t>(std::clamp<int64_t>(int64_t(quality) * 8 + 4, 0, 100));
    }
    else if (format == "png" || format == "hdri")
    {
        params->Compression = static_cast<uint16_t>(quality);
    }
    else if (format == "tiff")
    {
        if (quality == 1)
            params->Compression = GFL_NO_COMPRESSION;
        else if (quality == 2)
            params->Compression = GFL_LZW;
        else if (quality == 3)
            params->Compression = GFL_ZIP;
    }
    else if (format == "exr")
    {
        params->Compression = static_cast<uint16_t>(quality >= 1 && quality <= 8 ? quality - 1 : 4);
    }
}

void ZImage::ID_Read(const std::string& path, bool keepDepth)
{
    if (bitmap)
        ZTHROW(kInvalidBitmap);
    if (path.empty())
        ZTHROW(kInvalidParameter);
    const GflLoadParams params =
        CacheLoadParams(kFullLoadFlags | (keepDepth ? GFL_LOAD_ORIGINAL_DEPTH : 0u));
    ThrowIfFileNotFound(path, "ID_Read");
    FileInformation info;
    GflBitmap* loaded = nullptr;
    const GflError code = LoadBitmap(path.c_str(), &loaded, &params, &info.info);
    ThrowGflError(code, path, "ID_Read");
    bitmap = loaded;
}

void ZImage::Read(const std::string& path, uint16_t type)
{
    Free();
    GflLoadParams params;
    DefaultLoadParams(&params);
    params.Flags |= kReadFlags;
    params.ColorModel = type;
    ThrowIfFileNotFound(path, "Read");
    FileInformation info;
    GflBitmap* loaded = nullptr;
    const GflError code = LoadBitmap(path.c_str(), &loaded, &params, &info.info);
    ThrowGflError(code, path, ZWHERE);
    bitmap = loaded;
}

void ZImage::ID_ReadReduced(const std::string& path, bool keepDepth, int cols, int rows)
{
    if (bitmap)
        ZTHROW(kInvalidBitmap);
    if (path.empty())
        ZTHROW(kInvalidParameter);

    if (!EndsWith(path, "jpg", false) && !EndsWith(path, "jpeg", false))
    {
        ZImage whole;
        whole.ID_Read(path, keepDepth);
        whole.Resize(*this, cols, rows, 1);
        return;
    }

    // JPEG: decoded at a reduced scale; the kit fits the picture into the box.
    const GflLoadParams params = CacheLoadParams(kReducedJpegFlags);
    ThrowIfFileNotFound(path, "ID_ReadReduced");
    FileInformation info;
    GflBitmap* loaded = nullptr;
    GflError code = LoadThumbnail(path.c_str(), cols, rows, &loaded, &params, &info.info);
    ThrowGflError(code, path, "ID_ReadReduced");
    bitmap = loaded;
    if (bitmap->Width == cols && bitmap->Height == rows)
        return;
    GflBitmap* stretched = nullptr;
    code = ResizeBitmap(bitmap, &stretched, cols, rows, kReduceMethod, 0);
    ThrowGflError(code, path, "ID_ReadReduced");  // the fitted picture stays
    Adopt(stretched);
}

void ZImage::Write(const std::string& path, std::string format, int quality) const
{
    if (!bitmap)
        ZTHROW(kInvalidBitmap);
    const int bits = bitmap->BitsPerComponent;
    if (bits != 8 && bits != 16 && bits != 32)
        ZTHROW(kInvalidBitmap);
    if (path.empty() || format.empty())
        ZTHROW(kInvalidParameter);

    for (char& c : format)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (format == "jpg")
        format = "jpeg";
    else if (format == "tif")
        format = "tiff";
    else if (format == "hdr")
        format = "hdri";

    GflSaveParams params;
    DefaultSaveParams(&params);
    SetSaveQuality(format, quality, &params);
    // EXR's own default is lossless PIZ: the shared default setting 6 would
    // mean B44, which loses data without a word.
    if (format == "exr" && quality == -1)
        params.Compression = 4;
    params.FormatIndex = FormatIndexByName(format.c_str());

    // The kit writes beside the target and renames only a complete file, so a
    // failure leaves what was at the path; the writability test below removes
    // any file it creates.
    const GflError code = SaveBitmap(path.c_str(), bitmap, &params);
    if (code != GFL_NO_ERROR)
        ThrowWriteError(path, getSize(), ZWHERE);
    ThrowGflError(code, path, ZWHERE);
}

void ZImage::ID_WriteToCache(const std::string& path) const
{
    if (!bitmap)
        ZTHROW(kInvalidBitmap);
    if (path.empty())
        ZTHROW(kInvalidParameter);
    GflSaveParams params;
    DefaultSaveParams(&params);
    params.FormatIndex = FormatIndexByName("tiff");
    const GflError code = SaveBitmap(path.c_str(), bitmap, &params);
    if (code != GFL_NO_ERROR)
        ThrowWriteError(path, getSize(), "ID_WriteToCache");
    ThrowGflError(code, path, "ID_WriteToCache");
}

void ZImage::Convert(int mode, int param)
{
    if (!bitmap || bitmap->BitsPerComponent != 8)
        ZTHROW(kInvalidBitmap);
    const GflError code =
        ChangeColorDepth(bitmap, nullptr, static_cast<uint32_t>(mode), static_cast<uint32_t>(param));
    ThrowGflError(code, std::string(), "Convert");
}

void ZImage::WriteAlphaPng(const std::string& path) const
{
    ZImage alpha;
    ExtractAlpha(alpha, 8);
    alpha.Write(path, "png", -1);
}

void ZImage::WriteRgbPng(const std::string& path) const
{
    ZImage rgb;
    ConvertTo(rgb, GFL_RGB, 8);
    rgb.Write(path, "png", -1);
}

void ZImage::WriteRgbaPng(const std::string& path) const
{
    ZImage rgba;
    ConvertTo(rgba, GFL_RGBA, 8);
    rgba.Write(path, "png", -1);
}

int ZImage::CheckValues() const
{
    if (!bitmap)
        ZTHROW(kInvalidBitmap);
    if (bitmap->BitsPerComponent != 32)
        return 0;
    const int count = bitmap->Width * bitmap->ComponentsPerPixel;
    for (int y = 0; y < bitmap->Height; ++y)
    {
        const float* row = reinterpret_cast<const float*>(getData(0, y));
        for (int i = 0; i < count; ++i)
        {
            const float v = row[i];
            int verdict = 0;
            if (v > 1e9f)
                verdict = 1;
            else if (v < 0.0f)
                verdict = -1;
            else if (std::isnan(v))
                verdict = 2;
            if (verdict != 0)
            {
                qDebug("Abnormal value: %f", double(v));
                return verdict;
            }
        }
    }
    return 0;
}

std::string ZImage::WriteTemp(const std::string& folder) const
{
    if (!bitmap || bitmap->Type != GFL_RGBA || bitmap->ComponentsPerPixel != 4)
        ZTHROW(kInvalidBitmap);
    const int bits = bitmap->BitsPerComponent;
    if ((bits != 8 && bits != 16 && bits != 32) || bitmap->Width > 999999 || bitmap->Height > 999999)
        ZTHROW(kInvalidBitmap);  // the name could not tell the picture back

    const size_t rowSize = size_t(bitmap->Width) * 4 * size_t(bits / 8);
    const int64_t total = int64_t(rowSize) * bitmap->Height;
    QString name;
    int fd = -1;
    for (unsigned attempt = 0; attempt < kTempCounterValues && fd < 0; ++attempt)
    {
        const unsigned counter = g_tempCounter.fetch_add(1) % kTempCounterValues;
        // folder/BRV2_<counter><width><height><bits>.tmp; the folder is joined
        // as it stands, so that a '%' in it is never taken for a marker.
        name = FromUtf8(folder) + QStringLiteral("/BRV2_%1%2%3%4.tmp")
                                      .arg(counter, 4, 10, QLatin1Char('0'))
                                      .arg(bitmap->Width, 6, 10, QLatin1Char('0'))
                                      .arg(bitmap->Height, 6, 10, QLatin1Char('0'))
                                      .arg(bits, 3, 10, QLatin1Char('0'));
        // A new file only: never one someone else made, never through a link.
        fd = ::open(name.toUtf8().constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    const std::string path = name.toUtf8().toStdString();
    const auto fail = [&](int error) {
        const QString message =
            QCoreApplication::translate("ZException", "Cannot create temporary file on \"%1\" Size(%2) Why %3")
                .arg(name, QString::number(total), QString::fromLocal8Bit(std::strerror(error)));
        qDebug("%s", message.toUtf8().constData());
        return message;
    };
    if (fd < 0)
        ZTHROW_Q(fail(errno));

    Descriptor file(fd);
    for (int y = 0; y < bitmap->Height; ++y)
    {
        if (!WriteAt(fd, getData(0, y), rowSize, off_t(y) * off_t(rowSize)))
        {
            const int error = errno;
            ::unlink(path.c_str());  // no truncated dump is left behind
            ZTHROW_Q(fail(error));
        }
    }
    if (::close(file.fd) != 0)
    {
        file.fd = -1;
        const int error = errno;
        ::unlink(path.c_str());
        ZTHROW_Q(fail(error));
    }
    file.fd = -1;
    return path;
}

void ZImage::ReadTemp(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        ZTHROW_Q(QCoreApplication::translate("ZException", "Temporary file name \"%1\" has no folder")
                     .arg(FromUtf8(path)));
    static const char kPrefix[] = "/BRV2_";
    const std::string name = path.substr(slash);
    if (name.compare(0, sizeof(kPrefix) - 1, kPrefix) != 0)
        return;
    const size_t at = sizeof(kPrefix) - 1;
    int counter = 0, cols = 0, rows = 0, bits = 0;
    if (!Digits(name, at, 4, &counter) || !Digits(name, at + 4, 6, &cols) || !Digits(name, at + 10, 6, &rows) ||
        !Digits(name, at + 16, 3, &bits))
        return;

    const int64_t rowSize = int64_t(cols) * 4 * (bits / 8);
    const int64_t total = rowSize * rows;
    if (cols < 1 || rows < 1 || (bits != 8 && bits != 16 && bits != 32) || total >= imagekit::kMaxPixelBytes)
        ZTHROW_Q(QCoreApplication::translate("ZException",
                                             "Temporary file \"%1\" names an unusable picture: %2 x %3, %4 bits")
                     .arg(FromUtf8(path), QString::number(cols), QString::number(rows), QString::number(bits)));

    const auto loadError = [&](int error) {
        return QCoreApplication::translate("ZException", "Error : %1 \n While loading image: %2")
            .arg(QString::fromLocal8Bit(std::strerror(error)), FromUtf8(path));
    };
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));  // a pipe must not block
    if (file.fd < 0)
        ZTHROW_Q(loadError(errno));
    struct stat st;
    if (::fstat(file.fd, &st) != 0)
        ZTHROW_Q(loadError(errno));
    if (!S_ISREG(st.st_mode))
        ZTHROW_Q(loadError(S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
    if (int64_t(st.st_size) != total)
        ZTHROW_Q(QCoreApplication::translate("ZException",
                                             "Temporary file \"%1\" holds %2 bytes, not the %3 its name announces")
                     .arg(FromUtf8(path), QString::number(int64_t(st.st_size)), QString::number(total)));

    // Filled aside, so that a failure leaves this image as it was.
    ZImage read(cols, rows, GFL_RGBA, bits, true);
    for (int y = 0; y < rows; ++y)
        if (!ReadAt(file.fd, read.getData(0, y), size_t(rowSize), off_t(y) * off_t(rowSize)))
            ZTHROW_Q(loadError(errno));
    TakeOver(read);
}
