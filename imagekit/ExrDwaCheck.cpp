#include "imagekit/ExrDwaCheck.h"

#include <OpenEXR/ImfHuf.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <map>
#include <new>
#include <set>
#include <utility>

namespace imagekit
{
namespace
{
// A DWA chunk begins with eleven little-endian 64-bit sizes.
enum Size
{
    kVersion,
    kUnknownUnpacked,  // the bytes of the channels no rule names, deflated
    kUnknownPacked,
    kAcPacked,         // the DCT blocks' AC values (16 bits each), Huffman-coded or deflated
    kDcPacked,         // their DC values, one a block, deflated
    kRlePacked,        // the run-coded channels' bytes, in runs, deflated
    kRleUnpacked,      // the runs
    kRleRaw,           // the bytes the runs give
    kAcCount,
    kDcCount,
    kAcMethod,         // 0 Huffman, 1 deflate
    kSizes
};
constexpr uint64_t kTableBytes = kSizes * 8;

// The longest channel name suffix OpenEXR's decoder reads whole in a rule.
constexpr ptrdiff_t kLongestRuleName = 255;

// How a rule has its channels packed.
enum Scheme
{
    kUnknown = 0,
    kLossy = 1,  // 8 x 8 DCT blocks
    kRle = 2,
};

uint64_t Uint64At(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

bool Add(uint64_t* total, uint64_t v)
{
    if (v > UINT64_MAX - *total)
        return false;
    *total += v;
    return true;
}

// Inflates the n bytes of a zlib stream, which must end with its last byte,
// into exactly `size` bytes, handed to take a piece at a time.
template <typename Take>
bool InflateExactly(const uint8_t* in, uint64_t n, uint64_t size, Take take)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    constexpr uint64_t kPiece = 1u << 30;  // zlib counts in 32 bits
    uint8_t piece[16384];
    uint64_t inLeft = n, produced = 0;
    int r = Z_OK;
    while (r == Z_OK && produced <= size)
    {
        if (z.avail_in == 0)
        {
            z.next_in = const_cast<Bytef*>(in);
            z.avail_in = uInt(std::min(inLeft, kPiece));
            in += z.avail_in;
            inLeft -= z.avail_in;
        }
        z.next_out = piece;
        z.avail_out = sizeof(piece);
        r = inflate(&z, Z_NO_FLUSH);
        const size_t got = sizeof(piece) - z.avail_out;
        if (got > size - produced)
            break;
        take(piece, got, produced);
        produced += got;
    }
    const bool exact = r == Z_STREAM_END && produced == size && z.avail_in == 0 && inLeft == 0;
    inflateEnd(&z);
    return exact;
}

// OpenEXR's runs: a count byte c, then -c bytes as they are when c < 0, or
// one byte repeated c + 1 times; followed a piece at a time.
class Runs
{
public:
    void take(const uint8_t* p, size_t n)
    {
        for (size_t i = 0; i < n;)
        {
            if (m_literal > 0)
            {
                const size_t k = size_t(std::min<uint64_t>(m_literal, n - i));
                m_literal -= k;
                i += k;
                continue;
            }
            if (m_repeat)
            {
                m_repeat = false;
                ++i;
                continue;
            }
            const int count = int8_t(p[i++]);
            m_literal = count < 0 ? uint64_t(-count) : 0;
            m_repeat = count >= 0;
            m_out += count < 0 ? uint64_t(-count) : uint64_t(count) + 1;
        }
    }
    // True when the runs ended whole, giving `size` bytes.
    bool give(uint64_t size) const { return m_literal == 0 && !m_repeat && m_out == size; }

private:
    uint64_t m_out = 0;
    uint64_t m_literal = 0;  // bytes of a literal run still to come
    bool m_repeat = false;   // the byte of a repeat still to come
};

// True when the AC values make exactly `blocks` DCT blocks: each takes values
// up to an end of block (0xff00), its 63rd coefficient, or a run of zeros
// (0xffnn) that stops short of its end, as OpenEXR's writer codes them.
bool AcBlocksExactly(const uint16_t* v, uint64_t n, uint64_t blocks)
{
    uint64_t at = 0, found = 0;
    while (at < n)
    {
        if (++found > blocks)
            return false;
        for (int coefficient = 1; coefficient < 64;)
        {
            if (at == n)
                return false;
            const uint16_t x = v[at++];
            if (x == 0xff00)
                break;
            if ((x >> 8) != 0xff)
                ++coefficient;
            else if ((coefficient += x & 0xff) >= 64)
                return false;
        }
    }
    return found == blocks;
}

// A chunk's rules, after their 16-bit size (its own 2 bytes counted): for
// each a channel name suffix ending in 0, a byte of flags (bit 0: any case;
// bit 1 unused; bits 2 and 3: the scheme; bits 4 to 7: 1 + the channel's
// place in an RGB set turned into luminance and chroma, 0 for none) and a
// pixel type. A channel follows the rule of its name's last part (after the
// last dot) and its type. The channels' schemes come out in `schemes`.
// False for rules OpenEXR's writer never makes, whose decoding this check
// cannot follow: a name of 256 characters or more (the decoder stops after
// 256 and reads the name's next bytes as the rule's fields, so the rules and
// the parts after them would be other ones), a name of any case (folded by
// the process's locale), a
// colour place for a scheme other than DCT or two channels of one layer in
// the same place, DCT blocks of unsigned ints, and a channel that rules put
// in two schemes or places.
bool Classify(const uint8_t* rules, uint64_t n, const std::vector<ExrDwaCheck::Channel>& channels,
              std::vector<int>* schemes)
{
    // Each name suffix and type the rules know: its scheme and place, -1 for
    // rules that disagree.
    struct Rule
    {
        int scheme, place;
    };
    std::map<std::pair<std::string, int>, Rule> known;
    for (uint64_t at = 0; at < n;)
    {
        const uint8_t* end = std::find(rules + at, rules + n, uint8_t(0));
        if (n - uint64_t(end - rules) < 3 || end - (rules + at) > kLongestRuleName)
            return false;
        const uint8_t flags = end[1];
        const int type = end[2];
        Rule rule{(flags >> 2) & 3, (flags >> 4) - 1};
        if ((flags & 3) != 0 || rule.scheme > kRle || rule.place > 2 || type > 2 ||
            (rule.place >= 0 && rule.scheme != kLossy) || (rule.scheme == kLossy && type == 0))
            return false;
        std::string suffix(reinterpret_cast<const char*>(rules + at), size_t(end - (rules + at)));
        const auto added = known.emplace(std::make_pair(std::move(suffix), type), rule);
        Rule& held = added.first->second;
        if (!added.second && (held.scheme != rule.scheme || held.place != rule.place))
            held.scheme = -1;
        at = uint64_t(end - rules) + 3;
    }
    schemes->assign(channels.size(), kUnknown);
    std::set<std::pair<std::string, int>> places;
    for (size_t i = 0; i < channels.size(); ++i)
    {
        const std::string& name = channels[i].name;
        const size_t dot = name.rfind('.');
        const std::string suffix = dot == std::string::npos ? name : name.substr(dot + 1);
        const auto it = known.find(std::make_pair(suffix, channels[i].type));
        if (it == known.end())
            continue;
        const Rule& rule = it->second;
        if (rule.scheme < 0)
            return false;
        (*schemes)[i] = rule.scheme;
        const std::string layer = dot == std::string::npos ? std::string() : name.substr(0, dot);
        if (rule.place >= 0 && !places.emplace(layer, rule.place).second)
            return false;
    }
    return true;
}
}  // namespace

bool ExrDwaCheck::Check(const uint8_t* chunk, uint64_t size, const std::vector<Channel>& channels)
{
    // What each scheme holds: bytes of unknown and run-coded channels, DCT
    // blocks of 8 x 8 samples (the last ones cut) of the others.
    auto bytesOf = [&](const Channel& c, uint64_t* total) {
        if (c.width < 0 || c.height < 0 || c.width > INT32_MAX || c.height > INT32_MAX)
            return false;
        return Add(total, uint64_t(c.width) * uint64_t(c.height) * (c.type == 1 ? 2 : 4));
    };
    uint64_t whole = 0;
    for (const Channel& c : channels)
        if (!bytesOf(c, &whole))
            return false;
    // A chunk that would not shrink is stored as it is.
    if (size >= whole)
        return size == whole;

    // Version 2, whose rules come in the chunk, is what OpenEXR writes;
    // version 1 chunks classify channels by a table built into the decoder.
    if (size < kTableBytes + 2)
        return false;
    uint64_t sizes[kSizes];
    for (int i = 0; i < kSizes; ++i)
        sizes[i] = Uint64At(chunk + 8 * i);
    if (sizes[kVersion] != 2)
        return false;
    const uint64_t rulesSize = uint64_t(chunk[kTableBytes]) | uint64_t(chunk[kTableBytes + 1]) << 8;
    if (rulesSize < 2 || rulesSize > size - kTableBytes)
        return false;
    const uint8_t* rules = chunk + kTableBytes + 2;
    if (!m_classified || rulesSize != m_rules.size() + 2 || !std::equal(m_rules.begin(), m_rules.end(), rules))
    {
        m_classified = Classify(rules, rulesSize - 2, channels, &m_schemes);
        if (!m_classified)
            return false;
        m_rules.assign(rules, rules + rulesSize - 2);
    }

    // The parts follow the rules back to back and end the chunk.
    uint64_t at = kTableBytes + rulesSize, parts = 0;
    for (const int part : {kUnknownPacked, kAcPacked, kDcPacked, kRlePacked})
        if (!Add(&parts, sizes[part]))
            return false;
    if (parts != size - at)
        return false;
    const uint8_t* unknown = chunk + at;
    const uint8_t* ac = unknown + sizes[kUnknownPacked];
    const uint8_t* rle = ac + sizes[kAcPacked] + sizes[kDcPacked];

    uint64_t unknownBytes = 0, rleBytes = 0, blocks = 0;
    for (size_t i = 0; i < channels.size(); ++i)
    {
        const Channel& c = channels[i];
        if (m_schemes[i] == kUnknown && !bytesOf(c, &unknownBytes))
            return false;
        if (m_schemes[i] == kRle && !bytesOf(c, &rleBytes))
            return false;
        if (m_schemes[i] == kLossy && !Add(&blocks, uint64_t((c.width + 7) / 8) * uint64_t((c.height + 7) / 8)))
            return false;
    }

    // Channels no rule names: deflated as they are.
    auto none = [](const uint8_t*, size_t, uint64_t) {};
    if (sizes[kUnknownUnpacked] != unknownBytes ||
        (unknownBytes ? !InflateExactly(unknown, sizes[kUnknownPacked], unknownBytes, none)
                      : sizes[kUnknownPacked] != 0))
        return false;

    // Run-coded channels.
    if (sizes[kRleRaw] != rleBytes)
        return false;
    if (rleBytes == 0)
    {
        if (sizes[kRlePacked] != 0 || sizes[kRleUnpacked] != 0)
            return false;
    }
    else
    {
        Runs runs;
        if (!InflateExactly(rle, sizes[kRlePacked], sizes[kRleUnpacked],
                            [&](const uint8_t* p, size_t n, uint64_t) { runs.take(p, n); }) ||
            !runs.give(rleBytes))
            return false;
    }

    // DCT blocks: one DC value each (OpenEXR checks that they unpack to the
    // count), at least one AC value each and at most 63, and no more than
    // their packed bytes hold (deflate gives at most 1032 bytes a byte;
    // Huffman runs, 255 values in 9 bits).
    if (sizes[kDcCount] != blocks)
        return false;
    if (blocks == 0)
        return sizes[kAcPacked] == 0 && sizes[kDcPacked] == 0 && sizes[kAcCount] == 0;
    const uint64_t count = sizes[kAcCount];
    if (sizes[kDcPacked] == 0 || sizes[kAcPacked] == 0 || sizes[kAcPacked] > INT_MAX || count < blocks ||
        count > INT_MAX || count > 63 * blocks || count / 516 > sizes[kAcPacked])
        return false;
    m_ac.resize(size_t(count));
    if (sizes[kAcMethod] == 0)
    {
        // Huffman-coded as OpenEXR decodes them.
        try
        {
            Imf::hufUncompress(reinterpret_cast<const char*>(ac), int(sizes[kAcPacked]), m_ac.data(), int(count));
        }
        catch (const std::bad_alloc&)
        {
            throw;
        }
        catch (...)
        {
            return false;
        }
    }
    else if (sizes[kAcMethod] == 1)
    {
        // Deflated 16-bit values, least significant byte first.
        m_bytes.resize(size_t(count) * 2);
        auto keep = [&](const uint8_t* p, size_t n, uint64_t at) { std::copy(p, p + n, m_bytes.data() + at); };
        if (!InflateExactly(ac, sizes[kAcPacked], m_bytes.size(), keep))
            return false;
        for (size_t i = 0; i < m_ac.size(); ++i)
            m_ac[i] = uint16_t(m_bytes[2 * i] | m_bytes[2 * i + 1] << 8);
    }
    else
    {
        return false;
    }
    return AcBlocksExactly(m_ac.data(), count, blocks);
}
}  // namespace imagekit
