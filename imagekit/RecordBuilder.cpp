#include "imagekit/RecordBuilder.h"

#include "imagekit/Bitmap.h"
#include "primitives/Primitives.h"

#include <algorithm>
#include <cstring>

namespace imagekit
{
void FitInto(int width, int height, int boxWidth, int boxHeight, int* outWidth, int* outHeight)
{
    if (width <= boxWidth && height <= boxHeight)
    {
        *outWidth = width;
        *outHeight = height;
        return;
    }
    const int64_t W = width, H = height;
    if (W * boxHeight >= H * boxWidth)
    {
        *outWidth = boxWidth;
        *outHeight = int(std::clamp<int64_t>((H * boxWidth * 2 + W) / (2 * W), 1, boxHeight));
    }
    else
    {
        *outHeight = boxHeight;
        *outWidth = int(std::clamp<int64_t>((W * boxHeight * 2 + H) / (2 * H), 1, boxWidth));
    }
}

namespace
{
// The record type a load delivers for rows of the given layout.
GflBitmapType PlainType(const PixelLayout& rows)
{
    if (rows.channels == 1)
        return GFL_GREY;
    return rows.a >= 0 ? GFL_RGBA : GFL_RGB;
}
}  // namespace

RecordBuilder::RecordBuilder(const GflLoadParams& params) : m_params(params)
{
}

RecordBuilder::~RecordBuilder()
{
    FreeBitmap(m_record);
}

GflError RecordBuilder::begin(const PixelLayout& rows, int rowsWidth, int rowsHeight, int outWidth, int outHeight,
                              bool indexed)
{
    if (m_record || rowsWidth < 1 || rowsHeight < 1 || outWidth < 1 || outHeight < 1 || rows.channels < 1)
        return GFL_ERROR_BAD_PARAMETERS;
    // One row of at most 4 samples of 4 bytes stays within a record's limit.
    if (int64_t(rowsWidth) * 16 >= kMaxPixelBytes)
        return GFL_ERROR_NO_MEMORY;
    m_indexed = indexed;
    m_rows = indexed ? PlainLayout(1, 8) : rows;
    m_rowsWidth = rowsWidth;
    m_rowsHeight = rowsHeight;
    m_outWidth = outWidth;
    m_outHeight = outHeight;

    // Delivered layout: the rows made grey, RGB or RGBA (or the forced type)
    // at 8 bits, or at their own depth when asked to keep it. Palette
    // indexes become colour.
    const bool forced = (m_params.Flags & GFL_LOAD_FORCE_COLOR_MODEL) != 0;
    const GflBitmapType type = forced ? m_params.ColorModel : indexed ? GFL_RGB : PlainType(m_rows);
    const int bits = (m_params.Flags & GFL_LOAD_ORIGINAL_DEPTH) && !indexed ? m_rows.bits : 8;
    m_want = LayoutOfType(type, bits);
    // Rows are taken only as many as a record could hold, also by a
    // thumbnail that holds one row of them: rows that no whole load could
    // deliver, cheap to declare in a few bytes of fax data, would cost
    // minutes of reduction (a reader's own reduction, JPEG's DCT scaling,
    // comes first).
    const int64_t rowsLine = int64_t(rowsWidth) * m_want.bytesPerPixel();
    if (rowsLine * rowsHeight >= kMaxPixelBytes)
        return GFL_ERROR_NO_MEMORY;

    if (const GflError e = NewBitmap(type, outWidth, outHeight, bits, m_params.LinePadding, false, &m_record))
        return e;
    // A reduced picture goes through the one resampler after the reader's
    // own cheap reduction (JPEG's DCT scaling), as the image container
    // resizes, so both give the same pixels. A thumbnail averages whenever a
    // side shrinks, even if the other keeps its size: a 1 x 1 thumbnail is the
    // picture's mean. An area reduction takes the rows as they come, adding
    // each into a row of sums; anything else (a side that grows) is held
    // whole first. Palette indexes are held until the palette comes, then
    // reduced row by row the same way; a thumbnail holds them only within
    // kMaxThumbnailWorkBytes.
    m_resample = outWidth != rowsWidth || outHeight != rowsHeight;
    const bool area = AreaReduces(rowsWidth, rowsHeight, outWidth, outHeight);
    m_reduceRows = area && !indexed;
    m_direct = !m_resample && !indexed && m_want == m_rows;
    m_sourceLine = size_t(rowsWidth) * size_t((indexed ? m_rows : m_want).bytesPerPixel());
    if (area)
    {
        m_converted.resize(size_t(rowsWidth) * size_t(m_want.bytesPerPixel()));
        m_reducer = std::make_unique<RowReducer>(rowsWidth, rowsHeight, m_record->Data, outWidth, outHeight,
                                                 int(m_record->BytesPerLine), m_want.channels, bits);
        if (const GflError e = m_reducer->start())
            return e;
    }
    // The rows held whole fit a record (checked above); a thumbnail's
    // indexes fit its bound too.
    if (indexed && area && int64_t(m_sourceLine) * rowsHeight >= kMaxThumbnailWorkBytes)
        return GFL_ERROR_NO_MEMORY;
    if ((m_resample && !m_reduceRows) || indexed)
    {
        m_source.reset(static_cast<uint8_t*>(KitMalloc(m_sourceLine * size_t(rowsHeight))));
        if (!m_source)
            return GFL_ERROR_NO_MEMORY;
    }
    if (!m_direct && !indexed)
        m_scratch.resize(size_t(rowsWidth) * size_t(m_rows.bytesPerPixel()));
    return GFL_NO_ERROR;
}

uint8_t* RecordBuilder::rowTarget()
{
    if (m_done >= m_rowsHeight)
        return nullptr;
    if (m_indexed)
        return m_source.get() + m_sourceLine * size_t(m_done);
    if (m_direct)
        return m_record->Data + size_t(m_done) * m_record->BytesPerLine;
    return m_scratch.data();
}

GflError RecordBuilder::convertInto(const uint8_t* row, int y)
{
    uint8_t* line = m_reduceRows ? m_converted.data()
                    : m_resample ? m_source.get() + m_sourceLine * size_t(y)
                                 : m_record->Data + size_t(y) * m_record->BytesPerLine;
    ConvertRow(row, m_rows, line, m_want, m_rowsWidth, m_params.DefaultAlpha);
    return m_reduceRows ? m_reducer->putRow(line) : GFL_NO_ERROR;
}

GflError RecordBuilder::commitRow()
{
    if (m_done >= m_rowsHeight)
        return GFL_NO_ERROR;
    if (!m_direct && !m_indexed)
        if (const GflError e = convertInto(m_scratch.data(), m_done))
        {
            m_failed = e;
            return e;
        }
    ++m_done;
    return GFL_NO_ERROR;
}

void RecordBuilder::allRowsWritten()
{
    m_done = m_rowsHeight;
}

void RecordBuilder::setPalette(const uint8_t* palette)
{
    m_palette.assign(palette, palette + 768);
}

GflError RecordBuilder::finish(GflBitmap** out)
{
    *out = nullptr;
    if (m_failed)
        return m_failed;
    if (!m_record || m_done < m_rowsHeight)
        return GFL_ERROR_FILE_READ;
    if (m_indexed)
    {
        // Indexes become colour through the palette, or grey without one;
        // the converted picture then takes the usual road (a thumbnail's
        // rows go to its reducer one by one).
        std::vector<uint8_t> rgb(size_t(m_rowsWidth) * 3);
        const size_t line = size_t(m_rowsWidth) * size_t(m_want.bytesPerPixel());
        const bool whole = m_resample && !m_reducer;
        std::unique_ptr<uint8_t, void (*)(void*)> converted(
            whole ? static_cast<uint8_t*>(KitMalloc(line * size_t(m_rowsHeight))) : nullptr, KitFree);
        if (whole && !converted)
            return GFL_ERROR_NO_MEMORY;
        const PixelLayout rgbLayout = PlainLayout(3, 8);
        for (int y = 0; y < m_rowsHeight; ++y)
        {
            const uint8_t* index = m_source.get() + m_sourceLine * size_t(y);
            for (int x = 0; x < m_rowsWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[size_t(x) * 3 + size_t(c)] = m_palette.empty() ? index[x] : m_palette[size_t(c) * 256 + index[x]];
            uint8_t* target = m_reducer ? m_converted.data()
                              : whole   ? converted.get() + line * size_t(y)
                                        : m_record->Data + size_t(y) * m_record->BytesPerLine;
            ConvertRow(rgb.data(), rgbLayout, target, m_want, m_rowsWidth, m_params.DefaultAlpha);
            if (m_reducer)
                if (const GflError e = m_reducer->putRow(target))
                    return e;
        }
        m_source = std::move(converted);
        m_sourceLine = line;
    }
    if (m_resample && !m_reducer)
    {
        if (const GflError e = ResizePixels(m_source.get(), m_rowsWidth, m_rowsHeight, int(m_sourceLine),
                                            m_record->Data, m_outWidth, m_outHeight, int(m_record->BytesPerLine),
                                            m_want.channels, m_want.bits, false))
            return e;
    }
    const size_t used = size_t(m_outWidth) * size_t(m_want.bytesPerPixel());
    for (int y = 0; y < m_outHeight && used < m_record->BytesPerLine; ++y)
        std::memset(m_record->Data + size_t(y) * m_record->BytesPerLine + used, 0, m_record->BytesPerLine - used);
    *out = m_record;
    m_record = nullptr;
    return GFL_NO_ERROR;
}
}  // namespace imagekit
