// JPEG seeds through libjpeg: baseline with each chroma sampling, grey,
// progressive, arithmetic, CMYK and YCCK (Adobe marker), restart intervals,
// optimised tables, and the markers the kit reads (EXIF with a thumbnail, ICC
// profile, comment, JFIF density).
#include "SeedMaker.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>

namespace seeds
{
namespace
{
// Turns a set of picture settings into a JPEG in memory and stores it as a seed. WriteJpegSeeds
// copies one base spec and changes a few fields for each variant; Write passes the spec to Encode,
// then stores the bytes or reports the name as skipped. A libjpeg error comes back to Encode by
// longjmp and yields empty bytes, so a refused variant costs only its own seed. SmallJpeg goes
// through the same Encode for callers that want the bytes themselves.
struct JpegSpec
{
    std::string name;
    int width = 48, height = 32;
    int components = 3;
    J_COLOR_SPACE input = JCS_RGB;
    J_COLOR_SPACE stored = JCS_UNKNOWN;  // JCS_UNKNOWN: libjpeg's default for the input
    // Factors of the first component only; the ratio to the other components' factors sets the
    // subsampling, so 2x2 over 1x1 chroma halves it both ways.
    int hSampling = 2, vSampling = 2;
    bool progressive = false;
    bool arithmetic = false;
    bool optimise = false;
    int restartRows = 0;
    int quality = 85;
    Bytes exif;
    bool icc = false;
    bool comment = false;
};

struct Failure
{
    // Must stay the first member: Fail gets a pointer to this manager and casts it to the whole
    // Failure.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default ends the process; this one
// jumps back into Encode instead.
void Fail(j_common_ptr c)
{
    std::longjmp(reinterpret_cast<Failure*>(c->err)->jump, 1);
}

// The file's bytes; empty when this libjpeg cannot write it (arithmetic
// coding may be left out of a build).
Bytes Encode(const JpegSpec& j)
{
    jpeg_compress_struct c;
    Failure failure;
    c.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = Fail;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (setjmp(failure.jump))
    {
        jpeg_destroy_compress(&c);
        std::free(out);
        return {};
    }
    jpeg_create_compress(&c);
    // With a null buffer and size 0 libjpeg allocates and grows the memory itself. It belongs to
    // Encode, which releases it with free.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(j.width);
    c.image_height = JDIMENSION(j.height);
    c.input_components = j.components;
    c.in_color_space = j.input;
    // Reads in_color_space, so that must be set before. It also resets the sampling factors, as
    // jpeg_set_colorspace does, which is why they are changed only further down.
    jpeg_set_defaults(&c);
    if (j.stored != JCS_UNKNOWN)
        jpeg_set_colorspace(&c, j.stored);
    jpeg_set_quality(&c, j.quality, TRUE);
    if (c.num_components > 1)
    {
        c.comp_info[0].h_samp_factor = j.hSampling;
        c.comp_info[0].v_samp_factor = j.vSampling;
    }
    // The scan script depends on the number of components and the stored colour space, so this
    // follows jpeg_set_colorspace.
    if (j.progressive)
        jpeg_simple_progression(&c);
    c.arith_code = j.arithmetic ? TRUE : FALSE;
    c.optimize_coding = j.optimise ? TRUE : FALSE;
    // Counted in MCU rows: at 48x32 with 2x2 sampling an MCU is 16x16, so 1 means a restart
    // interval of 3 MCUs.
    c.restart_in_rows = j.restartRows;
    c.density_unit = 1;
    c.X_density = 300;
    c.Y_density = 300;
    // Extra markers may be written only between this call and the first scanline.
    jpeg_start_compress(&c, TRUE);
    if (!j.exif.empty())
    {
        Bytes app1 = {'E', 'x', 'i', 'f', 0, 0};
        app1.insert(app1.end(), j.exif.begin(), j.exif.end());
        jpeg_write_marker(&c, JPEG_APP0 + 1, app1.data(), unsigned(app1.size()));
    }
    if (j.icc)
    {
        // The smallest profile: a 128-byte header and a tag count of zero. The size, 132, is a
        // big-endian 32-bit number and fits in its last byte, profile[3].
        Bytes profile(128 + 4, 0);
        profile[3] = uint8_t(profile.size());
        profile[36] = 'a';
        profile[37] = 'c';
        profile[38] = 's';
        profile[39] = 'p';
        jpeg_write_icc_profile(&c, profile.data(), unsigned(profile.size()));
    }
    if (j.comment)
    {
        static const char text[] = "a comment of the seed";
        jpeg_write_marker(&c, JPEG_COM, reinterpret_cast<const JOCTET*>(text), sizeof text - 1);
    }
    // Rows are packed without padding: 48 pixels of 3 components make 144 bytes, so row 2 starts
    // at byte 288.
    const Bytes pixels = Pattern(size_t(j.width) * size_t(j.height) * size_t(j.components), 3);
    while (c.next_scanline < c.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(c.next_scanline) * size_t(j.width) *
                                                                 size_t(j.components));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // The pointer and size are final only after jpeg_finish_compress, as the buffer may have moved
    // while it grew.
    Bytes file(out, out + size);
    std::free(out);
    return file;
}

void Write(const Seeds& s, const JpegSpec& j)
{
    const Bytes file = Encode(j);
    if (file.empty())
        s.Skipped("jpeg", j.name, "libjpeg refused it");
    else
        s.Write("jpeg", j.name + ".jpg", file);
}
}  // namespace

Bytes SmallJpeg(int width, int height, int components, bool arithmetic)
{
    JpegSpec j;
    j.width = width;
    j.height = height;
    j.components = components;
    j.arithmetic = arithmetic;
    j.input = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    j.quality = 70;
    return Encode(j);
}

void WriteJpegSeeds(const Seeds& s)
{
    JpegSpec base;
    base.name = "baseline-420";
    Write(s, base);
    for (const auto& [h, v] : {std::pair{1, 1}, {2, 1}, {1, 2}, {4, 1}})
    {
        JpegSpec j = base;
        j.name = "baseline-" + std::to_string(h) + "x" + std::to_string(v);
        j.hSampling = h;
        j.vSampling = v;
        Write(s, j);
    }
    JpegSpec grey = base;
    grey.name = "grey";
    grey.components = 1;
    grey.input = JCS_GRAYSCALE;
    Write(s, grey);
    JpegSpec odd = base;
    odd.name = "odd-size";
    odd.width = 37;
    odd.height = 19;
    Write(s, odd);
    for (const bool arithmetic : {false, true})
        for (const bool progressive : {false, true})
        {
            JpegSpec j = base;
            j.name = std::string(arithmetic ? "arithmetic" : "huffman") + (progressive ? "-progressive" : "-sequential");
            j.arithmetic = arithmetic;
            j.progressive = progressive;
            Write(s, j);
            // The same coding again with one component, so each pass of the loops writes two
            // seeds.
            j.name += "-grey";
            j.components = 1;
            j.input = JCS_GRAYSCALE;
            Write(s, j);
        }
    JpegSpec cmyk = base;
    cmyk.name = "cmyk";
    cmyk.components = 4;
    cmyk.input = JCS_CMYK;
    Write(s, cmyk);
    cmyk.name = "ycck";
    cmyk.stored = JCS_YCCK;
    Write(s, cmyk);
    cmyk.name = "cmyk-progressive";
    // The spec is reused, so YCCK has to be undone before the progressive CMYK variant.
    cmyk.stored = JCS_UNKNOWN;
    cmyk.progressive = true;
    Write(s, cmyk);
    JpegSpec rgb = base;
    rgb.name = "stored-rgb";
    rgb.stored = JCS_RGB;
    Write(s, rgb);
    JpegSpec restart = base;
    restart.name = "restart-optimised";
    restart.restartRows = 1;
    restart.optimise = true;
    Write(s, restart);
    JpegSpec markers = base;
    markers.name = "exif-thumbnail-icc-comment";
    markers.exif = ExifTiff("Canon", 24, 16, false);
    markers.icc = true;
    markers.comment = true;
    Write(s, markers);
    // From here on the spec is changed in place: the comment stays in all the later variants, the
    // ICC profile in none.
    markers.name = "exif-bigendian-nikon";
    markers.exif = ExifTiff("NIKON CORPORATION", 24, 16, true);
    markers.icc = false;
    Write(s, markers);
    markers.name = "exif-no-thumbnail";
    markers.exif = ExifTiff("", 0, 0, false);
    Write(s, markers);
    markers.name = "exif-thumbnail-progressive";
    markers.exif = ExifTiff("Canon", 24, 16, false);
    markers.progressive = true;
    Write(s, markers);
}
}  // namespace seeds
