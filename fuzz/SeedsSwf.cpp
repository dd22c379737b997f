// SWF seeds: the viewer stand-ins the export carries, the tour SWF built
// from the viewer one (data stored under both class names, data frames
// added, tags with long headers), each as stored ("CWS") and uncompressed
// ("FWS", which the target compresses before opening).
#include "SeedMaker.h"

#include "export/SwfMovie.h"

#include <QByteArray>
#include <QFile>

#include <zlib.h>

#include <string>

// Outside any namespace: the macro declares the resource's function where it stands.
static void RegisterStandIns()
{
    Q_INIT_RESOURCE(krpano);
}

namespace seeds
{
namespace
{
Bytes StandIn(const char* name)
{
    QFile file(QStringLiteral(":/KRPano/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return Bytes(bytes.begin(), bytes.end());
}

// The "FWS" form of a "CWS" file; empty when it does not inflate.
Bytes Uncompressed(const Bytes& cws)
{
    if (cws.size() < 8)
        return {};
    const uLong length = uLong(cws[4]) | uLong(cws[5]) << 8 | uLong(cws[6]) << 16 | uLong(cws[7]) << 24;
    Bytes out(cws.begin(), cws.begin() + 8);
    out[0] = 'F';
    out.resize(length);
    uLongf got = length - 8;
    if (length < 8 || uncompress(out.data() + 8, &got, cws.data() + 8, uLong(cws.size() - 8)) != Z_OK)
        return {};
    out.resize(8 + got);
    return out;
}

void Both(const Seeds& s, const std::string& name, const Bytes& cws)
{
    s.Write("swf", name + ".swf", cws);
    const Bytes fws = Uncompressed(cws);
    if (!fws.empty())
        s.Write("swf", name + "-fws.swf", fws);
}
}  // namespace

void WriteSwfSeeds(const Seeds& s)
{
    RegisterStandIns();
    swfSetCompressors(compress2, uncompress);
    for (const char* name : {"flash", "hotspot_ani", "textfield", "combobox"})
    {
        const Bytes file = StandIn((std::string(name) + ".swf").c_str());
        if (file.empty())
            s.Skipped("swf", name, "no such stand-in");
        else
            Both(s, name, file);
    }
    const Bytes viewer = StandIn("flash.swf");
    SwfMovie* movie = swfOpen(viewer.data(), uint32_t(viewer.size()));
    if (!movie)
    {
        s.Skipped("swf", "tour", "the viewer stand-in does not open");
        return;
    }
    const std::string xml(200, 'x');  // long enough for the long tag header
    const auto* x = reinterpret_cast<const uint8_t*>(xml.data());
    swfSetSymbolData(movie, "kprotect_embedded_xml", x, uint32_t(xml.size()));
    swfSetSymbolData(movie, "kprotect_embedded_filelist", x, 10);
    for (const char* name : {"tour0.xml", "tourdata/tour0/0.jpg", "tourdata/tour0/1.jpg"})
        swfAddDataFrame(movie, name, x, uint32_t(xml.size()));
    uint8_t* data = nullptr;
    uint32_t length = 0;
    if (swfGetData(movie, &data, &length))
        Both(s, "tour", Bytes(data, data + length));
    swfFree(movie);
}
}  // namespace seeds
