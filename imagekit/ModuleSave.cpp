// The save framework for format modules: a record's rows in the layout a
// module's writer asks for.
#include "imagekit/FormatTable.h"
#include "imagekit/Metadata.h"
#include "imagekit/ModuleLoad.h"

#include <cstring>
#include <new>
#include <vector>

namespace imagekit
{
// The state of one save, reached by the module through context.Kit. BeginSave stores the wanted
// layout and flags and sizes the line; GetLines then fills that line from the reader. The bitmap
// is only referenced and must outlive the supplier.
class RowSupplier
{
public:
    explicit RowSupplier(const GflBitmap& bitmap) : bitmap(bitmap), reader(bitmap) {}

    const GflBitmap& bitmap;
    BitmapRowReader reader;
    PixelLayout want;
    uint32_t flags = 0;
    std::vector<uint8_t> line;
    bool begun = false;
};

// The supplier and the context live on this stack frame, so the module has to make all its
// BeginSave, GetLines and EndSave calls before moduleWrite returns.
GflError SaveWithModule(const FormatRow& format, const char* path, const GflBitmap& bitmap,
                        const GflSaveParams& params)
{
    RowSupplier supplier(bitmap);
    GflSaveContext context;
    std::memset(&context, 0, sizeof(context));
    // The module is told of the rows as the reader gives them: a palette picture counts as 8-bit
    // RGB or RGBA, a 1-bit picture as 8-bit grey.
    const PixelLayout natural = supplier.reader.natural();
    context.PictureType = natural.channels <= 2 ? 2 : 16;
    context.Width = bitmap.Width;
    context.Height = bitmap.Height;
    context.BitsPerComponent = uint16_t(natural.bits);
    context.ComponentsPerPixel = uint16_t(natural.channels);
    context.Xdpi = bitmap.Xdpi;
    context.Ydpi = bitmap.Ydpi;
    // The module gets a pointer into the record's own block, not a copy. Without EXIF both fields
    // keep the zeros set above.
    if (const GflMetaData* exif = FindMetadata(&bitmap, GFL_METADATA_EXIF))
    {
        context.Exif = exif->Data;
        context.ExifSize = exif->Size;
    }
    context.Compression = params.Compression;
    context.Quality = params.Quality;
    context.Kit = &supplier;
    const GflIoSource source{path};
    return SaveStatusToError(format.moduleWrite(&source, &context));
}
}  // namespace imagekit

using namespace imagekit;

void InitSaveInfo(GflSaveDescription* d)
{
    if (!d)
        return;
    std::memset(d, 0, sizeof(*d));
    d->ComponentsPerPixel = 3;
    d->BitsPerComponent = 8;
}

KitStatus BeginSave(GflSaveContext* context, GflSaveDescription* d)
{
    // A second BeginSave is refused until EndSave, since it would replace the line buffer the
    // module is writing from.
    if (!context || !context->Kit || !d || context->Kit->begun)
        return KIT_UNSUPPORTED;
    RowSupplier& s = *context->Kit;
    const int c = d->ComponentsPerPixel, bits = d->BitsPerComponent;
    if (c < 1 || c > 4 || (bits != 8 && bits != 16 && bits != 32))
        return KIT_UNSUPPORTED;
    // The wanted layout need not match the record's; the reader converts each row to it.
    s.want = PlainLayout(c, bits);
    s.flags = d->Flags;
    try
    {
        // Holds one row without padding, the same size interleaved or planar: 100 pixels of three
        // 16-bit samples take 600 bytes.
        s.line.assign(size_t(s.bitmap.Width) * size_t(s.want.bytesPerPixel()), 0);
    }
    catch (const std::bad_alloc&)
    {
        return KIT_NO_MEMORY;
    }
    d->BytesPerLine = uint32_t(s.line.size());
    // The module reads each row here after GetLines. The supplier keeps ownership, and the pointer
    // holds until another BeginSave or the end of the save.
    d->Line = s.line.data();
    s.begun = true;
    return KIT_OK;
}

// Puts one row into the shared line, overwriting the row before. Rows may be asked for in any
// order and more than once, as each is read from the record by its number.
KitStatus GetLines(GflSaveContext* context, int32_t row, int32_t count)
{
    if (!context || !context->Kit || !context->Kit->begun || count != 1)
        return KIT_UNSUPPORTED;
    RowSupplier& s = *context->Kit;
    if (row < 0 || row >= s.bitmap.Height)
        return KIT_UNSUPPORTED;
    // A missing alpha is full (ConvertRow's default); rows in the asked layout.
    const uint8_t* in = s.reader.row(row, s.want);
    const int channels = s.want.channels;
    const size_t sample = size_t(s.want.bits / 8);
    const size_t width = size_t(s.bitmap.Width);
    const bool swap = (s.flags & GFL_ROW_BIG_ENDIAN16) && s.want.bits == 16;
    // Interleaved rows in native byte order need no rearranging. B, G, R order is not looked at
    // here.
    if (!(s.flags & GFL_ROW_PLANAR) && !swap)
    {
        std::memcpy(s.line.data(), in, s.line.size());
        return KIT_OK;
    }
    for (int c = 0; c < channels; ++c)
        for (size_t x = 0; x < width; ++x)
        {
            // The reverse of PutLines: interleaved samples are spread into planes. With width 4
            // and 3 channels, green of pixel 1 moves from sample 4 to sample 5.
            const uint8_t* from = in + (x * size_t(channels) + size_t(c)) * sample;
            uint8_t* to = s.line.data() + ((s.flags & GFL_ROW_PLANAR) ? (size_t(c) * width + x) * sample
                                                                      : (x * size_t(channels) + size_t(c)) * sample);
            if (swap)
            {
                to[0] = from[1];
                to[1] = from[0];
            }
            else
            {
                std::memcpy(to, from, sample);
            }
        }
    return KIT_OK;
}

// Makes GetLines refuse further calls and lets BeginSave start again on the same context.
void EndSave(GflSaveContext* context)
{
    if (context && context->Kit)
        context->Kit->begun = false;
}
