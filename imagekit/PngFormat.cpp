// PNG through libpng. libpng's error callback must not return; ours jumps back
// with longjmp into the guarded function that made the call. Those functions
// hold no C++ object in their frames and only libpng's C frames lie between,
// so the jump never skips a destructor.
#include "imagekit/Bitmap.h"
#include "imagekit/FormatTable.h"

#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

// Decodes PNG files row by row and writes bitmaps back out as PNG. A reader is used in a fixed
// order: readHeader creates the libpng structs and reports size and layout, start sets the
// conversions, and readRow hands out rows from top to bottom. Plain pictures are decoded one row
// per call, while interlaced ones are decoded whole in start and then copied out. WritePng runs
// start, rows and end over one state object. Every libpng call that can raise an error goes
// through a guarded function, which turns the failure into a returned code kept in that shared
// state.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "16-bit samples are swapped for a little-endian host");

namespace imagekit
{
// The size is tested first, so a head shorter than 8 bytes is refused without being compared.
bool IsPng(const uint8_t* head, size_t size)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= 8 && std::memcmp(head, kSignature, 8) == 0;
}

namespace
{
// Holds one libpng session. Its address is given to libpng as the error pointer, so the object
// must stay where it is for as long as the structs live.
struct PngState
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Chooses the matching destroy call, so it must be set before a write struct is created.
    bool writing = false;
    // Armed again by each guarded function: a jump is valid only while the function that called
    // setjmp is still running.
    std::jmp_buf jump;
    GflError code = GFL_NO_ERROR;
    // The code reported for any error that is not about memory. Reading keeps this default and
    // WritePng replaces it.
    GflError failure = GFL_ERROR_FILE_READ;

    PngState() = default;
    // Also runs after a half-finished setup: libpng's destroy calls accept a null info, and the
    // write one a null png too.
    ~PngState()
    {
        if (writing)
            png_destroy_write_struct(&png, &info);
        else if (png)
            png_destroy_read_struct(&png, &info, nullptr);
    }
    // A copy would destroy the same libpng structs twice, and libpng would still point at the
    // first object.
    PngState(const PngState&) = delete;
    PngState& operator=(const PngState&) = delete;
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message)
{
    auto* s = static_cast<PngState*>(png_get_error_ptr(png));
    // libpng gives only a text, so running out of memory is recognised by the word in it; anything
    // else becomes the session's failure code.
    s->code = (message && std::strstr(message, "memory")) ? GFL_ERROR_NO_MEMORY : s->failure;
    // The value 1 makes setjmp return a second time as true, and the guarded function then returns
    // the code stored above.
    std::longjmp(s->jump, 1);
}

// Warnings are dropped and decoding goes on. With a null handler libpng would print them to stderr
// itself.
void OnPngWarning(png_structp, png_const_charp)
{
}

// --- guarded calls: no C++ objects in these frames ---

GflError GuardedReadInfo(PngState* s, FILE* file)
{
    if (setjmp(s->jump))
        return s->code;
    // libpng reads a text, ICC, EXIF or palette-suggestion chunk whole into a
    // buffer it clears first, and only warns when the declared length passes
    // its chunk limit: a few bytes declaring gigabytes cost that much memory.
    // The kit takes a PNG's metadata from exiv2, so libpng skips every
    // ancillary chunk unread but tRNS (transparency) and pHYs (resolution).
    static const png_byte kResolution[] = {'p', 'H', 'Y', 's', '\0'};
    // The blanket rule has to come first: the next call takes pHYs out of it again, and in the
    // reverse order pHYs would be skipped too. The list holds five-byte entries, hence the zero
    // after the name.
    png_set_keep_unknown_chunks(s->png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(s->png, PNG_HANDLE_CHUNK_AS_DEFAULT, kResolution, 1);
    png_init_io(s->png, file);
    png_read_info(s->png, s->info);
    return GFL_NO_ERROR;
}

// Asks libpng for 8-bit grey, grey+alpha, RGB or RGBA rows, or 16-bit ones in
// host order; returns the number of passes.
GflError GuardedSetUp(PngState* s, int* passes)
{
    // The conversions chosen here must give the channel count that readHeader worked out from the
    // same colour type, depth and tRNS; start compares the two through the row size.
    if (setjmp(s->jump))
        return s->code;
    png_structp png = s->png;
    png_infop info = s->info;
    const int colorType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    // Samples are scaled, not just widened: a 2-bit value of 2 becomes 170, so white stays white.
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    // Turns a transparent colour or a palette's transparency into a full alpha channel, so grey
    // grows to 2 channels and RGB or palette to 4.
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    // PNG stores 16-bit samples with the high byte first.
    if (depth == 16)
        png_set_swap(png);
    *passes = png_set_interlace_handling(png);
    // Must follow all the conversions: it makes libpng recompute the row size that start asks for.
    png_read_update_info(png, info);
    return GFL_NO_ERROR;
}

GflError GuardedReadRow(PngState* s, uint8_t* row)
{
    if (setjmp(s->jump))
        return s->code;
    // Used only for pictures without interlacing, so no second row for a partial display is
    // needed.
    png_read_row(s->png, row, nullptr);
    return GFL_NO_ERROR;
}

GflError GuardedReadImage(PngState* s, uint8_t** rows)
{
    if (setjmp(s->jump))
        return s->code;
    // Runs all the passes itself, so each row pointer must stay valid until it returns.
    png_read_image(s->png, rows);
    return GFL_NO_ERROR;
}

class PngReader : public PictureReader
{
public:
    PngReader(FILE* file, bool thumbnail) : m_file(file), m_thumbnail(thumbnail) {}

    GflError readHeader(GflFileInformation& info) override
    {
        m_state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &m_state, OnPngError, OnPngWarning);
        if (!m_state.png)
            return GFL_ERROR_NO_MEMORY;
        m_state.info = png_create_info_struct(m_state.png);
        if (!m_state.info)
            return GFL_ERROR_NO_MEMORY;
        if (const GflError e = GuardedReadInfo(&m_state, m_file))
            return e;

        png_structp png = m_state.png;
        png_infop pi = m_state.info;
        const int colorType = png_get_color_type(png, pi);
        const int depth = png_get_bit_depth(png, pi);
        // A tRNS chunk adds one channel to grey, RGB and palette pictures because GuardedSetUp
        // expands it to alpha.
        const bool trns = png_get_valid(png, pi, PNG_INFO_tRNS) != 0;
        int channels = 0;
        switch (colorType)
        {
        case PNG_COLOR_TYPE_GRAY:
            channels = trns ? 2 : 1;
            info.ColorModel = GFL_CM_GREY;
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            channels = 2;
            info.ColorModel = GFL_CM_GREY;
            break;
        case PNG_COLOR_TYPE_PALETTE:
        case PNG_COLOR_TYPE_RGB:
            channels = trns ? 4 : 3;
            info.ColorModel = GFL_CM_RGB;
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            channels = 4;
            info.ColorModel = GFL_CM_RGB;
            break;
        default:
            return GFL_ERROR_FILE_READ;
        }
        // Depths 1, 2 and 4 are reported as 8, the depth of the rows delivered rather than the one
        // stored.
        const int bits = depth == 16 ? 16 : 8;
        width = int(png_get_image_width(png, pi));
        height = int(png_get_image_height(png, pi));
        layout = PlainLayout(channels, bits);
        m_interlaced = png_get_interlace_type(png, pi) != PNG_INTERLACE_NONE;

        info.Width = width;
        info.Height = height;
        info.ComponentsPerPixel = uint16_t(channels);
        info.BitsPerComponent = uint16_t(bits);
        info.Compression = GFL_ZIP;
        std::strcpy(info.CompressionDescription, "Deflate");
        png_uint_32 xres = 0, yres = 0;
        int unit = 0;
        // Without the metre unit, pHYs gives only the pixels' proportions, so the resolution is
        // left alone. For example, 2835 pixels a metre times 0.0254 is 72.009 dots an inch.
        if (png_get_pHYs(png, pi, &xres, &yres, &unit) && unit == PNG_RESOLUTION_METER)
        {
            info.Xdpi = DotsPerInch(xres * 0.0254);
            info.Ydpi = DotsPerInch(yres * 0.0254);
        }
        return GFL_NO_ERROR;
    }

    GflError start() override
    {
        int passes = 1;
        if (const GflError e = GuardedSetUp(&m_state, &passes))
            return e;
        const size_t rowBytes = png_get_rowbytes(m_state.png, m_state.info);
        // readRow fills rows of width times the layout's pixel size, so a libpng row of any other
        // length would overrun or underfill them. At 100 pixels of 16-bit RGB both must be 600
        // bytes.
        if (rowBytes != size_t(width) * layout.bytesPerPixel())
            return GFL_ERROR_FILE_READ;
        if (!m_interlaced)
            return GFL_NO_ERROR;
        // Interlaced pictures come in passes over the whole picture, which a
        // thumbnail holds only within its bound.
        const int64_t whole = int64_t(rowBytes) * height;
        // Tested before the buffer is allocated, since the size comes from the file's header.
        if (whole >= kMaxPixelBytes || (m_thumbnail && whole >= kMaxThumbnailWorkBytes))
            return GFL_ERROR_NO_MEMORY;
        m_whole.resize(rowBytes * size_t(height));
        // The vector lives in this frame and only its raw pointer goes into the guarded call, so
        // an error jump does not pass over it.
        std::vector<uint8_t*> rows(static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            rows[size_t(y)] = m_whole.data() + rowBytes * size_t(y);
        return GuardedReadImage(&m_state, rows.data());
    }

    GflError readRow(uint8_t* row) override
    {
        if (!m_interlaced)
            return GuardedReadRow(&m_state, row);
        const size_t rowBytes = size_t(width) * layout.bytesPerPixel();
        // m_next advances only for interlaced pictures. The copy counts on at most height calls
        // after a successful start.
        std::memcpy(row, m_whole.data() + rowBytes * size_t(m_next++), rowBytes);
        return GFL_NO_ERROR;
    }

private:
    FILE* m_file;
    bool m_thumbnail;
    PngState m_state;
    bool m_interlaced = false;
    std::vector<uint8_t> m_whole;
    int m_next = 0;
};

// --- writer ---

GflError GuardedWriteStart(PngState* s, FILE* file, const GflBitmap* b, int bits, int colorType, int level)
{
    if (setjmp(s->jump))
        return s->code;
    png_init_io(s->png, file);
    png_set_IHDR(s->png, s->info, png_uint_32(b->Width), png_uint_32(b->Height), bits, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The resolution is stored only when both values are set, rounded to whole pixels a metre: 300
    // / 0.0254 + 0.5 gives 11811. It has to be set before png_write_info, which writes the chunk.
    if (b->Xdpi && b->Ydpi)
        png_set_pHYs(s->png, s->info, png_uint_32(b->Xdpi / 0.0254 + 0.5), png_uint_32(b->Ydpi / 0.0254 + 0.5),
                     PNG_RESOLUTION_METER);
    png_set_compression_level(s->png, level);
    png_write_info(s->png, s->info);
    // Affects the rows only, so it may follow the header chunks but must precede the first row.
    if (bits == 16)
        png_set_swap(s->png);
    return GFL_NO_ERROR;
}

GflError GuardedWriteRow(PngState* s, const uint8_t* row)
{
    if (setjmp(s->jump))
        return s->code;
    png_write_row(s->png, row);
    return GFL_NO_ERROR;
}

GflError GuardedWriteEnd(PngState* s)
{
    if (setjmp(s->jump))
        return s->code;
    // The null info means that no further metadata is written after the pixels.
    png_write_end(s->png, nullptr);
    return GFL_NO_ERROR;
}
}  // namespace

std::unique_ptr<PictureReader> MakePngReader(FILE* file, const ReaderOptions& options)
{
    return std::make_unique<PngReader>(file, options.thumbnail);
}

GflError WritePng(FILE* file, const GflBitmap& bitmap, const GflSaveParams& params)
{
    BitmapRowReader rows(bitmap);
    const PixelLayout& natural = rows.natural();
    // Grey is tested first, so a layout with a y channel is written as one channel even if it also
    // has alpha.
    const int channels = natural.y >= 0 ? 1 : (natural.a >= 0 ? 4 : 3);
    const int bits = natural.bits == 8 ? 8 : 16;  // float is stored as 16 bits
    const PixelLayout want = PlainLayout(channels, bits);
    const int colorType = channels == 1 ? PNG_COLOR_TYPE_GRAY
                          : channels == 3 ? PNG_COLOR_TYPE_RGB
                                          : PNG_COLOR_TYPE_RGB_ALPHA;
    // zlib's levels end at 9, so higher requests are lowered to it.
    const int level = params.Compression > 9 ? 9 : params.Compression;

    PngState s;
    s.writing = true;
    s.failure = GFL_ERROR_FILE_WRITE;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, OnPngError, OnPngWarning);
    if (!s.png)
        return GFL_ERROR_NO_MEMORY;
    s.info = png_create_info_struct(s.png);
    if (!s.info)
        return GFL_ERROR_NO_MEMORY;
    if (const GflError e = GuardedWriteStart(&s, file, &bitmap, bits, colorType, level))
        return e;
    // The row is converted before the guarded call is entered, so a libpng error never jumps
    // across the conversion.
    for (int y = 0; y < bitmap.Height; ++y)
        if (const GflError e = GuardedWriteRow(&s, rows.row(y, want)))
            return e;
    return GuardedWriteEnd(&s);
}
}  // namespace imagekit
