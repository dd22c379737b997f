// A small, independent reader and writer of SWF files for the export tests,
// written from the file format and not from the container code under test:
// it reads "FWS" and "CWS" files into header fields and raw tags, and builds
// files (and the viewer SWF's template layout) for the tests to feed in.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace swftest
{
using Bytes = std::vector<uint8_t>;

struct Tag
{
    uint16_t code = 0;
    bool longHeader = false;  // written with the 6-byte header
    Bytes body;
};

struct File
{
    bool ok = false;
    std::string error;
    std::string signature;
    uint8_t version = 0;
    uint32_t declaredLength = 0;
    Bytes body;  // the file from offset 8 on, uncompressed
    Bytes rect;
    uint16_t frameRate = 0;
    uint16_t frameCount = 0;
    std::vector<Tag> tags;  // up to and including End
    size_t trailing = 0;    // bytes after End
};

inline uint32_t Le(const uint8_t* p, int n)
{
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

inline Bytes Inflate(const uint8_t* p, size_t n, bool* ok)
{
    Bytes out;
    z_stream z{};
    *ok = inflateInit(&z) == Z_OK;
    z.next_in = const_cast<uint8_t*>(p);
    z.avail_in = uInt(n);
    int rc = Z_OK;
    uint8_t chunk[65536];
    while (*ok && rc == Z_OK)
    {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    *ok = *ok && rc == Z_STREAM_END;
    inflateEnd(&z);
    return out;
}

inline Bytes Deflate(const Bytes& in, int level = 9)
{
    uLongf size = compressBound(uLong(in.size()));
    Bytes out(size);
    compress2(out.data(), &size, in.data(), uLong(in.size()), level);
    out.resize(size);
    return out;
}

inline File Read(const uint8_t* p, size_t n)
{
    File f;
    auto fail = [&](const char* why) {
        f.error = why;
        return f;
    };
    if (n < 8)
        return fail("shorter than the header");
    f.signature.assign(reinterpret_cast<const char*>(p), 3);
    f.version = p[3];
    f.declaredLength = Le(p + 4, 4);
    if (f.signature == "FWS")
        f.body.assign(p + 8, p + n);
    else if (f.signature == "CWS")
    {
        bool ok = false;
        f.body = Inflate(p + 8, n - 8, &ok);
        if (!ok)
            return fail("bad zlib stream");
    }
    else
        return fail("unknown signature");

    const Bytes& b = f.body;
    if (b.empty())
        return fail("empty body");
    const unsigned bits = b[0] >> 3;
    const size_t rectBytes = (5 + 4 * bits + 7) / 8;
    if (b.size() < rectBytes + 4)
        return fail("short header");
    f.rect.assign(b.begin(), b.begin() + long(rectBytes));
    f.frameRate = uint16_t(Le(&b[rectBytes], 2));
    f.frameCount = uint16_t(Le(&b[rectBytes + 2], 2));
    size_t at = rectBytes + 4;
    for (;;)
    {
        if (at + 2 > b.size())
            return fail("no End tag");
        const uint32_t header = Le(&b[at], 2);
        at += 2;
        Tag t;
        t.code = uint16_t(header >> 6);
        uint64_t length = header & 63;
        if (length == 63)
        {
            if (at + 4 > b.size())
                return fail("short long header");
            length = Le(&b[at], 4);
            at += 4;
            t.longHeader = true;
        }
        if (at + length > b.size())
            return fail("tag past the end");
        t.body.assign(b.begin() + long(at), b.begin() + long(at + length));
        at += size_t(length);
        f.tags.push_back(std::move(t));
        if (header == 0)
            break;
    }
    f.trailing = b.size() - at;
    f.ok = true;
    return f;
}

inline File Read(const Bytes& file)
{
    return Read(file.data(), file.size());
}

// --- writing ---

inline void PutLe(Bytes& b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

inline void PutText(Bytes& b, const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

inline Bytes TagBytes(uint16_t code, const Bytes& body, bool longHeader = false)
{
    Bytes b;
    if (body.size() < 63 && !longHeader)
        PutLe(b, uint32_t(code << 6) | uint32_t(body.size()), 2);
    else
    {
        PutLe(b, uint32_t(code << 6) | 63u, 2);
        PutLe(b, uint32_t(body.size()), 4);
    }
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// The body of a file: RECT, rate, count, then the given tag bytes.
inline Bytes Body(const Bytes& rect, uint16_t rate, uint16_t count, const Bytes& tags)
{
    Bytes b;
    b.reserve(rect.size() + 4 + tags.size());
    b.insert(b.end(), rect.begin(), rect.end());
    PutLe(b, rate, 2);
    PutLe(b, count, 2);
    b.insert(b.end(), tags.begin(), tags.end());
    return b;
}

// A "CWS" file holding body; the header states declared (the true length by default).
inline Bytes Cws(const Bytes& body, uint8_t version = 10, int64_t declared = -1)
{
    Bytes f = {'C', 'W', 'S', version};
    PutLe(f, declared < 0 ? uint32_t(body.size() + 8) : uint32_t(declared), 4);
    const Bytes z = Deflate(body);
    f.insert(f.end(), z.begin(), z.end());
    return f;
}

// Knobs for a file laid out like the viewer SWF (two bound DefineBinaryData
// tags, then a template frame), to forge the values the container counts on.
struct Template
{
    uint16_t frameCount = 2;
    uint16_t placeholderId = 3;
    Bytes placeholder;  // body of the template's DefineBinaryData; empty: id + 4 zeros
    std::string label = "dataframe";
    std::string abcName = "frame2";
    std::string className = "dataset000000";
    bool abcTail = true;  // the ABC block's empty tables after the string pool
    Bytes abc;            // body of the template's DoABC; empty: flags, abcName, ABC block
    Bytes symbols;        // body of the first SymbolClass; empty: the two bound names
    Bytes symbolClass;  // body of the template's SymbolClass; empty: {placeholderId, className}
};

inline Bytes SymbolClassBody(const std::vector<std::pair<uint16_t, std::string>>& symbols)
{
    Bytes b;
    PutLe(b, uint32_t(symbols.size()), 2);
    for (const auto& s : symbols)
    {
        PutLe(b, s.first, 2);
        PutText(b, s.second);
    }
    return b;
}

inline Bytes TemplateBody(const Template& t)
{
    auto binary = [](uint16_t id) {
        Bytes b;
        PutLe(b, id, 2);
        PutLe(b, 0, 4);
        return b;
    };
    Bytes tags = TagBytes(69, {0x08, 0, 0, 0});
    for (const Bytes& tag : {TagBytes(87, binary(1)), TagBytes(87, binary(2)),
                             TagBytes(76, t.symbols.empty() ? SymbolClassBody({{1, "kprotect_embedded_xml"},
                                                                              {2, "kprotect_embedded_filelist"}})
                                                            : t.symbols),
                             TagBytes(1, {})})
        tags.insert(tags.end(), tag.begin(), tag.end());
    Bytes label;
    PutText(label, t.label);
    Bytes abc = t.abc;
    if (abc.empty())
        PutLe(abc, 1, 4);
    if (t.abc.empty())
    {
        PutText(abc, t.abcName);
        PutLe(abc, 16, 2);
        PutLe(abc, 46, 2);
        abc.insert(abc.end(), {0, 0, 0, 2, uint8_t(t.className.size())});
        abc.insert(abc.end(), t.className.begin(), t.className.end());
        if (t.abcTail)
            abc.insert(abc.end(), {0, 0, 0, 0, 0, 0, 0, 0});
    }
    const Bytes symbols = t.symbolClass.empty() ? SymbolClassBody({{t.placeholderId, t.className}}) : t.symbolClass;
    for (const Bytes& tag : {TagBytes(43, label), TagBytes(87, t.placeholder.empty() ? binary(t.placeholderId) : t.placeholder),
                             TagBytes(82, abc), TagBytes(76, symbols), TagBytes(1, {}), TagBytes(0, {})})
        tags.insert(tags.end(), tag.begin(), tag.end());
    // RECT: 15-bit fields 0, 16000, 0, 12000 (800 x 600 pixels).
    const Bytes rect = {0x78, 0x00, 0x07, 0xD0, 0x00, 0x00, 0x17, 0x70, 0x00};
    return Body(rect, 30 << 8, t.frameCount, tags);
}

// Offset of needle in hay, or -1.
inline long Find(const Bytes& hay, const std::string& needle)
{
    if (needle.size() > hay.size())
        return -1;
    for (size_t i = 0; i + needle.size() <= hay.size(); ++i)
        if (std::memcmp(hay.data() + i, needle.data(), needle.size()) == 0)
            return long(i);
    return -1;
}
}  // namespace swftest
