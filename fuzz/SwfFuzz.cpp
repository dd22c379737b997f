// The SWF container: the input opened as a file ("CWS"), or, when it is an
// uncompressed file ("FWS"), compressed first so that the mutations reach the
// header and tag parser instead of dying in the zlib stream; then every edit
// the export makes, the build, and the built file opened again.
#include "FuzzSupport.h"

#include "export/SwfMovie.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace
{
// "FWS" + version + length + body becomes "CWS" + version + the true length
// + zlib(body), so that bytes added or cut keep the file whole (a "CWS"
// input reaches the declared length's checks).
std::vector<uint8_t> Compressed(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out(data, data + 8);
    out[0] = 'C';
    for (int i = 0; i < 4; ++i)
        out[4 + size_t(i)] = uint8_t(uint64_t(size) >> (8 * i));
    uLongf length = compressBound(uLong(size - 8));
    out.resize(8 + length);
    if (compress2(out.data() + 8, &length, data + 8, uLong(size - 8), 1) != Z_OK)
        return {};
    out.resize(8 + length);
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    swfSetCompressors(compress2, uncompress);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> file;
    if (size >= 8 && size < 0xFFFFFFFFu && std::memcmp(data, "FWS", 3) == 0)
        file = Compressed(data, size);
    else
        file.assign(data, data + size);
    SwfMovie* movie = swfOpen(file.data(), uint32_t(file.size()));
    if (!movie)
        return 0;
    static const char xml[] = "<krpano/>";
    const auto* x = reinterpret_cast<const uint8_t*>(xml);
    swfSetSymbolData(movie, "kprotect_embedded_xml", x, sizeof xml - 1);
    swfSetSymbolData(movie, "kprotect_embedded_filelist", nullptr, 0);
    for (const char* name : {"tour0.xml", "tourdata/tour0/0.jpg", "tourdata/tour0/1.jpg"})
        swfAddDataFrame(movie, name, x, sizeof xml - 1);
    uint8_t* built = nullptr;
    uint32_t length = 0;
    if (swfGetData(movie, &built, &length))
    {
        SwfMovie* again = swfOpen(built, length);
        if (!again)
            fuzz::Unsound("the built SWF file cannot be opened again");
        swfFree(again);
    }
    swfFree(movie);
    return 0;
}
