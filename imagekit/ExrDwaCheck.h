// The chunks of OpenEXR's DWAA and DWAB compressions, checked before
// OpenEXR's C++ decoder sees them: it trusts the sizes a chunk declares and
// leaves what they do not cover unwritten, so a chunk that unpacks short of
// its window would give a picture of leftover heap bytes. OpenEXR's C
// library, which checks its other compressions, has no DWA decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imagekit
{
class ExrDwaCheck
{
public:
    // One channel of the chunk: its name, type (0 unsigned int, 1 half,
    // 2 float) and samples across and down the chunk at its own sampling.
    struct Channel
    {
        std::string name;
        int type = 1;
        int64_t width = 0, height = 0;
    };

    // True when the chunk holds exactly the channels' samples: stored as
    // they are (its size their size), or packed by DWA with every part
    // unpacking to what they ask for. The channels come in the file's order,
    // the same for every chunk checked (those of one part).
    bool Check(const uint8_t* chunk, uint64_t size, const std::vector<Channel>& channels);

private:
    bool m_classified = false;
    std::vector<uint8_t> m_rules;  // the last chunk's rules
    std::vector<int> m_schemes;    // each channel's scheme by them
    std::vector<uint8_t> m_bytes;
    std::vector<uint16_t> m_ac;
};
}  // namespace imagekit
