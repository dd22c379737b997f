// The load framework for format modules: the description a module gives is
// checked, the rows it hands over are turned into the layouts the record
// builder takes (packed, planar, big-endian and B, G, R rows).
#include "imagekit/ModuleLoad.h"

#include <cstdio>
#include <cstring>
#include <new>

using namespace imagekit;

namespace imagekit
{
namespace
{
// A module's status as the kit's error; a failure the status does not name
// (the module's own read or write trouble) becomes the fallback.
GflError StatusToError(KitStatus status, GflError fallback)
{
    // A refused description (KIT_UNSUPPORTED, as from BeginLoad) and a file the module does not
    // recognise give the same kit error when the module passes them on.
    switch (status)
    {
    case KIT_OK:
        return GFL_NO_ERROR;
    case KIT_NO_MEMORY:
        return GFL_ERROR_NO_MEMORY;
    case KIT_NOT_THIS_FORMAT:
    case KIT_UNSUPPORTED:
        return GFL_ERROR_UNKNOWN_FORMAT;
    case KIT_OPEN_FAILED:
        return GFL_ERROR_FILE_OPEN;
    case KIT_CANNOT_CREATE:
        return GFL_ERROR_FILE_CREATE;
    case KIT_READ_ERROR:
        return GFL_ERROR_FILE_READ;
    case KIT_WRITE_ERROR:
        return GFL_ERROR_FILE_WRITE;
    default:
        return fallback;
    }
}
}  // namespace

// A load failure without a name of its own counts as read trouble.
GflError LoadStatusToError(KitStatus status)
{
    return StatusToError(status, GFL_ERROR_FILE_READ);
}

GflError SaveStatusToError(KitStatus status)
{
    return StatusToError(status, GFL_ERROR_FILE_WRITE);
}
}  // namespace imagekit

// Gives the description its starting values, 8-bit RGB without compression. The zeros count too:
// BeginLoad reads a zero FileWidth, FileHeight, FileComponents or FileBits as "same as the rows"
// and an empty Text as "use the format's own name". Width, Height and BytesPerLine stay 0, which
// BeginLoad refuses, so a module has to set them.
void InitLoadInfo(GflLoadDescription* d)
{
    if (!d)
        return;
    std::memset(d, 0, sizeof(*d));
    d->ColorModel = GFL_CM_RGB;
    d->ComponentsPerPixel = 3;
    d->BitsPerComponent = 8;
    d->Compression = GFL_NO_COMPRESSION;
}

namespace
{
// The layout the builder receives for the module's rows; channels 0 when
// the kit cannot take them.
PixelLayout RowsLayout(const GflLoadDescription& d, bool* indexed)
{
    *indexed = false;
    // A single component of 24 or 32 bits is a whole packed pixel, taken as 3 or 4 channels of 8
    // bits. 32 bits per component mean float samples only with 2 to 4 components.
    const int c = d.ComponentsPerPixel, bits = d.BitsPerComponent;
    PixelLayout l;
    if (c == 1 && (bits == 24 || bits == 32))
        l = PlainLayout(bits == 24 ? 3 : 4, 8);
    else if (c >= 1 && c <= 4 && (bits == 8 || bits == 16 || bits == 32))
        l = PlainLayout(c, bits);
    else
        return PixelLayout{};
    // The bytes stay where they are; only the offsets of red and blue change places, so the
    // builder finds red in sample 2. An alpha in sample 3 is not touched.
    if ((d.Flags & GFL_ROW_BGR) && l.channels >= 3 && l.bits == 8)
    {
        l.r = 2;
        l.b = 0;
    }
    *indexed = c == 1 && bits == 8 && d.ColorModel == GFL_CM_RGB;
    return l;
}
}  // namespace

KitStatus BeginLoad(GflLoadContext* context, const GflLoadDescription* d)
{
    // One context takes one successful BeginLoad; a second is refused, as the builder already
    // holds a picture.
    if (!context || !context->Kit || !d || context->Kit->begun)
        return KIT_UNSUPPORTED;
    ModuleLoad& load = *context->Kit;
    // One 8-bit component under the RGB colour model means palette indices. As InitLoadInfo sets
    // that model, a module with grey rows has to change it.
    bool indexed = false;
    const PixelLayout rows = RowsLayout(*d, &indexed);
    if (rows.channels == 0 || d->Width < 1 || d->Height < 1)
        return KIT_UNSUPPORTED;
    const bool packed = d->ComponentsPerPixel == 1 && (d->BitsPerComponent == 24 || d->BitsPerComponent == 32);
    // Counted in 64 bits so that a large width cannot wrap. 100 pixels of packed 24 bits need 300
    // bytes, 100 pixels of three 16-bit components need 600.
    const uint64_t rowBytes = uint64_t(d->Width) * (packed ? d->BitsPerComponent / 8
                                                           : uint64_t(d->ComponentsPerPixel) * (d->BitsPerComponent / 8));
    // A line may be longer than its pixels, but not shorter. Packed pixels cannot be planar: their
    // layout has 3 or 4 channels where the description counts 1 component.
    if (d->BytesPerLine < rowBytes || (d->Flags & GFL_ROW_PLANAR && rows.channels != d->ComponentsPerPixel))
        return KIT_UNSUPPORTED;
    load.description = *d;
    load.rowBytes = size_t(rowBytes);

    // The file's size may differ from that of the rows, for instance when a module decodes at a
    // reduced scale.
    const int fileWidth = d->FileWidth > 0 ? d->FileWidth : d->Width;
    const int fileHeight = d->FileHeight > 0 ? d->FileHeight : d->Height;
    // Filled before the builder starts, so the caller has the picture's facts even if the builder
    // then refuses it.
    if (GflFileInformation* info = load.info)
    {
        info->Width = fileWidth;
        info->Height = fileHeight;
        info->ComponentsPerPixel = d->FileComponents ? d->FileComponents : uint16_t(rows.channels);
        info->BitsPerComponent = d->FileBits ? d->FileBits : uint16_t(rows.bits);
        info->ColorModel = d->ColorModel;
        info->Compression = d->Compression;
        // The text goes through "%s", so a percent sign in it is not taken as a format, and it is
        // cut to the field's size.
        std::snprintf(info->Description, sizeof(info->Description), "%s",
                      d->Text[0] ? d->Text : load.rowDescription);
    }
    int outWidth = d->Width, outHeight = d->Height;
    // The box is fitted to the file's proportions; the builder then scales from the rows' size to
    // the result.
    if (load.boxWidth > 0)
        FitInto(fileWidth, fileHeight, load.boxWidth, load.boxHeight, &outWidth, &outHeight);
    try
    {
        const GflError e = load.builder.begin(rows, d->Width, d->Height, outWidth, outHeight, indexed);
        // Kept apart from the other errors so that a lack of memory is not reported as an unknown
        // format.
        if (e == GFL_ERROR_NO_MEMORY)
            return KIT_NO_MEMORY;
        if (e)
            return KIT_UNSUPPORTED;
        if ((d->Flags & (GFL_ROW_PLANAR | GFL_ROW_BIG_ENDIAN16)) != 0)
            load.swapped.resize(load.rowBytes);
    }
    catch (const std::bad_alloc&)
    {
        return KIT_NO_MEMORY;
    }
    // Set last: after a failure above, PutLines and EndLoad still refuse the context.
    load.begun = true;
    return KIT_OK;
}

// Takes one row per call and ignores the row number: the data go to the row the builder expects
// next, so a module must deliver its rows in order.
KitStatus PutLines(GflLoadContext* context, int32_t /*row*/, const void* data)
{
    if (!context || !context->Kit || !context->Kit->begun || context->Kit->ended || !data)
        return KIT_UNSUPPORTED;
    ModuleLoad& load = *context->Kit;
    uint8_t* target = load.builder.rowTarget();
    if (!target)
        return 1;  // every row is in: stop
    const GflLoadDescription& d = load.description;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    const bool swap = (d.Flags & GFL_ROW_BIG_ENDIAN16) && d.BitsPerComponent == 16;
    // Interleaved rows in native byte order are copied whole, B, G, R ones included, as the layout
    // describes their order. Only rowBytes are read, not the padding of a longer line.
    if (!(d.Flags & GFL_ROW_PLANAR) && !swap)
    {
        std::memcpy(target, in, load.rowBytes);
    }
    else
    {
        const int channels = d.ComponentsPerPixel;
        const size_t sample = size_t(d.BitsPerComponent / 8);
        const size_t width = size_t(d.Width);
        for (int c = 0; c < channels; ++c)
            for (size_t x = 0; x < width; ++x)
            {
                // Planes follow one another without gaps, each width samples long. With width 4
                // and 3 channels, green of pixel 1 is read from sample 1 * 4 + 1 = 5 and written
                // to sample 1 * 3 + 1 = 4.
                const uint8_t* s = (d.Flags & GFL_ROW_PLANAR) ? in + (size_t(c) * width + x) * sample
                                                             : in + (x * size_t(channels) + size_t(c)) * sample;
                uint8_t* t = target + (x * size_t(channels) + size_t(c)) * sample;
                if (swap)
                {
                    t[0] = s[1];
                    t[1] = s[0];
                }
                else
                {
                    std::memcpy(t, s, sample);
                }
            }
    }
    // The row counts only once committed, so the target has to be complete by now.
    if (const GflError e = load.builder.commitRow())
        return e == GFL_ERROR_NO_MEMORY ? KIT_NO_MEMORY : KIT_READ_ERROR;
    return KIT_OK;
}

KitStatus EndLoad(GflLoadContext* context, uint32_t paletteLayout, int bits, const uint8_t* palette)
{
    if (!context || !context->Kit || !context->Kit->begun)
        return KIT_UNSUPPORTED;
    ModuleLoad& load = *context->Kit;
    // A palette in another layout or depth is ignored, and the load still ends well.
    if (paletteLayout == 0x110 && bits == 8 && palette)
        load.builder.setPalette(palette);
    // From here on PutLines refuses further rows.
    load.ended = true;
    return KIT_OK;
}
