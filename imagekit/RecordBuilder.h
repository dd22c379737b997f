// Builds the record of a load from rows handed over one at a time, by a
// reader the kit pulls rows from or by a format module that pushes them:
// rows are converted to the delivered type and depth, and a thumbnail is
// reduced to its fitted size as they come.
#pragma once

#include "imagekit/ImageKit.h"
#include "imagekit/PixelConvert.h"
#include "imagekit/PixelResize.h"
#include "imagekit/RowReducer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace imagekit
{
// The size that fits a picture of width x height into boxWidth x boxHeight
// keeping its proportions; never larger than the picture.
void FitInto(int width, int height, int boxWidth, int boxHeight, int* outWidth, int* outHeight);

class RecordBuilder
{
public:
    explicit RecordBuilder(const GflLoadParams& params);
    ~RecordBuilder();
    RecordBuilder(const RecordBuilder&) = delete;
    RecordBuilder& operator=(const RecordBuilder&) = delete;

    // Rows of `rows` layout, rowsWidth x rowsHeight, become a record of
    // outWidth x outHeight. indexed: one-byte palette indexes, kept until
    // finish. GFL_ERROR_NO_MEMORY when the record, the rows (delivered whole,
    // even to a thumbnail that takes them one by one) or the picture held for
    // resampling would reach 2^31 bytes, or a thumbnail's indexes
    // kMaxThumbnailWorkBytes.
    GflError begin(const PixelLayout& rows, int rowsWidth, int rowsHeight, int outWidth, int outHeight,
                   bool indexed = false);

    bool started() const { return m_record != nullptr; }
    int rowsWidth() const { return m_rowsWidth; }
    int rowsHeight() const { return m_rowsHeight; }
    int rowsDone() const { return m_done; }
    GflBitmap* record() const { return m_record; }

    // The rows arrive in the record's own layout and size: a reader may
    // write them all at once with readAll.
    bool direct() const { return m_direct; }
    // Where the next row goes, in the `rows` layout; commitRow takes it (a
    // failure of the reducer is returned, and again by finish).
    uint8_t* rowTarget();
    GflError commitRow();
    // Every row was written straight into the record.
    void allRowsWritten();

    // 256 red, 256 green and 256 blue bytes for indexed rows.
    void setPalette(const uint8_t* palette);

    // Resamples when needed, clears the row padding and hands the record
    // over; GFL_ERROR_FILE_READ when rows are missing.
    GflError finish(GflBitmap** out);

private:
    GflError convertInto(const uint8_t* row, int y);

    GflLoadParams m_params;
    GflBitmap* m_record = nullptr;
    PixelLayout m_rows;
    PixelLayout m_want;
    int m_rowsWidth = 0;
    int m_rowsHeight = 0;
    int m_outWidth = 0;
    int m_outHeight = 0;
    bool m_resample = false;
    bool m_reduceRows = false;  // rows go to the reducer as they come
    bool m_direct = false;
    bool m_indexed = false;
    int m_done = 0;
    GflError m_failed = GFL_NO_ERROR;
    size_t m_sourceLine = 0;
    // The whole picture, when resampling or indexed; from the kit's hooks like
    // the records, not cleared: pages are touched only as rows arrive.
    std::unique_ptr<uint8_t, void (*)(void*)> m_source{nullptr, KitFree};
    std::vector<uint8_t> m_scratch;       // one row in the `rows` layout
    std::vector<uint8_t> m_converted;     // one row in the record's layout, for the reducer
    std::unique_ptr<RowReducer> m_reducer;  // a thumbnail that averages
    std::vector<uint8_t> m_palette;
};
}  // namespace imagekit
