// Editing a parsed movie: data bound to a class name, and data frames copied
// from the movie's last frame. Every new tag is made in full before the list
// changes, so a failed edit leaves the movie as it was.
#include "export/SwfInternal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr uint64_t kMax32 = 0xFFFFFFFFu;
constexpr int64_t kMaxLabelNumber = 0x7FFFFFFF;  // labels and DoABC names carry an int
constexpr int kMaxClassNumber = 9999;            // class names keep 4 digits
constexpr size_t kClassNameLength = 13;          // "dataset00" + 4 digits
const uint8_t kClassPrefix[] = {'d', 'a', 't', 'a', 's', 'e', 't', '0', '0'};

// The decimal number at the start of [p, p + n), or fallback when none is
// there. Numbers past kMaxLabelNumber come out as kMaxLabelNumber + 1.
int64_t ReadNumber(const uint8_t* p, size_t n, int64_t fallback)
{
    size_t i = 0;
    int64_t value = 0;
    while (i < n && p[i] >= '0' && p[i] <= '9')
    {
        value = value * 10 + (p[i] - '0');
        // The test runs after each digit, so value is at most kMaxLabelNumber when it is
        // multiplied by ten and the 64-bit sum can't overflow.
        if (value > kMaxLabelNumber)
            return kMaxLabelNumber + 1;
        ++i;
    }
    // Counting digits tells a real 0 from no number: "0" gives 0, while an empty or non-digit
    // start gives fallback.
    return i == 0 ? fallback : value;
}

// On failure the body is not freed and stays with the caller. The zeroed record leaves the list
// links null for swfInsertDataFrame to set, and a null body, as for ShowFrame, is not marked
// owned.
SwfTag* NewTag(uint16_t code, uint8_t* body, uint32_t length)
{
    auto* tag = static_cast<SwfTag*>(std::calloc(1, sizeof(SwfTag)));
    if (!tag)
        return nullptr;
    tag->code = code;
    tag->length = length;
    tag->body = body;
    tag->owned = body != nullptr;
    return tag;
}

// A zero-terminated copy of text as an owned body; its length counts the zero.
uint8_t* TextBody(const char* text, uint32_t* length)
{
    const size_t n = std::strlen(text) + 1;
    auto* body = static_cast<uint8_t*>(std::malloc(n));
    if (body)
        std::memcpy(body, text, n);
    *length = uint32_t(n);
    return body;
}

// Replaces every occurrence of the class name from, left to right; the new
// name has the same length, so nothing moves.
void ReplaceClassName(uint8_t* body, size_t length, const uint8_t* from, const uint8_t* to)
{
    size_t start = 0;
    while (start < length)
    {
        const int64_t hit = swfFindBytes(body + start, length - start, from, kClassNameLength);
        if (hit < 0)
            return;
        std::memcpy(body + start + size_t(hit), to, kClassNameLength);
        // The search goes on behind the name just written, so the new name is not itself matched.
        // The fixed step holds only because both names are kClassNameLength bytes long.
        start += size_t(hit) + kClassNameLength;
    }
}

// A body that is not owned lies inside movie->data and must not be freed by itself. The length is
// left alone, so callers set body, length and owned straight after.
void ReleaseBody(SwfTag* tag)
{
    if (tag->owned)
        std::free(tag->body);
    tag->body = nullptr;
    tag->owned = false;
}

bool Editable(const SwfMovie* movie, const char* name, const uint8_t* data, uint32_t length)
{
    // A built movie has released the body its read tags point into.
    return movie && name && (data || length == 0) && !movie->uncompressed && movie->tags;
}
}  // namespace

bool swfMakeBinaryDataTag(SwfTag* tag, uint16_t id, const char* name, const uint8_t* data, uint32_t length)
{
    const size_t nameLength = std::strlen(name);
    // The 20 fixed bytes are 8 before the name and 12 between name and data. A 10-byte name and
    // 100 data bytes give 130, with the data length at offset 18 and the data at 30. The 64-bit
    // sum can't wrap before the limit is tested.
    const uint64_t size = uint64_t(nameLength) + length + 20;
    if (nameLength > 0xFFFF || size > kMax32)
        return false;
    // Only the record's fields are cleared: the data, often hundreds of
    // megabytes in all, is written once.
    auto* body = static_cast<uint8_t*>(std::malloc(size_t(size)));
    if (!body)
        return false;
    std::memset(body, 0, 8);
    std::memset(body + 8 + nameLength, 0, 12);
    body[0] = uint8_t(id);
    body[1] = uint8_t(id >> 8);
    body[6] = uint8_t(nameLength);
    body[7] = uint8_t(nameLength >> 8);
    std::memcpy(body + 8, name, nameLength);
    uint8_t* p = body + 8 + nameLength;
    p[0] = uint8_t(length);
    p[1] = uint8_t(length >> 8);
    p[2] = uint8_t(length >> 16);
    p[3] = uint8_t(length >> 24);
    if (length > 0)
        std::memcpy(p + 12, data, length);
    tag->code = kSwfDefineBinaryData;
    tag->owned = true;
    tag->body = body;
    tag->length = uint32_t(size);
    return true;
}

// An empty placeholder in the last labelled frame is filled in place and frameCount stays the
// same. Otherwise five new tags, modelled on that frame with its numbers raised by one, go in
// before the list's last tag.
bool swfInsertDataFrame(SwfMovie* movie, const char* name, const uint8_t* data, uint32_t length)
{
    if (!Editable(movie, name, data, length))
        return false;
    SwfTag* end = movie->tags;
    while (end->next)
        end = end->next;
    SwfTag* label = end->previous;
    while (label && label->code != kSwfFrameLabel)
        label = label->previous;
    if (!label)
        return false;
    SwfTag* bin = nullptr;
    SwfTag* abc = nullptr;
    SwfTag* symbols = nullptr;
    // Starting at the label leaves out the tags of earlier frames. When a kind repeats before all
    // three are found, the later one wins.
    for (SwfTag* t = label; t && !(bin && abc && symbols); t = t->next)
    {
        if (t->code == kSwfDefineBinaryData)
            bin = t;
        else if (t->code == kSwfDoABC)
            abc = t;
        else if (t->code == kSwfSymbolClass)
            symbols = t;
    }
    if (!bin || !abc || !symbols || bin->length < 2)
        return false;
    const uint16_t id = uint16_t(bin->body[0] | (bin->body[1] << 8));

    // A body made by swfMakeBinaryDataTag has at least 20 bytes, so a filled placeholder fails
    // this test and the next call adds a frame instead.
    if (bin->length <= 7)
    {
        // The file's empty placeholder: fill it in place.
        SwfTag filled{};
        if (!swfMakeBinaryDataTag(&filled, id, name, data, length))
            return false;
        uint32_t labelLength = 0;
        uint8_t* labelBody = TextBody("dataframe1", &labelLength);
        if (!labelBody)
        {
            std::free(filled.body);
            return false;
        }
        // Both new bodies exist by now and nothing below can fail, so label and data change
        // together.
        ReleaseBody(label);
        label->body = labelBody;
        label->length = labelLength;
        label->owned = true;
        ReleaseBody(bin);
        bin->code = filled.code;
        bin->body = filled.body;
        bin->length = filled.length;
        bin->owned = true;
        return true;
    }

    // The id is raised by one and must stay within 16 bits; swfWrite stores frameCount in 16 bits
    // too.
    if (id == 0xFFFF || movie->frameCount >= 0xFFFF)
        return false;
    const uint16_t newId = uint16_t(id + 1);

    // Label: "dataframe" and the next number.
    const int64_t labelNumber =
        label->length > 9 ? ReadNumber(label->body + 9, label->length - 9, 2) : 2;
    // The number is read behind the 9 bytes of "dataframe": "dataframe1" gives 1 and the new label
    // "dataframe2". A label without a number counts as 2 and gives "dataframe3". The limit leaves
    // room to add one within an int.
    if (labelNumber >= kMaxLabelNumber)
        return false;
    char labelText[32];
    std::snprintf(labelText, sizeof labelText, "dataframe%d", int(labelNumber + 1));

    // DoABC: 32-bit flags, zero-terminated name "frame<n>", byte code.
    if (abc->length < 5)
        return false;
    const auto* abcName = static_cast<const uint8_t*>(std::memchr(abc->body + 4, 0, abc->length - 4));
    if (!abcName)
        return false;
    const size_t nameLength = size_t(abcName - (abc->body + 4));
    const uint8_t* code = abcName + 1;
    // The 5 bytes are the flags and the name's zero: a 100-byte body named "frame2" leaves 100 - 5
    // - 6 = 89 bytes of code.
    const size_t codeLength = abc->length - 5 - nameLength;
    const int64_t frameNumber = nameLength > 5 ? ReadNumber(abc->body + 9, nameLength - 5, 2) : 2;
    if (frameNumber >= kMaxLabelNumber)
        return false;
    char frameName[32];
    const int frameNameLength = std::snprintf(frameName, sizeof frameName, "frame%d", int(frameNumber + 1));
    // The length is worked out anew because the name can grow: "frame9" becomes "frame10" and the
    // code moves up by one byte.
    const uint64_t abcLength = uint64_t(codeLength) + uint64_t(frameNameLength) + 5;
    if (abcLength > kMax32 || symbols->length < 4)
        return false;

    SwfTag newBin{};
    if (!swfMakeBinaryDataTag(&newBin, newId, name, data, length))
        return false;
    uint32_t newLabelLength = 0;
    uint8_t* newLabel = TextBody(labelText, &newLabelLength);
    auto* newAbc = static_cast<uint8_t*>(std::malloc(size_t(abcLength)));
    auto* newSymbols = static_cast<uint8_t*>(std::malloc(symbols->length));
    SwfTag* made[5] = {};
    // Until the tags are linked, the bodies are freed through these local pointers and not through
    // made, so none is freed twice. Pointers that are still null do no harm here.
    auto fail = [&] {
        std::free(newBin.body);
        std::free(newLabel);
        std::free(newAbc);
        std::free(newSymbols);
        for (SwfTag* t : made)
            std::free(t);
        return false;
    };
    if (!newLabel || !newAbc || !newSymbols)
        return fail();
    std::memcpy(newAbc, abc->body, 4);
    std::memcpy(newAbc + 4, frameName, size_t(frameNameLength) + 1);
    std::memcpy(newAbc + 5 + frameNameLength, code, codeLength);

    // Class name: "dataset00" and the next four-digit number.
    const int64_t at = swfFindBytes(newAbc, size_t(abcLength), kClassPrefix, sizeof kClassPrefix);
    if (at < 0 || uint64_t(at) + kClassNameLength > abcLength)
        return fail();
    uint8_t oldClass[kClassNameLength + 1] = {};
    std::memcpy(oldClass, newAbc + at, kClassNameLength);
    // The digits follow the 9-byte prefix: "dataset000001" gives 1, so the new class is
    // "dataset000002". No digits count as 0. Past 9999 the edit fails, since a fifth digit would
    // change the name's length.
    const int64_t classNumber = ReadNumber(oldClass + 9, 4, 0) + 1;
    if (classNumber > kMaxClassNumber)
        return fail();
    char newClass[kClassNameLength + 1];
    std::snprintf(newClass, sizeof newClass, "dataset00%04d", int(classNumber));
    const auto* newClassBytes = reinterpret_cast<const uint8_t*>(newClass);
    ReplaceClassName(newAbc, size_t(abcLength), oldClass, newClassBytes);

    std::memcpy(newSymbols, symbols->body, symbols->length);
    // Bytes 0 and 1 hold the symbol count, so 2 and 3 are the first symbol's id, which must match
    // the id in newBin. The ids of further symbols are copied unchanged.
    newSymbols[2] = uint8_t(newId);
    newSymbols[3] = uint8_t(newId >> 8);
    ReplaceClassName(newSymbols, symbols->length, oldClass, newClassBytes);

    made[0] = NewTag(kSwfFrameLabel, newLabel, newLabelLength);
    made[1] = NewTag(kSwfDefineBinaryData, newBin.body, newBin.length);
    made[2] = NewTag(kSwfDoABC, newAbc, uint32_t(abcLength));
    made[3] = NewTag(kSwfSymbolClass, newSymbols, symbols->length);
    made[4] = NewTag(kSwfShowFrame, nullptr, 0);
    for (SwfTag* t : made)
        if (!t)
            return fail();

    // All memory is in hand, so the linking can't stop halfway. ShowFrame comes last of the five
    // because it closes the new frame.
    SwfTag* before = end->previous;
    for (SwfTag* t : made)
    {
        t->previous = before;
        (before ? before->next : movie->tags) = t;
        before = t;
    }
    before->next = end;
    end->previous = before;
    ++movie->frameCount;
    return true;
}

bool swfReplaceSymbolData(SwfMovie* movie, const char* name, const uint8_t* data, uint32_t length)
{
    if (!Editable(movie, name, data, length))
        return false;
    const SwfTag* symbols = movie->tags;
    while (symbols && symbols->code != kSwfSymbolClass)
        symbols = symbols->next;
    if (!symbols || symbols->length < 2)
        return false;

    // Symbols: 16-bit count, then per symbol a 16-bit id and a zero-terminated name.
    const uint8_t* body = symbols->body;
    const uint32_t count = uint32_t(body[0] | (body[1] << 8));
    const size_t nameLength = std::strlen(name);
    size_t offset = 2;
    bool bound = false;
    uint8_t id[2] = {};
    // The count comes from the file, so each entry is checked against the body's length as it is
    // read, and a truncated one fails the call.
    for (uint32_t i = 0; i < count && !bound; ++i)
    {
        if (offset + 2 > symbols->length)
            return false;
        const auto* zero = static_cast<const uint8_t*>(
            std::memchr(body + offset + 2, 0, symbols->length - offset - 2));
        if (!zero)
            return false;
        const size_t entryLength = size_t(zero - (body + offset + 2));
        // Comparing lengths first keeps "data" from matching "data1" and keeps memcmp inside the
        // entry.
        if (entryLength == nameLength && std::memcmp(body + offset + 2, name, nameLength) == 0)
        {
            id[0] = body[offset];
            id[1] = body[offset + 1];
            bound = true;
        }
        offset = size_t(zero - body) + 1;
    }
    if (!bound)
        return false;

    SwfTag* bin = movie->tags;
    while (bin && !(bin->code == kSwfDefineBinaryData && bin->length >= 2 && bin->body[0] == id[0] &&
                    bin->body[1] == id[1]))
        bin = bin->next;
    SwfCompressFunction compress = swfCompressor();
    if (!bin || !compress)
        return false;

    // The 6 extra bytes hold the id and 4 zero bytes ahead of the packed data.
    const uint64_t capacity = swfCompressBound(length);
    auto* newBody = static_cast<uint8_t*>(std::malloc(size_t(capacity) + 6));
    if (!newBody)
        return false;
    // Data may be null when length is 0, so the compressor gets a readable address instead.
    static const uint8_t kNoData = 0;
    unsigned long packed = static_cast<unsigned long>(capacity);
    if (compress(newBody + 6, &packed, length ? data : &kNoData, length, 9) != 0 || packed > capacity ||
        packed + 6 > kMax32)
    {
        std::free(newBody);
        return false;
    }
    newBody[0] = id[0];
    newBody[1] = id[1];
    std::memset(newBody + 2, 0, 4);
    // If shrinking fails, the original block is still valid and is kept.
    if (void* shrunk = std::realloc(newBody, size_t(packed) + 6))
        newBody = static_cast<uint8_t*>(shrunk);
    // The old data goes only after compression has succeeded, so a failure above leaves the tag as
    // it was.
    ReleaseBody(bin);
    bin->body = newBody;
    bin->length = uint32_t(packed + 6);
    bin->owned = true;
    return true;
}

bool swfSetSymbolData(SwfMovie* movie, const char* name, const uint8_t* data, uint32_t length)
{
    return swfReplaceSymbolData(movie, name, data, length);
}

bool swfAddDataFrame(SwfMovie* movie, const char* name, const uint8_t* data, uint32_t length)
{
    return swfInsertDataFrame(movie, name, data, length);
}
