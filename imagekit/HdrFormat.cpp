// Radiance HDR. The header is read from a bounded buffer; sizes are checked
// before any allocation and the kit's record limit applies; run-length data
// is checked packet by packet.
#include "imagekit/HdrFormat.h"

#include "imagekit/FormatTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace
{
// Reads and writes Radiance HDR pictures, converting between four-byte shared-exponent pixels and
// float triples. A load parses the text header, declares the output with BeginLoad, seeks to the
// first scanline and then decodes, converts and delivers row by row up to EndLoad. A save writes
// the header, then takes float rows from GetLines and encodes them flat or run-length, with
// EndSave before Close. Both directions share m_scanline, which holds one scanline split into four
// blocks of width bytes, one per component. Scanlines have to be handled in file order, because a
// run-length scanline's size is known only once it is decoded.
constexpr int kHeaderBytes = 1023;
// Scanlines are run-length coded only for widths from 8 to 32767. The upper bound keeps the high
// byte of the width below 128, and ReadScanlines relies on that clear top bit to recognise a coded
// scanline.
constexpr int kMinRleWidth = 8;
constexpr int kMaxRleWidth = 32767;

// Reads a decimal number of at most 10 digits at text; false when there is none.
bool ReadSize(const char*& text, int64_t* value)
{
    const char* p = text;
    int64_t v = 0;
    int digits = 0;
    // The loop may take an eleventh digit, so that an overlong number is refused below instead of
    // being cut to its first ten. Eleven digits still fit in 64 bits.
    while (*p >= '0' && *p <= '9' && digits < 11)
    {
        v = v * 10 + (*p - '0');
        ++p;
        ++digits;
    }
    if (digits == 0 || digits > 10)
        return false;
    *value = v;
    // The caller's pointer moves only on success, to the first character after the digits.
    text = p;
    return true;
}
}  // namespace

void IOHdr::RgbeToFloat(const uint8_t rgbe[4], float* r, float* g, float* b)
{
    // Exponent byte 0 means black, whatever the other three bytes hold.
    if (rgbe[3] == 0)
    {
        *r = *g = *b = 0.0f;
        return;
    }
    // 136 is the exponent bias of 128 plus 8 bits, since the components are whole numbers out of
    // 256. Bytes 128, 64, 0, 129 give a factor of 2^-7, so red is 1.0, green 0.5 and blue 0.
    const float f = float(std::ldexp(1.0, int(rgbe[3]) - 136));
    *r = rgbe[0] * f;
    *g = rgbe[1] * f;
    *b = rgbe[2] * f;
}

void IOHdr::FloatToRgbe(float r, float g, float b, uint8_t rgbe[4])
{
    // !(x > 0) also catches not-a-number.
    const float c[3] = {r > 0 ? r : 0.0f, g > 0 ? g : 0.0f, b > 0 ? b : 0.0f};
    // The largest component sets the exponent that all three share, so much smaller components
    // lose precision or become 0.
    const float v = std::fmax(c[0], std::fmax(c[1], c[2]));
    if (v < 1e-32f)
    {
        std::memset(rgbe, 0, 4);
        return;
    }
    int e = 0;
    const float m = float(std::frexp(v, &e));
    // The stored byte is e + 128, so 127 is the last exponent that fits. Infinity is tested
    // separately because frexp leaves its exponent unspecified.
    if (e > 127 || std::isinf(v))
    {
        // Beyond the largest exponent: the brightest value RGBE holds, in
        // the channels that reach it.
        for (int i = 0; i < 3; ++i)
            rgbe[i] = c[i] >= v ? 255 : uint8_t(std::fmin(255.0f, c[i] / v * 255.0f));
        rgbe[3] = 255;
        return;
    }
    // With v = m * 2^e this scale is 2^(8 - e), which puts the largest component between 128 and
    // 255. For 1.0, frexp gives m = 0.5 and e = 1, so the scale is 128 and the bytes are 128 and
    // exponent 129. A flat pixel starting 2, 2 therefore has a third byte of at least 128, and
    // ReadScanlines can't take it for a run-length marker.
    const float s = 256.0f * m / v;
    for (int i = 0; i < 3; ++i)
        rgbe[i] = uint8_t(std::fmin(255.0f, c[i] * s));
    rgbe[3] = uint8_t(e + 128);
}

KitStatus IOHdr::ReadFlatPixels(float* output, int64_t pixels, int stride)
{
    for (int64_t i = 0; i < pixels; ++i)
    {
        uint8_t rgbe[4];
        if (StreamRead(rgbe, 1, 4) != 4)
            return KIT_READ_ERROR;
        float* o = output + i * stride;
        RgbeToFloat(rgbe, &o[0], &o[1], &o[2]);
    }
    return KIT_OK;
}

KitStatus IOHdr::ReadScanlines(float* output, int width, int n, int stride)
{
    // Widths outside the run-length range carry no marker, so even a first pixel that looks like
    // one is read as a pixel.
    if (width < kMinRleWidth || width > kMaxRleWidth)
        return ReadFlatPixels(output, int64_t(width) * n, stride);
    if (m_scanline.size() < size_t(width) * 4)
        m_scanline.resize(size_t(width) * 4);
    for (int line = 0; line < n; ++line)
    {
        float* out = output + int64_t(line) * width * stride;
        uint8_t head[4];
        if (StreamRead(head, 1, 4) != 4)
            return KIT_READ_ERROR;
        // Each scanline is judged by its own first four bytes, so flat and run-length ones may be
        // mixed in a file. The marker is 2, 2 and then the width in two bytes, high byte first.
        if (head[0] != 2 || head[1] != 2 || (head[2] & 0x80))
        {
            // A flat scanline: these bytes are its first pixel.
            RgbeToFloat(head, &out[0], &out[1], &out[2]);
            if (const KitStatus s = ReadFlatPixels(out + stride, int64_t(width) - 1, stride))
                return s;
            continue;
        }
        // The width in the marker has to repeat the header's; a difference means that the data is
        // damaged or out of step.
        if ((head[2] << 8 | head[3]) != width)
            return KIT_READ_ERROR;
        for (int c = 0; c < 4; ++c)
        {
            uint8_t* block = m_scanline.data() + size_t(c) * size_t(width);
            int filled = 0;
            while (filled < width)
            {
                // Two bytes can be read at once because even the shortest packet has a count and
                // one data byte. Bytes 131, 7 stand for three sevens, while 3, 7, 8, 9 are three
                // literal bytes, the first of which is already in packet[1].
                uint8_t packet[2];
                if (StreamRead(packet, 1, 2) != 2)
                    return KIT_READ_ERROR;
                const int count = packet[0] > 128 ? packet[0] - 128 : packet[0];
                // A count of 0 would never advance the block, and one past the remaining width
                // would write into the next component's block or beyond the buffer. Packets
                // therefore can't cross from one component to the next.
                if (count == 0 || count > width - filled)
                    return KIT_READ_ERROR;
                if (packet[0] > 128)
                {
                    std::memset(block + filled, packet[1], size_t(count));
                }
                else
                {
                    block[filled] = packet[1];
                    if (count > 1 && StreamRead(block + filled + 1, 1, unsigned(count - 1)) != size_t(count - 1))
                        return KIT_READ_ERROR;
                }
                filled += count;
            }
        }
        // The components are stored one after another, so pixels can be put together only when all
        // four blocks are full.
        for (int x = 0; x < width; ++x)
        {
            const uint8_t rgbe[4] = {m_scanline[size_t(x)], m_scanline[size_t(width + x)],
                                     m_scanline[size_t(2 * width + x)], m_scanline[size_t(3 * width + x)]};
            float* o = out + int64_t(x) * stride;
            RgbeToFloat(rgbe, &o[0], &o[1], &o[2]);
        }
    }
    return KIT_OK;
}

KitStatus IOHdr::Load(GflIoHandle* handle, GflLoadContext* context)
{
    Borrowed lent(*this, handle);
    // 1. The header, from at most 1023 bytes; a short file is fine when its
    //    header is whole.
    char text[kHeaderBytes + 1];
    const size_t got = StreamRead(text, 1, kHeaderBytes);
    // The buffer usually reaches into the pixel data. Zero bytes would end the strstr searches
    // early, and replacing them one for one keeps positions in text equal to file offsets.
    for (size_t i = 0; i < got; ++i)
        if (text[i] == 0)
            text[i] = ' ';
    text[got] = 0;
    if (got < 2 || text[0] != '#' || text[1] != '?' || !std::strstr(text, "FORMAT=32-bit_rle_rgbe"))
        return KIT_NOT_THIS_FORMAT;
    // The size line has to follow the blank line directly and start with -Y, then +X. Files with
    // any other axis order are refused as not this format.
    const char* y = std::strstr(text, "\n\n-Y ");
    if (!y)
        return KIT_NOT_THIS_FORMAT;
    const char* p = y + 5;
    int64_t height = 0, width = 0;
    if (!ReadSize(p, &height) || std::strncmp(p, " +X ", 4) != 0)
        return KIT_NOT_THIS_FORMAT;
    p += 4;
    if (!ReadSize(p, &width) || *p != '\n')
        return KIT_NOT_THIS_FORMAT;
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX)
        return KIT_NOT_THIS_FORMAT;
    // The read above normally went past the header, so the offset just after the size line's
    // newline is kept for the seek back.
    const int64_t dataStart = int64_t(p + 1 - text);

    // 3-4. What the load asks, and the description.
    const bool thumbnail = context->Thumbnail && context->WantedWidth > 0 && context->WantedHeight > 0;
    int64_t colStep = 1, rowStep = 1, outWidth = width, outHeight = height;
    if (thumbnail)
    {
        // Whole-number steps pick pixels without averaging. A width of 1000 with 300 wanted gives
        // step 3, and the last output column comes from source column 897, inside the scanline. A
        // side already within the wanted size keeps step 1.
        colStep = std::max<int64_t>(1, width / context->WantedWidth);
        rowStep = std::max<int64_t>(1, height / context->WantedHeight);
        outWidth = std::min<int64_t>(width, context->WantedWidth);
        outHeight = std::min<int64_t>(height, context->WantedHeight);
    }
    // Floats are delivered only for full loads that keep the depth; thumbnails and ordinary loads
    // get 8-bit blue, green, red rows.
    const bool floats = !thumbnail && context->KeepDepth;
    GflLoadDescription d;
    InitLoadInfo(&d);
    d.Flags = floats ? 0 : GFL_ROW_BGR;
    d.Width = int32_t(outWidth);
    d.Height = int32_t(outHeight);
    d.ComponentsPerPixel = floats ? 3 : 1;
    d.BitsPerComponent = floats ? 32 : 24;
    d.BytesPerLine = uint32_t(outWidth * (floats ? 12 : 3));
    d.ChannelsFloat = floats ? 3 : 0;
    d.FileWidth = int32_t(width);
    d.FileHeight = int32_t(height);
    d.FileComponents = 3;
    d.FileBits = 32;
    d.Compression = GFL_RLE;

    // 5. The kit's record first (it refuses what would reach 2^31 bytes), then
    //    one scanline of floats.
    if (const KitStatus s = BeginLoad(context, &d))
        return s;
    // The decode buffer spans the file's full width even for a small thumbnail, so the record's
    // own limit doesn't bound it. At 12 bytes a pixel and a limit of 2^31, the widest scanline
    // accepted is 178956970 pixels.
    if (width * 12 >= imagekit::kMaxPixelBytes)
        return KIT_NO_MEMORY;
    std::vector<float> scanline;
    std::vector<uint8_t> row;
    try
    {
        scanline.resize(size_t(width) * 3);
        row.resize(d.BytesPerLine);
    }
    catch (const std::bad_alloc&)
    {
        return KIT_NO_MEMORY;
    }
    if (StreamSeek(dataStart, SEEK_SET) != 0)
        return KIT_READ_ERROR;

    // 6. Every scanline is decoded; every row step-th one is delivered.
    const int64_t lastRow = rowStep * outHeight;
    for (int64_t r = 0; r < lastRow; ++r)
    {
        if (const KitStatus s = ReadScanlines(scanline.data(), int(width), 1, 3))
            return s;
        if (r % rowStep != 0)
            continue;
        if (floats)
        {
            // Without a thumbnail outWidth equals width, so the row is exactly as long as the
            // decoded scanline.
            std::memcpy(row.data(), scanline.data(), row.size());
        }
        else
        {
            for (int64_t x = 0; x < outWidth; ++x)
            {
                const float* px = scanline.data() + x * colStep * 3;
                for (int c = 0; c < 3; ++c)
                {
                    // Values above 1.0 are clipped to 255 and fractions are cut, so 0.5 gives 127.
                    // The index 2 - c turns red, green, blue into blue, green, red.
                    const float v = px[c] * 255.0f;
                    row[size_t(x) * 3 + size_t(2 - c)] = uint8_t(v > 255.0f ? 255.0f : v > 0.0f ? v : 0.0f);
                }
            }
        }
        // When a row is not accepted, decoding stops but EndLoad still runs, and its result is
        // what the caller gets.
        if (PutLines(context, -1, row.data()) != KIT_OK)
            break;
    }
    // 7.
    return EndLoad(context, 0, 0, nullptr);
}

KitStatus IOHdr::WriteFlatPixels(const float* input, int64_t pixels, int stride)
{
    for (int64_t i = 0; i < pixels; ++i)
    {
        const float* px = input + i * stride;
        uint8_t rgbe[4];
        FloatToRgbe(px[0], px[1], px[2], rgbe);
        if (StreamWrite(rgbe, 1, 4) != 4)
            return KIT_WRITE_ERROR;
    }
    return KIT_OK;
}

// Encodes one component block. Each round looks for the next run of at least 4 equal bytes,
// starting at beg; what lies between cur and beg is written first, then the run. Bytes 5 5 9 9 9 9
// 9 become 130, 5 and 133, 9, while 1 2 3 3 becomes the literal packet 4, 1, 2, 3, 3.
KitStatus IOHdr::WriteRleBytes(const uint8_t* data, int n)
{
    constexpr int kMinRun = 4;
    int cur = 0;
    while (cur < n)
    {
        int beg = cur, run = 0, oldRun = 0;
        while (run < kMinRun && beg < n)
        {
            beg += run;
            oldRun = run;
            run = 1;
            // A run stops at 127 because its count is stored as 128 + run in one byte; a longer
            // one continues in the next packet.
            while (beg + run < n && run < 127 && data[beg + run] == data[beg])
                ++run;
        }
        // When everything before the long run is itself one short run of 2 or 3 bytes, a two-byte
        // run packet replaces a literal one.
        if (oldRun > 1 && oldRun == beg - cur)
        {
            const uint8_t packet[2] = {uint8_t(128 + oldRun), data[cur]};
            if (StreamWrite(packet, 1, 2) != 2)
                return KIT_WRITE_ERROR;
            cur = beg;
        }
        while (cur < beg)
        {
            // A literal count may be 128, as the reader treats only counts above 128 as runs.
            const int count = std::min(beg - cur, 128);
            const uint8_t header = uint8_t(count);
            if (StreamWrite(&header, 1, 1) != 1 || StreamWrite(data + cur, 1, unsigned(count)) != size_t(count))
                return KIT_WRITE_ERROR;
            cur += count;
        }
        if (run >= kMinRun)
        {
            const uint8_t packet[2] = {uint8_t(128 + run), data[beg]};
            if (StreamWrite(packet, 1, 2) != 2)
                return KIT_WRITE_ERROR;
            cur += run;
        }
    }
    return KIT_OK;
}

KitStatus IOHdr::WriteRleScanlines(const float* input, int width, int n, int stride)
{
    if (width < kMinRleWidth || width > kMaxRleWidth)
        return WriteFlatPixels(input, int64_t(width) * n, stride);
    try
    {
        m_scanline.resize(size_t(width) * 4);
    }
    catch (const std::bad_alloc&)
    {
        // Flat scanlines need no work buffer and the reader accepts them at any width, so a failed
        // allocation costs only file size.
        return WriteFlatPixels(input, int64_t(width) * n, stride);
    }
    for (int line = 0; line < n; ++line)
    {
        // Width 1920 is stored as 7, 128.
        const uint8_t head[4] = {2, 2, uint8_t(width >> 8), uint8_t(width & 0xFF)};
        if (StreamWrite(head, 1, 4) != 4)
            return KIT_WRITE_ERROR;
        for (int x = 0; x < width; ++x)
        {
            const float* px = input + (int64_t(line) * width + x) * stride;
            uint8_t rgbe[4];
            FloatToRgbe(px[0], px[1], px[2], rgbe);
            // Splitting the pixels by component puts similar bytes side by side, which gives the
            // run search more to find.
            for (int c = 0; c < 4; ++c)
                m_scanline[size_t(c) * size_t(width) + size_t(x)] = rgbe[c];
        }
        for (int c = 0; c < 4; ++c)
            if (const KitStatus s = WriteRleBytes(m_scanline.data() + size_t(c) * size_t(width), width))
                return s;
    }
    return KIT_OK;
}

KitStatus IOHdr::Save(const GflIoSource* source, GflSaveContext* context)
{
    GflIoHandle* handle = IoOpen(source, GFL_IO_WRITE);
    if (!handle)
        return KIT_CANNOT_CREATE;
    Own(handle);
    const int width = context->Width, height = context->Height;
    const bool rle = context->Compression != 0;
    // Height comes before width here, as in "-Y 480 +X 640", and Load accepts only this order. The
    // blank line it also needs is the second newline after the FORMAT line.
    const std::string size = "-Y " + std::to_string(height) + " +X " + std::to_string(width) + "\n";
    if (!StreamWriteString("#?RADIANCE\n") || !StreamWriteString("FORMAT=32-bit_rle_rgbe\n\n") ||
        !StreamWriteString(size.c_str()))
        return KIT_WRITE_ERROR;
    // Rows as floats whatever the picture's depth (8-bit samples become
    // value / 255), red, green and blue.
    GflSaveDescription d;
    InitSaveInfo(&d);
    std::snprintf(d.Format, sizeof(d.Format), "hdr");
    d.ComponentsPerPixel = 3;
    d.BitsPerComponent = 32;
    KitStatus status = BeginSave(context, &d);
    // The first failure ends the loop and stays in status, so a later close error can't replace
    // it.
    for (int y = 0; y < height && status == KIT_OK; ++y)
    {
        status = GetLines(context, y, 1);
        if (status != KIT_OK)
            break;
        const float* row = reinterpret_cast<const float*>(d.Line);
        status = rle ? WriteRleScanlines(row, width, 1, 3) : WriteFlatPixels(row, width, 3);
    }
    EndSave(context);
    // The last buffered bytes are written by the close: a failure there is a failed write.
    if (!Close() && status == KIT_OK)
        status = KIT_WRITE_ERROR;
    return status;
}

namespace imagekit
{
KitStatus HdrLoad(GflIoHandle* handle, GflLoadContext* context)
{
    // Each call has its own object, so loads and saves on different threads don't share the
    // scanline buffer.
    IOHdr hdr;
    return hdr.Load(handle, context);
}

KitStatus HdrSave(const GflIoSource* source, GflSaveContext* context)
{
    IOHdr hdr;
    return hdr.Save(source, context);
}

void HdrFormatTypes(uint32_t types[7])
{
    // The array has to keep seven entries, because the copy's length is taken from it and the
    // caller provides room for seven.
    const uint32_t masks[7] = {0x7A0, 0x50, 2, 4, 1, 0x2000, 0x4000};
    std::memcpy(types, masks, sizeof(masks));
}
}  // namespace imagekit
