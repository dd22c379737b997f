// TIFF through libtiff, on the kit's open FILE handle. libtiff reports errors
// through return values; its messages are silenced, and of its warnings only
// those saying that a strip's or tile's data ended early or does not match
// the header count (they refuse the load); a JPEG strip or tile whose libjpeg
// warns, or which is arithmetic-coded (its decoder does not warn of a cut),
// is checked whole.
//
// Reading: grey (1 to 16 bits, float), RGB (8, 16 bits, float), palette
// (1 to 8 bits) and CMYK (8, 16 bits) pictures, in strips or tiles, with
// interleaved or separate planes, are decoded here; the first extra sample is
// the alpha channel (premultiplied alpha is undone). Other kinds (CIE Lab,
// YCbCr without JPEG coding, LogLuv...) go through libtiff's RGBA conversion
// at 8 bits, each strip or tile decoded once.
#include "imagekit/Bitmap.h"
#include "imagekit/FormatTable.h"
#include "imagekit/JpegFormat.h"
#include "imagekit/PixelLoop.h"
#include "imagekit/TiffHandlers.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/stat.h>
#include <tiffio.h>

namespace imagekit
{
void InstallQuietTiffHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

bool IsTiff(const uint8_t* head, size_t size)
{
    if (size < 4)
        return false;
    const bool little = head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0;
    const bool big = head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43);
    return little || big;
}

namespace
{
tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t n)
{
    return n <= 0 ? 0 : tmsize_t(std::fread(buf, 1, size_t(n), static_cast<FILE*>(h)));
}

tmsize_t WriteProc(thandle_t h, void* buf, tmsize_t n)
{
    return n <= 0 ? 0 : tmsize_t(std::fwrite(buf, 1, size_t(n), static_cast<FILE*>(h)));
}

toff_t SeekProc(thandle_t h, toff_t off, int whence)
{
    FILE* f = static_cast<FILE*>(h);
    if (fseeko(f, static_cast<off_t>(off), whence) != 0)
        return static_cast<toff_t>(-1);
    return static_cast<toff_t>(ftello(f));
}

int CloseProc(thandle_t)
{
    return 0;  // the kit closes its own handle
}

toff_t SizeProc(thandle_t h)
{
    struct stat st;
    if (fstat(fileno(static_cast<FILE*>(h)), &st) != 0)
        return 0;
    return static_cast<toff_t>(st.st_size);
}

int MapProc(thandle_t, void**, toff_t*)
{
    return 0;
}

void UnmapProc(thandle_t, void*, toff_t)
{
}

int QuietHandler(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// Some codecs meet the end of a strip's or tile's data with a warning only
// and make up the rows still missing: CCITT fax ("Premature EOF", and
// "Premature EOL" for a line whose codes stop short, as at an end-of-block
// code coming rows too early), libjpeg under the old-style JPEG codec
// ("... premature end of data segment"), ThunderScan ("Not enough data"),
// PackBits ("... lack of data"). Such data is as cut as a short uncompressed
// strip.
bool DataEndedEarly(const char* text)
{
    static const char* const kSigns[] = {"premature eof", "premature eol", "premature end", "not enough data",
                                         "lack of data"};
    return std::any_of(std::begin(kSigns), std::end(kSigns),
                       [&](const char* sign) { return strcasestr(text, sign) != nullptr; });
}

// libtiff's JPEG codec passes on libjpeg's warnings under this module, as
// text. libjpeg shows it only the first warning of a strip or tile, so a
// harmless one (stray bytes before a marker) would hide a later cut.
bool IsLibjpegWarning(const char* module, const char* format)
{
    return module && std::strcmp(module, "JPEGLib") == 0 && std::strcmp(format, "%s") == 0;
}

// The JPEG codec's own warnings that its data is smaller than the header's
// strip or tile, or fills a row only in part: it goes on, and the rest of
// the buffer would be taken for pixels. Only their text tells them; these are
// libtiff's formats (tif_jpeg.c), compared whole with the one given, under
// their module (the file's name for the scanline ones). A last strip coded
// taller than the picture's end is left alone: every row comes from its data.
bool JpegSizeDiffers(TIFF* tif, const char* module, const char* format)
{
    static const struct
    {
        const char* module;  // null: the file's name
        const char* format;
    } kWarnings[] = {
        {"JPEGPreDecode", "Improper JPEG strip/tile size, expected %" PRIu32 "x%" PRIu32 ", got %ux%u"},
        {nullptr, "fractional scanline not read"},
        {nullptr, "fractional scanline discarded"},
    };
    if (!module)
        return false;
    return std::any_of(std::begin(kWarnings), std::end(kWarnings), [&](const auto& w) {
        return std::strcmp(module, w.module ? w.module : TIFFFileName(tif)) == 0 && std::strcmp(format, w.format) == 0;
    });
}

// Whether JPEG strip or tile `strile` holds its picture whole, read again
// from the file and checked by a decoder that hears every warning.
bool JpegStrileIsWhole(TIFF* tif, uint32_t strile)
{
    const bool tiled = TIFFIsTiled(tif);
    if (strile >= (tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif)))
        return false;
    const uint64_t fileSize = uint64_t(SizeProc(TIFFClientdata(tif)));
    const uint64_t offset = TIFFGetStrileOffset(tif, strile);
    uint64_t bytes = TIFFGetStrileByteCount(tif, strile);
    // The decoder sees no more than libtiff reads: of a strip or tile over
    // 1 MB, at most ten times its decoded size and 4 KB (TIFFFillStrip,
    // TIFFFillTile). Checked whole, a strip padded past that (comment
    // segments between scans) passed while libtiff decoded a cut one.
    if (bytes > 1024 * 1024)
    {
        const uint64_t decoded = uint64_t(tiled ? TIFFTileSize(tif) : TIFFStripSize(tif));
        if (decoded != 0 && (bytes - 4096) / 10 > decoded)
            bytes = decoded * 10 + 4096;
    }
    if (bytes == 0 || offset > fileSize || bytes > fileSize - offset)
        return false;
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size_t(bytes)]);
    if (!data)
        return false;
    const tmsize_t read = tiled ? TIFFReadRawTile(tif, strile, data.get(), tmsize_t(bytes))
                                : TIFFReadRawStrip(tif, strile, data.get(), tmsize_t(bytes));
    if (read != tmsize_t(bytes))
        return false;
    uint32_t tablesSize = 0;
    void* tables = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_JPEGTABLES, &tablesSize, &tables) || !tables)
        tablesSize = 0;
    return JpegStreamIsWhole(static_cast<const uint8_t*>(tables), tablesSize, data.get(), size_t(bytes));
}

// The same for the strip or tile libtiff is decoding, whose libjpeg has just
// warned. A warning while the table stream is read, before any strip, is not
// checked: it fails the load.
bool CurrentJpegStrileIsWhole(TIFF* tif)
{
    return JpegStrileIsWhole(tif, TIFFIsTiled(tif) ? TIFFCurrentTile(tif) : TIFFCurrentStrip(tif));
}

// Whether JPEG strip or tile `strile` may be handed to libtiff. libjpeg's
// arithmetic decoder meets a marker in its data without a word and goes on
// from zeros, so a strip or tile coded that way (or whose head does not say
// how it is coded) is checked whole first.
bool JpegStrileMayDecode(TIFF* tif, uint32_t strile)
{
    uint8_t head[4096];
    const uint64_t bytes = std::min<uint64_t>(sizeof(head), TIFFGetStrileByteCount(tif, strile));
    const tmsize_t read = TIFFIsTiled(tif) ? TIFFReadRawTile(tif, strile, head, tmsize_t(bytes))
                                           : TIFFReadRawStrip(tif, strile, head, tmsize_t(bytes));
    if (read <= 0)
        return true;  // libtiff fails it
    return !JpegMayCodeArithmetically(head, size_t(read)) || JpegStrileIsWhole(tif, strile);
}

// Every other warning stays silent. Data that ended early or is not what the
// header says is noted in the reader's flag, the handler's user data.
int WarningHandler(TIFF* tif, void* dataEnded, const char* module, const char* format, va_list args)
{
    bool* flag = static_cast<bool*>(dataEnded);
    if (!flag || *flag)
        return 1;
    if (IsLibjpegWarning(module, format))
    {
        *flag = !CurrentJpegStrileIsWhole(tif);
    }
    else if (JpegSizeDiffers(tif, module, format))
    {
        *flag = true;
    }
    else
    {
        char text[256];
        std::vsnprintf(text, sizeof(text), format, args);
        *flag = DataEndedEarly(text);
    }
    return 1;
}

// dataEnded, when given, is set once a decoder has run out of data or met
// data that does not match the header.
TIFF* OpenTiff(FILE* file, const char* mode, bool* dataEnded = nullptr)
{
    InstallQuietTiffHandlers();
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kMaxPixelBytes - 1));
    TIFFOpenOptionsSetErrorHandlerExtR(options, QuietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, WarningHandler, dataEnded);
    TIFF* tif = TIFFClientOpenExt("picture", mode, file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                  UnmapProc, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

uint16_t CompressionCode(uint16_t tiff)
{
    switch (tiff)
    {
    case COMPRESSION_NONE:
        return GFL_NO_COMPRESSION;
    case COMPRESSION_PACKBITS:
        return GFL_RLE;
    case COMPRESSION_LZW:
        return GFL_LZW;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
        return GFL_JPEG_COMPRESSION;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return GFL_ZIP;
    default:
        return GFL_UNKNOWN_COMPRESSION;
    }
}

const char* CompressionText(uint16_t code)
{
    switch (code)
    {
    case GFL_NO_COMPRESSION:
        return "None";
    case GFL_RLE:
        return "Packbits";
    case GFL_LZW:
        return "LZW";
    case GFL_JPEG_COMPRESSION:
        return "JPEG";
    case GFL_ZIP:
        return "Deflate";
    default:
        return "Other";
    }
}

// Reads count samples of bps bits into out, every stride-th element, the
// first from bit firstBit of raw (a multiple of 8 from 8 bits on); samples
// below 8 bits keep their raw values.
template <typename T>
KIT_PIXEL_LOOP void Unpack(const uint8_t* raw, int bps, size_t count, T* out, size_t stride, size_t firstBit = 0)
{
    if (bps == int(sizeof(T) * 8))
    {
        raw += firstBit / 8;
        for (size_t i = 0; i < count; ++i)
            std::memcpy(&out[i * stride], raw + i * sizeof(T), sizeof(T));
        return;
    }
    const unsigned mask = (1u << bps) - 1;
    for (size_t i = 0; i < count; ++i)
    {
        const size_t bit = firstBit + i * size_t(bps);
        out[i * stride] = T((raw[bit >> 3] >> (8 - bps - (bit & 7))) & mask);
    }
}

// Reads the first `used` of every pixel's spp samples (bps bits each, from
// a byte-aligned run of pixels) into out, `used` elements a pixel: samples a
// layout does not show (extra samples past alpha) cost nothing.
template <typename T>
KIT_PIXEL_LOOP void UnpackPixels(const uint8_t* raw, int bps, size_t pixels, int spp, int used, T* out)
{
    if (used == spp)
    {
        Unpack(raw, bps, pixels * size_t(spp), out, 1);
        return;
    }
    const size_t bitsPerPixel = size_t(spp) * size_t(bps);
    for (size_t i = 0; i < pixels; ++i)
        Unpack(raw, bps, size_t(used), out + i * size_t(used), 1, i * bitsPerPixel);
}

// a x b when it stays below a record's limit, else -1 (a, b >= 0): sizes
// from the header are checked before they multiply.
int64_t RecordProduct(int64_t a, int64_t b)
{
    if (a < 0 || b < 0 || (b != 0 && a > (kMaxPixelBytes - 1) / b))
        return -1;
    return a * b;
}

// A block of zeroed elements from calloc, whose large blocks the system
// zeroes page by page as they are first touched: a buffer sized from the
// header costs only what the decoder writes into it.
template <typename T> class ZeroedBlock
{
public:
    GflError allocate(size_t count)
    {
        m_data.reset(static_cast<T*>(std::calloc(std::max<size_t>(count, 1), sizeof(T))));
        m_count = m_data ? count : 0;
        return m_data ? GFL_NO_ERROR : GFL_ERROR_NO_MEMORY;
    }
    T* data() const { return m_data.get(); }
    size_t size() const { return m_count; }

private:
    struct Free
    {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, Free> m_data;
    size_t m_count = 0;
};

enum class Mode
{
    Native,
    Rgba,
};

class TiffReader : public PictureReader
{
public:
    TiffReader(FILE* file, bool thumbnail) : m_file(file), m_thumbnail(thumbnail) {}
    ~TiffReader() override
    {
        if (m_rgbaStarted)
            TIFFRGBAImageEnd(&m_rgba);
        if (m_tif)
            TIFFClose(m_tif);
    }

    GflError readHeader(GflFileInformation& info) override
    {
        m_tif = OpenTiff(m_file, "r", &m_dataEnded);
        if (!m_tif)
            return GFL_ERROR_FILE_READ;
        uint32_t w = 0, h = 0;
        if (!TIFFGetField(m_tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(m_tif, TIFFTAG_IMAGELENGTH, &h) || w == 0 ||
            h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
            return GFL_ERROR_FILE_READ;
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &m_bps);
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLESPERPIXEL, &m_spp);
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLEFORMAT, &m_format);
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_PLANARCONFIG, &m_planar);
        uint16_t compression = COMPRESSION_NONE;
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_COMPRESSION, &compression);
        uint16_t extraCount = 0;
        uint16_t* extraTypes = nullptr;
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
        if (!TIFFGetField(m_tif, TIFFTAG_PHOTOMETRIC, &m_photometric))
            m_photometric = m_spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
        const uint16_t filePhotometric = m_photometric;
        if (m_photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG)
        {
            // libjpeg turns the data into RGB.
            TIFFSetField(m_tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
            m_photometric = PHOTOMETRIC_RGB;
        }

        width = int(w);
        height = int(h);
        int channels = 0;
        int bits = 8;
        if (chooseNative())
        {
            m_mode = Mode::Native;
            const bool colour = m_photometric != PHOTOMETRIC_MINISBLACK && m_photometric != PHOTOMETRIC_MINISWHITE;
            channels = (colour ? 3 : 1) + (m_alpha >= 0 ? 1 : 0);
            bits = m_bps <= 8 ? 8 : m_bps == 16 ? 16 : 32;
            m_assocAlpha = m_alpha >= 0 && extraCount > 0 && extraTypes && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
        }
        else
        {
            char message[1024] = {};
            if (!TIFFRGBAImageOK(m_tif, message))
                return GFL_ERROR_UNKNOWN_FORMAT;
            m_mode = Mode::Rgba;
            channels = extraCount > 0 ? 4 : 3;
        }
        layout = PlainLayout(channels, bits);

        info.Width = width;
        info.Height = height;
        info.ComponentsPerPixel = uint16_t(m_mode == Mode::Native && m_photometric == PHOTOMETRIC_PALETTE
                                               ? 3
                                           : m_photometric == PHOTOMETRIC_SEPARATED ? m_spp
                                                                                    : channels);
        info.BitsPerComponent = uint16_t(m_mode == Mode::Native ? bits : (m_bps <= 8 ? 8 : m_bps));
        switch (filePhotometric)
        {
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE:
            info.ColorModel = GFL_CM_GREY;
            break;
        case PHOTOMETRIC_SEPARATED:
            info.ColorModel = GFL_CM_CMYK;
            break;
        case PHOTOMETRIC_YCBCR:
            info.ColorModel = GFL_CM_YCBCR;
            break;
        case PHOTOMETRIC_CIELAB:
        case PHOTOMETRIC_ICCLAB:
        case PHOTOMETRIC_ITULAB:
            info.ColorModel = GFL_CM_LAB;
            break;
        default:
            info.ColorModel = GFL_CM_RGB;
            break;
        }
        info.Compression = CompressionCode(compression);
        std::strcpy(info.CompressionDescription, CompressionText(info.Compression));
        float xres = 0, yres = 0;
        uint16_t unit = RESUNIT_INCH;
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        if (unit != RESUNIT_NONE && TIFFGetField(m_tif, TIFFTAG_XRESOLUTION, &xres) &&
            TIFFGetField(m_tif, TIFFTAG_YRESOLUTION, &yres))
        {
            const float f = unit == RESUNIT_CENTIMETER ? 2.54f : 1.0f;
            info.Xdpi = DotsPerInch(xres * f);
            info.Ydpi = DotsPerInch(yres * f);
        }
        m_uncompressed = compression == COMPRESSION_NONE;
        m_jpeg = compression == COMPRESSION_JPEG;
        return GFL_NO_ERROR;
    }

    GflError start() override
    {
        m_dataEnded = false;  // the header's warnings are not the data's
        m_fileSize = uint64_t(SizeProc(m_file));
        // After the record is made, so that a picture too large for one
        // answers that first, as the other readers do.
        if (m_uncompressed && !uncompressedDataFits())
            return GFL_ERROR_FILE_READ;
        if (m_mode == Mode::Rgba)
            return startRgba();
        m_sampleBytes = m_bps <= 8 ? 1 : m_bps / 8;
        // 255 is a multiple of 1, 3 and 15: the stretch of 1, 2 and 4-bit
        // samples is one exact product, no division a pixel.
        m_stretch = m_bps < 8 ? 255u / ((1u << m_bps) - 1) : 1u;
        m_used = usedPlanes();
        const int64_t sampleRow = RecordProduct(RecordProduct(width, m_used), m_sampleBytes);
        if (sampleRow < 0)
            return GFL_ERROR_NO_MEMORY;
        m_samples.resize(size_t(sampleRow));
        if (TIFFIsTiled(m_tif))
            return startTiles();
        if (m_planar == PLANARCONFIG_CONTIG)
        {
            // The bits of a row are at most 8 x sampleRow, below 2^34.
            const int64_t line = int64_t(TIFFScanlineSize64(m_tif));
            if (line >= kMaxPixelBytes)
                return GFL_ERROR_NO_MEMORY;
            if (line <= 0 || line * 8 < int64_t(width) * m_spp * m_bps)
                return GFL_ERROR_FILE_READ;
            m_raw.resize(size_t(line));
            return GFL_NO_ERROR;
        }
        // Separate planes: one strip of each plane at a time.
        uint32_t rowsPerStrip = 0;
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        m_bandRows = int(std::min<uint32_t>(std::max<uint32_t>(rowsPerStrip, 1), uint32_t(height)));
        m_planeLine = (int64_t(width) * m_bps + 7) / 8;
        const int64_t band = RecordProduct(RecordProduct(m_planeLine, m_bandRows), usedPlanes());
        if (band < 0 || !thumbnailHolds(band))
            return GFL_ERROR_NO_MEMORY;
        return m_band.allocate(size_t(band));
    }

    GflError readRow(uint8_t* row) override
    {
        if (m_row >= height)
            return GFL_ERROR_FILE_READ;
        GflError e = m_mode == Mode::Rgba ? rgbaRow(row) : nativeRow(row);
        ++m_row;
        return e;
    }

private:
    // Whether a strip's data lies inside the file: a decoder given a strip
    // without data (a forged height, a missing offset) may still make rows,
    // so the load stops where the file's data ends.
    bool stripInFile(uint32_t strip)
    {
        if (strip == m_checkedStrip)
            return true;
        const uint64_t fileSize = m_fileSize;
        const uint64_t offset = TIFFGetStrileOffset(m_tif, strip);
        const uint64_t bytes = TIFFGetStrileByteCount(m_tif, strip);
        if (offset == 0 || bytes == 0 || offset > fileSize || bytes > fileSize - offset)
            return false;
        if (!strileMayDecode(strip))
            return false;
        m_checkedStrip = strip;
        return true;
    }

    // Whether strip or tile `strile` may be handed to libtiff's decoder.
    bool strileMayDecode(uint32_t strile) { return !m_jpeg || JpegStrileMayDecode(m_tif, strile); }

    // Decodes strip or tile `strile` whole, up to `bytes`, as libtiff does:
    // the bytes it gave, -1 when it failed or may not decode it.
    tmsize_t readStrile(uint32_t strile, void* out, tmsize_t bytes)
    {
        if (!strileMayDecode(strile))
            return -1;
        return TIFFIsTiled(m_tif) ? TIFFReadEncodedTile(m_tif, strile, out, bytes)
                                  : TIFFReadEncodedStrip(m_tif, strile, out, bytes);
    }

    // Uncompressed strips and tiles take a size known from the header: a
    // declared picture larger than the whole file is a forged or cut one,
    // refused before any row is decoded or any buffer sized by it.
    bool uncompressedDataFits()
    {
        const uint64_t fileSize = m_fileSize;
        uint64_t needed = 0;
        if (TIFFIsTiled(m_tif))
        {
            const uint64_t tile = uint64_t(TIFFTileSize64(m_tif));
            const uint64_t tiles = TIFFNumberOfTiles(m_tif);
            if (tile == 0 || tiles == 0)
                return true;  // libtiff could not tell; the decode will
            if (tiles > fileSize / tile)
                return false;
            needed = tile * tiles;
        }
        else
        {
            const uint64_t plane = uint64_t(TIFFVStripSize64(m_tif, uint32_t(height)));
            const uint64_t planes = m_planar == PLANARCONFIG_SEPARATE ? m_spp : 1;
            if (plane == 0)
                return true;
            if (planes > fileSize / plane)
                return false;
            needed = plane * planes;
        }
        return needed <= fileSize;
    }

    // Whether a thumbnail load may hold `bytes` decoded ahead of the rows
    // (sized from the header: a file of a few bytes may declare gigabytes).
    bool thumbnailHolds(int64_t bytes) const { return !m_thumbnail || bytes < kMaxThumbnailWorkBytes; }

    int usedPlanes() const { return colourSamples() + (m_alpha >= 0 ? 1 : 0); }

    int colourSamples() const
    {
        switch (m_photometric)
        {
        case PHOTOMETRIC_RGB:
            return 3;
        case PHOTOMETRIC_SEPARATED:
            return 4;
        default:
            return 1;
        }
    }

    // Whether the picture is one this reader decodes itself; sets m_alpha.
    bool chooseNative()
    {
        const bool integer = m_format == SAMPLEFORMAT_UINT || m_format == SAMPLEFORMAT_VOID;
        const bool floating = m_format == SAMPLEFORMAT_IEEEFP && m_bps == 32;
        const bool wide = integer && (m_bps == 8 || m_bps == 16);
        const bool narrow = integer && (m_bps == 1 || m_bps == 2 || m_bps == 4);
        if (m_planar != PLANARCONFIG_CONTIG && m_planar != PLANARCONFIG_SEPARATE)
            return false;
        switch (m_photometric)
        {
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE:
            if (!(wide || narrow || floating))
                return false;
            break;
        case PHOTOMETRIC_RGB:
            if (!(wide || floating))
                return false;
            break;
        case PHOTOMETRIC_PALETTE:
        {
            if (!(narrow || (integer && m_bps == 8)))
                return false;
            uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
            if (!TIFFGetField(m_tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b)
                return false;
            const int entries = 1 << m_bps;
            const bool wideMap = std::any_of(r, r + entries, [](uint16_t v) { return v > 255; }) ||
                                 std::any_of(g, g + entries, [](uint16_t v) { return v > 255; }) ||
                                 std::any_of(b, b + entries, [](uint16_t v) { return v > 255; });
            const int shift = wideMap ? 8 : 0;
            for (int i = 0; i < entries; ++i)
            {
                m_palette[i][0] = uint8_t(r[i] >> shift);
                m_palette[i][1] = uint8_t(g[i] >> shift);
                m_palette[i][2] = uint8_t(b[i] >> shift);
            }
            break;
        }
        case PHOTOMETRIC_SEPARATED:
        {
            uint16_t inkSet = INKSET_CMYK;
            TIFFGetFieldDefaulted(m_tif, TIFFTAG_INKSET, &inkSet);
            if (inkSet != INKSET_CMYK || !wide)
                return false;
            break;
        }
        default:
            return false;
        }
        const int colour = colourSamples();
        if (m_spp < colour)
            return false;
        m_alpha = (m_spp > colour && m_photometric != PHOTOMETRIC_PALETTE) ? colour : -1;
        return true;
    }

    GflError startTiles()
    {
        uint32_t tw = 0, tl = 0;
        TIFFGetField(m_tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(m_tif, TIFFTAG_TILELENGTH, &tl);
        if (tw == 0 || tl == 0 || tw > 0x10000 || tl > 0x10000)
            return GFL_ERROR_FILE_READ;
        m_tileWidth = int(tw);
        m_bandRows = int(std::min<uint32_t>(tl, uint32_t(height)));
        m_tileRows = int(tl);
        const int64_t tileBytes = int64_t(TIFFTileSize64(m_tif));
        const int perTileSamples = m_planar == PLANARCONFIG_CONTIG ? m_spp : 1;
        const int64_t tileLine = (int64_t(tw) * perTileSamples * m_bps + 7) / 8;  // below 2^37
        const int64_t tileRows = RecordProduct(tileLine, tl);
        if (tileBytes <= 0 || tileBytes >= kMaxPixelBytes || tileRows < 0 || tileBytes < tileRows)
            return GFL_ERROR_FILE_READ;
        const int64_t band = RecordProduct(int64_t(m_samples.size()), m_bandRows);
        if (band < 0 || !thumbnailHolds(tileBytes + band))
            return GFL_ERROR_NO_MEMORY;
        if (const GflError e = m_tile.allocate(size_t(tileBytes)))
            return e;
        return m_band.allocate(size_t(band));
    }

    // libtiff's RGBA interface converts the kinds this reader does not decode
    // itself. Its own readers, asked for a band of rows from the middle of a
    // strip, decode the strip from its start again (a picture in one strip
    // costs the square of its rows), and place a band from the middle of a
    // subsampled YCbCr tile by the size of unsubsampled rows. So each strip
    // or tile is decoded here once, whole, and converted by the RGBA image's
    // own routine with the arguments libtiff's readers pass: bands of up to
    // 64 rows out of a strip, a whole row of tiles at a time. Rows and
    // columns come as stored, as from the native decoding: the Orientation
    // tag is not applied.
    GflError startRgba()
    {
        char message[1024] = {};
        if (!TIFFRGBAImageBegin(&m_rgba, m_tif, 1, message))
            return GFL_ERROR_UNKNOWN_FORMAT;
        m_rgbaStarted = true;
        // Sizes from here on: the RGBA start may change what the codec
        // gives (LogLuv at 8 bits).
        const bool tiled = TIFFIsTiled(m_tif);
        uint32_t blockWidth = uint32_t(width), blockRows = 0;
        if (tiled)
        {
            TIFFGetField(m_tif, TIFFTAG_TILEWIDTH, &blockWidth);
            TIFFGetField(m_tif, TIFFTAG_TILELENGTH, &blockRows);
            if (blockWidth == 0 || blockRows == 0 || blockWidth > 0x7FFFFFFF)
                return GFL_ERROR_FILE_READ;
        }
        else
        {
            TIFFGetFieldDefaulted(m_tif, TIFFTAG_ROWSPERSTRIP, &blockRows);
        }
        m_blockWidth = int(blockWidth);
        m_blockRows = int(std::min<uint32_t>(std::max<uint32_t>(blockRows, 1), uint32_t(height)));
        m_bandRows = tiled ? m_blockRows : std::min(64, height);
        // The planes libtiff's separate-plane readers take: one for grey,
        // three for colour, then the alpha plane.
        if (!m_rgba.isContig)
        {
            const uint16_t pm = m_rgba.photometric;
            const bool grey = pm == PHOTOMETRIC_MINISWHITE || pm == PHOTOMETRIC_MINISBLACK || pm == PHOTOMETRIC_PALETTE;
            m_colourPlanes = grey ? 1 : 3;
            m_rgbaPlanes = m_colourPlanes + (m_rgba.alpha ? 1 : 0);
            if (m_rgbaPlanes > m_spp)
                return GFL_ERROR_FILE_READ;
        }
        const uint64_t plane = tiled ? TIFFTileSize64(m_tif) : TIFFStripSize64(m_tif);
        if (plane == 0)
            return GFL_ERROR_FILE_READ;
        m_planeBytes = int64_t(std::min<uint64_t>(plane, uint64_t(kMaxPixelBytes)));
        const int64_t raster = RecordProduct(RecordProduct(width, m_bandRows), 4);
        const int64_t block = RecordProduct(m_planeBytes, m_rgbaPlanes);
        if (raster < 0 || block < 0 || !thumbnailHolds(raster + block))
            return GFL_ERROR_NO_MEMORY;
        if (const GflError e = m_block.allocate(size_t(block)))
            return e;
        return m_raster.allocate(size_t(width) * size_t(m_bandRows));
    }

    // Decodes the strip or tile that holds pixel (x, y), of every plane read,
    // into m_block: false when its data does not give the `bytes` asked.
    bool decodeBlock(uint32_t x, uint32_t y, int64_t bytes)
    {
        const bool tiled = TIFFIsTiled(m_tif);
        for (int p = 0; p < m_rgbaPlanes; ++p)
        {
            const uint16_t sample = uint16_t(p < m_colourPlanes ? p : m_colourPlanes);
            uint8_t* const out = m_block.data() + size_t(p) * size_t(m_planeBytes);
            const uint32_t strile =
                tiled ? TIFFComputeTile(m_tif, x, y, 0, sample) : TIFFComputeStrip(m_tif, y, sample);
            if (readStrile(strile, out, tmsize_t(m_planeBytes)) != tmsize_t(bytes) || m_dataEnded)
                return false;
        }
        return true;
    }

    // The RGBA image's conversion of `rows` rows `columns` wide from `pos`
    // in each plane of m_block into m_raster at column x; the rest of each
    // of the block's rows (fromSkew pixels) is passed over.
    void putBlock(int x, int columns, int rows, int fromSkew, size_t pos)
    {
        uint32_t* const out = m_raster.data() + x;
        const int32_t toSkew = int32_t(width - columns);
        uint8_t* const p0 = m_block.data() + pos;
        if (m_rgba.isContig)
        {
            m_rgba.put.contig(&m_rgba, out, uint32_t(x), 0, uint32_t(columns), uint32_t(rows), fromSkew, toSkew, p0);
            return;
        }
        const size_t plane = size_t(m_planeBytes);
        uint8_t* const p1 = m_colourPlanes > 1 ? p0 + plane : p0;
        uint8_t* const p2 = m_colourPlanes > 1 ? p0 + 2 * plane : p0;
        uint8_t* const pa = m_rgba.alpha ? p0 + size_t(m_colourPlanes) * plane : nullptr;
        m_rgba.put.separate(&m_rgba, out, uint32_t(x), 0, uint32_t(columns), uint32_t(rows), fromSkew, toSkew, p0,
                            p1, p2, pa);
    }

    // Converts the band of rows that holds m_row into m_raster.
    GflError loadRgbaBand()
    {
        if (m_row >= m_bandStart && m_row < m_bandStart + m_bandCount)
            return GFL_NO_ERROR;
        const int blockStart = m_row / m_blockRows * m_blockRows;
        const int blockCount = std::min(m_blockRows, height - blockStart);
        if (TIFFIsTiled(m_tif))
        {
            // Every tile whole, its rows cut at the picture's edges.
            const int64_t tileBytes = int64_t(TIFFTileSize64(m_tif));
            for (int64_t x = 0; x < width; x += m_blockWidth)
            {
                if (!decodeBlock(uint32_t(x), uint32_t(blockStart), tileBytes))
                    return GFL_ERROR_FILE_READ;
                const int columns = int(std::min<int64_t>(m_blockWidth, width - x));
                putBlock(int(x), columns, blockCount, m_blockWidth - columns, 0);
            }
            m_bandStart = blockStart;
            m_bandCount = blockCount;
            return GFL_NO_ERROR;
        }
        const int strip = m_row / m_blockRows;
        if (strip != m_rgbaStrip)
        {
            m_rgbaStrip = -1;
            // Every row of the strip (subsampled YCbCr in whole blocks).
            const int64_t bytes = int64_t(TIFFVStripSize64(m_tif, uint32_t(blockCount)));
            if (bytes <= 0 || bytes > m_planeBytes || !decodeBlock(0, uint32_t(blockStart), bytes))
                return GFL_ERROR_FILE_READ;
            m_rgbaStrip = strip;
        }
        // Bands start 64 rows apart in the strip, on whole rows of any
        // subsampled YCbCr blocks, whose bytes start where the rows above end.
        const int inStrip = (m_row - blockStart) / m_bandRows * m_bandRows;
        const size_t pos = inStrip == 0 ? 0 : size_t(TIFFVStripSize64(m_tif, uint32_t(inStrip)));
        if (pos == 0 && inStrip != 0)
            return GFL_ERROR_FILE_READ;
        m_bandStart = blockStart + inStrip;
        m_bandCount = std::min(m_bandRows, blockCount - inStrip);
        putBlock(0, width, m_bandCount, 0, pos);
        return GFL_NO_ERROR;
    }

    GflError rgbaRow(uint8_t* row)
    {
        if (const GflError e = loadRgbaBand())
            return e;
        const uint32_t* p = m_raster.data() + size_t(m_row - m_bandStart) * size_t(width);
        const int channels = layout.channels;
        for (int x = 0; x < width; ++x, row += channels)
        {
            row[0] = uint8_t(TIFFGetR(p[x]));
            row[1] = uint8_t(TIFFGetG(p[x]));
            row[2] = uint8_t(TIFFGetB(p[x]));
            if (channels == 4)
                row[3] = uint8_t(TIFFGetA(p[x]));
        }
        return GFL_NO_ERROR;
    }

    // Fills m_samples with row m_row: the used samples of every pixel.
    GflError sampleRow()
    {
        if (TIFFIsTiled(m_tif))
        {
            if (const GflError e = loadTileBand())
                return e;
            const size_t rowBytes = m_samples.size();
            std::memcpy(m_samples.data(), m_band.data() + size_t(m_row - m_bandStart) * rowBytes, rowBytes);
            return GFL_NO_ERROR;
        }
        if (m_planar == PLANARCONFIG_CONTIG)
        {
            if (!stripInFile(TIFFComputeStrip(m_tif, uint32_t(m_row), 0)) ||
                TIFFReadScanline(m_tif, m_raw.data(), uint32_t(m_row), 0) < 0 || m_dataEnded)
                return GFL_ERROR_FILE_READ;
            unpackPixels(m_raw.data(), size_t(width), m_samples.data());
            return GFL_NO_ERROR;
        }
        if (m_row < m_bandStart || m_row >= m_bandStart + m_bandCount)
        {
            m_bandStart = m_row / m_bandRows * m_bandRows;
            m_bandCount = std::min(m_bandRows, height - m_bandStart);
            const tmsize_t planeBytes = tmsize_t(m_planeLine) * m_bandCount;
            for (int p = 0; p < usedPlanes(); ++p)
            {
                const uint32_t strip = TIFFComputeStrip(m_tif, uint32_t(m_bandStart), uint16_t(p));
                if (readStrile(strip, m_band.data() + size_t(p) * size_t(planeBytes), planeBytes) < planeBytes ||
                    m_dataEnded)
                    return GFL_ERROR_FILE_READ;
            }
        }
        const size_t planeBytes = size_t(m_planeLine) * size_t(m_bandCount);
        const size_t line = size_t(m_planeLine) * size_t(m_row - m_bandStart);
        for (int p = 0; p < usedPlanes(); ++p)
            unpackInto(m_band.data() + size_t(p) * planeBytes + line, size_t(width), size_t(p), size_t(m_used));
        return GFL_NO_ERROR;
    }

    // Unpacks count samples into m_samples from element `first` on, every stride-th.
    void unpackInto(const uint8_t* raw, size_t count, size_t first, size_t stride)
    {
        unpackAt(raw, count, m_samples.data(), first, stride);
    }

    // Unpacks the used samples of `pixels` contiguous pixels into out.
    void unpackPixels(const uint8_t* raw, size_t pixels, uint8_t* out)
    {
        switch (m_sampleBytes)
        {
        case 1:
            UnpackPixels(raw, m_bps, pixels, m_spp, m_used, out);
            break;
        case 2:
            UnpackPixels(raw, m_bps, pixels, m_spp, m_used, reinterpret_cast<uint16_t*>(out));
            break;
        default:
            UnpackPixels(raw, m_bps, pixels, m_spp, m_used, reinterpret_cast<float*>(out));
            break;
        }
    }

    void unpackAt(const uint8_t* raw, size_t count, uint8_t* out, size_t first, size_t stride)
    {
        switch (m_sampleBytes)
        {
        case 1:
            Unpack(raw, m_bps, count, out + first, stride);
            break;
        case 2:
            Unpack(raw, m_bps, count, reinterpret_cast<uint16_t*>(out) + first, stride);
            break;
        default:
            Unpack(raw, m_bps, count, reinterpret_cast<float*>(out) + first, stride);
            break;
        }
    }

    // Decodes the row of tiles that holds m_row into m_band.
    GflError loadTileBand()
    {
        if (m_row >= m_bandStart && m_row < m_bandStart + m_bandCount)
            return GFL_NO_ERROR;
        m_bandStart = m_row / m_tileRows * m_tileRows;
        m_bandCount = std::min(m_tileRows, height - m_bandStart);
        const bool contig = m_planar == PLANARCONFIG_CONTIG;
        const int perTileSamples = contig ? m_spp : 1;
        const size_t tileLine = (size_t(m_tileWidth) * perTileSamples * m_bps + 7) / 8;
        const size_t bandLine = m_samples.size();
        for (int p = 0; p < (contig ? 1 : usedPlanes()); ++p)
        {
            for (int x0 = 0; x0 < width; x0 += m_tileWidth)
            {
                const uint32_t tile = TIFFComputeTile(m_tif, uint32_t(x0), uint32_t(m_bandStart), 0, uint16_t(p));
                if (readStrile(tile, m_tile.data(), tmsize_t(m_tile.size())) < 0 || m_dataEnded)
                    return GFL_ERROR_FILE_READ;
                const int pixels = std::min(m_tileWidth, width - x0);
                for (int r = 0; r < m_bandCount; ++r)
                {
                    uint8_t* out = m_band.data() + size_t(r) * bandLine;
                    const uint8_t* in = m_tile.data() + size_t(r) * tileLine;
                    if (contig)
                        unpackPixels(in, size_t(pixels), out + size_t(x0) * size_t(m_used) * size_t(m_sampleBytes));
                    else
                        unpackAt(in, size_t(pixels), out, size_t(x0) * m_used + p, size_t(m_used));
                }
            }
        }
        return GFL_NO_ERROR;
    }

    GflError nativeRow(uint8_t* row)
    {
        if (const GflError e = sampleRow())
            return e;
        switch (m_sampleBytes)
        {
        case 1:
            toLayout(m_samples.data(), row);
            break;
        case 2:
            toLayout(reinterpret_cast<const uint16_t*>(m_samples.data()), reinterpret_cast<uint16_t*>(row));
            break;
        default:
            toLayout(reinterpret_cast<const float*>(m_samples.data()), reinterpret_cast<float*>(row));
            break;
        }
        return GFL_NO_ERROR;
    }

    template <typename T> static T Full();

    // Grey and alpha samples below 8 bits stretched to the full 8-bit range.
    template <typename T> T Stretched(T v) const
    {
        return m_bps < 8 ? T(unsigned(v) * m_stretch) : v;
    }

    // Turns one row of samples into the decoded layout.
    template <typename T> KIT_PIXEL_LOOP void toLayout(const T* s, T* out)
    {
        const int spp = m_used;
        const int channels = layout.channels;
        const T full = Full<T>();
        // Plain grey, the fax pages above all, in a loop of its own.
        if ((m_photometric == PHOTOMETRIC_MINISBLACK || m_photometric == PHOTOMETRIC_MINISWHITE) && m_alpha < 0 &&
            spp == 1 && channels == 1)
        {
            // Members read once: the rows could alias them for the compiler.
            const bool white = m_photometric == PHOTOMETRIC_MINISWHITE, narrow = m_bps < 8;
            const unsigned stretch = m_stretch;
            const int count = width;
            for (int x = 0; x < count; ++x)
            {
                const T v = narrow ? T(unsigned(s[x]) * stretch) : s[x];
                out[x] = white ? T(full - v) : v;
            }
            return;
        }
        for (int x = 0; x < width; ++x, s += spp, out += channels)
        {
            switch (m_photometric)
            {
            case PHOTOMETRIC_MINISBLACK:
            case PHOTOMETRIC_MINISWHITE:
            {
                T v = Stretched(s[0]);
                if (m_photometric == PHOTOMETRIC_MINISWHITE)
                    v = T(full - v);
                out[0] = v;
                break;
            }
            case PHOTOMETRIC_PALETTE:
            {
                const unsigned i = unsigned(s[0]) & 0xFF;
                out[0] = T(m_palette[i][0]);
                out[1] = T(m_palette[i][1]);
                out[2] = T(m_palette[i][2]);
                break;
            }
            case PHOTOMETRIC_SEPARATED:
                cmyk(s, out);
                break;
            default:
                out[0] = s[0];
                out[1] = s[1];
                out[2] = s[2];
                break;
            }
            if (m_alpha >= 0)
            {
                const T a = Stretched(s[m_alpha]);
                out[channels - 1] = a;
                if (m_assocAlpha)
                    for (int c = 0; c < channels - 1; ++c)
                        out[c] = Unpremultiply(out[c], a);
            }
        }
    }

    void cmyk(const uint8_t* s, uint8_t* out) { CmykToRgb8(s, 4, out, 1, false); }
    void cmyk(const uint16_t* s, uint16_t* out) { CmykToRgb16(s, 4, out, 1); }
    void cmyk(const float*, float*) {}

    static uint8_t Unpremultiply(uint8_t c, uint8_t a)
    {
        return a == 0 ? 0 : uint8_t(std::min(255u, (unsigned(c) * 255u + a / 2u) / a));
    }
    static uint16_t Unpremultiply(uint16_t c, uint16_t a)
    {
        return a == 0 ? 0 : uint16_t(std::min<uint64_t>(65535u, (uint64_t(c) * 65535u + a / 2u) / a));
    }
    static float Unpremultiply(float c, float a) { return a > 0.0f ? c / a : 0.0f; }

    FILE* m_file;
    bool m_thumbnail;  // buffers decoded ahead of the rows stay below kMaxThumbnailWorkBytes
    TIFF* m_tif = nullptr;
    Mode m_mode = Mode::Native;
    uint16_t m_bps = 1;
    uint16_t m_spp = 1;
    uint16_t m_format = SAMPLEFORMAT_UINT;
    uint16_t m_planar = PLANARCONFIG_CONTIG;
    uint32_t m_checkedStrip = UINT32_MAX;
    uint64_t m_fileSize = 0;  // taken once by start()
    bool m_dataEnded = false;  // data ended early or does not match the header (set by WarningHandler)
    bool m_uncompressed = false;
    bool m_jpeg = false;  // new-style JPEG strips or tiles
    uint16_t m_photometric = PHOTOMETRIC_MINISBLACK;
    int m_alpha = -1;
    bool m_assocAlpha = false;
    uint8_t m_palette[256][3] = {};
    int m_sampleBytes = 1;
    unsigned m_stretch = 1;  // grey and alpha below 8 bits: 255 / (2^bits - 1)
    int m_used = 1;                  // samples a pixel the layout reads (colour, alpha)
    std::vector<uint8_t> m_samples;  // one row, m_used samples per pixel
    std::vector<uint8_t> m_raw;      // one scanline as stored
    ZeroedBlock<uint8_t> m_band;     // a strip or a row of tiles
    ZeroedBlock<uint8_t> m_tile;
    int64_t m_planeLine = 0;
    int m_tileWidth = 0;
    int m_tileRows = 0;
    int m_bandRows = 0;
    int m_bandStart = 0;
    int m_bandCount = 0;
    int m_row = 0;
    TIFFRGBAImage m_rgba = {};
    bool m_rgbaStarted = false;
    ZeroedBlock<uint32_t> m_raster;  // a band of RGBA rows
    ZeroedBlock<uint8_t> m_block;    // a strip or tile of every plane read, decoded
    int64_t m_planeBytes = 0;        // a strip or tile of one plane (the largest)
    int m_blockWidth = 0;
    int m_blockRows = 0;
    int m_rgbaStrip = -1;  // the strip m_block holds
    int m_rgbaPlanes = 1;
    int m_colourPlanes = 1;
};

template <> uint8_t TiffReader::Full<uint8_t>()
{
    return 255;
}
template <> uint16_t TiffReader::Full<uint16_t>()
{
    return 65535;
}
template <> float TiffReader::Full<float>()
{
    return 1.0f;
}

struct TiffCloser
{
    TIFF* tif;
    ~TiffCloser()
    {
        if (tif)
            TIFFClose(tif);
    }
};
}  // namespace

std::unique_ptr<PictureReader> MakeTiffReader(FILE* file, const ReaderOptions& options)
{
    return std::make_unique<TiffReader>(file, options.thumbnail);
}

GflError WriteTiff(FILE* file, const GflBitmap& bitmap, const GflSaveParams& params)
{
    BitmapRowReader rows(bitmap);
    const PixelLayout& natural = rows.natural();
    const int channels = natural.y >= 0 ? 1 : (natural.a >= 0 ? 4 : 3);
    const int bits = natural.bits;
    const PixelLayout want = PlainLayout(channels, bits);

    uint16_t compression = COMPRESSION_NONE;
    switch (params.Compression)
    {
    case GFL_RLE:
        compression = COMPRESSION_PACKBITS;
        break;
    case GFL_LZW:
        compression = COMPRESSION_LZW;
        break;
    case GFL_ZIP:
        compression = COMPRESSION_ADOBE_DEFLATE;
        break;
    default:
        break;
    }

    TiffCloser closer{OpenTiff(file, "w")};
    TIFF* tif = closer.tif;
    if (!tif)
        return GFL_ERROR_FILE_WRITE;
    const size_t rowBytes = size_t(bitmap.Width) * want.bytesPerPixel();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(bitmap.Width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(bitmap.Height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels));
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, uint16_t(bits == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
    if (channels == 4)
    {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    }
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE)
        TIFFSetField(tif, TIFFTAG_PREDICTOR,
                     uint16_t(bits == 32 ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(std::max<size_t>(1, (256 * 1024) / rowBytes)));
    if (bitmap.Xdpi && bitmap.Ydpi)
    {
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(bitmap.Xdpi));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(bitmap.Ydpi));
    }

    // libtiff may change the row it is given (predictors), so it gets a copy.
    std::vector<uint8_t> scratch(rowBytes);
    for (int y = 0; y < bitmap.Height; ++y)
    {
        std::memcpy(scratch.data(), rows.row(y, want), rowBytes);
        if (TIFFWriteScanline(tif, scratch.data(), uint32_t(y), 0) < 0)
            return GFL_ERROR_FILE_WRITE;
    }
    if (!TIFFFlush(tif))
        return GFL_ERROR_FILE_WRITE;
    return GFL_NO_ERROR;
}
}  // namespace imagekit
