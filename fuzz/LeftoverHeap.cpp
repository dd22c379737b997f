/*
 * Runs one load under two heap fills and compares what came out. LoadTwice first proves that the
 * fill works, then sets it and calls Load for each pass. Load reduces the picture to an Outcome of
 * code, shape and row hashes and frees it, so only the summaries are compared. The fill is a
 * setting of the whole process, switched off again after the passes. RestartWithoutThreadCache has
 * to run before all this, as glibc reads its tunables at process start.
 */
#include "LeftoverHeap.h"

#include "imagekit/Bitmap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <malloc.h>
#include <unistd.h>

namespace leftoverheap
{
namespace
{
constexpr const char* kNoThreadCache = "glibc.malloc.tcache_count=0";

// The heap's two fills: the first like fresh pages, the second far from every
// depth's zero.
constexpr uint8_t kFills[2] = {0x00, 0x3F};

// M_PERTURB fills every block malloc hands out with the byte's complement
// (and every freed one with the byte itself); 0 turns it off.
void FillHeap(uint8_t fill)
{
    // Fill 0x3F is passed as 0xC0, whose complement malloc then writes. A fill of 0xFF would be
    // passed as 0 and turn the feature off, so it cannot be used.
    mallopt(M_PERTURB, fill ^ 0xFF);
}

// Whether malloc's blocks, small ones too, come filled: not under
// AddressSanitizer's allocator, nor with the thread cache on.
bool HeapFills()
{
    // The volatile pointer hides malloc from the compiler, which could otherwise drop the writes
    // below or assume things about a fresh block's content.
    void* (*volatile allocate)(size_t) = std::malloc;
    bool filled = true;
    // One size small enough for the thread cache and one of 1 MB, far beyond it.
    for (const size_t size : {size_t(64), size_t(1) << 20})
    {
        auto* first = static_cast<uint8_t*>(allocate(size));
        // Marks the block before it is freed: if it comes back without a fill, the old 0x11 bytes
        // show up instead of 0x3F.
        std::memset(first, 0x11, size);
        std::free(first);
        FillHeap(0x3F);
        auto* again = static_cast<volatile uint8_t*>(allocate(size));
        for (size_t i = 0; i < size; i += 7)
            filled = filled && again[i] == 0x3F;
        std::free(const_cast<uint8_t*>(again));
        mallopt(M_PERTURB, 0);
    }
    return filled;
}

// What is kept of one load. Without a record, sound stays true, so a plain failure is compared by
// its code and not reported as a broken record.
struct Outcome
{
    GflError code = GFL_NO_ERROR;
    bool record = false, sound = true;
    int width = 0, height = 0, type = 0, bits = 0;
    std::vector<uint64_t> rows;  // a hash of each row's pixel bytes, padding left out
};

// Takes eight bytes at a time, then the rest padded with zeros; 9 bytes make one round and a
// one-byte tail. The length goes into the seed because that padding would otherwise hide a
// difference in length.
uint64_t Hash(const uint8_t* p, size_t n)
{
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        h = (h ^ v) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p + i, n - i);
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

GflLoadParams Params(uint32_t flags, int formatIndex)
{
    GflLoadParams p;
    DefaultLoadParams(&p);
    p.Flags |= flags;
    p.FormatIndex = formatIndex;
    if (flags & GFL_LOAD_FORCE_COLOR_MODEL)
        p.ColorModel = GFL_RGBA;
    return p;
}

Outcome Load(const std::string& path, int entry, int formatIndex)
{
    GflBitmap* b = nullptr;
    GflFileInformation info;
    Outcome out;
    switch (entry)
    {
    case kLoad:
    case kLoadDeep:
    {
        const GflLoadParams p =
            Params(entry == kLoad ? 0 : GFL_LOAD_ORIGINAL_DEPTH | GFL_LOAD_METADATA, formatIndex);
        out.code = LoadBitmap(path.c_str(), &b, &p, &info);
        break;
    }
    case kThumbnail:
    {
        const GflLoadParams p = Params(0, formatIndex);
        out.code = LoadThumbnail(path.c_str(), 256, 256, &b, &p, &info);
        break;
    }
    default:
    {
        const GflLoadParams p = Params(
            GFL_LOAD_FORCE_COLOR_MODEL | GFL_LOAD_METADATA | GFL_LOAD_EMBEDDED_THUMBNAIL, formatIndex);
        out.code = LoadThumbnail(path.c_str(), 96, 96, &b, &p, &info);
        break;
    }
    }
    FreeFileInformation(&info);
    if (b)
    {
        out.record = true;
        out.width = b->Width;
        out.height = b->Height;
        out.type = b->Type;
        out.bits = b->BitsPerComponent;
        // The row loop relies on the record's size, stride and data, so rows are hashed only when
        // these fields agree.
        out.sound = imagekit::CheckBitmap(b) == GFL_NO_ERROR;
        if (out.sound)
        {
            // Binary pictures pack eight pixels into a byte: a width of 10 uses 2 bytes, while 3
            // bytes per pixel would use 30. Bytes from there up to BytesPerLine are not compared.
            const size_t used =
                b->Type == GFL_BINARY ? (size_t(b->Width) + 7) / 8 : size_t(b->Width) * b->BytesPerPixel;
            out.rows.reserve(size_t(b->Height));
            for (int y = 0; y < b->Height; ++y)
                out.rows.push_back(Hash(b->Data + size_t(y) * b->BytesPerLine, used));
        }
        FreeBitmap(b);
    }
    return out;
}

std::string Shape(const Outcome& o)
{
    std::ostringstream s;
    s << ErrorCodeName(o.code);
    if (o.record)
        s << " " << o.width << "x" << o.height << " type " << o.type << " bits " << o.bits;
    return s.str();
}
}  // namespace

const char* EntryName(int entry)
{
    switch (entry)
    {
    case kLoad:
        return "LoadBitmap (8 bits)";
    case kLoadDeep:
        return "LoadBitmap (original depth, metadata)";
    case kThumbnail:
        return "LoadThumbnail (256 x 256)";
    default:
        return "LoadThumbnail (96 x 96, RGBA, metadata, embedded thumbnail)";
    }
}

void RestartWithoutThreadCache(char** argv)
{
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    // The restarted process inherits the variable and returns here, which keeps it from restarting
    // forever.
    if (tunables && std::strstr(tunables, kNoThreadCache))
        return;
    // Tunables are separated by colons; those already set are kept.
    const std::string value = tunables && *tunables ? std::string(tunables) + ":" + kNoThreadCache : kNoThreadCache;
    setenv("GLIBC_TUNABLES", value.c_str(), 1);
    // execv throws away unflushed output buffers. It returns only on failure, and the process then
    // carries on with the cache still on.
    std::fflush(nullptr);
    execv("/proc/self/exe", argv);
    std::fprintf(stderr, "leftover heap: could not restart without the thread cache\n");
}

std::string LoadTwice(const std::string& path, int entry, int formatIndex)
{
    static const bool fills = HeapFills();
    // The text is not empty, so callers see a failure rather than two loads that seem to agree.
    if (!fills)
        return "the C library's heap does not take the fill (AddressSanitizer's allocator, or glibc's thread cache "
               "on: RestartWithoutThreadCache)";
    // Blocks up to 32 MB from the heap, where they may follow another's
    // bytes, not from fresh zeroed pages.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    Outcome outcomes[2];
    for (int pass = 0; pass < 2; ++pass)
    {
        FillHeap(kFills[pass]);
        outcomes[pass] = Load(path, entry, formatIndex);
    }
    mallopt(M_PERTURB, 0);
    const Outcome& a = outcomes[0];
    const Outcome& b = outcomes[1];
    // Comes before the comparison, so a broken record is reported even when both passes give the
    // same one.
    if (!a.sound || !b.sound)
        return "a record whose fields disagree: " + Shape(a) + "; " + Shape(b);
    std::ostringstream why;
    // Equal row counts are also what lets the loop below index both lists with one counter.
    if (a.code != b.code || a.record != b.record || a.width != b.width || a.height != b.height || a.type != b.type ||
        a.bits != b.bits || a.rows.size() != b.rows.size())
    {
        why << "heap 0x00: " << Shape(a) << "; heap 0x3F: " << Shape(b);
        return why.str();
    }
    size_t differing = 0;
    // The count rises for each differing row, but only the first eight are listed: with 12 such
    // rows the message says 12, names eight and ends in "...".
    for (size_t y = 0; y < a.rows.size(); ++y)
        if (a.rows[y] != b.rows[y] && ++differing <= 8)
            why << (differing == 1 ? "" : ", ") << y;
    if (differing == 0)
        return "";
    return Shape(a) + ": pixels change with the heap in " + std::to_string(differing) + " of " +
           std::to_string(a.rows.size()) + " rows (rows " + why.str() + (differing > 8 ? ", ...)" : ")");
}

const std::vector<Family>& PictureFamilies()
{
    static const std::vector<Family> families = [] {
        // "family extension format,..." from families.txt (fuzz/CMakeLists.txt).
        std::vector<Family> list;
        std::istringstream lines(ORT_PICTURE_FAMILIES);
        std::string line;
        while (std::getline(lines, line, ','))
        {
            std::istringstream fields(line);
            Family f;
            // An entry with fewer than three words is left out.
            if (fields >> f.name >> f.extension >> f.format)
                list.push_back(f);
        }
        return list;
    }();
    return families;
}

uint8_t Selector(size_t family, int entry)
{
    // With 20 families, family 3 and entry 2 give 3 + 20 * 2 = 43. The four entries fit into the
    // byte for up to 64 families.
    return uint8_t(family + PictureFamilies().size() * size_t(entry));
}

void Select(uint8_t selector, size_t* family, int* entry)
{
    // Undoes Selector: 43 gives 43 % 20 = 3 and 43 / 20 = 2. Larger bytes wrap round to a valid
    // pair, 250 to family 10 and entry 0. The list must not be empty, since its size is the
    // divisor.
    const size_t count = PictureFamilies().size();
    *family = selector % count;
    *entry = int(selector / count % kEntries);
}
}  // namespace leftoverheap
