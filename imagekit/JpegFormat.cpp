// JPEG through libjpeg. libjpeg reports fatal errors by calling a handler
// that must not return; ours jumps back with longjmp. Every setjmp sits in a
// small guarded function below whose frame holds no C++ object, and only
// libjpeg's C frames lie between it and the handler, so the jump never skips a
// destructor.
#include "imagekit/JpegFormat.h"
#include "imagekit/Bitmap.h"
#include "imagekit/FormatTable.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace imagekit
{
int ChooseJpegScale(int width, int height, int wantWidth, int wantHeight)
{
    // A side shorter than one block is all one padded block: scaled, its
    // pixels would be averaged with the encoder's padding, not with each other.
    if (width < 8 || height < 8)
        return 8;
    for (int num = 1; num < 8; ++num)
    {
        const int64_t w = (int64_t(width) * num + 7) / 8;
        const int64_t h = (int64_t(height) * num + 7) / 8;
        if (w >= wantWidth && h >= wantHeight)
            return num;
    }
    return 8;
}

bool IsJpeg(const uint8_t* head, size_t size)
{
    return size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

namespace
{
struct JpegError
{
    jpeg_error_mgr pub;  // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    GflError code;
    GflError failure;  // code of errors other than memory exhaustion
};

[[noreturn]] void OnJpegError(j_common_ptr cinfo)
{
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    const int msg = e->pub.msg_code;
    e->code = (msg == JERR_OUT_OF_MEMORY || msg == JERR_NO_BACKING_STORE) ? GFL_ERROR_NO_MEMORY : e->failure;
    std::longjmp(e->jump, 1);
}

// Warnings are silent, except data that ends before the picture does (the
// end of the file, or a marker where Huffman-coded data should be): that
// picture is incomplete and is refused rather than shown with grey rows.
void OnJpegMessage(j_common_ptr cinfo, int level)
{
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    if (level < 0 && (e->pub.msg_code == JWRN_JPEG_EOF || e->pub.msg_code == JWRN_HIT_MARKER))
    {
        e->code = GFL_ERROR_FILE_READ;
        std::longjmp(e->jump, 1);
    }
}

void OnJpegOutput(j_common_ptr)
{
}

void SetUpErrors(JpegError* e, GflError failure)
{
    jpeg_std_error(&e->pub);
    e->pub.error_exit = OnJpegError;
    e->pub.emit_message = OnJpegMessage;
    e->pub.output_message = OnJpegOutput;
    e->code = GFL_NO_ERROR;
    e->failure = failure;
}

// libjpeg's own buffers (the coefficients of progressive pictures above all)
// stay below the size of the largest record.
constexpr long kJpegMemoryLimit = long(kMaxPixelBytes - 1);

// The end of the coded data, told by the data source itself: libjpeg's own
// sources make up an end marker and warn, which not every decoder listens to
// (the arithmetic one goes on from made-up zeros), so ours refuse instead.
[[noreturn]] void DataEnded(j_decompress_ptr cinfo)
{
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    e->code = GFL_ERROR_FILE_READ;
    std::longjmp(e->jump, 1);
}

// Reads the file in blocks; running out of bytes ends the decode.
struct FileSource
{
    jpeg_source_mgr pub;  // first: libjpeg hands back a pointer to it
    FILE* file;
    JOCTET buffer[1 << 16];
};

void NoSourceAction(j_decompress_ptr)
{
}

boolean FillFromFile(j_decompress_ptr cinfo)
{
    auto* s = reinterpret_cast<FileSource*>(cinfo->src);
    const size_t n = std::fread(s->buffer, 1, sizeof(s->buffer), s->file);
    if (n == 0)
        DataEnded(cinfo);
    s->pub.next_input_byte = s->buffer;
    s->pub.bytes_in_buffer = n;
    return TRUE;
}

boolean NoMoreBytes(j_decompress_ptr cinfo)
{
    DataEnded(cinfo);
}

void SkipBytes(j_decompress_ptr cinfo, long count)
{
    jpeg_source_mgr* src = cinfo->src;
    while (count > 0 && size_t(count) > src->bytes_in_buffer)
    {
        count -= long(src->bytes_in_buffer);
        src->bytes_in_buffer = 0;
        src->fill_input_buffer(cinfo);
    }
    if (count > 0)
    {
        src->next_input_byte += count;
        src->bytes_in_buffer -= size_t(count);
    }
}

void UseSource(jpeg_decompress_struct* cinfo, FileSource* source, FILE* file, const uint8_t* mem, size_t size)
{
    std::memset(&source->pub, 0, sizeof(source->pub));
    source->file = file;
    source->pub.init_source = NoSourceAction;
    source->pub.term_source = NoSourceAction;
    source->pub.skip_input_data = SkipBytes;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    if (file)
    {
        source->pub.fill_input_buffer = FillFromFile;
    }
    else
    {
        source->pub.fill_input_buffer = NoMoreBytes;
        source->pub.next_input_byte = mem;
        source->pub.bytes_in_buffer = size;
    }
    cinfo->src = &source->pub;
}

struct Decoder
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    FileSource source;
    bool created = false;

    Decoder() { std::memset(&cinfo, 0, sizeof(cinfo)); }
    ~Decoder()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
};

// --- guarded calls: no C++ objects in these frames ---

GflError GuardedOpen(Decoder* d, FILE* file, const uint8_t* mem, size_t memSize, bool keepExif)
{
    d->cinfo.err = &d->err.pub;
    SetUpErrors(&d->err, GFL_ERROR_FILE_READ);
    if (setjmp(d->err.jump))
        return d->err.code;
    jpeg_create_decompress(&d->cinfo);
    d->created = true;
    d->cinfo.mem->max_memory_to_use = kJpegMemoryLimit;
    UseSource(&d->cinfo, &d->source, file, mem, memSize);
    if (keepExif)
        jpeg_save_markers(&d->cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&d->cinfo, TRUE);
    return GFL_NO_ERROR;
}

GflError GuardedOutputSize(Decoder* d, int scaleNum)
{
    if (setjmp(d->err.jump))
        return d->err.code;
    d->cinfo.scale_num = static_cast<unsigned>(scaleNum);
    d->cinfo.scale_denom = 8;
    jpeg_calc_output_dimensions(&d->cinfo);
    return GFL_NO_ERROR;
}

GflError GuardedStart(Decoder* d)
{
    if (setjmp(d->err.jump))
        return d->err.code;
    jpeg_start_decompress(&d->cinfo);
    return GFL_NO_ERROR;
}

// Whether a single arithmetic-coded scan's data reached a marker (other than
// a restart) with whole rows of blocks still to come: its decoder goes on
// from made-up zeros, unwarned (a picture whose height was raised, or whose
// data was cut at a marker). Refused, like the Huffman decoder's warning.
bool ArithmeticDataEndedEarly(const jpeg_decompress_struct& c)
{
    const int marker = c.unread_marker;
    return c.arith_code && !c.progressive_mode && marker != 0 && !(marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7) &&
           c.input_iMCU_row + 1 < c.total_iMCU_rows;
}

GflError GuardedReadRow(Decoder* d, uint8_t* row)
{
    if (setjmp(d->err.jump))
        return d->err.code;
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&d->cinfo, rows, 1) != 1 || ArithmeticDataEndedEarly(d->cinfo))
        return GFL_ERROR_FILE_READ;
    return GFL_NO_ERROR;
}

// --- checking a stream ---

// libjpeg's warnings that say nothing of the pixels: stray bytes between
// segments, an unknown JFIF version or Adobe transform, scan parameters a
// sequential decoder ignores, a bad ICC marker. Every other one tells of
// damaged data (a bad code, a lost restart marker, data that ended, an
// inconsistent progression) or of rows asked past the picture's end.
bool HarmlessWarning(int code)
{
    switch (code)
    {
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_JFIF_MAJOR:
    case JWRN_ADOBE_XFORM:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_ICC:
        return true;
    default:
        return false;
    }
}

void RefuseDamage(j_common_ptr cinfo, int level)
{
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    if (level < 0 && !HarmlessWarning(e->pub.msg_code))
    {
        e->code = GFL_ERROR_FILE_READ;
        std::longjmp(e->jump, 1);
    }
}

// The end of a stream held in memory. Within the single Huffman-coded scan of
// a frame it is followed by an end marker, as libtiff's source follows it:
// a block still short of bits then makes the decoder warn, so only an end
// after the last block's bits passes (a missing end marker). Elsewhere it is
// refused: before the frame or its scan, where later scans may be missing,
// and in arithmetic-coded data, whose decoder goes on from zeros unwarned.
boolean EndOfStream(j_decompress_ptr cinfo)
{
    const bool oneScan =
        cinfo->num_components > 0 && !cinfo->progressive_mode && cinfo->comps_in_scan == cinfo->num_components;
    if (cinfo->arith_code || !oneScan)
        DataEnded(cinfo);
    static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
    cinfo->src->next_input_byte = kEnd;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
}

void SkipInStream(j_decompress_ptr cinfo, long count)
{
    jpeg_source_mgr* src = cinfo->src;
    if (count <= 0)
        return;
    if (size_t(count) > src->bytes_in_buffer)
    {
        src->bytes_in_buffer = 0;
        src->fill_input_buffer(cinfo);
        return;
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

void UseStream(jpeg_decompress_struct* cinfo, jpeg_source_mgr* source, const uint8_t* data, size_t size)
{
    std::memset(source, 0, sizeof(*source));
    source->init_source = NoSourceAction;
    source->term_source = NoSourceAction;
    source->fill_input_buffer = EndOfStream;
    source->skip_input_data = SkipInStream;
    source->resync_to_restart = jpeg_resync_to_restart;
    source->next_input_byte = data;
    source->bytes_in_buffer = size;
    cinfo->src = source;
}

struct StreamCheck
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    jpeg_source_mgr source;
    bool created = false;

    StreamCheck() { std::memset(&cinfo, 0, sizeof(cinfo)); }
    ~StreamCheck()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
    StreamCheck(const StreamCheck&) = delete;
    StreamCheck& operator=(const StreamCheck&) = delete;
};

// Decodes every block, at an eighth of the size in the stored components:
// the coded data is read whole, the pixels cost next to nothing.
GflError GuardedCheck(StreamCheck* c, const uint8_t* tables, size_t tablesSize, const uint8_t* data, size_t size)
{
    jpeg_decompress_struct* cinfo = &c->cinfo;
    cinfo->err = &c->err.pub;
    SetUpErrors(&c->err, GFL_ERROR_FILE_READ);
    c->err.pub.emit_message = RefuseDamage;
    if (setjmp(c->err.jump))
        return c->err.code;
    jpeg_create_decompress(cinfo);
    c->created = true;
    cinfo->mem->max_memory_to_use = kJpegMemoryLimit;
    if (tablesSize > 0)
    {
        UseStream(cinfo, &c->source, tables, tablesSize);
        if (jpeg_read_header(cinfo, FALSE) != JPEG_HEADER_TABLES_ONLY)
            return GFL_ERROR_FILE_READ;
    }
    UseStream(cinfo, &c->source, data, size);
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK)
        return GFL_ERROR_FILE_READ;
    cinfo->jpeg_color_space = JCS_UNKNOWN;
    cinfo->out_color_space = JCS_UNKNOWN;
    cinfo->scale_num = 1;
    cinfo->scale_denom = 8;
    cinfo->do_fancy_upsampling = FALSE;
    jpeg_start_decompress(cinfo);
    JSAMPARRAY row = cinfo->mem->alloc_sarray(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                              cinfo->output_width * JDIMENSION(cinfo->output_components), 1);
    while (cinfo->output_scanline < cinfo->output_height)
        if (jpeg_read_scanlines(cinfo, row, 1) != 1 || ArithmeticDataEndedEarly(*cinfo))
            return GFL_ERROR_FILE_READ;
    jpeg_finish_decompress(cinfo);
    return GFL_NO_ERROR;
}

// --- reader ---

class JpegReader : public PictureReader
{
public:
    JpegReader(FILE* file, const ReaderOptions& options) : m_file(file), m_options(options) {}

    GflError readHeader(GflFileInformation& info) override
    {
        if (const GflError e = GuardedOpen(&m_main, m_file, nullptr, 0, m_options.embeddedThumbnail))
            return e;
        const jpeg_decompress_struct& c = m_main.cinfo;
        info.Width = int32_t(c.image_width);
        info.Height = int32_t(c.image_height);
        info.ComponentsPerPixel = uint16_t(c.num_components);
        info.BitsPerComponent = 8;
        info.Compression = GFL_JPEG_COMPRESSION;
        std::strcpy(info.CompressionDescription, "JPEG");
        switch (c.jpeg_color_space)
        {
        case JCS_GRAYSCALE:
            info.ColorModel = GFL_CM_GREY;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            info.ColorModel = GFL_CM_CMYK;
            break;
        default:
            info.ColorModel = GFL_CM_RGB;
            break;
        }
        if (c.density_unit == 1 || c.density_unit == 2)
        {
            const double f = c.density_unit == 2 ? 2.54 : 1.0;
            info.Xdpi = DotsPerInch(c.X_density * f);
            info.Ydpi = DotsPerInch(c.Y_density * f);
        }
        return prepare(8);
    }

    GflError reduceTo(int wantWidth, int wantHeight) override
    {
        if (m_options.embeddedThumbnail && useEmbedded(wantWidth, wantHeight))
        {
            m_embedded = true;
            return GFL_NO_ERROR;
        }
        const jpeg_decompress_struct& c = m_main.cinfo;
        return prepare(ChooseJpegScale(int(c.image_width), int(c.image_height), wantWidth, wantHeight));
    }

    GflError start() override
    {
        if (m_embedded)
            return GFL_NO_ERROR;
        // A thumbnail allows libjpeg what a whole load does: a progressive
        // panorama's coefficients are its picture's size, and a reserve that
        // the scans' data never fills is never touched.
        if (const GflError e = GuardedStart(&m_main))
            return e;
        const jpeg_decompress_struct& c = m_main.cinfo;
        if (int(c.output_width) != width || int(c.output_height) != height ||
            c.output_components != (m_cmyk ? 4 : layout.channels))
            return GFL_ERROR_FILE_READ;
        if (m_cmyk)
            m_cmykRow.resize(size_t(width) * 4);
        return GFL_NO_ERROR;
    }

    GflError readRow(uint8_t* row) override
    {
        if (m_embedded)
        {
            const size_t rowBytes = size_t(width) * size_t(layout.channels);
            if (size_t(m_next + 1) * rowBytes > m_thumbPixels.size())
                return GFL_ERROR_FILE_READ;
            std::memcpy(row, m_thumbPixels.data() + rowBytes * size_t(m_next++), rowBytes);
            return GFL_NO_ERROR;
        }
        if (!m_cmyk)
            return GuardedReadRow(&m_main, row);
        if (const GflError e = GuardedReadRow(&m_main, m_cmykRow.data()))
            return e;
        CmykToRgb8(m_cmykRow.data(), 4, row, width, m_inverted);
        return GFL_NO_ERROR;
    }

private:
    // Chooses the output colours and scale of the picture.
    GflError prepare(int scaleNum)
    {
        jpeg_decompress_struct& c = m_main.cinfo;
        int channels = 0;
        m_cmyk = false;
        if (c.jpeg_color_space == JCS_GRAYSCALE && c.num_components == 1)
        {
            c.out_color_space = JCS_GRAYSCALE;
            channels = 1;
        }
        else if ((c.jpeg_color_space == JCS_YCbCr || c.jpeg_color_space == JCS_RGB) && c.num_components == 3)
        {
            c.out_color_space = JCS_RGB;
            channels = 3;
        }
        else if ((c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK) && c.num_components == 4)
        {
            c.out_color_space = JCS_CMYK;
            channels = 3;
            m_cmyk = true;
            // Adobe applications store inverted CMYK and mark their files.
            m_inverted = c.saw_Adobe_marker;
        }
        else
        {
            return GFL_ERROR_UNKNOWN_FORMAT;
        }
        c.dct_method = JDCT_ISLOW;
        if (const GflError e = GuardedOutputSize(&m_main, scaleNum))
            return e;
        width = int(c.output_width);
        height = int(c.output_height);
        layout = PlainLayout(channels, 8);
        return GFL_NO_ERROR;
    }

    // Takes the thumbnail of the EXIF block when it has the picture's
    // proportions, covers the wanted size and decodes cleanly; keeps the main
    // picture otherwise. The thumbnail is decoded here, whole, so that a
    // damaged one never fails a load the picture itself would pass.
    bool useEmbedded(int wantWidth, int wantHeight)
    {
        for (jpeg_saved_marker_ptr m = m_main.cinfo.marker_list; m; m = m->next)
        {
            size_t offset = 0, length = 0;
            if (m->marker != JPEG_APP0 + 1 || !FindExifThumbnail(m->data, m->data_length, &offset, &length))
                continue;
            m_thumbBytes.assign(m->data + offset, m->data + offset + length);
            if (GuardedOpen(&m_thumb, nullptr, m_thumbBytes.data(), m_thumbBytes.size(), false) != GFL_NO_ERROR)
                return false;
            jpeg_decompress_struct& c = m_thumb.cinfo;
            const int64_t w = c.image_width, h = c.image_height;
            const int64_t W = m_main.cinfo.image_width, H = m_main.cinfo.image_height;
            // Same proportions: the thumbnail's height is the picture's at the
            // thumbnail's width, within a pixel.
            const int64_t expected = (w * H * 2 + W) / (2 * W);
            const bool sameShape = expected - h <= 1 && h - expected <= 1;
            const bool grey = c.jpeg_color_space == JCS_GRAYSCALE && c.num_components == 1;
            const bool colour = (c.jpeg_color_space == JCS_YCbCr || c.jpeg_color_space == JCS_RGB) &&
                                c.num_components == 3;
            if (!(grey || colour) || !sameShape || w < wantWidth || h < wantHeight || w > W || h > H ||
                w * h > kEmbeddedPixelLimit)
                return false;
            const int channels = grey ? 1 : 3;
            c.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
            if (GuardedStart(&m_thumb) != GFL_NO_ERROR || int64_t(c.output_width) != w ||
                int64_t(c.output_height) != h || c.output_components != channels)
                return false;
            const size_t rowBytes = size_t(w) * size_t(channels);
            std::vector<uint8_t> pixels(rowBytes * size_t(h));
            for (int64_t y = 0; y < h; ++y)
                if (GuardedReadRow(&m_thumb, pixels.data() + rowBytes * size_t(y)) != GFL_NO_ERROR)
                    return false;
            m_thumbPixels = std::move(pixels);
            width = int(w);
            height = int(h);
            layout = PlainLayout(channels, 8);
            m_cmyk = false;
            return true;
        }
        return false;
    }

    // Embedded thumbnails are small; a larger claim is not believed.
    static constexpr int64_t kEmbeddedPixelLimit = int64_t(1) << 22;

    FILE* m_file;
    ReaderOptions m_options;
    Decoder m_main;
    Decoder m_thumb;
    std::vector<uint8_t> m_thumbBytes;
    std::vector<uint8_t> m_thumbPixels;
    bool m_embedded = false;
    int m_next = 0;
    std::vector<uint8_t> m_cmykRow;
    bool m_cmyk = false;
    bool m_inverted = false;
};

// --- writer ---

struct Encoder
{
    jpeg_compress_struct cinfo;
    JpegError err;
    bool created = false;

    Encoder() { std::memset(&cinfo, 0, sizeof(cinfo)); }
    ~Encoder()
    {
        if (created)
            jpeg_destroy_compress(&cinfo);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
};

GflError GuardedEncodeStart(Encoder* e, FILE* file, const GflBitmap* b, int channels, int quality)
{
    e->cinfo.err = &e->err.pub;
    SetUpErrors(&e->err, GFL_ERROR_FILE_WRITE);
    if (setjmp(e->err.jump))
        return e->err.code;
    jpeg_create_compress(&e->cinfo);
    e->created = true;
    jpeg_stdio_dest(&e->cinfo, file);
    e->cinfo.image_width = JDIMENSION(b->Width);
    e->cinfo.image_height = JDIMENSION(b->Height);
    e->cinfo.input_components = channels;
    e->cinfo.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&e->cinfo);
    jpeg_set_quality(&e->cinfo, quality, TRUE);
    if (b->Xdpi && b->Ydpi)
    {
        e->cinfo.density_unit = 1;
        e->cinfo.X_density = b->Xdpi;
        e->cinfo.Y_density = b->Ydpi;
    }
    jpeg_start_compress(&e->cinfo, TRUE);
    return GFL_NO_ERROR;
}

GflError GuardedEncodeRow(Encoder* e, const uint8_t* row)
{
    if (setjmp(e->err.jump))
        return e->err.code;
    JSAMPROW rows[1] = {const_cast<JSAMPLE*>(row)};
    jpeg_write_scanlines(&e->cinfo, rows, 1);
    return GFL_NO_ERROR;
}

GflError GuardedEncodeFinish(Encoder* e)
{
    if (setjmp(e->err.jump))
        return e->err.code;
    jpeg_finish_compress(&e->cinfo);
    return GFL_NO_ERROR;
}
}  // namespace

bool JpegStreamIsWhole(const uint8_t* tables, size_t tablesSize, const uint8_t* data, size_t size)
{
    StreamCheck check;
    return GuardedCheck(&check, tables, tablesSize, data, size) == GFL_NO_ERROR;
}

bool JpegMayCodeArithmetically(const uint8_t* data, size_t size)
{
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8)  // SOI
        return true;
    size_t at = 2;
    for (;;)
    {
        // A marker, after any fill bytes; anything else is left to libjpeg.
        if (at >= size || data[at] != 0xFF)
            return true;
        while (at < size && data[at] == 0xFF)
            ++at;
        if (at >= size)
            return true;
        const uint8_t marker = data[at++];
        if (marker == 0)
            return true;
        // Frame headers: SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC);
        // those from SOF9 on are arithmetic.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker >= 0xC9;
        if (marker == 0xDA || marker == JPEG_EOI)
            return true;
        if (marker == 0x01 || (marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7))
            continue;  // no length
        if (at + 2 > size)
            return true;
        const size_t length = size_t(data[at]) << 8 | data[at + 1];
        if (length < 2)
            return true;
        at += length;
    }
}

std::unique_ptr<PictureReader> MakeJpegReader(FILE* file, const ReaderOptions& options)
{
    return std::make_unique<JpegReader>(file, options);
}

GflError WriteJpeg(FILE* file, const GflBitmap& bitmap, const GflSaveParams& params)
{
    BitmapRowReader rows(bitmap);
    const int channels = rows.natural().y >= 0 ? 1 : 3;
    const PixelLayout want = PlainLayout(channels, 8);
    const int quality = params.Quality < 0 ? 0 : params.Quality > 100 ? 100 : params.Quality;

    Encoder e;
    if (const GflError err = GuardedEncodeStart(&e, file, &bitmap, channels, quality))
        return err;
    for (int y = 0; y < bitmap.Height; ++y)
        if (const GflError err = GuardedEncodeRow(&e, rows.row(y, want)))
            return err;
    return GuardedEncodeFinish(&e);
}
}  // namespace imagekit
