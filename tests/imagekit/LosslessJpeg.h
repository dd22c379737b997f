// A small lossless JPEG encoder (SOF3, as DNG files carry their sensor data):
// one Huffman table for every component, no restart interval. Shared through
// DngWriter.h by the kit's tests, benchmarks and fuzz seeds.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace losslessjpeg
{
namespace detail
{
class BitWriter
{
public:
    explicit BitWriter(std::vector<uint8_t>& out) : m_out(out) {}

    void put(uint32_t bits, int count)
    {
        for (int i = count - 1; i >= 0; --i)
        {
            m_byte = uint8_t(m_byte << 1 | ((bits >> i) & 1));
            if (++m_filled == 8)
                writeByte();
        }
    }
    // Pads the last byte with one bits, as the format asks.
    void flush()
    {
        while (m_filled != 0)
            put(1, 1);
    }

private:
    void writeByte()
    {
        m_out.push_back(m_byte);
        if (m_byte == 0xFF)
            m_out.push_back(0);  // a stuffed zero: not a marker
        m_byte = 0;
        m_filled = 0;
    }

    std::vector<uint8_t>& m_out;
    uint8_t m_byte = 0;
    int m_filled = 0;
};

inline void Marker(std::vector<uint8_t>& out, uint8_t marker, const std::vector<uint8_t>& body)
{
    const size_t length = body.size() + 2;
    out.insert(out.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
    out.insert(out.end(), body.begin(), body.end());
}

// The difference categories 0 to 16: the first 14 take four-bit codes
// (0000 to 1101), the last three five-bit ones (11100 to 11110).
constexpr int kShortCodes = 14;

inline void PutDifference(BitWriter& bits, int diff)
{
    const int magnitude = std::abs(diff);
    int category = 0;
    while (category < 16 && (magnitude >> category) != 0)
        ++category;
    if (category < kShortCodes)
        bits.put(uint32_t(category), 4);
    else
        bits.put(uint32_t(28 + category - kShortCodes), 5);
    // Category 16 (a difference of 32768) has no extra bits.
    if (category > 0 && category < 16)
        bits.put(uint32_t(diff >= 0 ? diff : diff + (1 << category) - 1), category);
}
}  // namespace detail

// Encodes width x height pixels of `components` interleaved samples each,
// row by row, every sample below 2^precision, with one of the seven
// predictors (1 left, 2 above, 3 above left, 4 to 7 their mixes).
inline std::vector<uint8_t> Encode(const std::vector<uint16_t>& samples, int width, int height, int components,
                                   int precision, int predictor)
{
    std::vector<uint8_t> out = {0xFF, 0xD8};
    std::vector<uint8_t> table = {0x00, 0, 0, 0, detail::kShortCodes, 17 - detail::kShortCodes};
    table.resize(1 + 16, 0);
    for (int symbol = 0; symbol <= 16; ++symbol)
        table.push_back(uint8_t(symbol));
    detail::Marker(out, 0xC4, table);
    std::vector<uint8_t> frame = {uint8_t(precision), uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8),
                                  uint8_t(width), uint8_t(components)};
    std::vector<uint8_t> scan = {uint8_t(components)};
    for (int c = 0; c < components; ++c)
    {
        frame.insert(frame.end(), {uint8_t(c + 1), 0x11, 0});
        scan.insert(scan.end(), {uint8_t(c + 1), 0x00});
    }
    scan.insert(scan.end(), {uint8_t(predictor), 0, 0});
    detail::Marker(out, 0xC3, frame);
    detail::Marker(out, 0xDA, scan);

    detail::BitWriter bits(out);
    const auto at = [&](int x, int y, int c) { return int(samples[(size_t(y) * width + x) * components + c]); };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
            {
                int prediction = 0;
                if (x == 0)
                    prediction = y == 0 ? 1 << (precision - 1) : at(0, y - 1, c);
                else if (y == 0)
                    prediction = at(x - 1, 0, c);
                else
                {
                    const int a = at(x - 1, y, c), b = at(x, y - 1, c), d = at(x - 1, y - 1, c);
                    const int predictions[7] = {a, b, d, a + b - d, a + ((b - d) >> 1), b + ((a - d) >> 1),
                                                (a + b) >> 1};
                    prediction = predictions[predictor - 1];
                }
                // Differences are taken modulo 2^16.
                int diff = (at(x, y, c) - prediction) & 0xFFFF;
                if (diff >= 0x8000)
                    diff -= 0x10000;
                detail::PutDifference(bits, diff == -0x8000 ? 0x8000 : diff);
            }
    bits.flush();
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}
}  // namespace losslessjpeg
