// PackBits coding of one row, as Photoshop documents store it, for the tests
// and the fuzz seeds that build documents by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace packbits
{
// Literal packets of at most 128 bytes, runs for repeats of 3 or more.
inline std::vector<uint8_t> PackBits(const std::vector<uint8_t>& row)
{
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < row.size())
    {
        size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 3)
        {
            out.push_back(uint8_t(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        size_t n = 0;
        while (i + n < row.size() && n < 128)
        {
            if (i + n + 2 < row.size() && row[i + n] == row[i + n + 1] && row[i + n] == row[i + n + 2])
                break;
            ++n;
        }
        out.push_back(uint8_t(n - 1));
        out.insert(out.end(), row.begin() + std::ptrdiff_t(i), row.begin() + std::ptrdiff_t(i + n));
        i += n;
    }
    return out;
}
}  // namespace packbits
