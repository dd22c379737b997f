// TIFF seeds through libtiff: strips and tiles, every compression this libtiff
// encodes (and JPEG strips and tiles coded arithmetically by libjpeg), both
// planar layouts, every photometric interpretation and sample format the
// reader meets, orientations, several directories, BigTIFF and big-endian
// files.
#include "SeedMaker.h"

#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace seeds
{
namespace
{
// Describes one TIFF to write. The defaults alone give a 24 x 16 RGB picture of 8 bits per sample,
// interleaved, uncompressed and in strips, so a caller sets only what its seed is about. WritePage
// turns the fields into tags.
struct TiffSpec
{
    std::string name;
    uint32_t width = 24, height = 16;
    uint16_t samples = 3, bits = 8;
    uint16_t format = SAMPLEFORMAT_UINT;
    uint16_t photometric = PHOTOMETRIC_RGB;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    // Zero leaves the tag unset, here and in orientation, fillOrder and subsampling, so that
    // libtiff's default applies.
    uint16_t predictor = 0;
    bool tiled = false;
    // With 16 rows this makes four strips of 5, 5, 5 and 1 rows, so the default file ends in a
    // short strip.
    uint32_t rowsPerStrip = 5;
    // These are counted within samples, not added to it: RGBA has samples 4 and extraSamples 1.
    uint16_t extraSamples = 0;  // how many of the samples are extra
    uint16_t extraKind = EXTRASAMPLE_UNASSALPHA;
    uint16_t orientation = 0;
    uint16_t fillOrder = 0;
    uint16_t subsampling = 0;  // YCbCr: horizontal = vertical factor
    int pages = 1;
    const char* mode = "w";  // "w8" BigTIFF, "wb" big-endian
};

// Sets the tags of one directory, writes its pixel data and then closes the directory. The order
// matters: strip and tile sizes are computed from the tags, so all of them have to be set before
// the data. False means libtiff refused the compression or a write; the caller then drops the
// whole file.
bool WritePage(TIFF* tif, const TiffSpec& t, int page)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, t.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, t.height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, t.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, t.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, t.format);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, t.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, t.planar);
    // Choosing the compression registers the codec's own tags (predictor, JPEG quality and colour
    // mode, SGILOG data format), so it has to come before any of them is set.
    if (TIFFSetField(tif, TIFFTAG_COMPRESSION, t.compression) != 1)
        return false;
    TIFFSetField(tif, TIFFTAG_MAKE, "Canon");
    TIFFSetField(tif, TIFFTAG_MODEL, "Canon EOS 350D DIGITAL");
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 72.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 72.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
    if (t.predictor)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, t.predictor);
    if (t.orientation)
        TIFFSetField(tif, TIFFTAG_ORIENTATION, t.orientation);
    if (t.fillOrder)
        TIFFSetField(tif, TIFFTAG_FILLORDER, t.fillOrder);
    if (t.compression == COMPRESSION_JPEG)
    {
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 75);
        // The data is handed over as RGB and the JPEG codec converts and subsamples it, so the
        // strip and tile sizes below count three full samples per pixel.
        if (t.photometric == PHOTOMETRIC_YCBCR)
            TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    // Lets the codec take 32-bit floats and do the logarithmic coding itself; the specs that use
    // it set bits and format to match.
    if (t.compression == COMPRESSION_SGILOG || t.compression == COMPRESSION_SGILOG24)
        TIFFSetField(tif, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT);
    if (t.subsampling)
        TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, t.subsampling, t.subsampling);
    if (t.extraSamples)
    {
        // Only the first extra sample gets the chosen kind. With two extras the tag holds
        // extraKind followed by unspecified.
        std::vector<uint16_t> kinds(t.extraSamples, EXTRASAMPLE_UNSPECIFIED);
        kinds[0] = t.extraKind;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, t.extraSamples, kinds.data());
    }
    if (t.photometric == PHOTOMETRIC_SEPARATED)
        TIFFSetField(tif, TIFFTAG_INKSET, uint16_t(INKSET_CMYK));
    std::vector<uint16_t> map;
    if (t.photometric == PHOTOMETRIC_PALETTE)
    {
        // The map has one entry per possible sample value and channel, with all reds first, then
        // the greens, then the blues: 4 bits give 16 entries each, 48 in all.
        const size_t n = size_t(1) << t.bits;
        map.resize(3 * n);
        // The cast keeps the low 16 bits, which scatters the colours: entry 1 is 40503 and entry 2
        // is 81006 - 65536 = 15470.
        for (size_t i = 0; i < map.size(); ++i)
            map[i] = uint16_t(i * 40503u);
        TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
    }
    if (t.pages > 1)
    {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_PAGE));
        // Pages count from 0, followed by the total.
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(page), uint16_t(t.pages));
    }
    if (t.tiled)
    {
        // TIFF wants tile sides in multiples of 16. The default 24 x 16 picture takes two tiles,
        // the second reaching past the right edge; 40 x 24 takes 3 x 2 = 6.
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(16));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(16));
        const tmsize_t size = TIFFTileSize(tif);
        for (uint32_t i = 0; size > 0 && i < TIFFNumberOfTiles(tif); ++i)
        {
            // The second argument differs for each tile and page: a second page starts at 7 where
            // the first started at 0.
            const Bytes b = Pattern(size_t(size), i + 7 * uint32_t(page));
            if (TIFFWriteEncodedTile(tif, i, const_cast<uint8_t*>(b.data()), size) < 0)
                return false;
        }
    }
    else
    {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, t.rowsPerStrip);
        // Depends on the tags above: the default spec gives 24 x 3 x 5 = 360 bytes, and separate
        // planes give 120, with three times as many strips.
        const tmsize_t size = TIFFStripSize(tif);
        for (uint32_t i = 0; size > 0 && i < TIFFNumberOfStrips(tif); ++i)
        {
            Bytes b = Pattern(size_t(size), i + 7 * uint32_t(page));
            // Pattern bytes taken directly as floats could be NaN or huge. Each group of four
            // bytes is replaced by its first byte divided by 64, so the values run from 0 to about
            // 3.98; a byte of 64 becomes 1.0.
            if (t.format == SAMPLEFORMAT_IEEEFP && t.bits == 32)
                for (size_t k = 0; k + 4 <= b.size(); k += 4)
                {
                    const float v = float(b[k]) / 64.0f;
                    std::memcpy(&b[k], &v, 4);
                }
            if (TIFFWriteEncodedStrip(tif, i, b.data(), size) < 0)
                return false;
        }
    }
    // Ends this directory and starts an empty one, which is why each page sets all its tags again.
    return TIFFWriteDirectory(tif) == 1;
}

// Writes one spec to a file named after it, so names have to be unique or a later seed replaces an
// earlier one. A spec that libtiff refuses is reported as skipped and leaves no partial file
// behind.
void Write(const Seeds& s, const TiffSpec& t)
{
    // Asked before opening, so a codec missing from this libtiff creates no file at all.
    if (t.compression != COMPRESSION_NONE && !TIFFIsCODECConfigured(t.compression))
    {
        s.Skipped("tiff", t.name, "codec not configured");
        return;
    }
    const std::string path = s.Path("tiff", t.name + ".tif");
    TIFF* tif = TIFFOpen(path.c_str(), t.mode);
    bool ok = tif != nullptr;
    for (int page = 0; ok && page < t.pages; ++page)
        ok = WritePage(tif, t, page);
    // Closed on failure too, and before the removal, since closing can still write to the file.
    if (tif)
        TIFFClose(tif);
    if (!ok)
    {
        std::remove(path.c_str());
        s.Skipped("tiff", t.name, "libtiff refused it");
    }
}

// YCbCr 2x2 JPEG strips of 16 rows, or tiles of 16 x 16, each coded
// arithmetically by libjpeg and written raw.
void WriteArithmeticJpeg(const Seeds& s, const std::string& name, bool tiled)
{
    // Both shapes give exactly two pieces: 24 x 32 in strips of 16 rows, or 32 x 16 in tiles of 16
    // x 16. With 2x2 subsampling a JPEG coding block covers 16 x 16 pixels, so 16 rows are the
    // least that fill one.
    const uint32_t width = tiled ? 32 : 24, height = tiled ? 16 : 32;
    const std::string path = s.Path("tiff", name + ".tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    bool ok = tif != nullptr;
    if (ok)
    {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_YCBCR));
        TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, uint16_t(2), uint16_t(2));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        ok = TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_JPEG)) == 1;
        if (tiled)
        {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(16));
            TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(16));
        }
        else
        {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
        }
        // The count follows from the size and layout tags, so it is taken only after they are set.
        const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
        for (uint32_t i = 0; ok && i < count; ++i)
        {
            // Each piece is a JPEG stream of its own. The raw write stores it unchanged, bypassing
            // libtiff's JPEG encoder.
            Bytes jpeg = SmallJpeg(tiled ? 16 : int(width), 16, 3, true);
            const tmsize_t size = tmsize_t(jpeg.size());
            // A raw write returns the number of bytes written, or -1, so anything but the full
            // size counts as failure. An empty stream fails as well.
            ok = size > 0 && (tiled ? TIFFWriteRawTile(tif, i, jpeg.data(), size)
                                    : TIFFWriteRawStrip(tif, i, jpeg.data(), size)) == size;
        }
        // TIFFClose returns nothing, so the flush is what reveals a failure to write the
        // directory.
        ok = ok && TIFFFlush(tif) == 1;
        TIFFClose(tif);
    }
    if (!ok)
    {
        std::remove(path.c_str());
        s.Skipped("tiff", name, "arithmetic JPEG not written");
    }
}

TiffSpec Rgb(const std::string& name)
{
    TiffSpec t;
    t.name = name;
    return t;
}

// One sample per pixel with 0 as black; callers change the photometric interpretation for inverted
// or palette pictures.
TiffSpec Grey(const std::string& name, uint16_t bits)
{
    TiffSpec t;
    t.name = name;
    t.samples = 1;
    t.bits = bits;
    t.photometric = PHOTOMETRIC_MINISBLACK;
    return t;
}
}  // namespace

// Builds the specs group by group and passes each to Write. A combination libtiff refuses only
// costs its own seed; the others are still written.
void WriteTiffSeeds(const Seeds& s)
{
    // The handlers apply to the whole process. Without them refusals print nothing; Skipped
    // reports them instead.
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    Write(s, Rgb("rgb8"));
    {
        TiffSpec t = Rgb("rgb8-tiled");
        t.width = 40;
        t.height = 24;
        t.tiled = true;
        Write(s, t);
    }
    struct Codec
    {
        const char* name;
        uint16_t code;
    };
    // Each codec gives up to three files, for example rgb8-lzw, rgb8-lzw-tiled and grey8-lzw. The
    // deflate and zip entries are the same coding under two compression codes.
    for (const Codec c : {Codec{"lzw", COMPRESSION_LZW}, {"packbits", COMPRESSION_PACKBITS},
                          {"deflate", COMPRESSION_ADOBE_DEFLATE}, {"zip", COMPRESSION_DEFLATE},
                          {"jpeg", COMPRESSION_JPEG}, {"zstd", COMPRESSION_ZSTD}, {"lzma", COMPRESSION_LZMA},
                          {"webp", COMPRESSION_WEBP}, {"pixarlog", COMPRESSION_PIXARLOG},
                          {"lerc", COMPRESSION_LERC}})
    {
        // JPEG and WebP code whole strips of 16 rows; libtiff cannot tile PixarLog.
        const bool whole = c.code == COMPRESSION_JPEG || c.code == COMPRESSION_WEBP;
        for (const bool tiled : {false, true})
        {
            if (tiled && c.code == COMPRESSION_PIXARLOG)
                continue;
            TiffSpec t = Rgb(std::string("rgb8-") + c.name + (tiled ? "-tiled" : ""));
            t.compression = c.code;
            t.tiled = tiled;
            // 16 is the picture's full height, so these files have a single strip; other codecs
            // keep strips of 5 rows.
            t.rowsPerStrip = whole ? 16 : t.rowsPerStrip;
            Write(s, t);
        }
        // Not every codec takes one sample per pixel: WebP codes only RGB and RGBA, so its grey
        // file ends as skipped.
        TiffSpec g = Grey(std::string("grey8-") + c.name, 8);
        g.compression = c.code;
        g.rowsPerStrip = whole ? 16 : g.rowsPerStrip;
        Write(s, g);
    }
    for (const uint16_t bits : {1, 2, 4, 8, 16, 32})
        Write(s, Grey("grey" + std::to_string(bits), bits));
    {
        TiffSpec t = Grey("grey8-miniswhite", 8);
        t.photometric = PHOTOMETRIC_MINISWHITE;
        Write(s, t);
    }
    for (const uint16_t bits : {8, 16})
    {
        TiffSpec t = Grey("greyalpha" + std::to_string(bits), bits);
        t.samples = 2;
        t.extraSamples = 1;
        Write(s, t);
        TiffSpec a = Rgb("rgba" + std::to_string(bits) + "-unassociated");
        a.bits = bits;
        a.samples = 4;
        a.extraSamples = 1;
        Write(s, a);
        // The same spec goes on with only name and alpha kind changed, so both files differ in
        // nothing but the EXTRASAMPLES value.
        a.name = "rgba" + std::to_string(bits) + "-associated";
        a.extraKind = EXTRASAMPLE_ASSOCALPHA;
        Write(s, a);
        TiffSpec p = Rgb("rgb" + std::to_string(bits) + "-planar");
        p.bits = bits;
        p.planar = PLANARCONFIG_SEPARATE;
        Write(s, p);
        p.name += "-tiled";
        p.tiled = true;
        Write(s, p);
        // Copied after the change above, so this one has associated alpha.
        TiffSpec q = a;
        q.name = "rgba" + std::to_string(bits) + "-planar-lzw";
        q.planar = PLANARCONFIG_SEPARATE;
        q.compression = COMPRESSION_LZW;
        Write(s, q);
    }
    {
        TiffSpec t = Rgb("rgb16-lzw-predictor");
        t.bits = 16;
        t.compression = COMPRESSION_LZW;
        t.predictor = PREDICTOR_HORIZONTAL;
        Write(s, t);
        TiffSpec f = Rgb("rgb32f-deflate-predictor");
        f.bits = 32;
        f.format = SAMPLEFORMAT_IEEEFP;
        f.compression = COMPRESSION_ADOBE_DEFLATE;
        // This predictor works only on floating-point samples, hence the format set above.
        f.predictor = PREDICTOR_FLOATINGPOINT;
        Write(s, f);
        f.name = "rgba32f-tiled";
        f.samples = 4;
        f.extraSamples = 1;
        f.tiled = true;
        f.compression = COMPRESSION_NONE;
        // Cleared together with the compression, because the predictor tag belongs to the codecs
        // and is unknown to an uncompressed file.
        f.predictor = 0;
        Write(s, f);
    }
    struct Format
    {
        const char* name;
        uint16_t bits, format;
    };
    for (const Format f : {Format{"grey32f", 32, SAMPLEFORMAT_IEEEFP}, {"grey64f", 64, SAMPLEFORMAT_IEEEFP},
                           {"grey16f", 16, SAMPLEFORMAT_IEEEFP}, {"grey16s", 16, SAMPLEFORMAT_INT},
                           {"grey32u", 32, SAMPLEFORMAT_UINT}, {"grey8s", 8, SAMPLEFORMAT_INT}})
    {
        TiffSpec t = Grey(f.name, f.bits);
        t.format = f.format;
        Write(s, t);
    }
    // The colour map has 2, 16 or 256 entries per channel, so every sample value is a valid index.
    for (const uint16_t bits : {1, 4, 8})
    {
        TiffSpec t = Grey("palette" + std::to_string(bits), bits);
        t.photometric = PHOTOMETRIC_PALETTE;
        Write(s, t);
    }
    for (const uint16_t bits : {8, 16})
    {
        TiffSpec t = Rgb("cmyk" + std::to_string(bits));
        t.samples = 4;
        t.bits = bits;
        t.photometric = PHOTOMETRIC_SEPARATED;
        Write(s, t);
        TiffSpec l = Rgb("lab" + std::to_string(bits));
        l.bits = bits;
        l.photometric = PHOTOMETRIC_CIELAB;
        Write(s, l);
    }
    {
        TiffSpec t = Rgb("icclab8");
        t.photometric = PHOTOMETRIC_ICCLAB;
        Write(s, t);
        TiffSpec y = Rgb("ycbcr-jpeg");
        y.photometric = PHOTOMETRIC_YCBCR;
        y.compression = COMPRESSION_JPEG;
        // With a vertical factor of 2 the JPEG codec needs strips in multiples of 8 x 2 = 16 rows.
        y.rowsPerStrip = 16;
        y.subsampling = 2;
        Write(s, y);
        y.name = "ycbcr-jpeg-tiled";
        y.tiled = true;
        Write(s, y);
        // Uncompressed YCbCr is stored in blocks of factor x factor luma samples plus one Cb and
        // one Cr: 3, 6 or 18 bytes. A strip of 24 x 8 pixels thus takes 576, 288 or 216 bytes, and
        // 8 rows divide evenly by each factor.
        for (const uint16_t factor : {1, 2, 4})
        {
            TiffSpec u = Rgb("ycbcr-raw-" + std::to_string(factor));
            u.photometric = PHOTOMETRIC_YCBCR;
            u.subsampling = factor;
            u.rowsPerStrip = 8;
            Write(s, u);
        }
        // Kinds libtiff's RGBA conversion turns into pixels, in tiles and in
        // separate planes.
        TiffSpec u = Rgb("ycbcr-raw-2-tiled");
        u.photometric = PHOTOMETRIC_YCBCR;
        u.subsampling = 2;
        u.tiled = true;
        Write(s, u);
        TiffSpec l = Rgb("lab8-tiled");
        l.photometric = PHOTOMETRIC_CIELAB;
        l.tiled = true;
        Write(s, l);
        TiffSpec a = Rgb("rgba8s-planar");
        a.samples = 4;
        a.extraSamples = 1;
        a.format = SAMPLEFORMAT_INT;
        a.planar = PLANARCONFIG_SEPARATE;
        Write(s, a);
        WriteArithmeticJpeg(s, "ycbcr-jpeg-arithmetic", false);
        WriteArithmeticJpeg(s, "ycbcr-jpeg-arithmetic-tiled", true);
    }
    // The CCITT codecs take only 1-bit samples, and fax data customarily has 0 as white.
    for (const Codec c : {Codec{"none", COMPRESSION_NONE}, {"ccittrle", COMPRESSION_CCITTRLE},
                          {"g3", COMPRESSION_CCITTFAX3}, {"g4", COMPRESSION_CCITTFAX4},
                          {"packbits", COMPRESSION_PACKBITS}, {"jbig", COMPRESSION_JBIG}})
    {
        TiffSpec t = Grey(std::string("bilevel-") + c.name, 1);
        t.photometric = PHOTOMETRIC_MINISWHITE;
        t.compression = c.code;
        Write(s, t);
    }
    {
        TiffSpec t = Grey("bilevel-lsb2msb", 1);
        // The first pixel of each byte is then in its lowest bit instead of its highest.
        t.fillOrder = FILLORDER_LSB2MSB;
        Write(s, t);
    }
    // Starts at 2 because 1, the normal orientation, is the default. From 5 on rows and columns
    // are swapped, so 24 x 16 is shown as 16 x 24.
    for (uint16_t o = 2; o <= 8; ++o)
    {
        TiffSpec t = Rgb("rgb8-orientation" + std::to_string(o));
        t.orientation = o;
        Write(s, t);
    }
    {
        TiffSpec t = Rgb("rgb8-two-pages");
        t.pages = 2;
        Write(s, t);
        // Each assignment starts from a fresh spec, so nothing carries over from the file before.
        t = Rgb("rgb8-bigtiff");
        t.mode = "w8";
        Write(s, t);
        t = Rgb("rgb16-bigendian");
        t.bits = 16;
        t.mode = "wb";
        Write(s, t);
        t = Rgb("rgb8-extra2");
        t.samples = 5;
        t.extraSamples = 2;
        Write(s, t);
        t = Rgb("rgb8-onestrip");
        t.rowsPerStrip = 16;
        Write(s, t);
    }
    {
        TiffSpec t = Grey("logl", 16);
        t.photometric = PHOTOMETRIC_LOGL;
        t.compression = COMPRESSION_SGILOG;
        t.format = SAMPLEFORMAT_IEEEFP;
        // Replaces the 16 given to Grey: the codec is fed floats and packs them itself.
        t.bits = 32;
        Write(s, t);
        // Three floats per pixel, which the codec takes as CIE XYZ.
        TiffSpec u = Rgb("logluv");
        u.photometric = PHOTOMETRIC_LOGLUV;
        u.compression = COMPRESSION_SGILOG;
        u.format = SAMPLEFORMAT_IEEEFP;
        u.bits = 32;
        Write(s, u);
    }
}
}  // namespace seeds
